#pragma once
// The offline-message inbox of one connection: lists the messages the
// server keeps for the user's identity, shows, marks, deletes and answers
// them, and opens the composer. At most one per handler id (see
// OfflineMessagesDialogManager).

#include <QHash>
#include <QItemSelection>
#include <QPointer>

#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "widgets/improvedwidget.h"

class OfflineMessagesDelegate;
class OfflineMessagesModel;
class OfflineMessagesSortProxy;
class OfflineMessagesView;
class QAction;
class QLineEdit;
class QPushButton;
class QSplitter;
class ServerView;
class TextBrowser;
struct ECBData;
namespace Ui {
class OfflineMessagesDialog;
}

class OfflineMessagesDialog : public ImprovedWidget {
    Q_OBJECT
public:
    OfflineMessagesDialog(ServerView* serverView, QWidget* parent = nullptr);
    ~OfflineMessagesDialog() override;

    void showDialog(bool reload);
    void refreshList();
    uint64 handlerID() const { return m_scHandlerID; }

    // For tests and the program's wiring.
    OfflineMessagesModel* model() const { return m_model; }
    OfflineMessagesSortProxy* proxy() const { return m_proxy; }
    OfflineMessagesView* view() const { return m_view; }
    TextBrowser* browser() const { return m_browser; }
    QLineEdit* subjectLine() const { return m_subject; }
    QPushButton* replyButton() const { return m_reply; }
    QPushButton* deleteButton() const { return m_delete; }
    // List requests whose answer has not ended yet.
    quint64 listAnswersPending() const { return m_listsAsked - m_listsAnswered; }

signals:
    void closed();

public slots:
    void onOfflineMessageList(uint64 messageID, const QString& fromUID, const QString& subject, uint64 timestamp,
                              int flagRead);
    void onOfflineMessageGet(uint64 messageID, const QString& fromUID, const QString& subject,
                             const QString& message, uint64 timestamp);
    void onClientNamefromUID(const QString& uid, uint64 clientDatabaseID, const QString& name);
    void onClickedReload();
    void onClickedDelete();
    void onClickedReply();
    void onClickedNew();
    void onMessageItemClicked(const QModelIndex& index);
    void onMessageItemSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onCustomContextMessagesMenuRequested(const QPoint& pos);
    void onMarkMessageAsRead();
    void onMarkMessageAsUnread();
    void onStatusChanged(uint64 scHandlerID, int status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildForm();
    // Column widths and resize modes before rows come in.
    void layOutHeader();
    // Every column user-resizable from the widths the header's modes give.
    void letColumnsBeResized();
    bool connected() const;
    QList<QPersistentModelIndex> selectedRows() const;
    int selectedRowCount() const { return static_cast<int>(selectedRows().size()); }
    void setControlsEnabled(bool enabled);
    void markSelected(int flag);
    void onMessageListError(const ECBData& answer);
    void onUpdateFlagError(const ECBData& answer);
    void onClientNameError(const ECBData& answer);
    // Whether an unread message may go: the remembered answer or the question.
    bool confirmUnreadDelete(const QString& subject);

    std::unique_ptr<Ui::OfflineMessagesDialog> m_ui;
    uint64 m_scHandlerID = 0;
    QPointer<ServerView> m_serverView;
    QHash<QString, QString> m_clientNames;
    QString m_lastOpenedSenderUid;
    bool m_removingRows = false;
    // List requests sent and answers finished on this connection, and the
    // messages deleted meanwhile with the count of requests sent by then.
    quint64 m_listsAsked = 0;
    quint64 m_listsAnswered = 0;
    QHash<uint64, quint64> m_deletedWhileListing;

    OfflineMessagesModel* m_model = nullptr;
    OfflineMessagesSortProxy* m_proxy = nullptr;
    OfflineMessagesView* m_view = nullptr;
    OfflineMessagesDelegate* m_delegate = nullptr;
    QSplitter* m_splitter = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_reply = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_reload = nullptr;
    QLineEdit* m_subject = nullptr;
    TextBrowser* m_browser = nullptr;
    QAction* m_actionReply = nullptr;
    QAction* m_actionDelete = nullptr;
    QAction* m_actionReload = nullptr;
};
