/*
 * Shows and edits the permissions of server and channel groups, and the members of server groups.
 * Selecting a group fills the permissions tree and the optional template page from the manager's
 * cache, or from a server request when nothing is cached; edits travel back as sliced requests.
 * Requests pass through PermWidget::send, which ties a return code to a callback, while list
 * entries come in through the manager's signals. Both tabs share one base that branches on
 * m_serverGroups. Each constructor sets up its child widgets, wires the signals and then asks for
 * the group list, so that no answer meets an unconnected tab.
 */
#include "permgroupwidgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

#include <vmxclient/vmxclient.h>

#include "permlog.h"
#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/textformat.h"
#include "permaddclientdialog.h"
#include "permchunks.h"
#include "permconfirmdeletegroupdialog.h"
#include "permissionsmanager.h"
#include "permissionvaluesdialog.h"  // completes the tree's dialog pointer
#include "permissionstree.h"
#include "permseams.h"
#include "serverview/serverview.h"
#include "ui_permissionstree.h"
#include "widgets/esclineedit.h"

namespace {

// Error codes of the client library. kErrorNotConnected is compared with the direct return value
// of a request, the others with the error of a later answer.
constexpr unsigned int kErrorEmptyResult = 0x0501;
constexpr unsigned int kErrorFlooding = 0x020c;
constexpr unsigned int kErrorNotConnected = 0x0702;
constexpr unsigned int kErrorInvalidClientID = 0x0200;
constexpr unsigned int kErrorDuplicate = 0x0a01;
constexpr unsigned int kErrorInsufficientPermissions = 0x0a08;
// Markers handed to the tree's setup in place of a real kind. Cast to int there, they arrive as -1
// for server groups and -2 for channel groups.
constexpr quint32 kServerGroupsKind = 0xFFFFFFFF;
constexpr quint32 kChannelGroupsKind = 0xFFFFFFFE;

const QString kPermissionsGroup = QStringLiteral("Permissions");
const QString kSplitterKey = QStringLiteral("Splitter");

// Settings are kept per widget: the key is the owner's object name, and the value is a map that
// can hold more than the splitter state.
SettingsHash readMap(const QString& key) {
    return mapFromSetting(SettingsDatabase::instance()->getValue(kPermissionsGroup, key));
}

void writeMap(const QString& key, const SettingsHash& map) {
    SettingsDatabase::instance()->setValue(kPermissionsGroup, key, stringListFromSetting(map, QLatin1Char('\n')));
}

}  // namespace

// ---------------------------------------------------------------- base

PermWidget::PermWidget(ServerView* serverView, QWidget* parent)
    : QWidget(parent), m_serverView(serverView),
      m_scHandlerID(serverView != nullptr ? serverView->getServerConnectionHandlerID() : 0) {
    // A manager is taken over if one already exists for the connection. Otherwise the methods
    // below find no manager, test for that, and do without cache and permissions.
    if (PermissionsManager::hasInstance(m_scHandlerID)) m_permissionsManager = PermissionsManager::instance(m_scHandlerID);
    if (m_permissionsManager)
        connect(m_permissionsManager, &QObject::destroyed, this, &PermWidget::onPermissionsManagerDestroyed);
    // Changed rights of the own client can lock or unlock parts of an open tab, so the tab listens
    // for as long as it lives.
    if (serverView != nullptr)
        connect(serverView, &ServerView::clientNeededPermissionsChanged, this,
                &PermWidget::onClientNeededPermissionsChanged);
    // Kept as a function object and called at each use, so the build number is looked up when a
    // decision needs it and not stored at construction.
    serverBuild = [this] { return getServerBuildNumber(m_scHandlerID); };
}

// Gives the largest number of permissions one request may carry. Servers older than
// kUnlimitedBatchBuild get kOldServerBatch; for newer ones the int maximum means that sendBatches
// ends up with a single slice.
int PermWidget::batchLimit() const {
    // Unsigned: an unknown build (-1) counts as the newest.
    return static_cast<quint64>(serverBuild()) < kUnlimitedBatchBuild ? kOldServerBatch
                                                                       : std::numeric_limits<int>::max();
}

// Counts any value other than 0 as granted. Without a manager nothing is granted, so views that
// depend on a right stay closed.
bool PermWidget::neededPermission(const char* name) const {
    return m_permissionsManager && m_permissionsManager->getNeededPermission(QLatin1String(name)) != 0;
}

// The number sent is a page index of the stacked widget: 0 is the template page, 1 the tree. The
// two slots below use the same numbers.
void PermWidget::onAdvancedPermissionsChanged(bool advanced) {
    emit switchBasicAdvanced(advanced ? 1 : 0);
}

void PermWidget::onSwitchToEasyPermissions() {
    emit switchBasicAdvanced(0);
}

void PermWidget::onSwitchToAdvancedPermissions() {
    emit switchBasicAdvanced(1);
}

// The manager can go before the widget does. Clearing the pointer lets later calls and the
// destructors skip their work on it.
void PermWidget::onPermissionsManagerDestroyed() {
    m_permissionsManager = nullptr;
}

// Switching off sends an empty text, which removes the notice from whatever shows updateInfo.
void PermWidget::setSpamProtectionInfo(bool on) {
    if (on)
        emit updateInfo(QStringLiteral("<span style=\"color:red\">") +
                        tr("Not possible due to spam protection. Please try again later.") + QStringLiteral("</span>"));
    else
        emit updateInfo(QString());
}

// The given sizes count only until a state has been saved under the owner's object name. The owner
// must therefore have its name before this call.
void PermWidget::restorePermSplitter(QWidget* owner, QSplitter* splitter, const QList<int>& sizes) {
    if (splitter == nullptr) return;
    const SettingsHash map = readMap(owner->objectName());
    if (map.contains(kSplitterKey))
        splitter->restoreState(QByteArray::fromHex(map.value(kSplitterKey).toString().toLatin1()));
    else
        splitter->setSizes(sizes);
}

// Reads the stored map first and replaces one entry, so that other values under the same object
// name survive. The binary state is stored as hex digits, which contain no newline, the character
// writeMap hands to its conversion.
void PermWidget::savePermSplitter(QWidget* owner, QSplitter* splitter) {
    if (splitter == nullptr) return;
    SettingsHash map = readMap(owner->objectName());
    map.insert(kSplitterKey, QString::fromLatin1(splitter->saveState().toHex()));
    writeMap(owner->objectName(), map);
}

// Common path of the requests. The answer is registered first, and its return code goes out with
// the request so that the reply can be matched. With successesToo false the answer is meant for
// errors alone, so such callbacks need not test for 0. The result tells whether the request left,
// not whether the server accepted it.
bool PermWidget::send(const std::function<unsigned int(const char*)>& request,
                      const std::function<void(const ECBData&)>& answer, bool successesToo, const QString& logText,
                      bool logNotConnected, bool codeInLog, QObject* answerOwner) {
    // Holds the bytes of the return code while the request runs, since constData points into it.
    // It stays empty without an answer or a server view, and the request then gets a null code.
    QByteArray code;
    if (answer && m_serverView != nullptr)
        code = m_serverView->errorCallbackList()
                   ->add(answer, successesToo, answerOwner != nullptr ? answerOwner : this)
                   .toUtf8();
    const unsigned int error = request(code.isEmpty() ? nullptr : code.constData());
    if (error == 0) return true;
    // A lost connection is logged only if the caller wants it. With codeInLog the number is
    // appended: flooding, 0x020c, ends the line with 524.
    if (logNotConnected || error != kErrorNotConnected)
        permlog::error(codeInLog ? logText + QString::number(error) : logText);
    return false;
}

// Sends a list request and tells the manager that the list is under way, then that it was
// answered. The inner answer asks for successes too, because the manager must hear of the end in
// either case, while onError runs for errors alone.
bool PermWidget::requestList(PermListKind kind, uint64 id, uint64 id2,
                             const std::function<unsigned int(const char*)>& request,
                             const std::function<void(const ECBData&)>& onError, const QString& logText,
                             bool logNotConnected) {
    // The manager owns the answer, not this widget, so the request is still marked as answered
    // when the tab was closed in between. Both are held by QPointer because either may be gone by
    // then.
    const QPointer<PermissionsManager> manager = m_permissionsManager;
    // Without a server tab no answer can come back: nothing is in flight.
    if (!manager || m_serverView == nullptr) return send(request, onError, false, logText, logNotConnected);
    const QPointer<PermWidget> self(this);
    auto answer = [=](const ECBData& data) {
        if (manager) manager->listAnswered(kind, id, id2);
        if (data.error != 0 && self) onError(data);
    };
    // A request that did not leave is not reported to the manager; no answer would ever take that
    // mark away again.
    if (!send(request, answer, true, logText, logNotConnected, false, manager.data())) return false;
    manager->listRequested(kind, id, id2);
    return true;
}

// Splits an edit into slices and reports one result for all of them. With 250 entries and a limit
// of 100 the slices are offset 0 with 100, offset 100 with 100 and offset 200 with 50. With a
// count of 0 nothing is sent and the batch finishes at once.
void PermWidget::sendBatches(uint64 groupID, int count,
                             const std::function<unsigned int(int, int, const char*)>& request,
                             const QString& logText) {
    // Shared by the callbacks of all slices, so it lives until the last of them has been dropped,
    // long after this method returned.
    auto batch = std::make_shared<Batch>();
    batch->groupID = groupID;
    const int limit = batchLimit();
    for (int offset = 0; offset < count;) {
        const int n = std::min(count - offset, limit);
        QByteArray code;
        if (m_serverView != nullptr)
            code = m_serverView->errorCallbackList()
                       ->add([this, batch](const ECBData& data) { onPermEditAnswer(batch, data); }, true, this)
                       .toUtf8();
        if (request(offset, n, code.isEmpty() ? nullptr : code.constData()) != 0) {
            // The slices sent so far have changed the group: the batch ends
            // as failed, so that the group is read again from the server.
            permlog::error(logText);
            batch->failed = true;
            break;
        }
        // Counts slices that really left. A refused slice brings no answer and must not be waited
        // for.
        ++batch->pending;
        offset += n;
    }
    // From here on the last answer may finish the batch. Until now an answer that came early was
    // only counted, because more slices could follow.
    batch->sending = false;
    // The cached list no longer matches the group. It is dropped before the batch can finish here,
    // so that a listener that reads the group again does not get the old entries.
    dropCachedTarget(groupID);
    // Covers an edit without entries, a first slice that was refused and answers that were all in
    // before the loop ended. Otherwise onPermEditAnswer finishes the batch.
    if (batch->pending == 0) finishBatch(*batch);
}

// Collects the result of one slice. With three slices pending goes 3, 2, 1, 0, and the step to 0
// finishes the batch. One failed slice marks the whole batch as failed, whatever the others bring.
void PermWidget::onPermEditAnswer(const std::shared_ptr<Batch>& batch, const ECBData& data) {
    if (data.error != 0) {
        batch->failed = true;
        if (data.error == kErrorFlooding) batch->flooded = true;
    }
    if (--batch->pending > 0 || batch->sending) return;
    finishBatch(*batch);
}

// Closes a batch once. If another group was selected meanwhile, the failure hooks are skipped and
// false is reported, as the failure does not concern the group now on display.
void PermWidget::finishBatch(const Batch& batch) {
    if (!isCurrentTarget(batch.groupID)) {
        emit permEditDone(batch.groupID, false);
        return;
    }
    // Flooding also sets failed, so it has to be tested first to get its own handling.
    if (batch.flooded)
        onBatchFlooded();
    else if (batch.failed)
        onBatchFailed(batch.groupID);
    emit permEditDone(batch.groupID, batch.failed);
}

// ---------------------------------------------------------------- group tabs

PermGroupTab::PermGroupTab(ServerView* serverView, bool serverGroups, QWidget* parent)
    : PermWidget(serverView, parent), m_serverGroups(serverGroups) {
    // The widgets are created without a parent. Adding them to the splitter, the stack or a page's
    // layout hands their ownership to the widget tree.
    m_groups = new PermChunkGroups;
    m_groups->setObjectName(serverGroups ? QStringLiteral("serverGroupsWidget") : QStringLiteral("channelGroupsWidget"));
    m_stack = new QStackedWidget;
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    // May give no page. The tab then works with the tree alone, which is why m_page is tested
    // throughout.
    m_page = PermSeams::current().makeTemplatePage(m_stack);
    if (m_page != nullptr) m_page->setObjectName(QStringLiteral("easyPermissionsWidget"));
    m_tree = new PermissionsTree;
    m_tree->setObjectName(QStringLiteral("permissionsWidget"));
    if (serverGroups) {
        // The server group tab's form holds the template page and the tree
        // each in a page of its own ("page1", "page2"); the page, not the
        // widget it holds, is what the stacked widget shows.
        m_templateStackPage = makeStackPage(QStringLiteral("page1"), QStringLiteral("verticalLayout_4"), m_page);
        m_treeStackPage = makeStackPage(QStringLiteral("page2"), QStringLiteral("verticalLayout_2"), m_tree);
    } else {
        m_templateStackPage = m_page;
        m_treeStackPage = m_tree;
    }
    // The order of adding fixes the indexes: template page 0, tree 1. connectGroupEdits wires
    // switchBasicAdvanced straight to setCurrentIndex, so swapping these two lines would show the
    // wrong view.
    if (m_templateStackPage != nullptr) m_stack->addWidget(m_templateStackPage);
    m_stack->addWidget(m_treeStackPage);
    // Without a template page nothing switches to the tree: it is shown
    // from the start.
    m_stack->setCurrentWidget(m_page != nullptr ? m_templateStackPage : m_treeStackPage);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->addWidget(m_groups);
    m_splitter->addWidget(m_stack);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
}

bool PermGroupTab::isApplyingTemplate() const {
    return m_page != nullptr && m_page->isApplying();
}

// Compares with the page in the stack, not with m_tree: in the server groups tab the tree sits
// inside a wrapper, and currentWidget never returns the tree itself.
bool PermGroupTab::isAdvancedView() const {
    return m_stack->currentWidget() == m_treeStackPage;
}

// Wraps a widget in a named page with a layout without margins. Null content gives an empty page,
// so the tree keeps index 1 in the server groups tab even without a template page.
QWidget* PermGroupTab::makeStackPage(const QString& name, const QString& layoutName, QWidget* content) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setObjectName(layoutName);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content != nullptr) layout->addWidget(content);
    return page;
}

// Tells an edit's answer whether its group is still the one selected; finishBatch relies on it.
bool PermGroupTab::isCurrentTarget(uint64 targetID) const {
    return targetID == m_groups->currentGroupID();
}

// Connects the manager's lists to the tree, the template page and this tab. It has to run from the
// constructor of the derived class: the static casts need an object that already is that class,
// and m_serverGroups tells which one it is.
void PermGroupTab::connectGroupTab() {
    PermissionsManager* manager = m_permissionsManager;
    if (manager != nullptr) {
        if (m_serverGroups) {
            auto* tab = static_cast<PermServerGroupWidget*>(this);
            connect(manager, &PermissionsManager::serverGroupListReceived, tab,
                    &PermServerGroupWidget::onReceiveServerGroupList);
            connect(manager, &PermissionsManager::serverGroupListFinished, tab,
                    &PermServerGroupWidget::onServerGroupListFinished);
            // The tree takes the entries one by one as they arrive and gets the end of the list
            // separately. Both signals carry a group ID, as lists of other groups can come in too.
            connect(manager, &PermissionsManager::serverGroupPermListReceived, m_tree,
                    &PermissionsTree::onReceiveGroupPermList);
            connect(manager, &PermissionsManager::serverGroupPermListReceivedFinished, m_tree,
                    &PermissionsTree::onReceiveGroupPermListFinished);
            connect(manager, &PermissionsManager::serverGroupPermListReceivedFinished, this,
                    &PermGroupTab::onReceiveGroupPermListFinished);
        } else {
            auto* tab = static_cast<PermChannelGroupWidget*>(this);
            connect(manager, &PermissionsManager::channelGroupListReceived, tab,
                    &PermChannelGroupWidget::onReceiveChannelGroupList);
            connect(manager, &PermissionsManager::channelGroupListFinished, tab,
                    &PermChannelGroupWidget::onChannelGroupListFinished);
            connect(manager, &PermissionsManager::channelGroupPermListReceived, m_tree,
                    &PermissionsTree::onReceiveGroupPermList);
            connect(manager, &PermissionsManager::channelGroupPermListReceivedFinished, m_tree,
                    &PermissionsTree::onReceiveGroupPermListFinished);
            connect(manager, &PermissionsManager::channelGroupPermListReceivedFinished, this,
                    &PermGroupTab::onReceiveGroupPermListFinished);
        }
        if (m_page != nullptr) {
            if (m_serverGroups) {
                connect(manager, &PermissionsManager::serverGroupPermListReceived, m_page,
                        &PermTemplatePage::onReceiveGroupPermList);
                connect(manager, &PermissionsManager::serverGroupPermListReceivedFinished, m_page,
                        &PermTemplatePage::onReceiveGroupPermListFinished);
            } else {
                connect(manager, &PermissionsManager::channelGroupPermListReceived, m_page,
                        &PermTemplatePage::onReceiveGroupPermList);
                connect(manager, &PermissionsManager::channelGroupPermListReceivedFinished, m_page,
                        &PermTemplatePage::onReceiveGroupPermListFinished);
            }
        }
    }
    // Page and tree learn of the new group before connectGroupEdits adds
    // onUpdateGroupPermissionsList to the same signal. Qt calls slots in the order of connection,
    // so both know the group before its entries are fed in.
    if (m_page != nullptr) connect(m_groups, &PermChunkGroups::groupChanged, m_page, &PermTemplatePage::onGroupChanged);
    connect(m_groups, &PermChunkGroups::groupChanged, m_tree, &PermissionsTree::onGroupChanged);
    // The two signals have the same type, so a single connection picks the one that fits the kind
    // of group.
    if (manager != nullptr)
        connect(manager, m_serverGroups ? &SvPermissionsManager::defaultServerGroupChanged
                                        : &SvPermissionsManager::defaultChannelGroupChanged,
                m_groups, &PermChunkGroups::onDefaultGroupChanged);
}

// What both group tabs wire alike after their own connections to the
// group list (the server groups tab updates its members first).
void PermGroupTab::connectGroupEdits() {
    // Connected after the page and the tree, so it resets and refills them when they already have
    // the new group.
    connect(m_groups, &PermChunkGroups::groupChanged, this, &PermGroupTab::onUpdateGroupPermissionsList);
    connect(m_groups, &PermChunkGroups::groupRenamed, this, &PermGroupTab::onGroupRenamed);
    if (m_serverGroups) {
        auto* tab = static_cast<PermServerGroupWidget*>(this);
        connect(m_groups, &PermChunkGroups::groupAdded, tab, &PermServerGroupWidget::onServerGroupAdded);
        connect(m_groups, &PermChunkGroups::groupRemoved, tab, &PermServerGroupWidget::onServerGroupRemoved);
        connect(m_groups, &PermChunkGroups::groupCopied, tab, &PermServerGroupWidget::onServerGroupCopied);
    } else {
        auto* tab = static_cast<PermChannelGroupWidget*>(this);
        connect(m_groups, &PermChunkGroups::groupAdded, tab, &PermChannelGroupWidget::onChannelGroupAdded);
        connect(m_groups, &PermChunkGroups::groupRemoved, tab, &PermChannelGroupWidget::onChannelGroupRemoved);
        connect(m_groups, &PermChunkGroups::groupCopied, tab, &PermChannelGroupWidget::onChannelGroupCopied);
    }
    // The tree's arrays are valid only during the emission.
    connect(m_tree, &PermissionsTree::permissionAdded, this,
            qOverload<uint64, unsigned int*, int*, int*, int*, int>(&PermGroupTab::onPermissionsAdded),
            Qt::DirectConnection);
    connect(m_tree, &PermissionsTree::permissionRemoved, this,
            qOverload<uint64, unsigned int*, int>(&PermGroupTab::onPermissionsRemoved), Qt::DirectConnection);
    if (m_page != nullptr) {
        connect(m_page, &PermTemplatePage::permissionAdded, this,
                qOverload<uint64, unsigned int*, int*, int*, int*, int, bool>(&PermGroupTab::onPermissionsAdded),
                Qt::DirectConnection);
        connect(m_page, &PermTemplatePage::permissionRemoved, this,
                qOverload<uint64, unsigned int*, int, bool>(&PermGroupTab::onPermissionsRemoved),
                Qt::DirectConnection);
        // The template page also hears of edits made in the tree. Here too the arrays belong to
        // the sender, which rules out a queued connection.
        connect(m_tree, &PermissionsTree::permissionAdded, m_page, &PermTemplatePage::onPermissionsAddedInTree,
                Qt::DirectConnection);
        connect(m_tree, &PermissionsTree::permissionRemoved, m_page, &PermTemplatePage::onPermissionsRemovedInTree,
                Qt::DirectConnection);
        // Closes the circle of an edit: the page emits its change, the tab sends it in slices, and
        // the page learns the result here. Its permissionsChanged signal then makes the tab load
        // the group's list again.
        connect(this, &PermWidget::permEditDone, m_page, &PermTemplatePage::onPermEditDone);
        connect(m_page, &PermTemplatePage::permissionsChanged, this, &PermGroupTab::onUpdateGroupPermissionsList);
        // Both views follow one signal: the stack changes its page and the template page is told
        // of it. Without a template page there is nothing to switch, and these connections are
        // left out.
        connect(this, &PermWidget::switchBasicAdvanced, m_stack, &QStackedWidget::setCurrentIndex);
        connect(this, &PermWidget::switchBasicAdvanced, m_page, &PermTemplatePage::onSwitchBasicAdvanced);
        connect(m_tree, &PermissionsTree::switchToEasyPermissions, this, &PermWidget::onSwitchToEasyPermissions);
        connect(m_page, &PermTemplatePage::switchToAdvancedPermissions, this,
                &PermWidget::onSwitchToAdvancedPermissions);
    }
    // Passes the tree's choice between names and descriptions on to the outside, and takes a
    // choice made elsewhere into the tree's combo box.
    connect(m_tree, &PermissionsTree::thisSwitchedNameDesc, this, &PermWidget::thisSwitchedNameDesc);
    connect(this, &PermWidget::otherSwitchedNameDesc, m_tree->form()->descNameComboBox, &QComboBox::setCurrentIndex);
}

// Stores the rights as flags. The tabs compare the old flags with the new ones after a change and
// reload only what is affected.
void PermGroupTab::readGroupPermissions() {
    m_canViewPermissions = neededPermission(kindName("b_virtualserver_servergroup_permission_list",
                                                     "b_virtualserver_channelgroup_permission_list"));
    m_canModifyTemplates = neededPermission("b_serverinstance_modify_templates");
    m_canModifyQueryGroups = neededPermission("b_serverinstance_modify_querygroup");
}

// Asks for the groups. The entries do not come through the answer but through the manager's list
// signals, so the answer is registered for errors alone. A missing connection is not logged.
void PermGroupTab::requestGroupList() {
    const uint64 handler = m_scHandlerID;
    auto answer = [this](const ECBData& data) { onListAnswer(data); };
    if (m_serverGroups)
        send([handler](const char* code) { return vmxclient_requestServerGroupList(handler, code); }, answer, false,
             QStringLiteral("Error requesting server group list: "), false, true);
    else
        send([handler](const char* code) { return vmxclient_requestChannelGroupList(handler, code); }, answer, false,
             QStringLiteral("Error requesting channel group list: "), false, true);
}

// Only flooding changes the tab. It stays disabled until refresh enables it again.
void PermGroupTab::onListAnswer(const ECBData& data) {
    if (data.error == kErrorFlooding) setFloodedState();
}

void PermGroupTab::setGroupWidgetsEnabled(bool on) {
    m_groups->setEnabled(on);
    m_tree->setEnabled(on);
    if (m_page != nullptr) m_page->setEnabled(on);
}

void PermGroupTab::setFloodedState() {
    setGroupWidgetsEnabled(false);
}

PermListKind PermGroupTab::listKind() const {
    return m_serverGroups ? PermListKind::ServerGroup : PermListKind::ChannelGroup;
}

// Called for changed groups, so that the next selection asks the server instead of showing the old
// entries.
void PermGroupTab::dropCachedTarget(uint64 groupID) {
    if (m_permissionsManager) m_permissionsManager->dropCachedList(listKind(), groupID);
}

// The old rows stay until the first entry of a new list arrives, which avoids an empty view in
// between. After entries A and B and the end of the list, a later entry C first removes A and B
// and then starts the new list.
void PermGroupTab::receiveGroupList(uint64 groupID, const QString& name, int type, uint64 defaultGroupID,
                                      int saveDB, int sortID, int iconID, int neededModifyPower,
                                      int neededMemberAddPower, int neededMemberRemovePower) {
    if (m_listFinished) {
        m_groups->clear();
        m_listFinished = false;
    }
    // The cast keeps the bits of the icon ID: a value of -1 is passed on as 4294967295.
    m_groups->addGroup(groupID, name, type, defaultGroupID, saveDB, sortID, static_cast<uint>(iconID),
                       neededModifyPower, neededMemberAddPower, neededMemberRemovePower);
}

// Marks the list as complete, so that the next entry to arrive counts as the start of a new one.
void PermGroupTab::groupListFinished() {
    m_listFinished = true;
    m_groups->finishGroupList();
}

// Loads the permissions of a group into the tree and the template page. A list already received is
// replayed from the cache through the same slots a server answer uses; otherwise it is requested,
// and the manager's signals deliver it.
void PermGroupTab::onUpdateGroupPermissionsList(uint64 groupID) {
    if (m_canViewPermissions) m_tree->beginUpdate();
    // Done even without the right to view, so that the entries of the group shown before do not
    // remain.
    m_tree->reset(m_canViewPermissions);
    if (m_page != nullptr) m_page->setCanViewPermissions(m_canViewPermissions);
    if (!m_canViewPermissions || !m_permissionsManager) return;
    const auto& cache = m_serverGroups ? m_permissionsManager->m_serverGroupPermissions
                                       : m_permissionsManager->m_channelGroupPermissions;
    const auto& received = m_serverGroups ? m_permissionsManager->m_serverGroupPermsReceived
                                          : m_permissionsManager->m_channelGroupPermsReceived;
    // Whether a list was received is kept apart from its entries. A group without permissions has
    // nothing in the cache, yet need not be requested again.
    if (received.contains(groupID)) {
        // Works on a copy of the list, so the loop does not depend on the cache while the slots
        // run.
        const PermissionsManager::PermissionList list = cache.value(groupID);
        for (auto it = list.cbegin(); it != list.cend(); ++it) {
            m_tree->onReceiveGroupPermList(groupID, it.key(), it->value, it->negated, it->skip);
            if (m_page != nullptr) m_page->onReceiveGroupPermList(groupID, it.key(), it->value, it->negated, it->skip);
        }
        // On servers below this build the group's actions are refreshed once its permissions are
        // in. No manager signal comes for a cached list, so the step from
        // onReceiveGroupPermListFinished is repeated here.
        if (static_cast<quint64>(serverBuild()) < PermChunkGroups::kGroupPowersListedBuild &&
            groupID == m_groups->getSelectedGroupID())
            m_groups->updateActions();
        m_tree->onReceiveGroupPermListFinished(groupID);
        if (m_page != nullptr) m_page->onReceiveGroupPermListFinished(groupID);
        return;
    }
    const uint64 handler = m_scHandlerID;
    auto answer = [this, groupID](const ECBData& data) { onPermListAnswer(data, groupID); };
    bool sent = false;
    if (m_serverGroups)
        sent = requestList(
            listKind(), groupID, 0,
            [handler, groupID](const char* code) { return vmxclient_requestServerGroupPermList(handler, groupID, code); },
            answer, QStringLiteral("Error requesting server group permissions"));
    else
        sent = requestList(
            listKind(), groupID, 0,
            [handler, groupID](const char* code) { return vmxclient_requestChannelGroupPermList(handler, groupID, code); },
            answer, QStringLiteral("Error requesting channel group permissions"));
    // No answer will follow a request that was not sent, so the update begun above has to be ended
    // here or the tree would stay in it.
    if (!sent) m_tree->endUpdate();
}

// Receives errors of the permission list request. An empty result counts as a normal end of the
// list; any other error just ends the tree's update, so that the tree can be used again.
void PermGroupTab::onPermListAnswer(const ECBData& data, uint64 groupID) {
    if (data.error == kErrorEmptyResult) {
        // An empty group's list ends with this answer alone: everyone that
        // waits for a list's end hears it, as after a list with entries
        // (the template page applies a new group's template here).
        m_tree->onReceiveGroupPermListFinished(groupID);
        if (m_page != nullptr) m_page->onReceiveGroupPermListFinished(groupID);
        onReceiveGroupPermListFinished(groupID);
        // An emptied message means there is nothing to report, as an empty group is no error for
        // the user.
        data.errorMessage.clear();
        return;
    }
    if (data.error == kErrorFlooding) setFloodedState();
    m_tree->endUpdate();
}

// An unknown build of -1 becomes the largest unsigned value and does not pass as an old server.
// Lists of groups other than the selected one leave the actions alone.
void PermGroupTab::onReceiveGroupPermListFinished(uint64 groupID) {
    if (static_cast<quint64>(serverBuild()) < PermChunkGroups::kGroupPowersListedBuild &&
        groupID == m_groups->getSelectedGroupID())
        m_groups->updateActions();
}

void PermGroupTab::onPermissionsAdded(uint64 groupID, unsigned int* ids, int* values, int* negated, int* skip,
                                      int count, bool continueOnError) {
    const uint64 handler = m_scHandlerID;
    // The arrays are the sender's and live only during this call; the
    // slices are all sent before it returns.
    if (m_serverGroups)
        sendBatches(groupID, count,
                    [=](int offset, int n, const char* code) {
                        // The slice is cut by moving all four arrays by the same offset, so that
                        // an ID keeps its value and its flags. The lambda copies the pointers, not
                        // the arrays.
                        return vmxclient_requestServerGroupAddPerm(handler, groupID, continueOnError ? 1 : 0,
                                                                   ids + offset, values + offset, negated + offset,
                                                                   skip + offset, n, code);
                    },
                    QStringLiteral("Error requesting adding server group permission"));
    else
        sendBatches(groupID, count,
                    [=](int offset, int n, const char* code) {
                        // The channel group request has no place for negated and skip, so only IDs
                        // and values are sent.
                        return vmxclient_requestChannelGroupAddPerm(handler, groupID, continueOnError ? 1 : 0,
                                                                    ids + offset, values + offset, n, code);
                    },
                    QStringLiteral("Error requesting adding channel group permission"));
}

// Target of the tree's signal, which has no flag for going on after an error; the server is told
// not to.
void PermGroupTab::onPermissionsAdded(uint64 groupID, unsigned int* ids, int* values, int* negated, int* skip,
                                      int count) {
    onPermissionsAdded(groupID, ids, values, negated, skip, count, false);
}

void PermGroupTab::onPermissionsRemoved(uint64 groupID, unsigned int* ids, int count, bool continueOnError) {
    const uint64 handler = m_scHandlerID;
    if (m_serverGroups)
        sendBatches(groupID, count,
                    [=](int offset, int n, const char* code) {
                        // Removing needs nothing but the IDs. The slices, the shared result and
                        // the dropped cache entry work as for adding.
                        return vmxclient_requestServerGroupDelPerm(handler, groupID, continueOnError ? 1 : 0,
                                                                   ids + offset, n, code);
                    },
                    QStringLiteral("Error requesting deleting server permission"));
    else
        sendBatches(groupID, count,
                    [=](int offset, int n, const char* code) {
                        return vmxclient_requestChannelGroupDelPerm(handler, groupID, continueOnError ? 1 : 0,
                                                                    ids + offset, n, code);
                    },
                    QStringLiteral("Error requesting deleting channel group permission"));
}

void PermGroupTab::onPermissionsRemoved(uint64 groupID, unsigned int* ids, int count) {
    onPermissionsRemoved(groupID, ids, count, false);
}

void PermGroupTab::onGroupRenamed(uint64 groupID, const QString& name) {
    const uint64 handler = m_scHandlerID;
    // Keeps the encoded name alive; the request gets a pointer into these bytes. The lambda holds
    // its own copy of the array.
    const QByteArray utf8 = name.toUtf8();
    auto answer = [this, groupID](const ECBData& data) { onRenameAnswer(data, groupID); };
    if (m_serverGroups)
        send([=](const char* code) { return vmxclient_requestServerGroupRename(handler, groupID, utf8.constData(), code); },
             answer, false, QStringLiteral("Failed to rename server group"), false);
    else
        send([=](const char* code) {
                 return vmxclient_requestChannelGroupRename(handler, groupID, utf8.constData(), code);
             },
             answer, false, QStringLiteral("Failed to rename channel group"), false);
}

// A refused rename leaves the row with the typed name; it shows the
// group's stored name again.
void PermGroupTab::onRenameAnswer(const ECBData& /*data*/, uint64 groupID) { m_groups->restoreGroupText(groupID); }

// Asks for success answers too, because the template may be chosen only after the server has
// accepted the group. The index travels in the callback until then.
void PermGroupTab::groupAdded(const QString& name, int type, int templateIndex) {
    const uint64 handler = m_scHandlerID;
    const QByteArray utf8 = name.toUtf8();
    auto answer = [this, templateIndex](const ECBData& data) { onGroupAddAnswer(data, templateIndex); };
    if (m_serverGroups)
        send([=](const char* code) { return vmxclient_requestServerGroupAdd(handler, utf8.constData(), type, code); },
             answer, true, QStringLiteral("Error requesting adding server group"));
    else
        send([=](const char* code) { return vmxclient_requestChannelGroupAdd(handler, utf8.constData(), type, code); },
             answer, true, QStringLiteral("Error requesting adding channel group"));
}

void PermGroupTab::onGroupAddAnswer(const ECBData& data, int templateIndex) {
    if (data.error != 0) {
        // The group will not appear in the list, so the name remembered for it is forgotten.
        m_groups->clearLastAddedName();
        return;
    }
    // Templates matter in the basic view only. The page remembers the index and applies it when
    // the new group's permission list ends, even if that list is empty.
    if (!PermissionsManager::advancedPermissions() && m_page != nullptr) m_page->setNewGroupTemplate(templateIndex);
}

// Sends nothing yet. The request leaves in onPermConfirmDeleteGroupAccepeted, with force as chosen
// by then.
void PermGroupTab::groupRemoved(uint64 groupID, const QString& name, bool isTemplate) {
    PermConfirmDeleteGroupDialog::showDialog(this, isTemplate, groupID, name);
}

void PermGroupTab::onPermConfirmDeleteGroupAccepeted(uint64 groupID, bool force) {
    const uint64 handler = m_scHandlerID;
    auto answer = [this](const ECBData& data) { onDeleteGroupAnswer(data); };
    if (m_serverGroups)
        send([=](const char* code) { return vmxclient_requestServerGroupDel(handler, groupID, force ? 1 : 0, code); },
             answer, true, QStringLiteral("Error requesting deleting server group"));
    else
        send([=](const char* code) { return vmxclient_requestChannelGroupDel(handler, groupID, force ? 1 : 0, code); },
             answer, true, QStringLiteral("Error requesting deleting channel group"));
}

// After a successful delete the selection moves to the first group, as the one selected may no
// longer exist.
void PermGroupTab::onDeleteGroupAnswer(const ECBData& data) {
    if (data.error != 0)
        m_groups->clearLastAddedName();
    else
        m_groups->selectFirstGroup();
}

// Sent without a return code, so a refusal by the server does not come back here. A failure to
// send is logged with its number, even a missing connection: that line ends with 1794 for 0x0702.
void PermGroupTab::groupCopied(const QString& name, uint64 targetGroupID, int type, uint64 sourceGroupID) {
    const uint64 handler = m_scHandlerID;
    const QByteArray utf8 = name.toUtf8();
    bool sent = false;
    if (m_serverGroups)
        sent = send([=](const char*) {
                        return vmxclient_requestServerGroupCopy(handler, utf8.constData(), type, sourceGroupID,
                                                                targetGroupID, nullptr);
                    },
                    {}, false, QStringLiteral("Error requesting server group copy: "), true, true);
    else
        sent = send([=](const char*) {
                        return vmxclient_requestChannelGroupCopy(handler, utf8.constData(), type, sourceGroupID,
                                                                 targetGroupID, nullptr);
                    },
                    {}, false, QStringLiteral("Error requesting channel group copy: "), true, true);
    // The copy makes the cached list of its target stale. A target of 0 names no group, so there
    // is no entry to drop.
    if (sent && targetGroupID != 0) dropCachedTarget(targetGroupID);
}

// ---------------------------------------------------------------- server groups

PermServerGroupWidget::PermServerGroupWidget(ServerView* serverView, QWidget* parent)
    : PermGroupTab(serverView, true, parent) {
    // The name is also the settings key of the splitter and is passed to the tree's setup, so it
    // is set before both. Changing it would lose the saved layout.
    setObjectName(QStringLiteral("PermServerGroupWidget"));
    resize(284, 266);
    layout()->setObjectName(QStringLiteral("verticalLayout_3"));

    m_clientsPane = new QWidget;
    m_clientsPane->setObjectName(QStringLiteral("serverGroupClientsWidget"));
    auto* paneLayout = new QVBoxLayout(m_clientsPane);
    paneLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* searchRow = new QHBoxLayout;
    searchRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* label = new QLabel(tr("&Search:"));
    label->setObjectName(QStringLiteral("label"));
    m_searchLineEdit = new EscLineEdit;
    m_searchLineEdit->setObjectName(QStringLiteral("searchLineEdit"));
    // The buddy lets the label's shortcut, Alt+S for the English text, move the focus to the
    // search field.
    label->setBuddy(m_searchLineEdit);
    searchRow->addWidget(label);
    searchRow->addWidget(m_searchLineEdit);
    paneLayout->addLayout(searchRow);
    m_clientsList = PermSeams::current().makeClientsList(m_clientsPane);
    m_clientsList->view()->setObjectName(QStringLiteral("clientsListView"));
    paneLayout->addWidget(m_clientsList->view());
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_addClientButton = new QToolButton;
    m_addClientButton->setObjectName(QStringLiteral("addClientButton"));
    m_addClientButton->setText(tr("Add"));
    m_addClientButton->setToolTip(tr("Add client"));
    m_removeClientButton = new QToolButton;
    m_removeClientButton->setObjectName(QStringLiteral("removeClientButton"));
    m_removeClientButton->setText(tr("Remove"));
    m_removeClientButton->setToolTip(tr("Remove selected client"));
    buttonRow->addWidget(m_addClientButton);
    buttonRow->addWidget(m_removeClientButton);
    buttonRow->addStretch();
    paneLayout->addLayout(buttonRow);
    // Third pane beside the groups and the permissions. The default sizes below have three values
    // for this reason.
    m_splitter->addWidget(m_clientsPane);
    setTabOrder(m_searchLineEdit, m_clientsList->view());
    setTabOrder(m_clientsList->view(), m_addClientButton);
    setTabOrder(m_addClientButton, m_removeClientButton);

    m_groups->init(true, serverView, m_permissionsManager);
    // The members have a pane of their own in this tab, so the button for showing them is not
    // needed.
    m_groups->displayClientsButton()->hide();
    // Tree and page get a pointer to the current group ID, not a copy of it, and so see a new
    // selection without being told. The last argument says whether the tree has to do without a
    // template page.
    m_tree->setup(static_cast<int>(kServerGroupsKind), m_permissionsManager, serverView, false, false,
                  m_groups->currentGroupIDPointer(), objectName(), {}, m_page == nullptr);
    if (m_page != nullptr) m_page->setup(true, m_permissionsManager, serverView, m_groups->currentGroupIDPointer());
    PermSeams::current().setGroupsClientsList(m_groups->groupsListView(), m_clientsList.get());
    // The flags must be read before the first group is shown, since they decide what is requested
    // for it.
    readNeededPermissions();
    m_tree->setCanView(m_canViewPermissions);

    connectGroupTab();
    if (m_permissionsManager) {
        connect(m_permissionsManager, &PermissionsManager::serverGroupClientListReceived, this,
                &PermServerGroupWidget::onReceiveGroupClientsList);
        connect(m_permissionsManager, &PermissionsManager::clientDBIDfromUIDReceived, this,
                qOverload<const QString&, uint64>(&PermServerGroupWidget::onClientDBIDFromUIDReceived));
    }
    // Placed between the two shared connection steps, so a new selection updates the members
    // before the permissions.
    connect(m_groups, &PermChunkGroups::groupChanged, this, &PermServerGroupWidget::onUpdateGroupClientsList);
    connectGroupEdits();
    connect(m_groups, &PermChunkGroups::requestAddClients, this, &PermServerGroupWidget::onRequestAddClients);
    // The view comes from a replaceable factory and may be a plain QListView without these
    // signals. Each one is looked up by its signature first, because a connection by name to a
    // missing signal fails only at run time.
    QListView* list = m_clientsList->view();
    if (list->metaObject()->indexOfSignal("addDroppedClients(QStringList)") >= 0)
        connect(list, SIGNAL(addDroppedClients(QStringList)), this, SLOT(onAddDroppedClients(QStringList)));
    if (list->metaObject()->indexOfSignal("requestAddClient()") >= 0)
        connect(list, SIGNAL(requestAddClient()), this, SLOT(on_addClientButton_clicked()));
    if (list->metaObject()->indexOfSignal("requestDeleteClient()") >= 0)
        connect(list, SIGNAL(requestDeleteClient()), this, SLOT(on_removeClientButton_clicked()));
    connect(m_addClientButton, &QToolButton::clicked, this, &PermServerGroupWidget::on_addClientButton_clicked);
    connect(m_removeClientButton, &QToolButton::clicked, this, &PermServerGroupWidget::on_removeClientButton_clicked);
    connect(static_cast<EscLineEdit*>(m_searchLineEdit), &EscLineEdit::escapePressed, m_searchLineEdit,
            &QLineEdit::clear);
    // The filter works on the proxy, so hidden members stay in the model. Escape clears the field,
    // and the empty filter shows all rows again.
    connect(m_searchLineEdit, &QLineEdit::textChanged, m_clientsList->proxy(),
            &QSortFilterProxyModel::setFilterFixedString);

    restorePermSplitter(this, m_splitter, {180, 400, 160});
    // Extra width goes to the middle pane with the permissions.
    m_splitter->setStretchFactor(1, 2);
    requestServerGroupList();
}

// The splitter and the object name still exist here; child widgets are deleted later, by the base
// class destructor. The cached permissions are dropped, so a tab opened later asks the server
// again.
PermServerGroupWidget::~PermServerGroupWidget() {
    if (m_permissionsManager) m_permissionsManager->clearServerGroupPermissions();
    savePermSplitter(this, m_splitter);
}

void PermServerGroupWidget::readNeededPermissions() {
    readGroupPermissions();
    m_canListClients = neededPermission("b_virtualserver_servergroup_client_list");
    m_groups->updateActions();
}

// Besides the group widgets, the members pane is locked and the user is told why. refresh undoes
// all three steps.
void PermServerGroupWidget::setFloodedState() {
    setGroupWidgetsEnabled(false);
    m_clientsPane->setEnabled(false);
    setSpamProtectionInfo(true);
}

// Empties the list and decides how to fill it. The default group gets an explanation and no
// request, other groups get a request if the right is there, and otherwise a note about the
// missing right. The members arrive one by one in onReceiveGroupClientsList.
void PermServerGroupWidget::onUpdateGroupClientsList(uint64 groupID) {
    QString info;
    m_clientsList->model()->clear();
    if (m_permissionsManager && groupID == m_permissionsManager->getDefaultServerGroupID()) {
        info = tr("Clients which are not in any other group are automatically inside this group.");
    } else if (m_canListClients) {
        const uint64 handler = m_scHandlerID;
        send([=](const char* code) { return vmxclient_requestServerGroupClientList(handler, groupID, 1, code); },
             [this](const ECBData& data) {
                 // A group without members is answered "empty result": its
                 // list is empty, which is nothing to report.
                 if (data.error == kErrorEmptyResult) {
                     data.errorMessage.clear();
                     return;
                 }
                 onListAnswer(data);
             },
             false,
             QStringLiteral("Error requesting server group clients list"));
    } else {
        info = tr("No permissions to display clients inside this group.");
    }
    // Set in all three cases; the empty text after a request removes the note of the group shown
    // before.
    m_clientsList->setInfoText(info);
    updateClientButtons(groupID);
}

void PermServerGroupWidget::onReceiveGroupClientsList(uint64 groupID, uint64 clientDatabaseID,
                                                      const QString& nickname, const QString& uid) {
    // Answers can be late or overlap. After a change from group 6 to group 7, members of 6 are
    // ignored, and a client listed by two requests for the same group appears once.
    if (groupID != m_groups->currentGroupID() || m_clientsList->containsUniqueID(uid)) return;
    QStandardItemModel* model = m_clientsList->model();
    const bool wasEmpty = model->rowCount() == 0;
    auto* item = new QStandardItem(markTextDirection(nickname));
    item->setEditable(false);
    // on_removeClientButton_clicked reads the database ID from this role. The nickname is for
    // display and cannot serve as a key.
    item->setData(QVariant::fromValue<quint64>(clientDatabaseID), Qt::UserRole);
    item->setData(uid, Qt::UserRole + 1);
    item->setToolTip(uid);
    model->appendRow(item);
    if (wasEmpty) m_clientsList->selectItem(item);
}

// Both buttons start as disabled and are enabled only for a group of type 1 that is not the
// default group and is known to the manager. The own power has to reach the needed one: 75 against
// 75 is enough, 74 is not.
void PermServerGroupWidget::updateClientButtons(uint64 groupID) {
    bool add = false, remove = false;
    if (m_permissionsManager && groupID != m_permissionsManager->getDefaultServerGroupID() &&
        m_groups->getCurrentGroupType() == 1) {
        if (const PermissionGroupInfo* group = m_permissionsManager->getServerGroup(groupID)) {
            add = m_permissionsManager->getNeededPermission(QStringLiteral("i_group_member_add_power")) >=
                  group->neededMemberAddPower;
            remove = m_permissionsManager->getNeededPermission(QStringLiteral("i_group_member_remove_power")) >=
                     group->neededMemberRemovePower;
        }
    }
    // Dropping clients onto the list is a way of adding them and follows the same right as the
    // button.
    m_clientsList->view()->setAcceptDrops(add);
    m_addClientButton->setEnabled(add);
    m_removeClientButton->setEnabled(remove);
}

void PermServerGroupWidget::on_addClientButton_clicked() {
    if (m_groups->currentGroupID() == 0) return;
    // Created on first use and kept as a child of the tab. The connection is made once with it, so
    // an entry is not handled twice; reset clears the last input.
    if (m_addClientDialog == nullptr) {
        m_addClientDialog = new PermAddClientDialog(this);
        connect(m_addClientDialog, &PermAddClientDialog::clientEntered, this, &PermServerGroupWidget::onClientEntered);
    }
    m_addClientDialog->reset();
    m_addClientDialog->show();
    m_addClientDialog->raise();
    m_addClientDialog->activateWindow();
}

// The server adds members by database ID. A known ID is used at once, with an empty uid to show
// that no pending entry exists. With 0 the uid waits, along with its group, for
// clientDBIDfromUIDReceived.
void PermServerGroupWidget::addByUniqueID(const QString& uid, uint64 groupID) {
    if (!m_permissionsManager) return;
    const uint64 databaseID = m_permissionsManager->getClientDBIDFromUID(uid);
    if (databaseID != 0)
        onClientDBIDFromUIDReceived(QString(), databaseID, groupID);
    else
        m_pendingUniqueIDs.insert(uid, groupID);
}

// Text that is a whole decimal number is taken as a database ID, all else as a unique ID: "1234"
// becomes 1234. A number too large for 64 bits fails to convert and is treated as a unique ID.
void PermServerGroupWidget::onClientEntered(const QString& text) {
    bool isNumber = false;
    const uint64 databaseID = text.toULongLong(&isNumber, 10);
    if (isNumber)
        onClientDBIDFromUIDReceived(QString(), databaseID, 0);
    else
        addByUniqueID(text, 0);
}

void PermServerGroupWidget::onAddDroppedClients(const QStringList& uids) {
    if (m_groups->currentGroupID() == 0) return;
    for (const QString& uid : uids) addByUniqueID(uid, 0);
}

// The group is named by the caller and need not be the selected one, so the current group is not
// checked here.
void PermServerGroupWidget::onRequestAddClients(uint64 groupID, const QStringList& uids) {
    for (const QString& uid : uids) addByUniqueID(uid, groupID);
}

void PermServerGroupWidget::onClientDBIDFromUIDReceived(const QString& uid, uint64 clientDatabaseID) {
    onClientDBIDFromUIDReceived(uid, clientDatabaseID, 0);
}

// Meeting point of all ways to add a client. A non-empty uid must be pending, and its entry
// supplies the group if none was given. A database ID other than 0 sends the request, while 0
// leads to the offer of an invitation.
void PermServerGroupWidget::onClientDBIDFromUIDReceived(const QString& uid, uint64 clientDatabaseID,
                                                        uint64 groupID) {
    if (!uid.isEmpty()) {
        auto it = m_pendingUniqueIDs.find(uid);
        // The manager's signal also reports lookups started elsewhere; those are not pending here
        // and must not add anybody.
        if (it == m_pendingUniqueIDs.end()) return;
        if (groupID == 0) groupID = it.value();
        // Removed before use, so that a second report of the same uid does not add the client
        // again.
        m_pendingUniqueIDs.erase(it);
    }
    if (clientDatabaseID != 0) {
        // Group 0 stands for the current group and is resolved here, just before sending.
        if (groupID == 0) groupID = m_groups->currentGroupID();
        const uint64 handler = m_scHandlerID;
        send([=](const char* code) {
                 return vmxclient_requestServerGroupAddClient(handler, groupID, clientDatabaseID, code);
             },
             [this, uid](const ECBData& data) { onAddClientAnswer(data, uid); }, false,
             QStringLiteral("Error requesting adding client to server group"));
        // The member list is requested again only if the changed group is on display; another
        // group loads its members when it is selected.
        if (groupID == m_groups->currentGroupID()) onUpdateGroupClientsList(groupID);
        return;
    }
    if (PermSeams::current().ask(tr("Confirmation"),
                                 tr("Your requested ID was not found on this server!\nWould you like to create an "
                                    "invitation instead?"),
                                 QStringLiteral("IniviteForServerGroup"), this, true) == 1)
        PermSeams::current().showInvitation(m_serverView);
}

// Called for errors only. An unknown client and one that is already a member are not reported as
// errors. After a duplicate or a missing right nothing more follows, as the client itself was
// found.
void PermServerGroupWidget::onAddClientAnswer(const ECBData& data, const QString& uid) {
    if (data.error == kErrorInvalidClientID || data.error == kErrorDuplicate) data.errorMessage.clear();
    if (data.error != kErrorDuplicate && data.error != kErrorInsufficientPermissions)
        onClientDBIDFromUIDReceived(uid, 0, 0);
}

void PermServerGroupWidget::on_removeClientButton_clicked() {
    const uint64 groupID = m_groups->currentGroupID();
    QListView* list = m_clientsList->view();
    // The view's delete signal comes here as well as the button, so the button's state is tested
    // to apply the same right to both.
    if (!m_removeClientButton->isEnabled() || groupID == 0 || list->selectionModel() == nullptr ||
        !list->selectionModel()->hasSelection())
        return;
    QList<QStandardItem*> items;
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    // The selection belongs to the proxy, the items to the model. Each row of the model is mapped
    // to the view; rows hidden by the search have no valid index there and are left out.
    for (int row = 0; row < m_clientsList->model()->rowCount(); ++row) {
        const QModelIndex viewIndex = m_clientsList->proxy()->mapFromSource(m_clientsList->model()->index(row, 0));
        if (viewIndex.isValid() && rows.contains(viewIndex)) items << m_clientsList->model()->item(row);
    }
    if (items.isEmpty()) return;
    const QString groupName = m_groups->getCurrentGroupName();
    const QString text =
        items.size() == 1
            ? tr("Do you really want to delete \"%1\"\nfrom server group \"%2\"?").arg(items.first()->text(), groupName)
            : tr("Do you really want to delete multiple clients\nfrom server group \"%1\"?").arg(groupName);
    // The IDs are copied before the question is asked. While it is open the list can be filled
    // anew, which deletes the items.
    QList<uint64> databaseIDs;
    for (QStandardItem* item : items) databaseIDs << item->data(Qt::UserRole).toULongLong();
    if (PermSeams::current().ask(tr("Confirmation"), text, QStringLiteral("RemoveClientFromServerGroup"), this,
                                 false) != 1)
        return;
    // The question ran an event loop: the group may have changed meanwhile.
    if (groupID != m_groups->currentGroupID()) return;
    const uint64 handler = m_scHandlerID;
    // One request per client, without return codes. The list is requested once after the last of
    // them, not after each.
    for (uint64 databaseID : databaseIDs)
        send([=](const char*) { return vmxclient_requestServerGroupDelClient(handler, groupID, databaseID, nullptr); },
             {}, false, QStringLiteral("Error requesting deleting client from server group"));
    onUpdateGroupClientsList(groupID);
}

// Keeps the old flags, reads the new ones and reloads only the parts whose flag changed, since
// each reload may cost a request.
void PermServerGroupWidget::onClientNeededPermissionsChanged() {
    const bool view = m_canViewPermissions, list = m_canListClients, templates = m_canModifyTemplates,
               query = m_canModifyQueryGroups;
    readNeededPermissions();
    if (!m_permissionsManager) return;
    const uint64 current = m_groups->currentGroupID();
    // The rows are built again from the groups the manager already holds, without asking the
    // server.
    if (templates != m_canModifyTemplates || query != m_canModifyQueryGroups)
        m_groups->setGroups(m_permissionsManager->m_serverGroups, m_permissionsManager->getDefaultServerGroupID());
    if (view != m_canViewPermissions) onUpdateGroupPermissionsList(current);
    if (list != m_canListClients) onUpdateGroupClientsList(current);
    // Done in any case: the powers for adding and removing members are not among the flags
    // compared above.
    updateClientButtons(current);
}

// Enables what flooding has disabled and loads everything anew. The cache is cleared before the
// request, so that selecting a group does not bring back old permissions.
void PermServerGroupWidget::refresh() {
    setGroupWidgetsEnabled(true);
    m_clientsPane->setEnabled(true);
    setSpamProtectionInfo(false);
    if (m_permissionsManager) m_permissionsManager->clearServerGroupPermissions();
    clear();
    m_groups->setForceGroupChanged();
    requestServerGroupList();
}

void PermServerGroupWidget::clear() {
    m_groups->clear();
    m_tree->reset(true);
    m_clientsList->model()->clear();
    // Lookups still under way lose their entry; when their answer arrives, it is ignored and adds
    // nobody.
    m_pendingUniqueIDs.clear();
}

// ---------------------------------------------------------------- channel groups

PermChannelGroupWidget::PermChannelGroupWidget(ServerView* serverView, QWidget* parent)
    : PermGroupTab(serverView, false, parent) {
    // Set first, as in the server groups tab: the tree's setup and the splitter's settings key use
    // this name.
    setObjectName(QStringLiteral("PermChannelGroupWidget"));
    m_groups->init(false, serverView, m_permissionsManager);
    // One permission is handed to the tree by its ID in addition. IDs are looked up by name
    // through the manager, so without one the list stays empty.
    QList<unsigned int> extra;
    if (m_permissionsManager)
        extra << m_permissionsManager->getPermissionIDByName(QStringLiteral("b_channel_join_ignore_password"));
    m_tree->setup(static_cast<int>(kChannelGroupsKind), m_permissionsManager, serverView, true, true,
                  m_groups->currentGroupIDPointer(), objectName(), extra, m_page == nullptr);
    if (m_page != nullptr) m_page->setup(false, m_permissionsManager, serverView, m_groups->currentGroupIDPointer());
    readNeededPermissions();
    m_tree->setCanView(m_canViewPermissions);

    // No member list is connected in this tab, so the two shared steps follow each other directly.
    connectGroupTab();
    connectGroupEdits();

    // Two panes, two sizes: this tab has no list of members.
    restorePermSplitter(this, m_splitter, {180, 400});
    m_splitter->setStretchFactor(1, 2);
    requestChannelGroupList();
}

// Drops the channel groups' cached permissions only; those of the server groups belong to the
// other tab.
PermChannelGroupWidget::~PermChannelGroupWidget() {
    if (m_permissionsManager) m_permissionsManager->clearChannelGroupPermissions();
    savePermSplitter(this, m_splitter);
}

// Here the button for showing clients stays visible and follows its own right, where the server
// groups tab hides it.
void PermChannelGroupWidget::readNeededPermissions() {
    readGroupPermissions();
    m_groups->displayClientsButton()->setEnabled(neededPermission("b_virtualserver_channelgroup_client_list"));
    m_groups->updateActions();
}

// Needs no step for members, unlike the server groups tab. The flags must be saved before
// readNeededPermissions overwrites them.
void PermChannelGroupWidget::onClientNeededPermissionsChanged() {
    const bool view = m_canViewPermissions, templates = m_canModifyTemplates, query = m_canModifyQueryGroups;
    readNeededPermissions();
    if (!m_permissionsManager) return;
    if (templates != m_canModifyTemplates || query != m_canModifyQueryGroups)
        m_groups->setGroups(m_permissionsManager->m_channelGroups, m_permissionsManager->getDefaultChannelGroupID());
    if (view != m_canViewPermissions) onUpdateGroupPermissionsList(m_groups->currentGroupID());
}

// Counterpart of the base class's setFloodedState, which only disables the widgets, so no notice
// has to be removed here.
void PermChannelGroupWidget::refresh() {
    setGroupWidgetsEnabled(true);
    if (m_permissionsManager) m_permissionsManager->clearChannelGroupPermissions();
    clear();
    m_groups->setForceGroupChanged();
    requestChannelGroupList();
}

void PermChannelGroupWidget::clear() {
    m_groups->clear();
    m_tree->reset(true);
}
