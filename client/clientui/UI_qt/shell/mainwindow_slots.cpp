// Temporary bodies while the window is being written.

#include "mainwindow.h"

void MainWindow::onNicknameChanged(ServerView*) {}
void MainWindow::onIdentityManager() {}
void MainWindow::onConnectDestroyed() {}
void MainWindow::onConnectDataFilledRequest(const ConnectInfo&, bool, ServerView*) {}
void MainWindow::onConnectDataFilledRequest(const ConnectInfo&, bool) {}
void MainWindow::onDisconnectCurrentRequest() {}
void MainWindow::onDisconnectAllRequest() {}
void MainWindow::onWebServerList() {}
void MainWindow::onAboutRequest() {}
void MainWindow::onOptionsDestroyed() {}
void MainWindow::onBookmarksManagerDestroyed() {}
void MainWindow::onFriendFoeManagerDestroyed() {}
void MainWindow::onUrlCatcherDestroyed() {}
void MainWindow::onAutoActivateMicro() {}
void MainWindow::onActiveServerChanged() {}
void MainWindow::onToggleSubscribeMode() {}
void MainWindow::onClientLogRequest() {}
void MainWindow::onClientDebugLogRequest() {}
void MainWindow::onShowNewsBrowser() {}
void MainWindow::onSetServerQueryLogin() {}
void MainWindow::onClientsDatabaseList() {}
void MainWindow::onBanList() {}
void MainWindow::onOpenComplainView() {}
void MainWindow::onViewChangeLog() {}
void MainWindow::onOpenTokenView() {}
void MainWindow::onSelfClientConnectionInfoAction() {}
void MainWindow::onCustomizeToolbar() {}
void MainWindow::onWhisperDialogVisible() {}
void MainWindow::onWhisperHistory() {}
void MainWindow::onIdentityManagerDestroyed() {}
void MainWindow::onFocusCurrentServerView() {}
void MainWindow::onNewsWidgetClosed() {}
void MainWindow::onPluginMenuItemTriggered(QAction*) {}
void MainWindow::onOverwolfAction() {}
void MainWindow::onCreatePluginMenu() {}
void MainWindow::onUpdateConnectionsMenu() {}
void MainWindow::onUpdateToolsMenu() {}
void MainWindow::onUpdateOverwolfMenu() {}
void MainWindow::onGetBookmarksList(PluginBookmarkList**) {}
void MainWindow::onPluginConnectRequest(const ConnectInfo&, PluginConnectTab, uint64*) {}
void MainWindow::onPluginAddBookmark(const QUuid&, const QString&, const ConnectInfo&) {}
void MainWindow::onPluginConnectToBookmarkRequest(const QUuid&, PluginConnectTab, uint64*) {}
void MainWindow::onConnectRequest() {}
void MainWindow::updateAwayMenu() {}
void MainWindow::onAutoconnectServers() {}
void MainWindow::onPermServerGroups() {}
void MainWindow::onPermClient() {}
void MainWindow::onPermChannel() {}
void MainWindow::onPermChannelGroups() {}
void MainWindow::onPermChannelClient() {}
void MainWindow::onChannelGroupsOfClient() {}
void MainWindow::onSingleOrMultipleServersChanged(bool) {}
void MainWindow::onUpdatePermissionMenu() {}
void MainWindow::onUpdateSettingsMenu() {}
void MainWindow::onUpdatePluginsMenu() {}
void MainWindow::onSetPhoneticsNickname() {}
void MainWindow::onInviteBuddy() {}
void MainWindow::onToggleServerQueryClients() {}
void MainWindow::createActions() {}
void MainWindow::createMenus() {}
void MainWindow::createToolBars() {}
void MainWindow::markMultipleConnectionOnly(QAction*, int) {}
void MainWindow::updateTrayToolTip(ServerView*) {}
void MainWindow::updateSubscribeModeAction(ServerView*) {}
void MainWindow::updateServerStatusWidget(ServerView*) {}
void MainWindow::printConsoleMessageToCurrentTab(const QString&) {}
void MainWindow::addBookmark(const QUuid&, const QString&, const ConnectInfo&) {}
void MainWindow::showHotkeySetup() {}
void MainWindow::pluginActivationChanged(PluginInfo*, bool) {}
void MainWindow::connect(const ConnectInfo&, PluginConnectTab, uint64*) {}
void MainWindow::connectToBookmark(const QUuid&, PluginConnectTab, uint64*) {}
void MainWindow::printConsoleMessage(quint64, const QString&, int) {}
void MainWindow::placeWindow(bool*) {}
void MainWindow::onQuit() { m_hideOnClose = false; close(); }
bool MainWindow::isOptionsDialogVisible() const { return false; }
QIcon MainWindow::getCurrentServerIcon() const { return {}; }
quint64 MainWindow::currentServerConnectionHandlerID() const { return 0; }
PluginServerTab* MainWindow::serverTab(quint64) { return nullptr; }
PluginBookmarkList* MainWindow::buildBookmarkList() { return nullptr; }
bool MainWindow::openHotkeyRecorder(const QString&, const QString&, void*, std::function<void(const QString&)>) { return false; }
QStringList MainWindow::boundHotkeys(const QString&, const QStringList&) { return {}; }
QStringList MainWindow::profileNames(int) const { return {}; }
QString MainWindow::defaultProfileName(int) const { return {}; }
bool MainWindow::hasNotifications() const { return false; }
QStringList MainWindow::soundPackDisplayNames() const { return {}; }
QString MainWindow::currentSoundPackDisplayName() const { return {}; }
QString MainWindow::soundPackFolder(const QString&) const { return {}; }
QStringList MainWindow::identityNames() const { return {}; }
QString MainWindow::defaultIdentityName() const { return {}; }
static bool s_noGeometry = false;
void MainWindow::setNoGeometry(bool on) { s_noGeometry = on; }
bool MainWindow::noGeometry() { return s_noGeometry; }
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {}
MainWindow::~MainWindow() = default;
