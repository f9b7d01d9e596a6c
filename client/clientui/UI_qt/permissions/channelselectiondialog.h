/*
 * Declares a dialog that a static registry finds again by connection and channel group. Its slots
 * take the choice in the tree, the answers that arrive one call at a time with their IDs, and the
 * adding and removing of clients. Between calls the current channel and a set of unique IDs are
 * held in members.
 */
#pragma once
// "Channel Group: %1": for one channel group of a connection, the channel
// tree and, for the channel chosen there, the clients holding the group in
// it; clients are added by ID or drag and removed (they get the default
// channel group). One window per connection and channel group.

#include <QDialog>
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QTextDocument>

#include <memory>

#include <vmxclient/vmxclient_types.h>

class PermAddClientDialog;
class PermClientsList;
class QTreeWidget;
class QTreeWidgetItem;
class SearchFrame;
class ServerView;
class TreeItem;
struct ECBData;

class ChannelSelectionDialog : public QDialog {
    Q_OBJECT
public:
    ChannelSelectionDialog(ServerView* view, uint64 channelGroupID, QWidget* parent);
    ~ChannelSelectionDialog() override;

    static ChannelSelectionDialog* showDialog(ServerView* view, uint64 channelGroupID, const QString& groupName,
                                              QWidget* parent);
    // Looks a dialog up without creating one; a pair without an entry gives nullptr. Both halves
    // of the key are uint64, so the compiler does not notice them swapped: connection first, then
    // channel group.
    static ChannelSelectionDialog* dialogOf(uint64 scHandlerID, uint64 channelGroupID) {
        return registry().value({scHandlerID, channelGroupID}, nullptr);
    }

    QSize sizeHint() const override;
    QTreeWidget* channelsTree() const { return m_channelsTreeWidget; }
    PermClientsList* clientsList() const { return m_clientsList.get(); }
    uint64 currentChannelID() const { return m_currentChannelID; }
    const QSet<QString>& pendingUniqueIDs() const { return m_pendingUniqueIDs; }
    SearchFrame* searchFrame() const { return m_searchFrame; }
    PermAddClientDialog* addClientDialog() const { return m_addClientDialog; }

public slots:
    void onReload();
    void onUpdateCurrentChannel();
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onChannelGroupClientList(uint64 channelID, uint64 clientDatabaseID, uint64 channelGroupID);
    void onClientNamefromDBID(const QString& uid, uint64 clientDatabaseID, const QString& nickname);
    void onAddClientButton();
    void onClientEntered(const QString& text);
    void onAddDroppedClients(const QStringList& uids);
    void onClientDBIDFromUIDReceived(const QString& uid, uint64 clientDatabaseID);
    void onRemoveClientAction();
    void onFindText(const QString& text, QTextDocument::FindFlags flags, bool sameText, bool searchAllTabs,
                    bool& found);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    using Key = QPair<uint64, uint64>;
    // Plain pointers that own nothing: an entry has to go before its dialog does, or dialogOf
    // hands out a dangling pointer.
    static QHash<Key, ChannelSelectionDialog*>& registry();
    void fillChannels(TreeItem* node, QTreeWidgetItem* parent);
    void onAddClientError(const ECBData& data, const QString& uid);
    void onRemoveClientAnswer(const ECBData& data, uint64 clientDatabaseID);

    uint64 m_scHandlerID = 0;
    uint64 m_channelGroupID = 0;
    uint64 m_currentChannelID = 0;
    // Turns null by itself when the view is destroyed, so it is tested before use.
    QPointer<ServerView> m_serverView;
    QTreeWidget* m_channelsTreeWidget = nullptr;
    // PermClientsList is merely declared here, so the destructor has to be defined where the type
    // is complete.
    std::unique_ptr<PermClientsList> m_clientsList;
    QSet<QString> m_pendingUniqueIDs;
    PermAddClientDialog* m_addClientDialog = nullptr;
    SearchFrame* m_searchFrame = nullptr;
    // Points into the tree and dangles once that item is deleted.
    QTreeWidgetItem* m_lastFoundItem = nullptr;
};
