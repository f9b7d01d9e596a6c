/*
 * Presents one connection's server, channels and clients to Qt views as a tree. Items hang below a
 * hidden root and are also indexed by id in m_channels, where key 0 is the server, and in
 * m_clients; both views of the data have to change together. New items pass through addItem,
 * findInsertRow and insertRows, moves through moveTreeItem and resortItem, and removals through
 * removeRows, which frees the items but leaves the two indexes to its callers. The server item has
 * to be added before channels, since addItem refuses an item whose parent is unknown.
 */
#include "treemodel.h"

#include <QMetaMethod>
#include <QSet>

#include "foundation/clienthelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "treedelegate.h"
#include "treelog.h"
#include "treeseams.h"

namespace {
constexpr char kSource[] = "client/clientui/UI_qt/treemodel";
constexpr quint16 kDefaultPort = 9987;
}  // namespace

TreeModel::TreeModel(ServerViewSeam* serverView, QObject* parent)
    : QAbstractItemModel(parent),
      m_scHandlerID(serverView ? serverView->m_scHandlerID : 0),
      m_serverView(serverView),
      m_pRootItem(newRoot()) {
    treeseams::contacts().watchList(this);
    SettingsDatabase* settings = SettingsDatabase::instance();
    m_sortClientsAfterChannels =
        settings && settings->getValue(QStringLiteral("Application"), QStringLiteral("SortClientsAfterChannels"), false).toBool();
    // The switch is the delegate's, one for every tree: a copy kept here
    // went stale when the design options changed it, and the row then
    // showed the commander both as a badge and in its status icon, or not
    // at all.
    if (settings)
        TreeDelegate::setCommanderIconAsLamp(
            settings->getValue(QStringLiteral("Application"), QStringLiteral("CommanderIconAsLamp"), true).toBool());
}

TreeModel::~TreeModel() {
    // clear frees all items in the two indexes but leaves the root, which is in neither of them,
    // to be deleted here.
    clear(false);
    delete m_pRootItem;
}

// The root is the unseen parent of the server item. It stays out of m_channels, and indexOf gives
// an invalid index for it, which insertRows and removeRows turn back into the root.
TreeItem* TreeModel::newRoot() const {
    return new TreeItem(0, Server, QStringLiteral("you can't see me"), QString(), false);
}

TreeItem* TreeModel::itemOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TreeItem*>(index.internalPointer()) : nullptr;
}

// The id is 0 whenever the call fails. A null failureText keeps the failure out of the log, for
// callers that expect it.
bool TreeModel::ownClientId(anyID* id, const char* failureText) const {
    *id = 0;
    if (treeseams::library().ownClientId(m_scHandlerID, id) != 0) {
        *id = 0;
        if (failureText) treelog::model(m_scHandlerID, treelog::kError, QString::fromLatin1(failureText));
        return false;
    }
    return true;
}

// ---- insertion and order

int TreeModel::findClientRow(TreeItem* newItem, TreeItem* parentChannel) const {
    // A binary search, which needs the clients to be sorted already by the same rule: higher talk
    // power first, then talkers, then lower-case name, then exact name. With a (power 50), b (20)
    // and d (20), a new c (20) meets b at row 1 and moves lo to 2, then meets d and sets hi to 2,
    // so it goes to row 2.
    int lo = 0;
    int hi = parentChannel->getChildCount();
    const QString newLower = newItem->getName().toLower();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        TreeItem* middle = parentChannel->child(mid);
        if (middle->getType() != Channel && middle->getType() != Client)
            treelog::assertion(kSource, QStringLiteral("middleItem->getType() == Channel || middleItem->getType() == Client"));
        if (middle->getType() == Channel) {
            // Channels form one block before or after the clients, so a channel in the middle only
            // tells which side the clients are on.
            if (m_sortClientsAfterChannels) lo = mid + 1;
            else hi = mid;
            continue;
        }
        if (middle->getTalkPower() > newItem->getTalkPower()) {
            lo = mid + 1;
        } else if (middle->getTalkPower() < newItem->getTalkPower()) {
            hi = mid;
        } else if (middle->isTalker() != newItem->isTalker()) {
            if (newItem->isTalker()) hi = mid;
            else lo = mid + 1;
        } else {
            // Character codes, not the locale: the order must not change with
            // the user's language.
            const QString midLower = middle->getName().toLower();
            const int c = QString::compare(midLower, newLower, Qt::CaseSensitive);
            // Names that differ only in case are told apart by their exact spelling, so their
            // order does not depend on who arrived first. A fully equal name puts the new item in
            // front.
            if (c < 0 || (c == 0 && QString::compare(middle->getName(), newItem->getName(), Qt::CaseSensitive) < 0))
                lo = mid + 1;
            else
                hi = mid;
        }
    }
    return lo;
}

// The row counts the siblings as they are now, so an item being moved has to be detached from its
// old parent first.
int TreeModel::findInsertRow(TreeItem* newItem, TreeItem* parentChannel) const {
    if (!newItem || !parentChannel || (newItem->getType() != Channel && newItem->getType() != Client)) {
        treelog::assertion(kSource, QStringLiteral("newItem && parentChannel && (newItem->getType() == Channel || newItem->getType() == Client)"));
        return 0;
    }
    if (newItem->getType() == Client) return findClientRow(newItem, parentChannel);
    uint64 order = 0;
    if (treeseams::library().channelUInt64(m_scHandlerID, newItem->getID(), channel_order, &order) == 0 && order != 0) {
        TreeItem* above = m_channels.value(order, nullptr);
        // Only a sibling can be the channel above. The order is read when the
        // event is handled, and the library may be ahead by then: a channel
        // created and moved at once is reported as new below its first
        // parent with an order naming a sibling at its new place. That
        // channel's row + 1 is a row of another parent: past the end of this
        // one, insertRows refused it and the channel was lost from the tree;
        // within it, the channel landed among the clients or out of order.
        // Such an order counts as unknown: the first channel row.
        if (above && above != newItem && above->getParent() == parentChannel) {
            const int r = above->row();
            if (r >= 0) return r + 1;
        }
    }
    // Without a usable order a channel becomes the first channel. That is row 0 when channels lead
    // or the parent is the server; otherwise it follows the last client, so two clients and a
    // channel give row 2.
    if (m_sortClientsAfterChannels || parentChannel->getType() == Server) return 0;
    int row = 0;
    for (int i = 0; i < parentChannel->getChildCount(); ++i)
        if (parentChannel->child(i)->getType() == Client) row = i + 1;
    return row;
}

void TreeModel::addServer(const QString& name) {
    if (m_pRootItem->getChildCount() != 0 || !m_channels.isEmpty())
        treelog::assertion(kSource, QStringLiteral("m_pRootItem->getChildCount() == 0 && m_channels.isEmpty()"));
    auto* item = new TreeItem(0, Server, name, QString(), false);
    item->setExpanded(true);
    if (TreeItem* old = m_channels.value(0, nullptr)) {
        // A second server item would leave the first unreachable.
        delete item;
        old->setName(name);
        return;
    }
    // The server is indexed before its row is announced, so views reacting to the insertion can
    // already find it under 0. A failed insertion takes the entry out again.
    m_channels.insert(0, item);
    m_itemToInsert = item;
    if (!insertRows(m_pRootItem->getChildCount(), 1, QModelIndex())) {
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("addServer() failed"));
        m_channels.remove(0);
        m_itemToInsert = nullptr;
        delete item;
    }
}

// Takes ownership of newItem in every case: it ends up in the tree or is deleted here, so the
// caller must not rely on the pointer afterwards.
void TreeModel::addItem(uint64 parentChannelId, TreeItem* newItem) {
    if (!newItem) {
        treelog::assertion(kSource, QStringLiteral("newItem"));
        return;
    }
    if (newItem->getType() != Client && newItem->getType() != Channel) {
        treelog::assertion(kSource, QStringLiteral("newItem->getType() == Client || newItem->getType() == Channel"));
        delete newItem;
        return;
    }
    // A second item under an id in use, or one without parent, would make an
    // item unreachable or orphaned; such an item is logged and freed.
    if (newItem->getType() == Channel && m_channels.contains(newItem->getID())) {
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("Already in use cID in addItem, cID was: %1").arg(newItem->getID()));
        delete newItem;
        return;
    }
    if (newItem->getType() == Client && m_clients.contains(static_cast<anyID>(newItem->getID()))) {
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("Already in use clID in addItem, clID was: %1").arg(newItem->getID()));
        delete newItem;
        return;
    }
    TreeItem* parentItem = getChannelItem(parentChannelId);
    if (!parentItem) {
        treelog::model(m_scHandlerID, treelog::kError,
                       QStringLiteral("Invalid channelParentID in addItem, channelParentID was: %1").arg(parentChannelId));
        delete newItem;
        return;
    }
    // insertRows has a fixed Qt signature without room for the item, so the item is handed over in
    // this member.
    m_itemToInsert = newItem;
    const int row = findInsertRow(newItem, parentItem);
    if (!insertRows(row, 1, indexOf(parentItem))) {
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("insertRows() failed"));
        m_itemToInsert = nullptr;
        delete newItem;
        return;
    }
    // The index entry follows the insertion, so a slot on Qt's row signals cannot yet find the
    // item by id. treeItemAdded is emitted once it can.
    if (newItem->getType() == Channel) {
        m_channels.insert(newItem->getID(), newItem);
        checkSpacer(newItem);
        emit treeItemAdded(newItem);
    } else {
        m_clients.insert(static_cast<anyID>(newItem->getID()), newItem);
        attachContact(newItem);
        emit treeItemAdded(newItem);
    }
}

bool TreeModel::insertRows(int row, int count, const QModelIndex& parent) {
    if (count != 1) treelog::assertion(kSource, QStringLiteral("count == 1"));
    TreeItem* parentItem = parent.isValid() ? itemOf(parent) : m_pRootItem;
    // A row equal to the child count appends. On a refusal m_itemToInsert is left set, and the
    // caller still owns the item and has to clear the member.
    if (!parentItem || row < 0 || row > parentItem->getChildCount() || count < 0) return false;
    beginInsertRows(parent, row, row + count - 1);
    if (m_itemToInsert) {
        parentItem->appendChild(m_itemToInsert, row);
        m_itemToInsert->setParent(parentItem);
        m_itemToInsert = nullptr;
    }
    endInsertRows();
    return true;
}

bool TreeModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (count == 0) return true;
    TreeItem* parentItem = parent.isValid() ? itemOf(parent) : m_pRootItem;
    if (!parentItem || row < 0 || count < 0 || row + count > parentItem->getChildCount()) return false;
    for (int r = row; r < row + count; ++r) {
        TreeItem* child = parentItem->child(r);
        // Children go first, because deleting an item does not delete what is below it. Row r
        // itself stays until after the loop, so the index passed down remains valid.
        if (child->getChildCount() > 0 && !removeRows(0, child->getChildCount(), index(r, 0, parent))) return false;
        // Emitted while the item still exists, so listeners holding the pointer can let go of it
        // before removeChildren frees it.
        emit treeItemDeleted(child);
    }
    beginRemoveRows(parent, row, row + count - 1);
    parentItem->removeChildren(row, count);
    endRemoveRows();
    return true;
}

// Removes the index entries of an item's descendants (not the item's own),
// before a removal deletes them with it.
void TreeModel::dropIndexEntries(TreeItem* item) {
    for (TreeItem* child : item->children()) {
        dropIndexEntries(child);
        if (child->getType() == Channel) {
            m_channels.remove(child->getID());
        } else if (child->getType() == Client) {
            endContactTransaction(child);
            m_clients.remove(static_cast<anyID>(child->getID()));
        }
    }
}

void TreeModel::delChannel(uint64 channelId) {
    // Key 0 is the server item, not a channel: removing it took the whole
    // tree with it and left no parent for the channels reported afterwards,
    // which were then all refused. It counts as an unknown id.
    TreeItem* item = channelId ? m_channels.value(channelId, nullptr) : nullptr;
    if (!item) {
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("Invalid cID in delChannel"));
        return;
    }
    if (item->getType() != Channel) treelog::assertion(kSource, QStringLiteral("item->getType() == Channel"));
    if (item->getChildCount() != 0) {
        treelog::assertion(kSource, QStringLiteral("item->getChildCount() == 0"));
        // removeRows will free the whole subtree without touching the indexes, so the entries of
        // the descendants have to go while their ids can still be read.
        dropIndexEntries(item);
    }
    if (!removeRows(item->row(), 1, indexOf(item->getParent())))
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("removeRows() failed"));
    // The item is freed by now, so the entry is removed by the id that was passed in.
    m_channels.remove(channelId);
}

void TreeModel::endContactTransaction(TreeItem* item) {
    if (FriendFoeListSeenItem* entry = item->getContactEntry()) {
        // The item forgets the entry before it is closed, so a second call for the same item does
        // nothing.
        item->setContactEntry(nullptr);
        treeseams::contacts().endTransaction(entry);
    }
}

void TreeModel::removeClient(anyID clientId) {
    TreeItem* item = m_clients.value(clientId, nullptr);
    if (!item) return;
    if (item->getType() != Client) treelog::assertion(kSource, QStringLiteral("item->getType() == Client"));
    if (item->getChildCount() != 0) treelog::assertion(kSource, QStringLiteral("item->getChildCount() == 0"));
    endContactTransaction(item);
    if (!removeRows(item->row(), 1, indexOf(item->getParent())))
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("removeRows failed"));
    m_clients.remove(clientId);
}

QList<anyID> TreeModel::removeClientsOfChannel(uint64 channelId) {
    // The ids are collected first, since each removal changes the child list being read.
    const QList<anyID> ids = getAllClientsOfChannel(channelId);
    for (anyID id : ids) removeClient(id);
    return ids;
}

QList<anyID> TreeModel::getAllClientsOfChannel(uint64 channelId) const {
    TreeItem* channel = getChannelItem(channelId);
    if (!channel) {
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("TreeModel::getAllClientsOfChannel(): Failed to get channel item"));
        return {};
    }
    QList<anyID> ids;
    // Direct children only, from the last row to the first: a channel with clients 5 and 9 in that
    // order gives 9, 5.
    for (int i = channel->getChildCount() - 1; i >= 0; --i)
        if (channel->child(i)->getType() == Client) ids.append(static_cast<anyID>(channel->child(i)->getID()));
    return ids;
}

// ---- moves

void TreeModel::resortItem(TreeItem* item, TreeItem* newParent) {
    if (!item || !newParent || (item->getType() != Channel && item->getType() != Client) ||
        (newParent->getType() != Channel && newParent->getType() != Server) || !item->getParent()) {
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("Invalid item in resortItem"));
        return;
    }
    // A channel cannot go below itself.
    for (TreeItem* p = newParent; p; p = p->getParent())
        if (p == item) {
            treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("Invalid item in resortItem"));
            return;
        }
    const int oldRow = item->row();
    if (oldRow == -1) return;
    TreeItem* oldParent = item->getParent();
    // A move is reported as a removal and an insertion, because the new row is only known once the
    // item is out. With siblings A, B, C and A ordered below C, detaching A leaves C at row 1, so
    // A goes to row 2; counted with A still in place it would be row 3, past the end.
    beginRemoveRows(indexOf(oldParent), oldRow, oldRow);
    item->detachFromParent();
    if (item->getParent()) treelog::assertion(kSource, QStringLiteral("item->getParent() == 0"));
    endRemoveRows();
    int row = findInsertRow(item, newParent);
    if (row > newParent->getChildCount()) row = newParent->getChildCount() - 1;
    if (row < 0) row = 0;
    // The parent's index is built only now, because the removal may have shifted the parent's own
    // row.
    beginInsertRows(indexOf(newParent), row, row);
    newParent->appendChild(item, row);
    item->setParent(newParent);
    endInsertRows();
}

void TreeModel::collectExpanded(TreeItem* item, QList<uint64>& ids) const {
    if (!item || (item->getType() != Channel && item->getType() != Server)) {
        treelog::assertion(kSource, QStringLiteral("item && (item->getType() == Channel || item->getType() == Server)"));
        return;
    }
    // Expanded channels below a collapsed one are listed too, so their state is not lost with the
    // parent's.
    if (item->isExpanded()) ids.append(item->getID());
    for (TreeItem* child : item->children())
        if (child->getType() == Channel) collectExpanded(child, ids);
}

void TreeModel::resortChannel(TreeItem* item, TreeItem* newParent) {
    if (!item || !newParent || item->getType() != Channel ||
        (newParent->getType() != Channel && newParent->getType() != Server)) {
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("Invalid item in resortChannel"));
        return;
    }
    QList<uint64> expanded;
    // The expand flags are noted by id before the move and set again after it, since views see the
    // moved rows leave and come back as new ones.
    collectExpanded(item, expanded);
    resortItem(item, newParent);
    for (uint64 id : expanded)
        if (TreeItem* c = getChannelItem(id)) c->setExpanded(true);
}

void TreeModel::moveTreeItem(uint64 id, uint64 newParentChannelId, ItemType type) {
    // Channel id 0 finds the server item; resortChannel refuses it with a
    // log line, so a server reporting a move of it leaves a trace.
    TreeItem* item = type == Channel ? getChannelItem(id) : getClientItem(static_cast<anyID>(id));
    TreeItem* newParent = getChannelItem(newParentChannelId);
    if (!item || !newParent) return;
    // Sent before any row changes, so listeners still find the item under its old parent. It is
    // sent even if the move is then refused.
    emit treeItemMoving(item);
    if (type == Channel) resortChannel(item, newParent);
    else resortItem(item, newParent);
}

// ---- clearing and reordering

void TreeModel::clear(bool recreateRoot) {
    beginResetModel();
    // The server item has key 0 in m_channels, so it is announced and freed along with the
    // channels.
    for (TreeItem* channel : std::as_const(m_channels)) emit treeItemDeleted(channel);
    // Children lists are cleared first so no deleted item stays listed.
    for (TreeItem* channel : std::as_const(m_channels)) channel->setChildren({});
    m_pRootItem->setChildren({});
    qDeleteAll(m_channels);
    m_channels.clear();
    // Contact entries are closed while the client items that point to them still exist.
    for (TreeItem* client : std::as_const(m_clients)) endContactTransaction(client);
    qDeleteAll(m_clients);
    m_clients.clear();
    m_itemToInsert = nullptr;
    if (recreateRoot) {
        delete m_pRootItem;
        m_pRootItem = newRoot();
    }
    endResetModel();
}

// Regroups each channel's children without sorting them again: clients x, y before channels A, B
// become A, B, x, y. The order within each group is kept, which findClientRow relies on for later
// insertions.
void TreeModel::resetModel(bool sortClientsAfterChannels) {
    m_sortClientsAfterChannels = sortClientsAfterChannels;
    beginResetModel();
    for (TreeItem* channel : std::as_const(m_channels)) {
        if (channel->getType() == Server || channel->getChildCount() == 0) continue;
        QList<TreeItem*> clients, others;
        for (TreeItem* c : channel->children()) (c->getType() == Client ? clients : others).append(c);
        if (clients.isEmpty() || others.isEmpty()) continue;
        channel->setChildren(sortClientsAfterChannels ? others + clients : clients + others);
    }
    endResetModel();
    // A reset makes a tree view forget which rows were open, so the expand state has to be sent
    // out again.
    refreshExpandState();
}

void TreeModel::setServerAddress(const QString& host, quint16 port) {
    // The default port is left out; port 9988 would be added after a colon.
    m_serverAddress = port == kDefaultPort ? host : host + QLatin1Char(':') + QString::number(port);
}

// ---- lookups

TreeItem* TreeModel::getClientItemByUniqueID(const QString& uid) const {
    for (TreeItem* c : m_clients)
        if (c->getUniqueIdentifier() == uid) return c;
    return nullptr;
}

// Channel and client ids can overlap, and a channel wins. Otherwise the low 16 bits are tried as a
// client id, so 65541 looks for client 5; if that fails too, the result is the server row.
QModelIndex TreeModel::getIndex(uint64 id) const {
    if (TreeItem* c = id ? getChannelItem(id) : nullptr) return indexOf(c);
    if (TreeItem* c = getClientItem(static_cast<anyID>(id & 0xFFFF))) return indexOf(c);
    return indexOf(getChannelItem(0));
}

QModelIndex TreeModel::indexOf(TreeItem* item) const {
    // An invalid index stands for the root as well as for an item that is null or has no parent,
    // so callers cannot tell these apart.
    if (!item || item == m_pRootItem || !item->getParent()) return {};
    checkSpacer(item);
    const int r = item->row();
    if (r < 0) return {};
    return createIndex(r, 0, item);
}

int TreeModel::countChannelsWithFlag(uint64 excludedChannelId) const {
    int n = 0;
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) {
        if (it.key() == 0 || it.key() == excludedChannelId) continue;
        int flag = 0;
        // A channel whose flag cannot be read counts as not subscribed.
        if (treeseams::library().channelInt(m_scHandlerID, it.key(), channel_flag_are_subscribed, &flag) == 0 && flag)
            ++n;
    }
    return n;
}

// ---- refreshing

void TreeModel::emitRowChanged(TreeItem* item) {
    const QModelIndex i = indexOf(item);
    if (i.isValid()) emit dataChanged(i, i);
}

void TreeModel::refreshClient(TreeItem* item) {
    if (!item || item->getType() != Client) return;
    if (FriendFoeListSeenItem* entry = item->getContactEntry()) treeseams::contacts().setSeenName(entry, item->getName());
    // The contact's name is updated even during a rename, but the row is not reported as changed:
    // a view answers dataChanged by reloading the open editor, which would replace the typed text.
    if (m_editingID != item->getID()) emitRowChanged(item);
}

void TreeModel::refreshClientByID(anyID clientId) {
    if (TreeItem* item = getClientItem(clientId)) refreshClient(item);
}

void TreeModel::refreshAllClients() {
    const QList<TreeItem*> clients = m_clients.values();
    for (TreeItem* c : clients) refreshClient(c);
}

void TreeModel::refreshChannel(TreeItem* item) {
    if (!item || item->getType() != Channel || m_editingID == item->getID()) return;
    checkSpacer(item);
    emitRowChanged(item);
}

void TreeModel::clearRememberedPasswordMarks() {
    for (TreeItem* item : std::as_const(m_channels)) {
        if (!item || !item->isPasswordRemembered()) continue;
        item->setPasswordRemembered(false);
        emitRowChanged(item);
    }
}

void TreeModel::refreshChannelByID(uint64 channelId) {
    // Id 0 is the server item, which has its own refresh in refreshServerItem.
    TreeItem* item = channelId ? getChannelItem(channelId) : nullptr;
    if (!item) return;
    checkSpacer(item);
    refreshChannel(item);
}

void TreeModel::refreshServerItem() {
    TreeItem* server = getChannelItem(0);
    if (!server) return;
    treeseams::contacts().updateSeenItems(m_scHandlerID, server->getName(), m_serverAddress);
    emitRowChanged(server);
}

void TreeModel::setAllChannelsExpanded(bool expanded) {
    // Sets the flags only, the server's included, and emits nothing; refreshExpandState is what
    // reaches the views.
    for (TreeItem* c : std::as_const(m_channels)) c->setExpanded(expanded);
}

void TreeModel::saveExpandStates() {
    // States are kept by id rather than by item, so they outlive a clear and can be applied to the
    // items created afterwards.
    m_savedExpandStates.clear();
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) m_savedExpandStates.insert(it.key(), it.value()->isExpanded());
}

void TreeModel::applyPendingExpandStates() {
    // Saved ids that no longer exist are skipped, and the list is emptied afterwards, so each
    // saved state is applied once.
    for (auto it = m_savedExpandStates.cbegin(); it != m_savedExpandStates.cend(); ++it)
        if (TreeItem* c = getChannelItem(it.key())) c->setExpanded(it.value());
    m_savedExpandStates.clear();
}

void TreeModel::refreshExpandState() {
    // The receiver takes the list; with none listening it would be lost.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TreeModel::expandCollapseAllChannels))) return;
    // Ownership passes with the signal. All connected slots get the same pointer, so exactly one
    // of them may delete the list.
    auto* list = new QList<QModelIndex>;
    for (TreeItem* c : std::as_const(m_channels)) list->append(indexOf(c));
    if (list->isEmpty()) {
        delete list;
        return;
    }
    emit expandCollapseAllChannels(list);
}
