// Small public operations, the plug-in host's services and the slots whose
// bodies only forward or clear a pointer.

#include "mainwindow.h"
#include "serverstatuswidget.h"

#include "foundation/iconmanager.h"
#include "seams/connectionhooks.h"
#include "seams/pluginhotkeyhooks.h"
#include "seams/serverviewmanager.h"
#include "newswidget.h"
#include "trayicon.h"

#include <QAction>
#include <QStatusBar>

// Answers questions about the window's state and turns menu, tool-bar and plug-in requests into
// calls on the current server tab, the window's own request handlers or the services in m_seams. A
// slot that acts on a tab asks the view manager for it at that moment, so no tab pointer is kept
// from one call to the next. Window and dialog pointers work as flags too: null means there is
// none, and the small destroyed slots put them back to null. A change of tab runs through
// onActiveServerChanged, which ends in activeServerChanged, where the actions are brought in step
// with the tab.
bool MainWindow::isOptionsDialogVisible() const {
    return m_pOptionsDialog != nullptr && m_pOptionsDialog->isVisible();
}

QIcon MainWindow::getCurrentServerIcon() const {
    if (m_pServerViewManager != nullptr) {
        if (ServerViewBase* view = m_pServerViewManager->getCurrentServerView()) {
            // The tab's own icon wins. A null icon, no current tab and no view manager all fall
            // through to the one general icon below, so the caller gets the same fallback in the
            // three cases.
            const QIcon icon = view->tabIcon();
            if (!icon.isNull()) return icon;
        }
    }
    return IconManager::getInstanceData();
}

// Without a view manager the answer is 0, the value onActivateCurrentInputRequest takes to mean
// the current tab rather than a particular connection.
quint64 MainWindow::currentServerConnectionHandlerID() const {
    return m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerConnectionHandlerID() : 0;
}

void MainWindow::updateTrayToolTip(ServerViewBase* view) {
    // With no tab given, the tip shown so far stays; it is not reset to the bare title.
    if (view == nullptr) return;
    QString nickname;
    char* value = nullptr;
    // On success the client library hands over a string it allocated, so it has to be copied into
    // the QString first and then released with vmxclient_freeMemory. When the query fails, the
    // nickname stays empty and the tip is the title alone.
    if (vmxclient_getClientSelfVariableAsString(view->getServerConnectionHandlerID(), client_nickname, &value) ==
            ERROR_ok &&
        value != nullptr) {
        nickname = QString::fromUtf8(value);
        vmxclient_freeMemory(value);
    }
    QString tip = TrayIcon::trayTitle();
    // For nickname "Ann" on server "Home" the tip is the title, a line break and "Ann on Home".
    // Both texts go into one arg() call, which fills the two places in a single pass: a nickname
    // that itself contains "%2" is not taken for a placeholder.
    if (view->getConnectStatus() != ServerViewBase::Disconnected && !nickname.isEmpty())
        tip += QLatin1Char('\n') + tr("%1 on %2").arg(nickname, view->getServerNameCached());
    // Kept whether or not there is a tray icon; only the call on the icon depends on one.
    m_trayToolTip = tip;
    if (m_pTrayIcon != nullptr) m_pTrayIcon->setToolTip(tip);
}

void MainWindow::updateSubscribeModeAction(ServerViewBase* view) {
    int mode = m_defaultSubscribeMode;
    // The mode comes from the given tab, else from the current one, else from
    // m_defaultSubscribeMode. A given tab is not compared with the current one, so a caller
    // passing a tab should pass the current one, as activeServerChanged does.
    if (view == nullptr && m_pServerViewManager != nullptr) view = m_pServerViewManager->getCurrentServerView();
    if (view != nullptr) mode = view->getSubscribeMode();
    if (m_pActionSubscribeMode == nullptr) return;
    // Mode 0 reads "Subscribe all"; every other value, negative ones included, reads "Subscribe
    // selected". The icon below makes the same split, so text and picture must be changed
    // together.
    m_pActionSubscribeMode->setText(tr("Toggle Subscribe Mode for this server\nCurrent: %1")
                                        .arg(mode != 0 ? tr("Subscribe selected") : tr("Subscribe all")));
    m_pActionSubscribeMode->setIcon(IconManager::getIcon(mode != 0 ? QStringLiteral("24x24_unsubscribe_to_all_channels.png")
                                                                   : QStringLiteral("24x24_subscribe_to_all_channels.png")));
}

void MainWindow::updateServerStatusWidget(ServerViewBase* view) {
    if (view == nullptr || m_pServerStatusWidget == nullptr || m_pServerViewManager == nullptr) return;
    // The status widget shows the current tab only, so news about a background tab is dropped
    // here; onActiveServerChanged is a separate path for tab changes.
    if (view == m_pServerViewManager->getCurrentServerView()) m_pServerStatusWidget->onUpdateCurrentServer();
}

void MainWindow::printConsoleMessage(quint64 serverConnectionHandlerID, const QString& message, int target) {
    emit callPrintConsoleMessage(serverConnectionHandlerID, message, target);
}

// ---- start-up's requests

bool MainWindow::readyForRequests() const {
    // Links and bookmark connects wait while the setup wizard is open, and
    // at a first start until its wizard has been opened (there is nothing
    // to wait for where no wizard is built).
    if (m_pSetupWizard != nullptr) return false;
    return !(m_firstStart && m_seams.makeSetupWizard);
}

void MainWindow::connectWithInfo(const ConnectInfo& info, bool fillDefaultProfiles) {
    connectWithConnectInfo(info, fillDefaultProfiles);
}

void MainWindow::connectToBookmark(const QString& bookmarkId) {
    connectToBookmarkId(bookmarkId);
}

QString MainWindow::currentSoundPack() const {
    return m_seams.notifications->currentSoundPack();
}

// ---- plug-in host services

void MainWindow::printConsoleMessageToCurrentTab(const QString& message) {
    emit callPrintConsoleMessageToCurrentTab(message);
}

PluginServerTab* MainWindow::serverTab(quint64 serverConnectionHandlerID) {
    if (m_pServerViewManager == nullptr) return nullptr;
    ServerViewBase* view = m_pServerViewManager->getServerView(serverConnectionHandlerID);
    // Null stands for both no such connection and a tab that offers no plug-in interface; the
    // caller can't tell them apart.
    return view != nullptr ? view->pluginServerTab() : nullptr;
}

PluginBookmarkList* MainWindow::buildBookmarkList() {
    PluginBookmarkList* list = nullptr;
    // The list comes back through the out parameter. It starts as null, so null is what the caller
    // gets when the handler leaves it untouched.
    onGetBookmarksList(&list);
    return list;
}

// Opens a server connection and has nothing to do with Qt's signal connection of the same name.
// The call in onIdentityManager that hooks up a signal is told apart from this one by its
// arguments alone.
void MainWindow::connect(const ConnectInfo& info, PluginConnectTab tab, uint64* serverConnectionHandlerID) {
    onPluginConnectRequest(info, tab, serverConnectionHandlerID);
}

void MainWindow::connectToBookmark(const QUuid& bookmark, PluginConnectTab tab, uint64* serverConnectionHandlerID) {
    onPluginConnectToBookmarkRequest(bookmark, tab, serverConnectionHandlerID);
}

void MainWindow::addBookmark(const QUuid& parentFolder, const QString& text, const ConnectInfo& info) {
    onPluginAddBookmark(parentFolder, text, info);
}

bool MainWindow::openHotkeyRecorder(const QString& pluginID, const QString& keyword, void* parentWindow,
                                    std::function<void(const QString&)> recorded) {
    return pluginhotkeyhooks::openRecorder(pluginID, keyword, parentWindow, std::move(recorded));
}

QStringList MainWindow::boundHotkeys(const QString& pluginID, const QStringList& keywords) {
    return pluginhotkeyhooks::boundHotkeys(pluginID, keywords);
}

// The kind is an index into the table: 0 gives the Capture profiles, 1 Playback, 2 Hotkeys. Values
// such as -1 or 3 give an empty list instead of reading outside the table.
QStringList MainWindow::profileNames(int kind) const {
    static const char* const kinds[] = {"Capture", "Playback", "Hotkeys"};
    // The upper bound is written by hand, so a longer table needs it raised here and in
    // defaultProfileName.
    if (kind < 0 || kind > 2) return {};
    return m_seams.profiles->getProfileNames(QLatin1String(kinds[kind]));
}

QString MainWindow::defaultProfileName(int kind) const {
    // A second copy of the table in profileNames. The order must stay the same in both, or one
    // kind would list the names of one sort of profile and the default of another.
    static const char* const kinds[] = {"Capture", "Playback", "Hotkeys"};
    if (kind < 0 || kind > 2) return {};
    return m_seams.profiles->getDefaultProfile(QLatin1String(kinds[kind]));
}

// Plug-ins name sound packs by their display names; the service and the
// connections by their folders.
bool MainWindow::hasNotifications() const {
    return m_seams.notifications->isAvailable();
}

// The names follow the order of soundPacks() and are not made unique, so the name at position 2
// belongs to the folder at position 2.
QStringList MainWindow::soundPackDisplayNames() const {
    QStringList names;
    for (const QString& folder : m_seams.notifications->soundPacks())
        names.append(m_seams.notifications->soundPackName(folder));
    return names;
}

QString MainWindow::currentSoundPackDisplayName() const {
    const QString folder = m_seams.notifications->currentSoundPack();
    // An empty folder means no pack is chosen, and the service is not asked for a name then.
    return folder.isEmpty() ? QString() : m_seams.notifications->soundPackName(folder);
}

// The way back from soundPackDisplayNames: each folder's display name is compared exactly, case
// included. Where two packs share a display name, the first folder in the service's order is
// returned; an unknown name gives an empty text.
QString MainWindow::soundPackFolder(const QString& displayName) const {
    for (const QString& folder : m_seams.notifications->soundPacks())
        if (m_seams.notifications->soundPackName(folder) == displayName) return folder;
    return {};
}

QStringList MainWindow::identityNames() const {
    return m_seams.identities->getIdentityList();
}

QString MainWindow::defaultIdentityName() const {
    return m_seams.identities->getDefaultIdentityName();
}

void MainWindow::pluginActivationChanged(PluginInfo* plugin, bool activated) {
    m_seams.toolWindows->notifyPluginStateChanged(plugin, activated);
}

// ---- slots with small bodies

void MainWindow::onNicknameChanged(ServerViewBase* view) {
    // The new nickname can show in two places, the tray's tip and the status widget; the second
    // call drops out by itself for a tab that is not current.
    updateTrayToolTip(view);
    updateServerStatusWidget(view);
}

void MainWindow::onQuit() {
    // The close must not turn into hiding to the tray.
    m_hideOnClose = false;
    close();
}

void MainWindow::onIdentityManager() {
    // Asked for by a question that returned into the quit (a SIGTERM over
    // it): a window opened now is the one the quit did not close, and the
    // program would run on with nothing shown.
    if (m_closeAccepted) return;
    // The window holds the one identities window it opened: a second
    // request brings that one up, and once it is gone the next one makes a
    // new one.
    if (m_pIdentityManager == nullptr) {
        m_pIdentityManager = m_seams.identities->showIdentityManager(this);
        if (m_pIdentityManager == nullptr) return;
        // Hooked up only in the branch that made the window, so each identities window is
        // connected once, however often it is asked for.
        connect(m_pIdentityManager, &QObject::destroyed, this, &MainWindow::onIdentityManagerDestroyed);
    }
    // showNormal also brings back a minimised window; raise and activateWindow then put it in
    // front and give it the focus, which matters when the window was already open behind others.
    m_pIdentityManager->showNormal();
    m_pIdentityManager->raise();
    m_pIdentityManager->activateWindow();
}

void MainWindow::onConnectDestroyed() {
    m_pConnectDialog = nullptr;
}

// With newTab set, the view argument is ignored and the manager makes a tab. Otherwise view is
// passed on as it is, and it is null when the call comes from the overload without a view.
void MainWindow::onConnectDataFilledRequest(const ConnectInfo& info, bool newTab, ServerViewBase* view) {
    if (m_pServerViewManager == nullptr) return;
    if (newTab)
        m_pServerViewManager->addServerView(info);
    else
        m_pServerViewManager->connectInView(info, view);
}

void MainWindow::onConnectDataFilledRequest(const ConnectInfo& info, bool newTab) {
    onConnectDataFilledRequest(info, newTab, nullptr);
}

namespace {
// The nickname a connection gets when neither the request nor the identity
// names one.
const QString kServerListFallbackNickname = QStringLiteral("VocameshUser");
}  // namespace

// The same road as a plug-in's connection request.
void MainWindow::connectToServer(ConnectInfo info, bool fill) { connectWithConnectInfo(info, fill); }

void MainWindow::addBookmarkFromServerList(const QString& address, quint16 port, const QString& name) {
    onBookmarksManagerRequest();
    // The request above returns nothing, so the member is the only sign of whether a manager
    // window exists. It is needed as the first argument of offerBookmark, hence the early return.
    if (m_pBookmarksManager == nullptr) {
        logNoBookmarksManager(867);
        return;
    }
    ConnectInfo info;
    info.label = name;
    info.address = address;
    info.port = port;
    // The order matters: the nickname is looked up by the identity's name, so the identity has to
    // be filled in first.
    info.identity = m_seams.identities->getDefaultIdentityName();
    info.nickname = m_seams.identities->getNickname(info.identity);
    // An identity with a nickname keeps it; the fixed fallback is used only when the lookup gives
    // an empty text, so the offered bookmark has a nickname in either case.
    if (info.nickname.isEmpty()) info.nickname = kServerListFallbackNickname;
    // The server list supplies address, port and name only. The profiles are the user's defaults
    // at this moment, copied by name into the new entry.
    info.captureProfile = m_seams.profiles->getDefaultProfile(QStringLiteral("Capture"));
    info.playbackProfile = m_seams.profiles->getDefaultProfile(QStringLiteral("Playback"));
    info.hotkeyProfile = m_seams.profiles->getDefaultProfile(QStringLiteral("Hotkeys"));
    m_seams.bookmarks->offerBookmark(m_pBookmarksManager, info, 0, QUuid());
}

void MainWindow::onDisconnectCurrentRequest() {
    if (ServerViewBase* view = m_pServerViewManager->getCurrentServerView()) view->onDisconnectRequest(false);
}

void MainWindow::onDisconnectAllRequest() {
    m_pServerViewManager->disconnectAll(false);
}

void MainWindow::onWebServerList() {
    // An optional hook: when it is set it replaces the built-in server list, and the two are not
    // both opened.
    if (m_seams.showWebServerList)
        m_seams.showWebServerList(this);
    else
        m_seams.toolWindows->showServerList(this);
}
void MainWindow::onAboutRequest() { m_seams.toolWindows->showAbout(this); }

void MainWindow::onOptionsDestroyed() {
    // Both pointers go together. isOptionsDialogVisible calls into the dialog whenever the pointer
    // is not null, so a pointer left behind would lead it into a deleted object.
    m_pOptionsDialog = nullptr;
    m_pOptionsPage = nullptr;
}

void MainWindow::onBookmarksManagerDestroyed() {
    m_pBookmarksManager = nullptr;
}

void MainWindow::onFriendFoeManagerDestroyed() {
    m_pFriendFoeManager = nullptr;
}

void MainWindow::onUrlCatcherDestroyed() {
    m_pUrlCatcher = nullptr;
}

void MainWindow::onAutoActivateMicro() {
    if (!m_activateMicOnTabChange) return;
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    // Only a tab with its capture switched on takes the microphone over; changing to one without
    // it leaves the device where it was.
    if (view == nullptr || !view->isCaptureActivated()) return;
    // The signal is sent only after the library reports success, so a failed switch passes without
    // notice here.
    if (vmxclient_activateCaptureDevice(view->getServerConnectionHandlerID()) == ERROR_ok)
        emit captureDeviceActivated(view);
}

void MainWindow::onActiveServerChanged() {
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    if (view == nullptr) return;
    // The tab's context actions and the tool bars come first. activeServerChanged runs last and
    // sets texts, checks and enabled states on the actions from the tab's present state.
    view->updateContextActions();
    createToolBars();
    activeServerChanged(view);
}

void MainWindow::onToggleSubscribeMode() {
    // No mode is passed along: which mode comes next is left to the tab.
    if (ServerViewBase* view = m_pServerViewManager->getCurrentServerView()) view->applySubscribeMode();
}

void MainWindow::onClientLogRequest() { m_seams.toolWindows->showClientLog(); }

void MainWindow::onClientDebugLogRequest() {
    // Nothing: the debug log window is not part of this program.
}

void MainWindow::onShowNewsBrowser() { m_seams.toolWindows->showNewsBrowser(); }
// The per-connection windows below are kept by their connection's handler
// id: with no current tab there is no connection to open one for, and a
// null tab handed on would be read as one, so nothing opens.
void MainWindow::onSetServerQueryLogin() {
    if (ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr)
        m_seams.adminWindows->showServerQueryLogin(view);
}
void MainWindow::onClientsDatabaseList() {
    if (ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr)
        m_seams.adminWindows->showClientDatabase(view);
}
void MainWindow::onBanList() {
    if (ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr)
        m_seams.adminWindows->showBanList(view);
}
void MainWindow::onOpenComplainView() {
    if (ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr)
        m_seams.adminWindows->showComplaints(view);
}
void MainWindow::onViewChangeLog() { m_seams.toolWindows->showChangeLog(this); }
void MainWindow::onOpenTokenView() {
    if (ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr)
        m_seams.adminWindows->showPrivilegeKeys(view);
}

void MainWindow::onSelfClientConnectionInfoAction() {
    if (ServerViewBase* view = m_pServerViewManager->getCurrentServerView()) view->refreshOwnConnectionInfo();
}

void MainWindow::onCustomizeToolbar() {
    // customizeToolbar() returns the hook and does not run it. The first call tests whether one is
    // set, the second fetches it and calls it with this window.
    if (connectionhooks::customizeToolbar()) connectionhooks::customizeToolbar()(this);
}
void MainWindow::onWhisperDialogVisible() { m_seams.whispers->showWhisperDialog(); }
void MainWindow::onWhisperHistory() {
    // The history is asked for by connection id, not by tab pointer, so the whisper service is not
    // handed a tab it might outlive.
    if (ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr)
        m_seams.whispers->showWhisperHistory(view->getServerConnectionHandlerID());
}

// Connected in onIdentityManager. Without the reset, the next request would skip making a window
// and call showNormal on the deleted one.
void MainWindow::onIdentityManagerDestroyed() {
    m_pIdentityManager = nullptr;
}

void MainWindow::onFocusCurrentServerView() {
    if (ServerViewBase* view = m_pServerViewManager->getCurrentServerView()) view->setFocus(Qt::OtherFocusReason);
}

void MainWindow::onNewsWidgetClosed() {
    if (m_pNewsWidget == nullptr) return;
    QWidget* widget = m_pNewsWidget;
    // removeWidget takes the widget off the bar but does not delete it. deleteLater then waits for
    // the event loop, so a signal of the widget that is still being delivered can finish, and the
    // null pointer turns a second call into a no-op.
    statusBar()->removeWidget(widget);
    widget->deleteLater();
    m_pNewsWidget = nullptr;
}

// Reached from the triggered signal of the sub-menus built in onCreatePluginMenu. The action
// carries the entry's data with a "selectedID" of 0, and the current tab does the rest; with no
// tab the click has no effect.
void MainWindow::onPluginMenuItemTriggered(QAction* action) {
    if (ServerViewBase* view = m_pServerViewManager->getCurrentServerView()) view->onPluginMenuItemTriggered(action);
}

void MainWindow::onOverwolfAction() {
    // The action stays hidden where the overlay cannot be installed, but a
    // tool-bar layout may still hold it.
    if (m_seams.toolWindows->isOverlayInstalled())
        m_seams.toolWindows->startOverlay();
    else
        m_seams.toolWindows->installOverlay();
}
