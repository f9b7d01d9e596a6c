#pragma once
// The server's client database ("All Clients"): pages of ten entries asked
// for with "More", a search by nickname or unique identifier that replaces
// the list, deleting entries, banning, deleting a client's avatar, copying
// fields and dragging entries out as clients. One window per connection.

#include <QAbstractTableModel>
#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vmxclient/vmxclient_types.h>

#include "widgets/improvedwidget.h"

class QMenu;
class QMimeData;
class QSortFilterProxyModel;
class ServerView;
struct ECBData;

namespace Ui {
class ClientDatabaseListViewer;
}

struct ClientDatabaseEntry {
    uint64 clientDatabaseID = 0;
    QString uniqueIdentifier;
    QString nickname;
    uint64 created = 0;  // 0: not given (search results)
    uint64 lastConnected = 0;
    uint64 totalConnections = 0;
    QString lastIp;
    QString description;
};

class ClientDatabaseListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        SortRole = Qt::UserRole,
        DatabaseIdRole = Qt::UserRole + 1,
        UniqueIdRole = Qt::UserRole + 2,
        NicknameRole = Qt::UserRole + 3,
    };
    enum Column { Nickname, UniqueId, Created, Last, Total, LastIp, Description, ColumnCount };

    explicit ClientDatabaseListModel(QObject* parent = nullptr);
    ~ClientDatabaseListModel() override;

    // The window's entries; the model never owns them.
    void setEntries(const QList<ClientDatabaseEntry*>& entries);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A time as the table shows it (low 32 bits, local short format).
    static QString timeText(uint64 seconds);

private:
    QList<ClientDatabaseEntry*> m_entries;
    QStringList m_headers;
};

class ClientDatabaseListViewer : public ImprovedWidget {
    Q_OBJECT

public:
    // Entries asked for with one page request.
    static constexpr int kPageLength = 10;
    // Entries beyond this are dropped with one warning.
    static constexpr int kMaxEntries = 100000;
    // "More" and the search controls come back after this long.
    static constexpr int kReenableMs = 1000;
    // The info line beside the buttons shows this many characters of a text
    // (a server's error text among them) and an ellipsis after them: the line
    // is as wide as its text, and a text near the 1 MiB a command can carry
    // made the window wider than any screen, which the painting failed on.
    static constexpr int kInfoTextLimit = 200;

    explicit ClientDatabaseListViewer(ServerView* view);
    ~ClientDatabaseListViewer() override;

    static ClientDatabaseListViewer* showClientDatabaseList(ServerView* view);
    static ClientDatabaseListViewer* instance(uint64 scHandlerID) { return m_dialogs.value(scHandlerID); }

    Ui::ClientDatabaseListViewer* form() const { return m_ui; }
    ClientDatabaseListModel* model() const { return m_model; }
    QSortFilterProxyModel* proxyModel() const { return m_proxyModel; }
    bool isSearching() const { return m_isSearching; }
    int entryCount() const { return static_cast<int>(m_entries.size()); }

    // The context menu as it would open for the present selection (tests
    // read its actions; the caller owns it).
    QMenu* buildContextMenu();

public slots:
    void onRequestList();
    void onClientDatabaseList(uint64 clientDatabaseID, const QString& clientUniqueID, const QString& clientNickName,
                              uint64 clientCreated, uint64 clientLastConnected, uint64 clientTotalConnections,
                              const QString& clientDescription, const QString& clientLastIP);
    void onClientDatabaseListFinished();
    void onClientFindDB(uint64 clientDatabaseID, const QString& clientUniqueID, const QString& clientNickName,
                        uint64 clientLastConnected, uint64 clientTotalConnections, const QString& clientLastIP);
    void onClientFindDBFinished();
    void onEnableMoreClientsButton();
    void onCustomContextMenuRequested(const QPoint& pos);
    void onCopyClientNameToClipboard();
    void onCopyUidToClipboard();
    void onCopyLastIPToClipboard();
    void onBanClient();
    void onDeleteAvatar();
    void onDeleteClient();
    void onSearchEntered();
    void onSearchClear();
    void onAddDroppedClient(const QString& uniqueIdentifier);

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onRequestListResult(const ECBData& data);
    void onFindResult(const ECBData& data);
    void onDeleteClientResult(const ECBData& data, uint64 clientDatabaseID);
    void appendEntry(ClientDatabaseEntry* entry);
    void clearEntries();
    void restoreCursor();
    void enableMoreLater();
    QString currentText(int column) const;
    void showInfo(const QString& text, const QString& styleSheet);

    Ui::ClientDatabaseListViewer* m_ui = nullptr;
    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    bool m_isSearching = false;
    bool m_busy = false;
    bool m_droppedWarned = false;
    ClientDatabaseListModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxyModel = nullptr;
    QList<ClientDatabaseEntry*> m_entries;
    QBasicTimer m_searchTimer;

    static QHash<uint64, ClientDatabaseListViewer*> m_dialogs;
};
