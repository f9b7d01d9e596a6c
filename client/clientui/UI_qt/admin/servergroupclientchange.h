#pragma once
// "Server Groups": the regular server groups of the server as check boxes
// for one client of a connection; ticking adds the client to a group,
// clearing removes it. The list is rebuilt from the client's groups after
// every answer and every change the server reports. One dialog per
// (connection, client).

#include <QDialog>
#include <QHash>
#include <QPair>
#include <QPointer>

#include <vmxclient/vmxclient_types.h>

class QLabel;
class QListView;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;
class ServerView;
struct ECBData;

class ServerGroupClientChange : public QDialog {
    Q_OBJECT
public:
    static constexpr int IconIDRole = Qt::UserRole + 1;
    static constexpr int GroupIDRole = Qt::UserRole + 2;
    static constexpr int SortRole = Qt::UserRole + 3;

    ServerGroupClientChange(uint64 serverConnectionID, anyID clientID, ServerView* view);
    ~ServerGroupClientChange() override;

    static ServerGroupClientChange* showServerGroupsDialog(uint64 serverConnectionID, anyID clientID,
                                                           ServerView* view);
    static ServerGroupClientChange* instance(uint64 serverConnectionID, anyID clientID)
    {
        return m_dialogs.value({serverConnectionID, clientID});
    }

    QSize sizeHint() const override { return QSize(250, 200); }
    QStandardItemModel* model() const { return m_model; }
    QListView* listView() const { return m_listView; }
    QLabel* headingLabel() const { return m_heading; }
    QLabel* warningLabel() const { return m_warning; }
    uint64 clientDatabaseID() const { return m_clientDatabaseID; }

public slots:
    void onServerGroupsUpdated();
    void onServerGroupChanged(uint64 serverConnectionID, uint64 groupID, anyID clientID);
    void onIconAvailable(const QString& serverUID, quint32 iconID, uint64 tag1, int tag2, const QString& path);
    void onItemActivated(const QModelIndex& index);
    void onItemChanged(QStandardItem* item);

private:
    void onGroupChangeAnswer(const ECBData& data);

    uint64 m_scHandlerID = 0;
    anyID m_clientID = 0;
    QPointer<ServerView> m_serverView;
    uint64 m_clientDatabaseID = 0;
    bool m_updating = false;
    QLabel* m_heading = nullptr;
    QLabel* m_warning = nullptr;
    QListView* m_listView = nullptr;
    QStandardItemModel* m_model = nullptr;

    static QHash<QPair<uint64, anyID>, ServerGroupClientChange*> m_dialogs;
};
