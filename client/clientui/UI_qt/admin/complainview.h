#pragma once
// The complaints of one server as a tree: a row per client complained about,
// a child per complaint. Removing single complaints or all of a client's,
// and banning the target or a complaint's author. One window per connection,
// shown once the server answered the list request.

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include <vmxclient/vmxclient_types.h>

#include "widgets/improvedwidget.h"

class QStandardItem;
class QStandardItemModel;
class ServerView;
struct ECBData;

namespace Ui {
class ComplainView;
}

class ComplainView : public ImprovedWidget {
    Q_OBJECT

public:
    enum Role {
        DatabaseIdRole = Qt::UserRole,
        TargetNameRole = Qt::UserRole + 1,
        AuthorIdRole = Qt::UserRole + 2,
        AuthorNameRole = Qt::UserRole + 3,
        ReasonRole = Qt::UserRole + 4,
        TimeRole = Qt::UserRole + 5,
    };
    // Complaints of one list beyond this are dropped.
    static constexpr int kMaxComplaints = 100000;

    explicit ComplainView(ServerView* view);
    ~ComplainView() override;

    static ComplainView* showComplainView(ServerView* view);
    static ComplainView* instance(uint64 scHandlerID) { return m_dialogs.value(scHandlerID); }

    Ui::ComplainView* form() const { return m_ui; }
    QStandardItemModel* model() const { return m_model; }

signals:
    void closed(uint64 scHandlerID);

public slots:
    void onComplainList(uint64 targetClientDatabaseID, const QString& targetClientNickName,
                        uint64 fromClientDatabaseID, const QString& fromClientNickName, const QString& complainReason,
                        uint64 timestamp);
    void onServerViewConnectionLost(uint64 scHandlerID);
    void onServerViewConnected(uint64 scHandlerID);
    void onReloadComplainView();
    void onExpandCollapse(const QModelIndex& index);
    void onDeleteComplain(bool skipQuestion);
    void onDeleteComplain();
    void onCustomContextMenuRequested(const QPoint& pos);
    void onComplainBan();
    void onBanClient(uint64 clientDatabaseID, const QString& name, uint64 seconds, const QString& reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestComplainList();
    void onComplainListResult(const ECBData& data);
    void onBanClientResult(const ECBData& data, const QString& name);
    void onDeleteAllComplainsResult(const ECBData& data, const QPersistentModelIndex& target);
    void onDeleteComplainResult(const ECBData& data, const QPersistentModelIndex& complaint,
                                const QPersistentModelIndex& target);
    void setCount(QStandardItem* target);
    void scheduleTidy();
    void tidy();
    void clearRows();

    Ui::ComplainView* m_ui = nullptr;
    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    QStandardItemModel* m_model = nullptr;
    QHash<uint64, QStandardItem*> m_targets;  // target rows by database id
    int m_complaints = 0;
    bool m_droppedWarned = false;
    bool m_tidyPending = false;

    static QHash<uint64, ComplainView*> m_dialogs;
};
