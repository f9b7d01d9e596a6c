// The targets of a "Clients & Channels" list: the entry rows, the
// quick-access tree of contacts and of every server's clients and channels,
// its search, and adding targets by drop and double-click without
// duplicates.
#include <QDropEvent>
#include <QMimeData>

#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "servertabs/serverviewmanager.h"
#include "serverview/seams/serverviewseams.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"
#include "whisper/viewfilterproxy.h"
#include "whisper/whisperdialog.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/tools/whisperdialog";
}  // namespace

namespace {

// Builds a group row of the quick-access tree. Dragging is off because a header is no target. Kind
// and id together form the key under which m_expandedItems remembers the row, so the pair has to
// be the same at each rebuild.
QStandardItem* headerItem(const QString& text, int kind, quint64 id) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setDragEnabled(false);
    QFont bold = item->font();
    bold.setWeight(QFont::Bold);
    item->setFont(bold);
    item->setData(kind, WhisperDialog::TypeRole);
    item->setData(QVariant::fromValue(id), WhisperDialog::IdRole);
    return item;
}

// Builds a row that can be dragged or double-clicked into a list. The visible text and the stored
// name are kept apart since they can differ for channels. The uid is the client's own for a
// client, but the server's for a channel.
QStandardItem* targetItem(const QString& text, const QString& icon, int type, const QString& stored,
                          const QVariant& uid) {
    auto* item = new QStandardItem(IconManager::getIcon(icon), text);
    item->setEditable(false);
    item->setDragEnabled(true);
    item->setData(type, WhisperDialog::TypeRole);
    item->setData(stored, WhisperDialog::TargetNameRole);
    item->setData(uid, WhisperDialog::UuidRole);
    return item;
}

// Undoes the escaping for display, for channels only: the stored "Lobby/Red\/Blue" is shown as
// "Lobby/Red/Blue". A client's name is left alone, as a backslash in it has no special meaning
// here.
QString shownName(int type, const QString& stored) {
    QString shown = stored;
    if (type == WhisperTarget::ChannelEntry) shown.replace(QStringLiteral("\\/"), QStringLiteral("/"));
    return shown;
}

// Marks slashes that are part of a name, so "Red/Blue" becomes "Red\/Blue". The text is taken by
// value, and the caller's string stays unchanged.
QString escapedSlashes(QString text) { return text.replace(QLatin1Char('/'), QStringLiteral("\\/")); }

}  // namespace

// Types other than client and channel get a null icon, which a row shows as no icon.
QIcon WhisperDialog::targetIcon(int type) {
    if (type == WhisperTarget::ClientEntry) return IconManager::getIcon(QStringLiteral("16x16_player_whisper.png"));
    if (type == WhisperTarget::ChannelEntry) return IconManager::getIcon(QStringLiteral("16x16_channel_green.png"));
    return QIcon();
}

// Joins the names from the outermost channel down to the item, so "C" inside "B" inside "A" gives
// "A/B/C". The item must not be null. Slashes within names are not escaped, so the result alone
// can't tell "A/B" as one name from "B" inside "A".
QString WhisperDialog::channelPath(const TreeItem* item) {
    QStringList names{item->getName()};
    // The climb stops at level 0, which keeps the root's name out of the path.
    for (const TreeItem* up = item->getParent(); up && up->level() > 0; up = up->getParent())
        if (up->getType() == Channel) names.prepend(up->getName());
    return names.join(QLatin1Char('/'));
}

// Allocates a one-column row that belongs to the caller until it is appended to the model. Callers
// therefore run isDuplicateEntry first and delete the row if it is refused.
QList<QStandardItem*> WhisperDialog::entryRow(int type, const QString& listName, const QString& shown,
                                              const QString& stored, const QString& uid) const {
    auto* item = new QStandardItem(targetIcon(type), shown);
    item->setEditable(false);
    item->setData(listName, ListNameRole);
    item->setData(stored, TargetNameRole);
    item->setData(uid, UuidRole);
    item->setData(type, TypeRole);
    return {item};
}

// Compares a new row with the entries shown for the list. A client is the same if its uid matches,
// even under another name. A channel needs the server's uid and the stored path to match, because
// its uid names the server and is shared by that server's other channels. An empty row is no
// duplicate.
bool WhisperDialog::isDuplicateEntry(const QList<QStandardItem*>& row) const {
    const QStandardItem* entry = row.value(0);
    if (!entry) return false;
    const int type = entry->data(TypeRole).toInt();
    for (int r = 0; r < m_entriesModel->rowCount(); ++r) {
        const QStandardItem* other = m_entriesModel->item(r);
        if (other->data(TypeRole).toInt() != type) continue;
        const bool sameUid = other->data(UuidRole).toString() == entry->data(UuidRole).toString();
        if (type == WhisperTarget::ClientEntry && sameUid) return true;
        if (type == WhisperTarget::ChannelEntry && sameUid &&
            other->data(TargetNameRole).toString() == entry->data(TargetNameRole).toString())
            return true;
    }
    return false;
}

// Returns the list's record, creating it if there is none. Name and index matter only for a new
// record; an existing one is returned unchanged. With assertPresent a missing record is reported,
// and the call still goes on to create one, so the result can be used directly.
WhisperList* WhisperDialog::recordFor(const QUuid& list, const QString& name, int index, bool assertPresent) {
    if (WhisperList* record = m_whisperList.value(list)) return record;
    // The line is named by the place the layout gives it, as its file is.
    if (assertPresent) uilog::assertionAt(QStringLiteral("m_whisperList.contains(whisperUuid)"), kAssertionSource, 606);
    auto* record = new WhisperList(name, WhisperList::ClientsAndChannels, index);
    m_whisperList.insert(list, record);
    return record;
}

// Adds one target to the visible entries and to the list's record. The two are appended together
// and must stay in step, or the dialog would show something other than what the record holds. A
// duplicate changes neither.
void WhisperDialog::addEntry(const QUuid& list, int type, const QString& listName, const QString& shown,
                             const QString& stored, const QString& uid, int row) {
    QList<QStandardItem*> entry = entryRow(type, listName, shown, stored, uid);
    if (isDuplicateEntry(entry)) {
        qDeleteAll(entry);
        return;
    }
    // From here on the model owns the items, so they must no longer be deleted by this code.
    m_entriesModel->appendRow(entry);
    whisperListDelButton->setEnabled(true);
    whisperListRenameButton->setEnabled(true);
    recordFor(list, listName, row, true)->entries.append(new WhisperTarget{type, stored, uid});
}

// Adds the channels below the item, but not the item itself. Each channel comes before its own
// sub-channels, as the recursion follows the append. Null and clients are accepted and do nothing,
// which lets onDropEvent call it without looking at the type.
void WhisperDialog::addSubChannels(const TreeItem* item, const QUuid& list, const QString& serverUid,
                                   const QString& listName) {
    if (!item || item->getType() != Channel) return;
    for (const TreeItem* child : item->children()) {
        if (child->getType() != Channel) continue;
        const QString path = channelPath(child);
        QList<QStandardItem*> entry = entryRow(WhisperTarget::ChannelEntry, listName, path, path, serverUid);
        if (isDuplicateEntry(entry)) {
            qDeleteAll(entry);
            return;
        }
        m_entriesModel->appendRow(entry);
        recordFor(list, listName, 0, false)->entries.append(new WhisperTarget{WhisperTarget::ChannelEntry, path, serverUid});
        if (child->getChildCount() > 0) addSubChannels(child, list, serverUid, listName);
    }
}

// Builds the model and its filter before anything fills them, since updateQuickAccess uses both.
// The search works on the displayed text and ignores case.
void WhisperDialog::setUpQuickAccess() {
    m_quickAccessModel = new QStandardItemModel(this);
    m_quickAccessProxy = new ViewFilterProxy(this);
    m_quickAccessProxy->setSourceModel(m_quickAccessModel);
    m_quickAccessProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_quickAccessProxy->setFilterRole(Qt::DisplayRole);
    treeViewQuickAccess->setModel(m_quickAccessProxy);
    treeViewQuickAccess->setEmptyText(tr("No items in this panel..."));
    treeViewQuickAccess->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(treeViewQuickAccess, &QTreeView::doubleClicked, this, &WhisperDialog::onDoubleClicked);
    connect(treeViewQuickAccess, &QTreeView::expanded, this, &WhisperDialog::onExpanded);
    connect(treeViewQuickAccess, &QTreeView::collapsed, this, &WhisperDialog::onCollapsed);
    updateQuickAccess();
    // The combo box is filled before its signal is connected. The first item added to an empty box
    // becomes current, and with the connection in place that would rebuild the tree once more.
    comboBoxQuickAccess->addItem(tr("View All"), ViewAll);
    comboBoxQuickAccess->addItem(tr("View Contacts"), ContactsKind);
    comboBoxQuickAccess->addItem(tr("View Clients"), ClientsKind);
    comboBoxQuickAccess->addItem(tr("View Channels"), ChannelsKind);
    connect(comboBoxQuickAccess, &QComboBox::currentIndexChanged, this, &WhisperDialog::onComboBoxIndexChanged);
}

// Rebuilds the quick-access tree for the chosen view, then brings the server and group boxes up to
// date. As the old rows are thrown away, expansion is restored from m_expandedItems and the box
// selections are restored by text.
void WhisperDialog::updateQuickAccess() {
    m_quickAccessModel->clear();
    // Clearing the model drops its header labels as well, so they are set anew each time.
    m_quickAccessModel->setHorizontalHeaderLabels({tr("Quick Access")});
    treeViewQuickAccess->setHeaderHidden(true);
    QList<QStandardItem*> toExpand;
    if (m_quickAccessView == ViewAll || m_quickAccessView == ContactsKind) {
        // There is one contacts group and it belongs to no server, so its id is 0. The same pair
        // of kind and 0 is looked up below to see whether it was expanded.
        QStandardItem* contacts = headerItem(tr("Contacts"), ContactsKind, 0);
        m_quickAccessModel->appendRow(contacts);
        const auto identities = ServerViewSeams::current().identities;
        const QList<SvIdentities::Contact> all = identities ? identities->contacts() : QList<SvIdentities::Contact>{};
        for (const SvIdentities::Contact& contact : all) {
            const QString text = markTextDirection(contact.nickname);
            contacts->appendRow(targetItem(text, QStringLiteral("16x16_edit_friend_foe_status.png"),
                                           WhisperTarget::ClientEntry, text, contact.uniqueIDs));
        }
        if (m_expandedItems.contains({ContactsKind, 0})) toExpand.append(contacts);
    }
    // The contacts view shows nothing from servers. A null manager skips the whole server part,
    // including the update of the server box.
    servertabs::ServerViewManager* tabs = m_quickAccessView == ContactsKind ? nullptr : serverTabs();
    if (tabs) {
        // Adding servers can move the selection, for example when the first one enters an empty
        // box. The chosen server is remembered by name and selected again after the loop.
        const QString rememberedServer = comboBoxServer->currentText();
        const QHash<uint64, ServerView*> views = tabs->getServerViews();
        QList<uint64> handlers = views.keys();
        std::sort(handlers.begin(), handlers.end());  // a stable order across runs
        for (uint64 handler : handlers) {
            ServerView* view = views.value(handler);
            if (!view) continue;
            const QString uid = view->getServerUniqueIdentifier();
            // A server enters the box only while it isn't disconnected and its uid is not yet
            // listed. Two connections to the same server, or a later rebuild, thus give one entry.
            if (view->connectionStatus() != STATUS_DISCONNECTED && comboBoxServer->findData(uid, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
                comboBoxServer->addItem(view->getServerNameCached(), uid);
                fillServerGroups(uid);
                fillChannelGroups(uid);
            }
            // The connection handler serves as the id here, not the server's uid, so two
            // connections to one server remember their expansion separately.
            QStandardItem* server = headerItem(markTextDirection(view->getServerNameCached()), ServerKind, handler);
            m_quickAccessModel->appendRow(server);
            addServerSections(view, server);
            if (m_expandedItems.contains({ServerKind, handler})) toExpand.append(server);
        }
        const int remembered = comboBoxServer->findText(rememberedServer, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (remembered >= 0) comboBoxServer->setCurrentIndex(remembered);
    }
    // Headers under servers remember their expansion too.
    for (int r = 0; r < m_quickAccessModel->rowCount(); ++r) {
        QStandardItem* top = m_quickAccessModel->item(r);
        for (int c = 0; c < top->rowCount(); ++c) {
            QStandardItem* header = top->child(c);
            const int kind = header->data(TypeRole).toInt();
            if ((kind == ClientsKind || kind == ChannelsKind) &&
                m_expandedItems.contains({kind, header->data(IdRole).toULongLong()}))
                toExpand.append(header);
        }
    }
    m_quickAccessProxy->invalidate();
    // Expanding waits until the model is complete and the filter has been refreshed. The view
    // works on the proxy, so an index of the source model has to be mapped before it can be used.
    for (QStandardItem* item : toExpand)
        treeViewQuickAccess->expand(m_quickAccessProxy->mapFromSource(item->index()));
    // The flag covers the time in which the group boxes are refilled and selected by code, not by
    // the user. Both group texts are read before the filling and looked up after it, since a
    // position may then stand for another group. A text that is gone leaves the box as the filling
    // left it.
    m_updating = true;
    const QString serverUid = comboBoxServer->currentData().toString();
    const QString serverGroup = comboBoxServerGroup->currentText();
    const QString channelGroup = comboBoxChannelGroup->currentText();
    fillServerGroups(serverUid);
    if (int i = comboBoxServerGroup->findText(serverGroup); i >= 0) comboBoxServerGroup->setCurrentIndex(i);
    fillChannelGroups(serverUid);
    if (int i = comboBoxChannelGroup->findText(channelGroup); i >= 0) comboBoxChannelGroup->setCurrentIndex(i);
    m_updating = false;
}

// Adds the clients and channels groups that the chosen view asks for. A disconnected server has no
// tree to read and gets its headers without rows below them.
void WhisperDialog::addServerSections(ServerView* view, QStandardItem* serverItem) {
    const uint64 handler = view->getServerConnectionHandlerID();
    TreeModel* model = view->connectionStatus() == STATUS_DISCONNECTED ? nullptr : view->treeModel();
    if (m_quickAccessView == ViewAll || m_quickAccessView == ClientsKind) {
        QStandardItem* clients = headerItem(tr("Clients"), ClientsKind, handler);
        serverItem->appendRow(clients);
        if (model) {
            // The tree keeps its clients in a hash, whose order changes at
            // every start: by id the list reads the same each time.
            QList<anyID> ids = model->getClientIDs();
            std::sort(ids.begin(), ids.end());
            QList<QStandardItem*> rows;
            for (anyID id : ids) {
                const TreeItem* client = model->getClientItem(id);
                if (!client) continue;
                const QString text = markTextDirection(client->getName());
                rows.append(targetItem(text, QStringLiteral("16x16_player_whisper.png"), WhisperTarget::ClientEntry,
                                       text, client->getUniqueIdentifier()));
            }
            for (QStandardItem* row : rows) clients->appendRow(row);
        }
    }
    if (m_quickAccessView == ViewAll || m_quickAccessView == ChannelsKind) {
        QStandardItem* channels = headerItem(tr("Channels"), ChannelsKind, handler);
        serverItem->appendRow(channels);
        if (model) {
            const QString uid = view->getServerUniqueIdentifier();
            // A std::function is used because the lambda calls itself by name. It lists a channel
            // before its sub-channels and puts them all directly under the one header, where the
            // path in the text tells the levels apart.
            std::function<void(const TreeItem*)> walk = [&](const TreeItem* parent) {
                for (const TreeItem* child : parent->children()) {
                    if (child->getType() != Channel) continue;
                    // The parents as they are, the channel's own name with its "/" escaped.
                    QString parents = channelPath(child);
                    // Cuts the channel's own name off by length, since searching for the last
                    // slash would fail when the name contains one. For "Red/Blue" in "Lobby" the
                    // path "Lobby/Red/Blue" loses 8 characters, leaving "Lobby/", and the stored
                    // name becomes "Lobby/Red\/Blue".
                    parents.chop(child->getName().size());
                    channels->appendRow(targetItem(channelPath(child), QStringLiteral("16x16_channel_green.png"),
                                                   WhisperTarget::ChannelEntry,
                                                   parents + escapedSlashes(child->getName()), uid));
                    if (child->getChildCount() > 0) walk(child);
                }
            };
            // The walk starts at channel 0, whose children are listed while it is not listed
            // itself.
            if (const TreeItem* root = model->getChannelItem(0)) walk(root);
        }
    }
}

void WhisperDialog::onExpanded(const QModelIndex& index) {
    // Also runs when updateQuickAccess expands a remembered row; the key is then already present
    // and nothing changes.
    m_expandedItems.insert({index.data(TypeRole).toInt(), index.data(IdRole).toULongLong()});
}

void WhisperDialog::onCollapsed(const QModelIndex& index) {
    m_expandedItems.remove({index.data(TypeRole).toInt(), index.data(IdRole).toULongLong()});
}

void WhisperDialog::onComboBoxIndexChanged(int index) {
    m_quickAccessView = comboBoxQuickAccess->itemData(index).toInt();
    updateQuickAccess();
    // A rebuild opens only the rows remembered as expanded. During a search everything is opened,
    // or matches could stay hidden under closed headers.
    if (!m_quickAccessProxy->filterRegularExpression().pattern().isEmpty()) treeViewQuickAccess->expandAll();
}

void WhisperDialog::onReload() {
    // The refresh adds items to these boxes and changes their selection, which must not reach
    // their handlers as a choice by the user. The previous blocking state is kept and put back at
    // the end, so boxes that a caller had already blocked stay blocked.
    const bool a = comboBoxServer->blockSignals(true);
    const bool b = comboBoxServerGroup->blockSignals(true);
    const bool c = comboBoxChannelGroup->blockSignals(true);
    updateQuickAccess();
    if (!m_quickAccessProxy->filterRegularExpression().pattern().isEmpty()) treeViewQuickAccess->expandAll();
    comboBoxServer->blockSignals(a);
    comboBoxServerGroup->blockSignals(b);
    comboBoxChannelGroup->blockSignals(c);
}

void WhisperDialog::onFiltering(const QString& text) {
    // The text is matched literally: typing "a.b" finds a dot, not any character. An empty text
    // leaves an empty pattern, and this is how the other methods tell that no search is active.
    m_quickAccessProxy->setFilterFixedString(text);
    if (text.isEmpty())
        treeViewQuickAccess->collapseAll();
    else
        treeViewQuickAccess->expandAll();
}

void WhisperDialog::onClearSearch() {
    // The filter is emptied before the rebuild, so the rows to expand are all present in the
    // proxy. Unlike emptying the text in onFiltering, which closes everything, this brings the
    // remembered expansion back.
    m_quickAccessProxy->setFilterFixedString(QString());
    updateQuickAccess();
}

void WhisperDialog::onDoubleClicked(const QModelIndex& index) {
    // Headers carry their kind in the same role as targets carry their type. Values from 32 up are
    // refused here, so a new target type has to stay below that.
    if (!index.isValid() || index.data(TypeRole).toInt() >= 32) return;
    const QModelIndex current = whisperListView->currentIndex();
    if (!current.isValid()) return;
    const QUuid list(current.data(UuidRole).toString());
    const QString listName = current.data(Qt::DisplayRole).toString();
    const int listIndex = current.data(IndexRole).toInt();
    const int type = index.data(TypeRole).toInt();
    const QString stored = index.data(TargetNameRole).toString();
    const QString uid = index.data(UuidRole).toString();
    QList<QStandardItem*> entry = entryRow(type, listName, shownName(type, stored), stored, uid);
    if (isDuplicateEntry(entry)) {
        qDeleteAll(entry);
        // Leaving here also skips setModified, so double-clicking a target that is already in the
        // list doesn't mark the dialog as changed.
        return;
    }
    m_entriesModel->appendRow(entry);
    whisperListDelButton->setEnabled(true);
    whisperListRenameButton->setEnabled(true);
    // Passes false, as the list may have no record yet; one is then created without a report.
    recordFor(list, listName, listIndex, false)->entries.append(new WhisperTarget{type, stored, uid});
    setModified();
}

// Accepts drops from a server's tree and from the quick-access tree. In both cases the target is
// taken from the current row of the source view, not from the dragged data. A list without a name
// takes no targets.
void WhisperDialog::onDropEvent(QDropEvent* event) {
    const QModelIndex current = whisperListView->currentIndex();
    if (!event || !current.isValid()) return;
    const QUuid list(current.data(UuidRole).toString());
    const QString listName = current.data(Qt::DisplayRole).toString();
    const int row = current.row();
    if (listName.isEmpty()) {
        event->ignore();
        return;
    }
    if (auto* tree = qobject_cast<TreeView*>(event->source())) {
        if (!event->mimeData() || !event->mimeData()->hasFormat(QStringLiteral("vmx/treeitem"))) {
            event->ignore();
            return;
        }
        const QModelIndex index = tree->currentIndex();
        // The cast holds only while the tree's model keeps a TreeItem pointer in its indexes. With
        // a proxy model set on that tree, the pointer would belong to the proxy and mean something
        // else.
        const TreeItem* item = index.isValid() ? static_cast<const TreeItem*>(index.internalPointer()) : nullptr;
        if (!item) {
            event->ignore();
            return;
        }
        if (item->getType() == Client) {
            addEntry(list, WhisperTarget::ClientEntry, listName, item->getName(), item->getName(), item->getUniqueIdentifier(),
                     row);
        } else if (item->getType() == Channel) {
            const QString path = channelPath(item);
            addEntry(list, WhisperTarget::ChannelEntry, listName, path, escapedSlashes(path), tree->getServerUID(), row);
        }
        // Shift must be the only modifier held; Shift with Ctrl adds just the dropped item.
        if (event->modifiers() == Qt::ShiftModifier) addSubChannels(item, list, tree->getServerUID(), listName);
        setModified();
        return;
    }
    if (event->source() == treeViewQuickAccess) {
        const QModelIndex index = treeViewQuickAccess->currentIndex();
        if (!index.isValid()) return;
        // Header rows cannot be dragged, as headerItem turns that off, so the type read here is
        // that of a target row.
        const int type = index.data(TypeRole).toInt();
        const QString stored = index.data(TargetNameRole).toString();
        addEntry(list, type, listName, shownName(type, stored), stored, index.data(UuidRole).toString(), row);
        setModified();
    }
}
