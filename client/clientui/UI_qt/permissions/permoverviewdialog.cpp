/*
 * Shows where a client's permissions come from, as a tree with a section for each kind of source,
 * and works out the values that result. Entries arrive one by one in onPermissionOverview(), which
 * stores them in m_entries and adds their rows; onPermissionOverviewFinished() then builds the
 * merged "All" lists from that store. resetTree() has to run before another overview comes in,
 * since rows, entries and grant targets refer to each other. Filtering, highlighting and focus
 * work on the finished rows through the data roles makeRow() puts on them, without asking the
 * server again.
 */
#include "permoverviewdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QSpacerItem>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTextStream>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include <vmxclient/vmxclient.h>

#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/textformat.h"
#include "permi18n.h"
#include "permissionsmanager.h"
#include "permissionsprompts.h"
#include "permlog.h"
#include "serverview/pendinglistreturncodes.h"
#include "serverview/serverview.h"
#include "widgets/esclineedit.h"
#include "widgets/focusshortcut.h"
#include "widgets/windowcloseshortcut.h"

namespace {

// These three numbers go to different queries, for client, channel and server variables, so the
// two zeros do not clash.
constexpr int kClientNickname = 1;
constexpr int kChannelName = 0;
constexpr int kServerUniqueIdentifier = 0;
const QString kPermissionsGroup = QStringLiteral("Permissions");
const QString kOverviewKey = QStringLiteral("OverView");
const QString kShowDesc = QStringLiteral("ShowDesc");
const QString kExportGroup = QStringLiteral("PermissionsOverview");
const QString kExportDir = QStringLiteral("ExportDir");

// Merging the server groups: a negated value wins over any other, the
// lowest of the negated, else the highest.
bool challengerWins(const PermOverviewEntry& c, const PermOverviewEntry& k) {
    // A negated 20 beats a plain 75, a negated 20 beats a negated 50, and a plain 75 beats a plain
    // 50. On a tie the answer is false, so the entry that came first stays.
    if (c.negated != 0 && k.negated == 0) return true;
    if (c.negated != 0 && k.negated != 0) return c.value < k.value;
    if (c.negated == 0 && k.negated == 0) return c.value > k.value;
    return false;
}

// A grant standing alone only raises the grant of its permission's entry;
// it has no value to take part in the rules. Taken as an entry with the
// value 0, it was wrong both ways: in the effective list a grant of the
// client, the channel or the channel client replaced the value the server
// groups give with an empty row, so the window showed the permission as
// unset; and in the merge it beat a group's negative value (0 is higher)
// and, standing first, kept a group's value only without its grant. True
// when it was so taken.
bool takeGrantOnly(std::map<quint32, PermOverviewEntry>& result, const PermOverviewEntry& c) {
    auto it = result.find(c.permissionID);
    if (c.grantOnly) {
        if (it == result.end()) {
            result.emplace(c.permissionID, c);
        } else {
            // Only the grant moves: an entry with value 10 and grant 50 that meets a lone grant of
            // 75 keeps its value 10 and now has grant 75.
            it->second.grant = it->second.hasGrant ? std::max(it->second.grant, c.grant) : c.grant;
            it->second.hasGrant = true;
        }
        return true;
    }
    // The opposite order: the lone grant came first and a real value follows. The value takes over
    // the entry, and the higher grant is kept. A lone grant of 75 followed by value 10 with grant
    // 50 gives value 10, grant 75, and the entry no longer counts as grant only.
    if (it != result.end() && it->second.grantOnly) {
        PermOverviewEntry replaced = c;
        if (it->second.hasGrant) {
            replaced.grant = replaced.hasGrant ? std::max(replaced.grant, it->second.grant) : it->second.grant;
            replaced.hasGrant = true;
        }
        it->second = replaced;
        return true;
    }
    return false;
}

}  // namespace

void PermOverviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const QVariant highlight = index.data(PermOverviewDialog::ROLE_OVERVIEW_HIGHLIGHT);
    // Filled before the base class paints, so that the text is drawn over the colour. Rows without
    // a highlight hold an invalid variant and are painted as usual.
    if (highlight.isValid()) painter->fillRect(option.rect, highlight.value<QColor>());
    QStyledItemDelegate::paint(painter, option, index);
}

// The open windows by server unique identifier and client database ID. The constructor enters a
// window and the destructor takes it out; the table itself owns none of them.
QHash<PermOverviewDialog::Key, PermOverviewDialog*>& PermOverviewDialog::registry() {
    static QHash<Key, PermOverviewDialog*> dialogs;
    return dialogs;
}

PermOverviewDialog::PermOverviewDialog(ServerView* serverView, uint64 clientDatabaseID, anyID clientID,
                                       uint64 channelID)
    : ImprovedWidget(nullptr), m_serverView(serverView),
      m_scHandlerID(serverView != nullptr ? serverView->getServerConnectionHandlerID() : 0),
      m_clientDatabaseID(clientDatabaseID), m_clientID(clientID) {
    // The form connects the on_<object>_<signal> slots by name and the
    // button box's rejected() to close().
    setupUi(this);
    // Closing the window deletes it, which is also what removes it from the registry.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_permission_overview.png")));
    m_label = Ui::PermOverviewDialog::label;
    m_filterClearButton = Ui::PermOverviewDialog::filterClearButton;
    m_filterClearButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_error.png")));
    auto* filter = Ui::PermOverviewDialog::filterLineEdit;
    m_filterLineEdit = filter;
    m_tree = Ui::PermOverviewDialog::treeWidget;
    m_reloadButton = Ui::PermOverviewDialog::reloadButton;
    m_exportTextButton = Ui::PermOverviewDialog::exportTextButton;
    m_descNameComboBox = Ui::PermOverviewDialog::descNameComboBox;

    setHeader(channelID);
    m_tree->setColumnWidth(0, width() / 2);
    for (int column = 1; column <= 3; ++column) m_tree->setColumnWidth(column, width() / 10);
    m_tree->setItemDelegate(new PermOverviewDelegate(this));
    // Reads the filter line and fills the tree, so it has to come after the widget pointers above
    // are set.
    resetTree();

    // Taken only if one already exists for this connection. Without it the pointer stays null,
    // each use tests for that, and rows fall back to names made from the bare IDs.
    if (PermissionsManager::hasInstance(m_scHandlerID)) m_permissionsManager = PermissionsManager::instance(m_scHandlerID);
    m_registryKey = {getServerVariableAsQString(m_scHandlerID, kServerUniqueIdentifier), m_clientDatabaseID};
    registry().insert(m_registryKey, this);

    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) { onItemActivated(item); });
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &PermOverviewDialog::onItemSelectionChanged);
    connect(filter, &EscLineEdit::escapePressed, m_filterLineEdit, &QLineEdit::clear);
    connect(m_filterClearButton, &QToolButton::clicked, m_filterLineEdit, &QLineEdit::clear);
    new FocusShortcut(m_filterLineEdit);
    new WindowCloseShortcut(this);

    const SettingsHash map = mapFromSetting(SettingsDatabase::instance()->getValue(kPermissionsGroup, kOverviewKey));
    // A missing setting reads as 0, and a stored 5 is clamped to 1. The index is set before the
    // signal is connected, so restoring it does not run the relabelling slot.
    m_descNameComboBox->setCurrentIndex(std::clamp(map.value(kShowDesc).toInt(), 0, 1));
    connect(m_descNameComboBox, &QComboBox::currentIndexChanged, this, &PermOverviewDialog::descNameComboBoxChanged);

    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &PermOverviewDialog::onContextMenuRequested);
    restoreGeometry();
}

PermOverviewDialog::~PermOverviewDialog() {
    // The entry may belong to another window by now, because a later insert under the same key
    // replaces the pointer; only the window's own entry is removed.
    if (registry().value(m_registryKey) == this) registry().remove(m_registryKey);
    // Stored as text such as "ShowDesc=1", which the constructor reads back through
    // mapFromSetting().
    SettingsDatabase::instance()->setValue(kPermissionsGroup, kOverviewKey,
                                           kShowDesc + QLatin1Char('=') + QString::number(m_descNameComboBox->currentIndex()));
}

// Gives the one window for this client on this server, emptied and ready for new entries. A new
// window registers itself in its constructor; an existing one is reset and pointed at the client
// ID and channel of this request.
PermOverviewDialog* PermOverviewDialog::getDialog(ServerView* serverView, uint64 clientDatabaseID, anyID clientID,
                                                  uint64 channelID) {
    const uint64 handler = serverView != nullptr ? serverView->getServerConnectionHandlerID() : 0;
    const QString uid = getServerVariableAsQString(handler, kServerUniqueIdentifier);
    PermOverviewDialog* dialog = dialogOf(uid, clientDatabaseID);
    if (dialog == nullptr) return new PermOverviewDialog(serverView, clientDatabaseID, clientID, channelID);
    dialog->resetTree();
    // The new entries are those of this request's channel and of the client
    // as it is now. Keeping the first overview's client ID and header line
    // named the old channel over the new channel's entries, and after the
    // client left and came back (a new client ID) showed "Invalid client"
    // (or the name of whoever got the old ID), and the window's Reload then
    // asked for the channel of that old ID and failed or reloaded the wrong
    // channel.
    dialog->m_clientID = clientID;
    // Builds the line from m_clientID, so it must follow the assignment above.
    dialog->setHeader(channelID);
    return dialog;
}

QString PermOverviewDialog::clientName() const {
    const QString name = getClientVariableAsQString(m_scHandlerID, m_clientID, kClientNickname);
    return name.isEmpty() ? tr("Invalid client") : markTextDirection(name);
}

QString PermOverviewDialog::channelName(uint64 channelID) const {
    char* text = nullptr;
    if (vmxclient_getChannelVariableAsString(m_scHandlerID, channelID, kChannelName, &text) != 0 || text == nullptr) {
        permlog::error(QStringLiteral("Error querying channel name"));
        return tr("Invalid channel");
    }
    const QString name = QString::fromUtf8(text);
    // The library allocated the text and has to free it; fromUtf8() has made a copy by then.
    vmxclient_freeMemory(text);
    return markTextDirection(name);
}

void PermOverviewDialog::setHeader(uint64 channelID) {
    // AlignAbsolute keeps the text at the left edge in right-to-left layouts too, where AlignLeft
    // alone would mean the right edge.
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    // Both texts are put in by one arg() call. With two chained calls, a nickname containing "%2"
    // would itself be replaced by the channel name.
    m_label->setText(tr("%1 in channel \"%2\"").arg(clientName(), channelName(channelID)));
}

void PermOverviewDialog::resetTree() {
    // The filter is set aside while rows come in. Its slot runs only when the text changes, so
    // rows added later would stay unfiltered; onPermissionOverviewFinished() puts the text back
    // once they are all there.
    m_pendingFilter = m_filterLineEdit->text();
    m_tree->clear();
    m_filterLineEdit->clear();
    m_serverGroupItems.clear();
    // clear() has deleted the items, so each pointer to one must go too, or groupItemFor() would
    // hang new rows under a dead item.
    m_channelGroupItem = m_clientItem = m_channelItem = m_channelClientItem = nullptr;
    m_allItem = m_serverGroupsAllItem = nullptr;
    auto section = [this](const QString& text) {
        auto* item = new QTreeWidgetItem(m_tree, {text});
        item->setData(0, ROLE_OVERVIEW_KIND, KindGroup);
        // Records the open state as well as setting it, because leaving a filter or the focus mode
        // restores each item from this role.
        item->setData(0, ROLE_OVERVIEW_EXPANDED, true);
        item->setExpanded(true);
        return item;
    };
    m_serverGroupsSection = section(tr("Server Groups"));
    m_clientSection = section(tr("Client"));
    m_channelSection = section(tr("Channel"));
    m_channelGroupsSection = section(tr("Channel Groups"));
    m_channelClientSection = section(tr("Channel Client"));
    m_entries.clear();
    m_grantTargets.clear();
    m_focusMode = false;
    m_finished = false;
}

quint32 PermOverviewDialog::grantFlag() const {
    return m_permissionsManager ? m_permissionsManager->m_grantPermissionFlag : PermissionsManager::kGrantFlag;
}

// Setting the flag on the ID gives a permission and its grant the same key. With the flag 0x8000,
// the IDs 0x0012 and 0x8012 both end in 32786, which is how a grant finds the row of its value.
// Type and both IDs keep the same permission in two groups apart.
QString PermOverviewDialog::entryKey(int type, uint64 id1, uint64 id2, quint32 permissionID) const {
    return QStringLiteral("%1:%2:%3:%4").arg(type).arg(id1).arg(id2).arg(permissionID | grantFlag());
}

// Builds a row without a parent; the caller places it in the tree, which then owns it. Columns 1
// to 4 hold value, skip, negated and grant. Name and description both go into roles, so that
// switching the display and filtering need no further lookup.
QTreeWidgetItem* PermOverviewDialog::makeRow(const PermOverviewEntry& e, int kind) const {
    QString name = m_permissionsManager ? m_permissionsManager->getPermissionName(e.permissionID)
                                        : PermissionsManager::invalidPermissionName(e.permissionID);
    if (name.isEmpty()) name = PermissionsManager::invalidPermissionName(e.permissionID);
    QString description = PermI18n::translate(name);
    if (description.isEmpty()) description = name;
    auto* row = new QTreeWidgetItem;
    row->setText(0, m_descNameComboBox->currentIndex() == 0 ? description : name);
    // A lone grant has no value of its own. Its columns 1 to 3 stay empty, so that the stored 0 is
    // not read as a value that was set.
    if (!e.grantOnly) {
        row->setText(1, QString::number(e.value));
        if (kind == KindAllRow || e.overviewType <= TypeClient) row->setText(2, QString::number(e.skip));
        if (kind == KindAllRow || e.overviewType == TypeServerGroup) row->setText(3, QString::number(e.negated));
    }
    if (e.hasGrant) row->setText(4, QString::number(e.grant));
    row->setData(0, ROLE_OVERVIEW_KIND, kind);
    row->setData(0, ROLE_OVERVIEW_PERMISSION_ID, e.permissionID);
    row->setData(0, ROLE_OVERVIEW_NAME, name);
    row->setData(0, ROLE_OVERVIEW_DESCRIPTION, description);
    row->setData(0, ROLE_OVERVIEW_GRANT_ONLY, e.grantOnly);
    // The grant in column 4 keeps its normal colour, being the one number such a row has.
    if (e.grantOnly)
        for (int column = 0; column < 4; ++column) row->setForeground(column, QBrush(Qt::darkGray));
    row->setToolTip(0, PermissionsManager::getPermissionDescription(name));
    return row;
}

// Finds the item that holds an entry's rows and creates it on first use. There may be many server
// groups, kept by ID in m_serverGroupItems, but just one item for each of the other kinds.
QTreeWidgetItem* PermOverviewDialog::groupItemFor(const PermOverviewEntry& e) {
    // The pointer is taken by reference, so creating the item also sets the member, and the next
    // entry of that kind reuses it.
    auto single = [this](QTreeWidgetItem*& item, QTreeWidgetItem* section, const QString& text) {
        if (item == nullptr) {
            item = new QTreeWidgetItem(section, {text});
            item->setData(0, ROLE_OVERVIEW_KIND, KindGroup);
        }
        return item;
    };
    switch (e.overviewType) {
    case TypeServerGroup: {
        if (QTreeWidgetItem* item = m_serverGroupItems.value(e.id1)) return item;
        const QString name = m_permissionsManager ? m_permissionsManager->getServerGroupName(e.id1)
                                                  : QStringLiteral("Unknown (%1)").arg(e.id1);
        // A group without a sort ID, or not known to the manager, is ordered by the low 32 bits of
        // its group ID instead.
        int sortID = static_cast<int>(e.id1 & 0xFFFFFFFF);
        if (m_permissionsManager)
            if (const PermissionGroupInfo* group = m_permissionsManager->getServerGroup(e.id1))
                if (group->sortID != 0) sortID = group->sortID;
        // Created without a parent, as insertChild() ignores an item that already has one.
        auto* item = new QTreeWidgetItem(QStringList{unescapeHtml(name)});
        item->setData(0, ROLE_OVERVIEW_KIND, KindGroup);
        item->setData(0, ROLE_OVERVIEW_SORT_ID, sortID);
        int at = 0;
        // Stops at the first group with a higher sort ID, so equal ones keep their order of
        // arrival. Among groups sorted 10, 20, 30, a new 20 goes in at position 2.
        while (at < m_serverGroupsSection->childCount() &&
               m_serverGroupsSection->child(at)->data(0, ROLE_OVERVIEW_SORT_ID).toInt() <= sortID)
            ++at;
        m_serverGroupsSection->insertChild(at, item);
        m_serverGroupItems.insert(e.id1, item);
        return item;
    }
    case TypeClient: return single(m_clientItem, m_clientSection, clientName());
    case TypeChannel: return single(m_channelItem, m_channelSection, channelName(e.id1));
    case TypeChannelGroup:
        // Here the group is in id2, whereas a server group entry carries it in id1.
        return single(m_channelGroupItem, m_channelGroupsSection,
                      unescapeHtml(m_permissionsManager ? m_permissionsManager->getChannelGroupName(e.id2)
                                                        : QStringLiteral("Unknown (%1)").arg(e.id2)));
    // Only TypeChannelClient is left for this branch, because onPermissionOverview() turns away
    // types out of range before it stores anything.
    default: return single(m_channelClientItem, m_channelClientSection, channelName(e.id1));
    }
}

// Takes one entry of the overview. A plain value gets a row and is remembered as a target for its
// grant. A grant that finds such a target is written into that row and its entry; one that finds
// none becomes a grant-only entry under the permission it belongs to.
void PermOverviewDialog::onPermissionOverview(int overviewType, uint64 id1, uint64 id2, quint32 permissionID,
                                              int value, int negated, int skip) {
    // The cast turns a negative type into a very large number, so one comparison covers both ends
    // of the range.
    if (static_cast<unsigned>(overviewType) > TypeChannelClient) {
        permlog::error(QStringLiteral("Invalid overview type: %1").arg(overviewType));
        return;
    }
    const QString key = entryKey(overviewType, id1, id2, permissionID);
    const quint32 flag = grantFlag();
    const bool grant = (permissionID & flag) == flag;
    if (grant) {
        auto target = m_grantTargets.find(key);
        if (target != m_grantTargets.end()) {
            target->first->setText(4, QString::number(value));
            // The entry is updated along with the row, because the "All" lists are built from the
            // entries and not from what the tree shows.
            PermOverviewEntry& entry = m_entries[overviewType][target->second];
            entry.grant = value;
            entry.hasGrant = true;
            return;
        }
        // A grant without its permission's row: it stands for the
        // permission whose needed modify power it is. With the grant flag
        // 0x8000 the base permission is the ID without it: servers that
        // list no names for their grant IDs gave the name lookup only
        // "Invalid permission: 0x...", so every lone grant stood as an
        // invalid permission. Old servers name their grants, and the name
        // leads to the permission.
        quint32 base = 0;
        // Clearing the flag turns 0x8012 into 0x0012, but the result counts only if the manager
        // knows that permission. Otherwise the name lookup below decides.
        if (flag == PermissionsManager::kGrantFlag && m_permissionsManager &&
            m_permissionsManager->m_permissionNames.contains(permissionID & ~flag))
            base = permissionID & ~flag;
        QString name = m_permissionsManager ? m_permissionsManager->getPermissionName(permissionID) : QString();
        // "i_needed_modify_power_group_modify_power" becomes "i_group_modify_power", the name of
        // the permission itself.
        name.remove(QStringLiteral("needed_modify_power_"));
        if (base == 0 && m_permissionsManager) base = m_permissionsManager->getPermissionIDByName(name);
        if (base == 0 && !name.isEmpty() && m_permissionsManager) {
            // The permission may be a boolean one, whose name starts with "b":
            // "i_client_skip_channelgroup_permissions" is not found, while
            // "b_client_skip_channelgroup_permissions" may be.
            name[0] = QLatin1Char('b');
            base = m_permissionsManager->getPermissionIDByName(name);
        }
        permissionID = base;
    }
    // Only over this window: an application-wide cursor would stay busy
    // over every other window, and outlive an overview that never ends.
    if (cursor().shape() != Qt::BusyCursor) setCursor(Qt::BusyCursor);
    PermOverviewEntry entry;
    entry.id1 = id1;
    entry.id2 = id2;
    entry.permissionID = permissionID;
    // For a grant the number received is the grant, not a value; it goes into entry.grant below.
    entry.value = grant ? 0 : value;
    entry.negated = negated;
    entry.skip = skip;
    entry.overviewType = overviewType;
    if (grant) {
        entry.grant = value;
        entry.hasGrant = true;
    }
    entry.grantOnly = grant;
    QList<PermOverviewEntry>& list = m_entries[overviewType];
    list.append(entry);
    QTreeWidgetItem* group = groupItemFor(entry);
    QTreeWidgetItem* row = makeRow(entry, KindRow);
    if (grant) {
        int at = 0;
        // A lone grant is placed by permission ID, while value rows stay in order of arrival.
        // Between rows with the IDs 3 and 9, a grant for 7 goes in before the 9.
        while (at < group->childCount() &&
               group->child(at)->data(0, ROLE_OVERVIEW_PERMISSION_ID).toUInt() <= permissionID)
            ++at;
        group->insertChild(at, row);
        return;
    }
    group->addChild(row);
    // Keeps the entry's index and not its address, since appending to the list may move its
    // elements. The index stays right because entries are only ever appended until resetTree()
    // empties both containers.
    m_grantTargets.insert(key, {row, int(list.size() - 1)});
    if (m_permissionsManager &&
        permissionID == m_permissionsManager->getPermissionIDByName(QStringLiteral("b_client_skip_channelgroup_permissions"))) {
        // Once one server group gives a value other than 0, later groups change neither flag. The
        // client's own entry has a separate pair, and onPermissionOverviewFinished() combines the
        // two.
        if (overviewType == TypeServerGroup && !m_sgSkipChannelGroups) {
            m_sgSkipChannelGroups = value != 0;
            m_sgSkipChannelGroupsNegated = negated != 0;
        } else if (overviewType == TypeClient) {
            m_clientSkipChannelGroups = value != 0;
            m_clientSkipChannelGroupsNegated = negated != 0;
        }
    }
}

// Rows made here are of the kind KindAllRow: they show skip and negated whatever their source, and
// are the only rows that activating or selecting can trace back to their origin.
void PermOverviewDialog::addAllRows(QTreeWidgetItem* parent, const QList<PermOverviewEntry>& entries) const {
    for (const PermOverviewEntry& e : entries) parent->addChild(makeRow(e, KindAllRow));
}

// Runs after the last entry and works in two steps. First the server groups are merged into one
// entry per permission by challengerWins(). Then that result and the remaining kinds are laid over
// each other to give the effective list. Each step ends in an "All" item of its own.
void PermOverviewDialog::onPermissionOverviewFinished() {
    // No grant can be matched to a row after this, so the row pointers are dropped.
    m_grantTargets.clear();
    QFont bold = m_tree->font();
    bold.setWeight(QFont::Bold);

    // An ordered map, so that the "All" list comes out sorted by permission ID.
    std::map<quint32, PermOverviewEntry> merged;
    for (const PermOverviewEntry& c : m_entries.value(TypeServerGroup)) {
        if (takeGrantOnly(merged, c)) continue;
        auto it = merged.find(c.permissionID);
        if (it == merged.end()) {
            merged.emplace(c.permissionID, c);
        } else if (challengerWins(c, it->second)) {
            PermOverviewEntry winner = c;
            winner.grant = std::max(c.grant, it->second.grant);
            // The merged row shows a grant only when the group whose value
            // won carries one itself; the value is the greater of the two.
            it->second = winner;
        }
    }
    QList<PermOverviewEntry> mergedList;
    for (const auto& [id, e] : merged) mergedList.append(e);
    m_serverGroupsAllItem = new QTreeWidgetItem(m_serverGroupsSection, {tr("All")});
    m_serverGroupsAllItem->setData(0, ROLE_OVERVIEW_KIND, KindAll);
    m_serverGroupsAllItem->setFont(0, bold);
    addAllRows(m_serverGroupsAllItem, mergedList);

    const bool skipGroups = m_sgSkipChannelGroups || m_clientSkipChannelGroups;
    const bool skipNegated = m_sgSkipChannelGroupsNegated || m_clientSkipChannelGroupsNegated;
    std::map<quint32, PermOverviewEntry> effective;
    // The order of this list decides the result, as a later kind replaces an earlier one whatever
    // the numbers are. If the server groups give 50 and the client's own entry gives 20, the
    // effective value is 20.
    QList<PermOverviewEntry> visit = mergedList;
    for (int type = TypeClient; type <= TypeChannelClient; ++type) visit += m_entries.value(type);
    for (const PermOverviewEntry& c : visit) {
        const bool channelKind = c.overviewType == TypeChannel || c.overviewType == TypeChannelGroup;
        // The skip permission leaves out the entries of the channel and the channel group, but not
        // those of the channel client.
        if (channelKind && skipGroups) continue;
        auto it = effective.find(c.permissionID);
        // A value with the skip flag keeps the channel's grants out as well
        // as its values.
        if (channelKind && !skipNegated && it != effective.end() && it->second.skip != 0) continue;
        if (takeGrantOnly(effective, c)) continue;
        // Replaces the whole entry, flags and grant included; challengerWins() has no say between
        // different kinds.
        effective[c.permissionID] = c;
    }
    QList<PermOverviewEntry> effectiveList;
    for (const auto& [id, e] : effective) effectiveList.append(e);
    m_allItem = new QTreeWidgetItem(m_tree, {tr("All")});
    m_allItem->setData(0, ROLE_OVERVIEW_KIND, KindAll);
    m_allItem->setFont(0, bold);
    addAllRows(m_allItem, effectiveList);

    if (!m_pendingFilter.isEmpty()) {
        // Setting the text runs the filter slot, now that the rows and both "All" lists are in
        // place.
        m_filterLineEdit->setText(m_pendingFilter);
        m_pendingFilter.clear();
    }
    // Cleared here because resetTree() leaves these flags alone; otherwise the next overview would
    // start with the answers of this one.
    m_sgSkipChannelGroups = m_sgSkipChannelGroupsNegated = m_clientSkipChannelGroups =
        m_clientSkipChannelGroupsNegated = false;
    // Ends the busy cursor that the first stored entry switched on.
    unsetCursor();
    m_finished = true;
}

void PermOverviewDialog::forEachItem(const std::function<void(QTreeWidgetItem*)>& visit) const {
    // Hidden and collapsed items are visited as well, which is what lets the callers show them
    // again.
    for (QTreeWidgetItemIterator it(m_tree, QTreeWidgetItemIterator::All); *it != nullptr; ++it) visit(*it);
}

// Hides the rows that do not match, or with an empty text restores the tree. Both name and
// description are searched, so typing part of a permission's name finds it while descriptions are
// displayed.
void PermOverviewDialog::on_filterLineEdit_textChanged(const QString& text) {
    m_tree->setUpdatesEnabled(false);
    // Typing takes over from the focus mode, so the next change of selection must not undo it by
    // showing every row.
    if (!text.isEmpty()) m_focusMode = false;
    forEachItem([&text](QTreeWidgetItem* item) {
        if (text.isEmpty()) {
            item->setHidden(false);
            // An item that was never given this role reads as false and is therefore collapsed.
            item->setExpanded(item->data(0, ROLE_OVERVIEW_EXPANDED).toBool());
            return;
        }
        const int kind = item->data(0, ROLE_OVERVIEW_KIND).toInt();
        // Group and "All" items stay visible even when none of their rows match; only permission
        // rows are hidden.
        if (kind == KindGroup || kind == KindAll) return;
        const bool match = item->data(0, ROLE_OVERVIEW_NAME).toString().contains(text, Qt::CaseInsensitive) ||
                           item->data(0, ROLE_OVERVIEW_DESCRIPTION).toString().contains(text, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (match && item->parent() != nullptr) item->parent()->setExpanded(true);
    });
    m_tree->setUpdatesEnabled(true);
}

void PermOverviewDialog::descNameComboBoxChanged(int index) {
    forEachItem([index](QTreeWidgetItem* item) {
        const int kind = item->data(0, ROLE_OVERVIEW_KIND).toInt();
        if (kind != KindRow && kind != KindAllRow) return;
        // The index means the same here as in makeRow(): 0 shows the description, 1 the name.
        item->setText(0, item->data(0, index != 0 ? ROLE_OVERVIEW_NAME : ROLE_OVERVIEW_DESCRIPTION).toString());
    });
}

// Marks the rows a line of an "All" list comes from, by looking for the same permission ID in the
// sections. With focus set it also hides everything else and opens only what holds a match;
// onItemSelectionChanged() undoes both.
void PermOverviewDialog::highlightPermission(QTreeWidgetItem* row, bool focus) {
    if (row == nullptr || row->parent() == nullptr || row->parent()->data(0, ROLE_OVERVIEW_KIND).toInt() != KindAll)
        return;
    m_tree->setUpdatesEnabled(false);
    const quint32 permission = row->data(0, ROLE_OVERVIEW_PERMISSION_ID).toUInt();
    QTreeWidgetItem* top = row;
    while (top->parent() != nullptr) top = top->parent();
    QList<QTreeWidgetItem*> targets;
    // A row of the server groups' own "All" can only come from those groups; one from the overall
    // list may come from any of the five sections.
    if (top == m_serverGroupsSection)
        targets << m_serverGroupsSection;
    else
        targets << m_serverGroupsSection << m_clientSection << m_channelSection << m_channelGroupsSection
                << m_channelClientSection;
    if (focus) {
        QTreeWidgetItem* allList = row->parent();
        forEachItem([allList, row](QTreeWidgetItem* item) {
            if (item->data(0, ROLE_OVERVIEW_KIND).toInt() == KindAllRow && item->parent() == allList && item != row)
                item->setHidden(true);
            // The open state must be saved before the next line collapses the item, since leaving
            // the focus mode restores it from this role.
            item->setData(0, ROLE_OVERVIEW_EXPANDED, item->isExpanded());
            item->setExpanded(false);
        });
        for (QTreeWidgetItem* section : targets) section->setExpanded(true);
        row->parent()->setExpanded(true);
    }
    for (QTreeWidgetItem* target : targets) {
        for (int i = 0; i < target->childCount(); ++i) {
            QTreeWidgetItem* child = target->child(i);
            // The merged list inside the server group section is a result and not a source, so it
            // is not searched.
            if (child->data(0, ROLE_OVERVIEW_KIND).toInt() == KindAll) continue;
            bool matched = false;
            for (int j = 0; j < child->childCount(); ++j) {
                QTreeWidgetItem* r = child->child(j);
                const bool match = r->data(0, ROLE_OVERVIEW_PERMISSION_ID).toUInt() == permission;
                if (match)
                    for (int column = 0; column < m_tree->columnCount(); ++column)
                        r->setData(column, ROLE_OVERVIEW_HIGHLIGHT, QColor(Qt::gray));
                // Without focus the matches are coloured but no row is hidden.
                if (focus) r->setHidden(!match);
                matched |= match;
            }
            if (focus && matched) child->setExpanded(true);
        }
    }
    m_tree->setUpdatesEnabled(true);
    // Tells onItemSelectionChanged() whether there are hidden rows and collapsed items to restore.
    m_focusMode = focus;
}

void PermOverviewDialog::onItemActivated(QTreeWidgetItem* item) {
    if (item != nullptr && item->data(0, ROLE_OVERVIEW_KIND).toInt() == KindAllRow) highlightPermission(item, true);
}

// Clears the marks of the previous selection, leaves the focus mode if it was on, and then marks
// the origins of the newly selected row. The order matters: clearing after marking would wipe the
// new marks.
void PermOverviewDialog::onItemSelectionChanged() {
    m_tree->setUpdatesEnabled(false);
    // Read before m_focusMode is reset below. Leaving the focus shows every row, also those the
    // filter had hidden.
    const bool refilter = m_focusMode && !m_filterLineEdit->text().isEmpty();
    const bool wasFocus = m_focusMode;
    const int columns = m_tree->columnCount();
    forEachItem([wasFocus, columns](QTreeWidgetItem* item) {
        const bool grantOnly = item->data(0, ROLE_OVERVIEW_GRANT_ONLY).toBool();
        for (int column = 0; column < columns; ++column) {
            // Rows that hold only a grant get their grey back; for other cells an empty variant
            // returns the default colour.
            if (grantOnly && column < 4)
                item->setForeground(column, QBrush(Qt::darkGray));
            else
                item->setData(column, Qt::ForegroundRole, QVariant());
            item->setData(column, ROLE_OVERVIEW_HIGHLIGHT, QVariant());
        }
        if (wasFocus) {
            item->setHidden(false);
            item->setExpanded(item->data(0, ROLE_OVERVIEW_EXPANDED).toBool());
        }
    });
    m_tree->setUpdatesEnabled(true);
    m_focusMode = false;
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (!selected.isEmpty() && selected.first()->data(0, ROLE_OVERVIEW_KIND).toInt() == KindAllRow)
        highlightPermission(selected.first(), false);
    // Called directly because the text itself has not changed, so the line edit would send no
    // signal.
    if (refilter) on_filterLineEdit_textChanged(m_filterLineEdit->text());
}

void PermOverviewDialog::onContextMenuRequested(const QPoint& pos) {
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (item == nullptr) return;
    const int kind = item->data(0, ROLE_OVERVIEW_KIND).toInt();
    if (kind != KindRow && kind != KindAllRow) return;
    const QString name = item->data(0, ROLE_OVERVIEW_NAME).toString();
    // popup() returns at once, so the menu has to outlive this function and deletes itself when it
    // closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(tr("Copy Permission Name")), &QAction::triggered, this,
            [name] { PermissionsPrompts::current().setClipboardText(name); });
    menu->popup(m_tree->viewport()->mapToGlobal(pos));
}

// Writes the tree as text, one line per item, including rows that are hidden by the filter or the
// focus mode.
QString PermOverviewDialog::exportText() const {
    QString out;
    for (QTreeWidgetItemIterator it(m_tree, QTreeWidgetItemIterator::All); *it != nullptr; ++it) {
        QTreeWidgetItem* item = *it;
        QString line;
        // One tab for each ancestor: a section has none, a group one and its rows two. A row "x"
        // with value 75, skip 0, negated 0 and no grant becomes two tabs and "x 75 0 0".
        for (QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent()) line += QLatin1Char('\t');
        for (int column = 0; column < 5; ++column) line += item->text(column) + QLatin1Char(' ');
        // Trailing blanks go; the line's first character always stays.
        int end = line.size();
        while (end > 1 && line.at(end - 1).isSpace()) --end;
        line.truncate(end);
        out += line + QLatin1Char('\n');
    }
    return out;
}

bool PermOverviewDialog::writeExport(const QString& fileName) const {
    QFile file(fileName);
    // Opened without the Text flag, so that Windows does not turn the line ends into "\r\n".
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        permlog::warning(QStringLiteral("Failed to open file to write: ") + fileName);
        return false;
    }
    // UTF-8 and "\n" on every platform: the names are the server's and may
    // hold any character.
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    stream << exportText();
    // Pushes out what the stream still buffers, so that a failed write shows up in the file's
    // error state checked next.
    stream.flush();
    return file.error() == QFile::NoError;
}

void PermOverviewDialog::on_exportTextButton_clicked() {
    QString folder = SettingsDatabase::instance()->getValue(kExportGroup, kExportDir).toString();
    // A failed check is only logged; the file dialog opens all the same.
    if (!checkDirectory(folder, true, false)) permlog::warning(QStringLiteral("Failed to find last export dir"));
    QString fileName = foundationseams::prompts().saveFileName(this, tr("Select text file"), folder,
                                                               tr("Text files (*.txt)"));
    // An empty name means that the user cancelled.
    if (fileName.isEmpty()) return;
    // "overview" becomes "overview.txt", but any existing suffix is kept: "overview.csv" stays,
    // and so does "v1.2", whose suffix is "2".
    if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".txt");
    if (!writeExport(fileName)) return;
    // The folder is remembered only after a successful write.
    SettingsDatabase::instance()->setValue(kExportGroup, kExportDir, QFileInfo(fileName).absolutePath());
}

void PermOverviewDialog::on_reloadButton_clicked() {
    if (!m_serverView) return;
    uint64 channelID = 0;
    // Asks for the channel the client is in now, which may differ from the one in the header.
    if (vmxclient_getChannelOfClient(m_scHandlerID, m_clientID, &channelID) != 0) {
        permlog::error(QStringLiteral("Failed to get channel of client when reloading permission overview"));
        return;
    }
    ServerView* view = m_serverView.data();
    // The callback is registered before the request goes out, because the code it returns has to
    // travel with the request.
    const QString code = view->errorCallbackList()->add(
        [view](const ECBData& data) { view->onPermissionOverviewAnswer(data); }, true, this);
    if (vmxclient_requestPermissionOverview(m_scHandlerID, m_clientDatabaseID, channelID, code.toUtf8().constData()) !=
        0) {
        permlog::error(QStringLiteral("Failed to request permissions when reloading permission overview"));
        return;
    }
    PendingListReturnCodes::add(code);
    // Done only once the request has been accepted, so after a failure the header still names the
    // channel of the entries shown.
    setHeader(channelID);
}
