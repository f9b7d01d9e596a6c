/*
 * Presents a tree of TreeItem objects to Qt views and keeps two hashes beside it, so that an item
 * can be found by channel id or client id without a walk. Structural calls change the tree,
 * refresh calls serve rows whose data changed in place, and views read back through index, parent
 * and data. Channel queries follow the items' parent and child links and ask the client library
 * for subscription and family limit flags. Contact changes arrive through the slots. The tree and
 * both hashes must agree after each structural call, because the hash lookups return what is
 * stored without checking the tree.
 */
#pragma once
// The item model of one connection's channel tree: the server item under an
// invisible root, channels and clients indexed by id and kept at their
// sorted places, the rows' display data and drag data, channel queries
// (spacers, paths, subscriptions, family limits) and the link of clients to
// their contacts. UI thread only.

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include "treeitem.h"

// Pointers are all this header needs of these types, so a source file that calls into them has to
// include their definitions itself.
class QMimeData;
class ServerViewSeam;
class FriendFoeListItem;

class TreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // A parent, if given, deletes the model in its own destructor, so such a model must not have a
    // second owner.
    TreeModel(ServerViewSeam* serverView, QObject* parent = nullptr);
    ~TreeModel() override;

    // Read side of the item-model protocol.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    QString getClientDisplayName(anyID clientId) const;
    void renameOwnClient(const QString& nickname);

    // Structure.
    void addServer(const QString& name);
    // Qt requires a change of rows to be announced before the tree changes and closed afterwards.
    // A view that misses this keeps indexes for rows that have shifted or gone. The same holds for
    // removals and moves.
    void addItem(uint64 parentChannelId, TreeItem* newItem);
    void delChannel(uint64 channelId);
    void removeClient(anyID clientId);
    QList<anyID> removeClientsOfChannel(uint64 channelId);
    // An id alone does not tell a channel from a client, since both hashes may hold an entry for
    // 5; the type has to match the kind of id passed.
    void moveTreeItem(uint64 id, uint64 newParentChannelId, ItemType type);
    void resortItem(TreeItem* item, TreeItem* newParent);
    void resortChannel(TreeItem* item, TreeItem* newParent);
    void clear(bool recreateRoot);
    void resetModel(bool sortClientsAfterChannels);
    void setServerAddress(const QString& host, quint16 port);
    QString serverAddress() const { return m_serverAddress; }
    bool sortClientsAfterChannels() const { return m_sortClientsAfterChannels; }

    // Lookups.
    TreeItem* getChannelItem(uint64 channelId) const { return m_channels.value(channelId, nullptr); }
    // value() yields null for an unknown id and, unlike operator[], adds no entry, so a lookup
    // leaves the hash as it was. Callers have to check for null.
    TreeItem* getClientItem(anyID clientId) const { return m_clients.value(clientId, nullptr); }
    TreeItem* getClientItemByUniqueID(const QString& uid) const;
    // A plain QModelIndex is good until the next change of structure. Code that has to remember a
    // row should keep the id and ask again.
    QModelIndex getIndex(uint64 id) const;
    QModelIndex indexOf(TreeItem* item) const;
    // One entry of the hash is left out of the count: 4 entries give 3, and an empty hash gives
    // -1.
    int getChannelCount() const { return static_cast<int>(m_channels.size()) - 1; }
    // The order of the ids is that of the hash, hence arbitrary; sort them where order matters.
    QList<anyID> getClientIDs() const { return m_clients.keys(); }
    QList<anyID> getAllClientsOfChannel(uint64 channelId) const;
    int countChannelsWithFlag(uint64 excludedChannelId) const;
    TreeItem* rootItem() const { return m_pRootItem; }
    uint64 handlerId() const { return m_scHandlerID; }
    ServerViewSeam* serverView() const { return m_serverView; }

    // Refreshing rows and expand states.
    void refreshClient(TreeItem* item);
    void refreshClientByID(anyID clientId);
    void refreshAllClients();
    void refreshChannel(TreeItem* item);
    void refreshChannelByID(uint64 channelId);
    void refreshServerItem();
    // Every channel forgets its remembered-password mark (the saved channel
    // passwords were all removed).
    void clearRememberedPasswordMarks();
    void setAllChannelsExpanded(bool expanded);
    void saveExpandStates();
    void applyPendingExpandStates();
    void refreshExpandState();

    // Channel queries.
    bool checkSpacer(TreeItem* item) const;
    QString getChannelPath(TreeItem* item) const;
    // A literal 0 is ambiguous between the two overloads, as it converts equally well to a pointer
    // and to an id; pass a typed value.
    QString getChannelPath(uint64 channelId) const;
    QStringList getChannelPathList(TreeItem* item) const;
    QStringList collectChannelNames(TreeItem* start, const QString& prefix, bool skipSpacers) const;
    void collectSubChannels(TreeItem* item, QList<uint64>& out) const;
    bool checkAllSubchannelsSubscribed(TreeItem* item) const;
    bool checkPartiallySubchannelsSubscribed(TreeItem* item) const;
    int getInheritedChannelValue(TreeItem* item, TreeItem** familyItem) const;
    int countFamilyClients(TreeItem* item) const;
    void refreshChannelTree(TreeItem* item, bool full);

    // Contacts.
    void attachContact(TreeItem* item);
    void setClientVolumeModifier(float viewModifier);

signals:
    // The list travels as a pointer, so it must outlive the slots that use it, which a queued
    // connection would not ensure by itself.
    void expandCollapseAllChannels(QList<QModelIndex>* indexes);
    void updateInfoForClient(QString uniqueId);
    void treeItemAdded(TreeItem* item);
    void treeItemDeleted(TreeItem* item);
    void treeItemMoving(TreeItem* item);

public slots:
    void onEditing(uint64 id) { m_editingID = id; }
    void onFriendFoeAdded(FriendFoeListItem* contact);
    void onFriendFoeRemoved(FriendFoeListItem* contact);
    void onFriendFoeNickNameChanged(FriendFoeListItem* contact);
    void onFriendFoePropertyChanged(int property, FriendFoeListItem* contact);
    void onFriendFoeIdsAdded(FriendFoeListItem* contact, const QStringList& ids);

private:
    TreeItem* itemOf(const QModelIndex& index) const;
    TreeItem* newRoot() const;
    int findInsertRow(TreeItem* newItem, TreeItem* parentChannel) const;
    int findClientRow(TreeItem* newItem, TreeItem* parentChannel) const;
    bool ownClientId(anyID* id, const char* failureText) const;
    void dropIndexEntries(TreeItem* item);
    void endContactTransaction(TreeItem* item);
    QList<TreeItem*> clientsOfContact(FriendFoeListItem* contact) const;
    void emitRowChanged(TreeItem* item);
    void collectExpanded(TreeItem* item, QList<uint64>& ids) const;

    QVariant channelIcon(TreeItem* item) const;
    QVariant clientIcon(TreeItem* item) const;
    QVariant clientForeground(TreeItem* item) const;
    QString clientText(TreeItem* item) const;
    void logQueryError(unsigned int error) const;

    // This member, the server view and the root item have no initializer here, so the constructor
    // must set them before they are read.
    uint64 m_scHandlerID;
    ServerViewSeam* m_serverView;
    // Both hashes hold plain pointers: erasing an entry does not delete the item, and an item
    // deleted without erasing its entry leaves a dangling pointer for the next lookup.
    QHash<uint64, TreeItem*> m_channels;
    QHash<anyID, TreeItem*> m_clients;
    TreeItem* m_pRootItem;
    TreeItem* m_itemToInsert = nullptr;
    QString m_serverAddress;
    // Keyed by id and not by item pointer, so an entry does not dangle when its item is deleted.
    QHash<uint64, bool> m_savedExpandStates;
    uint64 m_editingID = 0;
    bool m_sortClientsAfterChannels = false;
};
