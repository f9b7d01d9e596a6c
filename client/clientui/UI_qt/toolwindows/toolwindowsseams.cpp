#include "toolwindows/toolwindowsseams.h"

#include "toolwindows/aboutdialog.h"
#include "toolwindows/avatarmanager.h"
#include "toolwindows/changelogviewer.h"
#include "toolwindows/clientlogview.h"
#include "toolwindows/newsbrowser.h"
#include "toolwindows/overwolf.h"
#include "toolwindows/serverlogview.h"
#include "toolwindows/plugindialog.h"
#include "toolwindows/stylesheethelper.h"
#include "toolwindows/updater.h"
#include "toolwindows/urlcatcher.h"
#include "toolwindows/urlcatcherviewer.h"
#include "toolwindows/webserverlist.h"

#include "serverview/serverview.h"
#include "shell/mainwindow.h"

#include <QPointer>

bool UpdaterProgramSeam::exists() const { return Updater::exists(); }

void UpdaterProgramSeam::checkForUpdate(QWidget* parent, bool automatic, bool news, std::function<void()> done) {
    QPointer<MainWindow> window(qobject_cast<MainWindow*>(parent));
    Updater::Hooks hooks;
    hooks.showNews = [window](const QString& text) {
        if (window) window->showNews(text);
    };
    hooks.quitApplication = [window] {
        if (window) window->quit();
    };
    auto* updater = new Updater(parent, hooks, m_host, m_port);
    if (done) QObject::connect(updater, &Updater::updateDone, updater, [done] { done(); });
    updater->checkForUpdate(automatic, news);
}

void UpdaterProgramSeam::showServerVersionNotice(uint64 serverConnectionHandlerID, QWidget* parent) {
    Updater::showServerVersionNotice(serverConnectionHandlerID, parent);
}

bool StyleSheetHelperProgramSeam::isActive() const { return StyleSheetHelper::isActive(); }

void StyleSheetHelperProgramSeam::open(QWidget* widget, const QString& target, QWidget* window) {
    if (StyleSheetHelper::isActive() || widget == nullptr) return;
    new StyleSheetHelper(widget, target, window);
}

void StyleSheetHelperProgramSeam::destroy() { StyleSheetHelper::destroy(); }

void ToolWindowsProgramSeam::showAbout(QWidget* window) { AboutDialog::showAboutDialog(window); }
void ToolWindowsProgramSeam::showChangeLog(QWidget* window) { ChangeLogViewer::showChangeLog(window); }
void ToolWindowsProgramSeam::showNewsBrowser() { NewsBrowser::showNewsBrowser(); }
bool ToolWindowsProgramSeam::isNewNewsVersion() const { return NewsBrowser::isNewVersion(); }
void ToolWindowsProgramSeam::showServerList(QWidget* window) {
    WebServerList::showWebServerList(qobject_cast<MainWindow*>(window));
}
QWidget* ToolWindowsProgramSeam::showServerLog(ServerViewBase* view) {
    // Only a real tab has a connection whose server log can be read.
    auto* serverView = qobject_cast<ServerView*>(view);
    return serverView != nullptr ? ServerLogView::showServerLogView(serverView) : nullptr;
}

QWidget* ToolWindowsProgramSeam::showUrlCatcher(QWidget* window) {
    if (window == nullptr) window = new UrlCatcherViewer(UrlCatcher::instance()->urls());
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    return window;
}

void ToolWindowsProgramSeam::destroyUrlCatcher() { UrlCatcher::destroyInstance(); }

QDialog* ToolWindowsProgramSeam::showPluginDialog(QWidget* parent) { return PluginDialog::showPluginDialog(parent); }

void ToolWindowsProgramSeam::notifyPluginStateChanged(PluginInfo* plugin, bool activated) {
    PluginDialog::notifyPluginStateChanged(plugin, activated);
}
void ToolWindowsProgramSeam::showClientLog() { ClientLogView::showClientLogView(); }

void ServerViewToolWindowsProgramSeam::catchUrl(const QString& text, const QString& senderName) {
    UrlCatcher::instance()->parseText(text, senderName);
}

void ServerViewToolWindowsProgramSeam::attach(ServerView* view, QObject* mainWindow) {
    if (view == nullptr) return;
    auto* manager = new AvatarManager(view);
    if (mainWindow != nullptr) {
        QObject::connect(mainWindow, SIGNAL(transferCompleted(anyID)), manager, SLOT(onTransferCompleted(anyID)));
        QObject::connect(mainWindow, SIGNAL(transferFailed(anyID, bool&)), manager, SLOT(onTransferFailed(anyID)));
    }
    // The client page showing that client is drawn again with the file. It
    // is built straight away, not through the view's onImageAvailable: that
    // goes through the client info request, which only asks the server for
    // the client's variables when the view has not asked before, so an
    // avatar arriving for a page the frame was told to show directly was
    // never drawn.
    QPointer<ServerView> tab(view);
    QObject::connect(manager, &AvatarManager::avatarAvailable, view, [tab](uint64 h, uint64 clientID, short) {
        if (tab && tab->getServerConnectionHandlerID() == h) tab->requestPluginInfoUpdate(2, clientID);
    });
}

bool ServerViewToolWindowsProgramSeam::avatar(uint64 scHandlerID, anyID clientID, unsigned int* code,
                                              QString* path) {
    AvatarManager* manager = AvatarManager::instance(scHandlerID);
    if (manager == nullptr) return false;
    QString found;
    const unsigned int answer = manager->getAvatarPath(clientID, found);
    if (code != nullptr) *code = answer;
    if (path != nullptr) *path = found;
    return true;
}

bool ServerViewToolWindowsProgramSeam::hasAvatarManager(uint64 scHandlerID) const {
    return AvatarManager::instance(scHandlerID) != nullptr;
}

void ServerViewToolWindowsProgramSeam::deleteAvatar(uint64 scHandlerID, anyID clientID) {
    if (AvatarManager* manager = AvatarManager::instance(scHandlerID)) manager->deleteAvatar(clientID);
}

void ServerViewToolWindowsProgramSeam::clearAvatars(uint64 scHandlerID) {
    if (AvatarManager* manager = AvatarManager::instance(scHandlerID)) manager->clear();
}

void ServerViewToolWindowsProgramSeam::uploadAvatar(uint64 scHandlerID, anyID ownClientID, int maxSize, bool known) {
    if (AvatarManager* manager = AvatarManager::instance(scHandlerID))
        manager->uploadAvatar(ownClientID, maxSize, known);
}

void ServerViewToolWindowsProgramSeam::haltAvatarTransfer(uint64 scHandlerID, anyID clientID) {
    if (AvatarManager* manager = AvatarManager::instance(scHandlerID)) manager->deleteAvatarOnServer(clientID);
}

void ServerViewToolWindowsProgramSeam::haltAvatarTransferByUid(uint64 scHandlerID, const QString& uid) {
    if (AvatarManager* manager = AvatarManager::instance(scHandlerID)) manager->deleteAvatarOnServerByUid(uid);
}

bool AvatarProgramSeam::downloadFailed(uint64 serverConnectionHandlerID, anyID transferID, unsigned int status) {
    AvatarManager* manager = AvatarManager::instance(serverConnectionHandlerID);
    return manager != nullptr && manager->onAvatarDownloadFailed(transferID, status);
}

void ToolWindowsProgramSeam::createOverlayMonitor() { Overwolf::OverwolfMonitor::createInstance(); }
void ToolWindowsProgramSeam::destroyOverlayMonitor() { Overwolf::OverwolfMonitor::destroyInstance(); }
bool ToolWindowsProgramSeam::isOverlayInstalled() const { return Overwolf::OverwolfMonitor::isInstalled(); }
void ToolWindowsProgramSeam::startOverlay() { Overwolf::OverwolfMonitor::startOverwolf(); }
void ToolWindowsProgramSeam::installOverlay() { Overwolf::OverwolfMonitor::installOverwolf(); }

bool TreeOverlayProgramSeam::clientHasOverlay(uint64 scHandlerID, anyID clientID) const {
    return Overwolf::OverwolfMonitor::clientHasOverwolf(scHandlerID, clientID);
}
bool TreeOverlayProgramSeam::isInstalled() const { return Overwolf::OverwolfMonitor::isInstalled(); }
void TreeOverlayProgramSeam::startOverlay() const { Overwolf::OverwolfMonitor::startOverwolf(); }
void TreeOverlayProgramSeam::installOverlay() const { Overwolf::OverwolfMonitor::installOverwolf(); }

void ServerViewToolWindowsProgramSeam::updateOwnBadges(uint64 scHandlerID, anyID clientID) {
    Overwolf::OverwolfMonitor::updateOwnBadges(scHandlerID, clientID);
}
