// The server view object: construction, destruction and the accessors the
// rest of the interface reads.

#include "serverview.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/bbcodetext.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/clienthelpers.h"
#include "errorcallbacklist.h"
#include "evtconverter.h"
#include "foundation/scopedtimer.h"
#include "seams/serverviewseams.h"
#include "seams/serverviewtreeseam.h"
#include "serverviewsupport.h"
#include "foundation/textformat.h"
#include "contextactionindex.h"
#include "foundation/filehelpers.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"
#include "widgets/banner.h"

namespace {
// The info frame's kind of page as the view counts them: 1 is the server.
constexpr int kInfoFrameServerPage = 1;
// The server's variables are asked for at most this often.
constexpr int kServerInfoRequestSpacingSeconds = 5;
// The narrowest tree, in average characters: a nickname or channel name
// with its icons beside it.
constexpr int kTreeMinimumWidthChars = 24;
// The answer of getMinTemporaryDeleteDelay when no delay could be read.
constexpr int kNoTemporaryDeleteDelay = 2147483647;

// The view's banner slot holds the host banner made in buildGui.
Banner* hostBanner(QWidget* slot) { return static_cast<Banner*>(slot); }
}  // namespace

const QString& ServerView::pluginReturnCodePrefix()
{
    static const QString prefix = QStringLiteral("PR:");
    return prefix;
}

ServerView::ServerView(QWidget* mainWindow, QObject* chatTabWidget, const ConnectInfo& info)
    : ServerViewBase(nullptr), m_connectInfo(info), m_pMainWindow(mainWindow), m_pChatTabWidget(chatTabWidget)
{
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    {
        ScopedTimer t(QStringLiteral("SPAWNSCHANDLER"));
        m_scHandlerID = EvtConverter::spawnServerConnectionHandler();
    }
    {
        ScopedTimer t(QStringLiteral("ERRORCALLBACKS"));
        m_pErrorCallbackList = new ErrorCallbackList(QStringLiteral("1:"));
        m_pErrorCallbackList2 = new ErrorCallbackList(QStringLiteral("2:"));
        createClientIDCallbacks();
    }
    m_subscribeMode = defaultSubscribeMode();
    {
        ScopedTimer t(QStringLiteral("AVATARMANAGER"));
        seams.toolWindows->attach(this, m_pMainWindow);
    }
    {
        ScopedTimer t(QStringLiteral("PERMISSIONSMANAGER"));
        m_pPermissionsManager = seams.permissions->makeManager(m_scHandlerID, this);
        seams.permissions->setAdvancedPermissions(
            svsettings::boolValue(QStringLiteral("Application"), QStringLiteral("AdvancedPermissions"), false));
        connect(m_pPermissionsManager, &SvPermissionsManager::permissionsReceived, this,
                &ServerView::onClientNeededPermissionsFinished);
    }
    {
        ScopedTimer t(QStringLiteral("REMOTEICONSMANAGER"));
        // Icon downloads end as the main window's transfer signals; an icon
        // of this server that arrives repaints the tree rows showing it.
        seams.fileTransfer->connectTransferEnds(m_pMainWindow);
        seams.fileTransfer->onIconAvailable(
            this, [this](const QString& uid, quint32 iconID, uint64 itemID, int itemType, const QString& path) {
                onIconAvailable(uid, iconID, itemID, itemType, path);
            });
    }
    {
        ScopedTimer t(QStringLiteral("EVENTCONVERTER"));
        connectEventConverter();
    }
    {
        ScopedTimer t(QStringLiteral("PLAYBACKPROFILE"));
        updatePlaybackDevice();
    }
    {
        ScopedTimer t(QStringLiteral("TREE"));
        m_pTreeSeam = new ServerViewTreeSeam(this);
        syncTreeSeam();
        // The tree listens on its seam; the view's own refit requests (a
        // long name gone, clients moved) reach it only through this.
        connect(this, &ServerView::treeColumnWidthReset, m_pTreeSeam, &ServerViewTreeSeam::treeColumnWidthReset);
        m_pTreeModel = new TreeModel(m_pTreeSeam, nullptr);
        m_pTreeView = new TreeView(m_pTreeModel, m_pTreeSeam, nullptr);
        connect(m_pTreeView, &TreeView::editing, m_pTreeModel, &TreeModel::onEditing);
        // Joining by double click, the switch shortcut and client drops.
        connect(m_pTreeView, &TreeView::channelDoubleClicked, this, &ServerView::onChannelDoubleClicked);
        connect(m_pTreeView, &TreeView::switchChannelRequest, this, &ServerView::onSwitchChannelRequest);
        connect(m_pTreeView, &TreeView::moveClient, this,
                [this](anyID clientID, uint64 channelID) { onMoveClientRequest(clientID, channelID, false); });
        connectTreeSignals();
    }
    {
        ScopedTimer t(QStringLiteral("INFOFRAME"));
        // Built without a parent: as a child of the view (a splitter) it
        // would be a pane of its own until the panel takes it in.
        m_pInfoFrame = seams.serverTabs->makeInfoFrame(m_scHandlerID, nullptr);
        // Contact changes reach the client page shown.
        connect(m_pTreeModel, &TreeModel::updateInfoForClient, this, &ServerView::onUpdateInfoForClient);
        m_contactListenerOwner = seams.identities;
        QPointer<ServerView> self(this);
        m_contactListeners << seams.identities->addContactNicknameListener(
            [self](const QStringList&, const SvIdentities::SeenOn& seenOn) {
                if (self) self->onFriendFoeNickNameChanged(seenOn);
            });
        m_contactListeners << seams.identities->addContactChangeListener([self](const QStringList& ids, int property) {
            // -1 is a contact added or removed; property changes come
            // through the tree model's updateInfoForClient.
            if (self && property == -1) self->onFriendFoeAddedOrRemoved(ids);
        });
    }
    {
        ScopedTimer t(QStringLiteral("BUILD_GUI"));
        buildGui();
    }
    {
        ScopedTimer t(QStringLiteral("SERVERVIEW_ACTIONS"));
        createContextActions();
    }
    {
        ScopedTimer t(QStringLiteral("CHATTAB"));
        seams.chat->viewCreated(this);
        seams.chat->addNewTab(getServerName(), ChatTabSpecifier{m_scHandlerID, TextMessageTarget_SERVER, 0, {}, {}});
    }
    {
        ScopedTimer t(QStringLiteral("FINAL"));
        const QByteArray state = QByteArray::fromHex(
            svsettings::stringValue(QStringLiteral("Global"), QStringLiteral("InfoAreaWidth"), QString()).toLatin1());
        if (!state.isEmpty()) restoreState(state);
        m_awayMessageBesideNickName =
            svsettings::boolValue(QStringLiteral("Application"), QStringLiteral("AwayMessageBesideNickName"), true);
        syncTreeSeam();
        ChannelPasswordCache::forServer(m_scHandlerID);
        m_privateChatLookupTimer.start(kPrivateChatLookupIntervalMs, this);
        m_pHotkeySet = seams.hotkeys->makeHotkeySet();
        updateContextActions();
        if (!m_connectInfo.address.isEmpty() && m_connectInfo.port != 0) {
            m_firstConnectPending = true;
            QTimer::singleShot(kInitialConnectDelayMs, this, qOverload<>(&ServerView::onConnectToServer));
        }
        // There is no overlay on this platform: its monitor never reports a
        // start or stop, so onOverwolfStartStop is not wired to anything.
    }
}

ServerView::~ServerView()
{
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    // A tab closed while connected never reports the loss: the whispers
    // active on it go now, while the tree they mark still exists.
    seams.whisper->onServerViewDisconnected(m_scHandlerID);
    if (isPlaybackDeviceOpen() && vmxclient_closePlaybackDevice(m_scHandlerID) != 0)
        svlog::error(m_scHandlerID, "Error closing playback device");
    seams.serverTabs->forgetClientConnectionInfo(m_scHandlerID);
    seams.chat->removeServerTabs(m_scHandlerID);
    if (m_contactListenerOwner)
        for (int id : std::as_const(m_contactListeners))
            if (id != 0) m_contactListenerOwner->removeContactChangeListener(id);
    // The handler goes first so no event of it reaches a half-torn view.
    if (m_scHandlerID != 0) EvtConverter::destroyServerConnectionHandler(m_scHandlerID);
    ChannelPasswordCache::destroyForServer(m_scHandlerID);
    deleteClientIDCallbacks();
    delete m_pErrorCallbackList;
    delete m_pErrorCallbackList2;
    // The tree view, the panel and the other children go with the splitter
    // base after this; a view whose model is gone shows an empty one.
    delete m_pTreeModel;
    delete m_pHotkeySet;
    delete m_pTreeSeam;
}

void ServerView::buildGui()
{
    // The view is the splitter: the tree is its first pane, the panel of
    // banner, info frame and preview its second.
    addWidget(m_pTreeView);
    // The splitter may narrow the tree only so far that names stay readable.
    m_pTreeView->setMinimumWidth(m_pTreeView->fontMetrics().averageCharWidth() * kTreeMinimumWidthChars);
    setFocusProxy(m_pTreeView);

    // The panel is the second pane. Its widgets are the panel's children,
    // never the view's own (a child widget of the splitter is a pane). It
    // joins the view before the info frame moves in: the frame finds its
    // view among its ancestors when it is placed.
    auto* panel = new QWidget;
    addWidget(panel);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(1);
    auto* banner = new Banner(m_scHandlerID, panel);
    connect(this, &ServerView::connectionLost, banner, &Banner::onDisconnected);
    m_pBanner = banner;
    panelLayout->addWidget(m_pBanner);
    m_pInfoFrame->setParent(panel);
    panelLayout->addWidget(m_pInfoFrame, 1);

    m_pPreviewWidget = new QWidget(panel);
    m_pPreviewWidget->setObjectName(QStringLiteral("PreviewWidget"));
    m_pPreviewWidget->setStyleSheet(QStringLiteral(
        "QWidget#PreviewWidget { border: 1px solid #a0a0a0; border-radius: 3px; background: #f0f0f0; }"));
    auto* previewLayout = new QHBoxLayout(m_pPreviewWidget);
    auto* label = new QLabel(tr("(Locked) In Preview"), m_pPreviewWidget);
    label->setStyleSheet(QStringLiteral("font-weight:600;"));
    label->setAlignment(Qt::AlignCenter);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    previewLayout->addWidget(label);
    m_pPreviewButtonBox = new QDialogButtonBox(Qt::Horizontal, m_pPreviewWidget);
    m_pPreviewButtonBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* close = new QToolButton(m_pPreviewButtonBox);
    close->setAutoRaise(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_pPreviewButtonBox->addButton(close, QDialogButtonBox::RejectRole);
    previewLayout->addWidget(m_pPreviewButtonBox);
    connect(m_pPreviewButtonBox, &QDialogButtonBox::clicked, this, &ServerView::onPreviewWidgetButtonClicked);
    panelLayout->addWidget(m_pPreviewWidget);
    m_pPreviewWidget->hide();
}

void ServerView::syncTreeSeam()
{
    if (m_pTreeSeam == nullptr) return;
    m_pTreeSeam->m_scHandlerID = m_scHandlerID;
    m_pTreeSeam->m_clientID = m_clientID;
    m_pTreeSeam->m_connectStatus = m_connectStatus;
    m_pTreeSeam->m_serverUID = m_serverUID;
    m_pTreeSeam->m_volumeModifier = m_volumeModifier;
    m_pTreeSeam->m_awayMessageBesideNickName = m_awayMessageBesideNickName;
    m_pTreeSeam->m_fileDropPending = m_uploadPending;
}

quint32 ServerView::defaultSubscribeMode()
{
    return svsettings::boolValue(QStringLiteral("Application"), QStringLiteral("AutosubscribeAll"), true) ? 0 : 1;
}

// ---- ServerViewBase

bool ServerView::isConnecting() const
{
    return m_firstConnectPending || m_lookupInProgress ||
           (m_connectStatus > STATUS_DISCONNECTED && m_connectStatus < STATUS_CONNECTION_ESTABLISHED);
}

bool ServerView::hasServerToName() const
{
    return m_connectStatus != STATUS_DISCONNECTED && !m_connectInfo.address.isEmpty() && m_connectInfo.port != 0;
}

QString ServerView::getServerName() const
{
    if (hasServerToName()) {
        const QString name = getServerVariableAsQString(m_scHandlerID, virtualserver_name);
        if (!name.isEmpty()) return name;
    }
    return tr("No server");
}

QString ServerView::getServerNameCached() const
{
    // A bookmarked server goes by its bookmark's name.
    if (hasServerToName() && !m_connectInfo.label.isEmpty()) return m_connectInfo.label;
    return getServerName();
}

QIcon ServerView::tabIcon() const
{
    // Null while the view has no icon file (the caller then shows the
    // stock icon). Only a regular file is read: a FIFO there would hang.
    if (m_serverIconPath.isEmpty() || !QFileInfo(m_serverIconPath).isFile()) return {};
    const QPixmap pixmap(m_serverIconPath);
    if (pixmap.isNull()) return {};
    return QIcon(pixmap);
}

bool ServerView::hasPermission(const QString& name) const
{
    if (m_pPermissionsManager == nullptr) return false;
    return m_pPermissionsManager->getNeededPermission(name) != 0;
}

// The main window's subscribe-mode switch and the subscriptions dialog.
void ServerView::applySubscribeMode() { toggleSubscribeMode(); }

void ServerView::refreshOwnConnectionInfo() { refreshClientConnectionInfo(m_clientID, getOwnNickname()); }

void ServerView::setHotkeyProfile(const QString& name)
{
    ServerViewSeams::current().fillStandIns();
    if (!name.isEmpty() && !ServerViewSeams::current().soundSetup->getProfileNames(QStringLiteral("Hotkeys")).contains(name)) {
        svlog::warning(m_scHandlerID, QStringLiteral("Hotkey profiles do not contain profile \"%1\".").arg(name));
        return;
    }
    m_previousHotkeyProfile = m_connectInfo.hotkeyProfile;
    m_connectInfo.hotkeyProfile = name;
    loadHotkeyProfile(name);
}

void ServerView::toggleShowServerQueryClients()
{
    m_showQueryClients = !m_showQueryClients;
    m_connectInfo.showServerQueryClients = m_showQueryClients;
}

QList<QAction*> ServerView::getSelfActions() const
{
    using namespace contextaction;
    QList<QAction*> actions;
    if (m_contextActions[A_ChangeNickname] == nullptr) return actions;
    setActionFontStyle(m_contextActions[A_ChangeNickname], false, false);
    actions << m_contextActions[A_ChangeNickname];

    // 64 bits wide: read as an int, a request of a multiple of 2^32 read as none.
    uint64 request = 0;
    const unsigned int requestError =
        vmxclient_getClientVariableAsUInt64(m_scHandlerID, m_clientID, client_talk_request, &request);
    if (requestError != ERROR_ok) {
        if (requestError != ERROR_not_connected && requestError != ERROR_invalid_clientid)
            svlog::error(m_scHandlerID,
                         QStringLiteral("Error querying client talk request in getSelfActions: %1").arg(requestError));
        m_contextActions[A_RequestTalkPower]->setEnabled(false);
        actions << m_contextActions[A_RequestTalkPower];
    } else if (request == 0) {
        // The enabled rule belongs to the action's own update; it changes
        // no state of the view beyond that action.
        const_cast<ServerView*>(this)->updateRequestTalkPowerAction();
        actions << m_contextActions[A_RequestTalkPower];
    } else {
        actions << m_contextActions[A_CancelTalkRequest];
    }

    bool hasAvatar = false;
    char* flag = nullptr;
    const unsigned int avatarError = vmxclient_getClientVariableAsString(m_scHandlerID, m_clientID, client_flag_avatar, &flag);
    if (avatarError == ERROR_ok) {
        hasAvatar = flag != nullptr && flag[0] != '\0';
        if (flag != nullptr) vmxclient_freeMemory(flag);
    } else if (avatarError != ERROR_invalid_clientid && avatarError != ERROR_not_connected) {
        // Not connected is the normal state of a tab between visits, as for
        // the talk request above: no error to report.
        svlog::error(m_scHandlerID, QStringLiteral("Error querying avatar flag in getSelfActions: %1").arg(avatarError));
    }

    bool known = false;
    const int size = m_pPermissionsManager != nullptr
                         ? m_pPermissionsManager->getNeededPermission(QStringLiteral("i_client_max_avatar_filesize"), &known)
                         : 0;
    m_contextActions[A_SetAvatar]->setEnabled(known && (size == -1 || size >= 1));
    actions << m_contextActions[A_SetAvatar];
    if (hasAvatar) actions << m_contextActions[A_DeleteAvatar];
    return actions;
}

int ServerView::getAwayStatus() const
{
    // Asked of every tab, the disconnected ones too: the library keeps the
    // own client's variables of a disconnected tab, so a tab set away while
    // offline (away on all tabs) answers away, as the others do.
    int away = 0;
    if (vmxclient_getClientSelfVariableAsInt(m_scHandlerID, client_away, &away) != ERROR_ok) {
        svlog::error(m_scHandlerID, "Error querying away status");
        return 0;
    }
    return away;
}

uint64 ServerView::getCurrentChannelID(anyID clientID) const
{
    if (clientID == 0) return m_currentChannelID;
    TreeItem* client = m_pTreeModel != nullptr ? m_pTreeModel->getClientItem(clientID) : nullptr;
    if (client == nullptr) {
        svlog::warning(m_scHandlerID, "ServerView::getCurrentChannelID() - Failed to get client item");
        return 0;
    }
    TreeItem* parent = client->getParent();
    if (parent == nullptr) {
        svlog::warning(m_scHandlerID, "ServerView::getCurrentChannelID() - Failed to find a parent item");
        return 0;
    }
    if (parent->getType() != Channel) {
        svlog::warning(m_scHandlerID, "ServerView::getCurrentChannelID() - Parent item no channel type");
        return 0;
    }
    return parent->getID();
}

QByteArray ServerView::splitterState() const { return saveState(); }

QString ServerView::getBookmarkUuid() const
{
    return m_connectInfo.bookmarkUuid.isNull() ? QString() : m_connectInfo.bookmarkUuid.toString();
}

// ---- PluginServerTab, accessors part

bool ServerView::avatar(anyID clientID, unsigned int* result, QString* path) const
{
    return ServerViewSeams::current().toolWindows->avatar(m_scHandlerID, clientID, result, path);
}

bool ServerView::permissionIDByName(const QString& name, unsigned int* id) const
{
    if (m_pPermissionsManager == nullptr) return false;
    m_pPermissionsManager->permissionIDByName(name, id);
    return true;
}

bool ServerView::neededPermission(const QString& name, int* value) const
{
    if (m_pPermissionsManager == nullptr) return false;
    *value = m_pPermissionsManager->getNeededPermission(name);
    return true;
}

// ---- accessors

TreeItem* ServerView::getServerItem() const { return m_pTreeModel != nullptr ? m_pTreeModel->getChannelItem(0) : nullptr; }

void ServerView::getServerAddress(QString& host, quint16& port) const
{
    // A tab between visits has no server to name.
    if (m_connectStatus == STATUS_DISCONNECTED) {
        host.clear();
        port = 0;
        return;
    }
    host = m_connectInfo.address;
    port = m_connectInfo.port;
}

QString ServerView::getOwnNickname() const { return getClientVariableAsQString(m_scHandlerID, m_clientID, client_nickname); }

QString ServerView::getChannelPath(uint64 channelID) const { return channelPath(channelID); }

bool ServerView::hasClient(anyID clientID) const
{
    return m_pTreeModel != nullptr && m_pTreeModel->getClientItem(clientID) != nullptr;
}

TreeItem* ServerView::getSelectedTreeItem() const
{
    if (m_pContextItem != nullptr) return m_pContextItem;
    if (m_pTreeView == nullptr) return nullptr;
    const QModelIndex index = m_pTreeView->currentIndex();
    if (!index.isValid()) return nullptr;
    return static_cast<TreeItem*>(index.internalPointer());
}

void ServerView::setIdentityName(const QString& name)
{
    m_connectInfo.identity = name;
    if (m_connectStatus != STATUS_DISCONNECTED) emit identiyNameChanged(this);
}

void ServerView::refreshClientConnectionInfo(anyID clientID, const QString& nickname)
{
    if (clientID == 0 || nickname.isEmpty()) return;
    ServerViewSeams::current().serverTabs->showClientConnectionInfo(this, clientID, markTextDirection(nickname));
}

void ServerView::setPreviewWidgetVisible(bool visible)
{
    const bool wasShown = !m_pPreviewWidget->isHidden();
    m_pPreviewWidget->setVisible(visible);
    // The description editor waiting on the preview takes the user back.
    if (wasShown && !visible) emit backToDescriptionEdit();
}

void ServerView::onPreviewWidgetButtonClicked(QAbstractButton* button)
{
    emit previewWidgetButtonClicked(m_pPreviewButtonBox->buttonRole(button));
}

int ServerView::getMinTemporaryDeleteDelay(uint64 channelID, bool startAtParent) const
{
    TreeItem* item = m_pTreeModel != nullptr ? m_pTreeModel->getChannelItem(channelID) : nullptr;
    if (item == nullptr || item->getType() != Channel) return kNoTemporaryDeleteDelay;
    if (startAtParent) item = item->getParent();
    int smallest = kNoTemporaryDeleteDelay;
    // Only an unbroken chain of temporary channels counts: the first
    // permanent or semi-permanent one (or the server row) ends the walk.
    for (; item != nullptr && item->getType() == Channel; item = item->getParent()) {
        if (item->isPermanent() || item->isSemiPermanent()) break;
        int delay = 0;
        if (vmxclient_getChannelVariableAsInt(m_scHandlerID, item->getID(), channel_delete_delay, &delay) != ERROR_ok) break;
        smallest = qMin(smallest, delay);
    }
    return smallest;
}

bool ServerView::hasTalkerPermission() const
{
    return m_pPermissionsManager != nullptr &&
           m_pPermissionsManager->getNeededPermission(QStringLiteral("b_client_set_flag_talker")) != 0;
}

bool ServerView::isTalkPowerTooLow() const
{
    int needed = 0;
    if (vmxclient_getChannelVariableAsInt(m_scHandlerID, m_currentChannelID, channel_needed_talk_power, &needed) != 0)
        return false;
    int power = 0;
    if (vmxclient_getClientVariableAsInt(m_scHandlerID, m_clientID, client_talk_power, &power) != 0) return false;
    return power < needed;
}

void ServerView::updateTabState(int state, uint64 scHandlerID)
{
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    if (state == 4 && scHandlerID != seams.serverTabs->currentServerConnectionHandlerID())
        m_tabState = 4;
    else
        m_tabState = 1;
    seams.serverTabs->markTab(scHandlerID);
}

void ServerView::renameHotkeyProfile(const QString& oldName, const QString& newName)
{
    if (m_connectInfo.hotkeyProfile == oldName) m_connectInfo.hotkeyProfile = newName;
    renameProfileEverywhere(QStringLiteral("Hotkeys"), {304}, oldName, newName);
}

void ServerView::renameCaptureProfile(const QString& oldName, const QString& newName)
{
    if (m_connectInfo.captureProfile == oldName) m_connectInfo.captureProfile = newName;
    renameProfileEverywhere(QStringLiteral("Capture"), {320, 272, 48, 384}, oldName, newName);
}

void ServerView::renamePlaybackProfile(const QString& oldName, const QString& newName)
{
    if (m_connectInfo.playbackProfile == oldName) m_connectInfo.playbackProfile = newName;
    renameProfileEverywhere(QStringLiteral("Playback"), {288}, oldName, newName);
}

void ServerView::renameProfileEverywhere(const QString& kind, std::initializer_list<int> actionTypes,
                                         const QString& oldName, const QString& newName)
{
    // Bookmarks and hotkeys name profiles by their names: left alone, a
    // bookmark would open a profile that no longer exists and the
    // push-to-talk key of the renamed capture profile would switch nothing.
    // Every tab passes the rename on; after the first nothing names the old
    // name any more.
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    seams.bookmarks->renameProfile(kind, oldName, newName);
    for (int type : actionTypes) seams.hotkeys->renameProfileInHotkeys(type, oldName, newName);
    seams.mainWindow->reloadOptionsDialog();
    loadHotkeyProfile(getHotkeyProfileName());
}

void ServerView::loadHotkeyProfile(const QString& name)
{
    if (m_pHotkeySet == nullptr) return;
    m_pHotkeySet->clear();
    // No name: the tab's own profile (its stored name stays as it is).
    m_pHotkeySet->loadProfile(name.isEmpty() ? getHotkeyProfileName() : name);
    ServerViewSeams::current().serverTabs->rebuildHotkeys();
}

void ServerView::printMessage(const QString& text, int kind)
{
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    // No sender: the line is the view's own; the server tab exists with
    // the view, so no title is needed to make one.
    seams.chat->printMessage(QString(), text, ChatTabSpecifier{m_scHandlerID, TextMessageTarget_SERVER, 0, {}, {}},
                             kind, QString(), QString());
}

void ServerView::printMessageIfThisServer(const QString& text, uint64 scHandlerID, int kind)
{
    if (scHandlerID == m_scHandlerID) printMessage(text, kind);
}

void ServerView::onPrintServerMessage(const QString& text, uint64 scHandlerID, int kind)
{
    printMessageIfThisServer(text, scHandlerID, kind);
}

void ServerView::printNotificationMessage(const QString& text, int notificationID, int kind, anyID clientID,
                                          const QString& uniqueID)
{
    if (notificationID == 0 || text.isEmpty()) return;
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    const int location = seams.notifications->getTextLocation(m_soundPackName, notificationID);
    if (location & SvNotifications::ServerTab) printMessage(text, kind);
    if (location & SvNotifications::ChannelTab) {
        const ChatTabSpecifier channel{m_scHandlerID, TextMessageTarget_CHANNEL, m_currentChannelID, {}, {}};
        if (seams.chat->hasTab(channel)) seams.chat->printMessage(QString(), text, channel, kind, QString(), QString());
    }
    if ((location & SvNotifications::PrivateTab) && clientID != 0) {
        const ChatTabSpecifier priv{m_scHandlerID, TextMessageTarget_CLIENT, clientID, {}, uniqueID};
        if (seams.chat->hasTab(priv)) seams.chat->printMessage(QString(), text, priv, kind, QString(), QString());
    }
}

void ServerView::printWelcomeMessage()
{
    const QString welcome = getServerVariableAsQString(m_scHandlerID, virtualserver_welcomemessage);
    // Server text: escaped first, so only its BBCode formats it. Its blanks
    // stay blanks: as non-breaking spaces a long welcome line would never
    // wrap and would widen the chat beyond the window.
    if (!welcome.isEmpty()) printMessage(bbcodeToHtml(escapeHtml(welcome)), TextMessageType_Welcome);
}

QString ServerView::getChannelLink(uint64 channelID) const
{
    TreeItem* item = m_pTreeModel != nullptr ? m_pTreeModel->getChannelItem(channelID) : nullptr;
    if (item == nullptr) return {};
    return channelLinkBBCode(channelID, item->getName(), true);
}

void ServerView::refreshServerInfo()
{
    if (m_connectStatus == STATUS_DISCONNECTED || m_pInfoFrame == nullptr) return;
    // A channel or client page stays unless the server row is current.
    const bool showsOtherPage = m_pInfoFrame->itemType() != kInfoFrameServerPage && m_pInfoFrame->itemID() != 0;
    const TreeItem* current = getSelectedTreeItem();
    if (showsOtherPage && (current == nullptr || current->getType() != Server)) return;
    int wait = 0;
    if (m_lastServerInfoRequest.isValid())
        wait = kServerInfoRequestSpacingSeconds - m_lastServerInfoRequest.secsTo(QTime::currentTime());
    m_pInfoFrame->showServerInfo(m_scHandlerID, wait);
}

void ServerView::onRequestServerUpdate()
{
    updateContextActions();
    if (m_lastServerInfoRequest.isValid()) {
        const int sinceMs = m_lastServerInfoRequest.msecsTo(QTime::currentTime());
        if (sinceMs >= 0 && sinceMs < kServerInfoRequestSpacingSeconds * 1000) {
            refreshServerInfo();
            return;
        }
    }
    const unsigned int error = vmxclient_requestServerVariables(m_scHandlerID);
    if (error == ERROR_ok) {
        m_lastServerInfoRequest = QTime::currentTime();
    } else if (error != ERROR_not_connected) {
        svlog::warning(m_scHandlerID, QStringLiteral("Error requesting server update: %1").arg(error));
    }
    // The page of the item selected before goes now; the answer refreshes it.
    refreshServerInfo();
}

void ServerView::updateHostBanner()
{
    Banner* banner = hostBanner(m_pBanner);
    if (banner == nullptr) return;
    const QString image = getServerVariableAsQString(m_scHandlerID, virtualserver_hostbanner_gfx_url);
    if (image.isEmpty()) {
        banner->clear();
        banner->hide();
        banner->setBanner(QString(), 0);
        return;
    }
    int interval = 0;
    if (vmxclient_getServerVariableAsInt(m_scHandlerID, virtualserver_hostbanner_gfx_interval, &interval) != ERROR_ok)
        interval = 0;
    banner->setBanner(image, static_cast<unsigned>(qMax(0, interval)));
    // The click target is the server's text: the label opens only web and
    // server links.
    banner->setUrl(QUrl(getServerVariableAsQString(m_scHandlerID, virtualserver_hostbanner_url)));
}

void ServerView::setServerIconPath(const QString& path) {
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    m_serverIconPath = path;
    if (m_serverIconPath.isEmpty()) {
        // The icon cache answers empty while the file downloads; its
        // arrival comes back through onIconAvailable with the path.
        // Icon ids are unsigned 32-bit numbers; read wider so the upper
        // half of them is not taken for negative.
        uint64 iconID = 0;
        if (vmxclient_getServerVariableAsUInt64(m_scHandlerID, virtualserver_icon_id, &iconID) == ERROR_ok &&
            static_cast<quint32>(iconID) != 0)
            m_serverIconPath = seams.fileTransfer->getIconPath(m_scHandlerID, static_cast<quint32>(iconID), 0, 0, 0);
    }
    seams.chat->setServerTabIcon(m_scHandlerID, m_serverIconPath);
}

void ServerView::onIconAvailable(const QString& serverUniqueID, quint32 /*iconID*/, uint64 itemID, int itemType,
                                 const QString& path)
{
    // Server-group icons (owner -1) are painted again like channel-group
    // icons (-2): passed over, a group icon cached by an earlier run, whose
    // first request answers empty and announces the file later, stayed
    // missing until something else repainted its row (and so did one
    // downloaded for the first time).
    if (serverUniqueID != m_serverUID || m_pTreeModel == nullptr) return;
    // The panel counts its pages from 1 (server) where the icon cache
    // counts its owners from 0; the server page carries the handler id,
    // the server's icon the owner 0.
    const bool shown = m_pInfoFrame != nullptr && m_pInfoFrame->itemType() == itemType + 1 &&
                       (itemType == 0 || m_pInfoFrame->itemID() == itemID);
    switch (itemType) {
    case 0:
        m_pTreeModel->refreshServerItem();
        if (shown) refreshServerInfo();
        setServerIconPath(path);
        // The download mostly ends after the post-connect steps handed the
        // bookmark the icon (then still empty): the bookmark would show it
        // only from the next visit on.
        if (!m_connectInfo.bookmarkUuid.isNull()) {
            ServerViewSeams::current().fillStandIns();
            ServerViewSeams::current().bookmarks->updateServerIcon(m_connectInfo.bookmarkUuid, m_serverIconPath);
        }
        break;
    case 1:
        m_pTreeModel->refreshChannelByID(itemID);
        if (shown) onChannelInfoUpdateRequest(itemID);
        break;
    case 2:
        m_pTreeModel->refreshClientByID(static_cast<anyID>(itemID));
        if (shown) onClientInfoUpdateRequest(static_cast<anyID>(itemID));
        break;
    default:
        break;
    }
    // Group icons (owners below 0) and the rows above are drawn from the
    // cache: the rows showing them are painted again.
    if (m_pTreeView != nullptr) m_pTreeView->viewport()->update();
}
