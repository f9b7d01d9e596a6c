/*
 * Passes the server view's requests on to the main window, which is held through a QPointer that
 * turns null once the window is destroyed. Calls that need the window test the pointer first;
 * without it actions do nothing and queries answer false or -1. Requests carrying a connection
 * handler look up that tab's view through the tab manager, while the tray tool tip and the
 * subscribe-mode action take the view currently shown. The full-screen query and the prompt count
 * do not need the window.
 */
#include "svmainwindowadapter.h"

#include <QDialog>

#include "../serverview.h"
#include "shell/mainwindow.h"
#include "shell/platform/platformhelpers.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/trayicon.h"
#include "shell/vmxapplication.h"

namespace {

// Null without a window or a tab manager; callers hand the result on unchecked, so the window
// methods they call can receive a null view.
ServerViewBase* currentView(MainWindow* window) {
    ServerViewManager* tabs = window ? window->serverViewManager() : nullptr;
    return tabs ? tabs->getCurrentServerView() : nullptr;
}

}  // namespace

MainWindowServerViewAdapter::MainWindowServerViewAdapter(MainWindow* window) : m_window(window) {}

void MainWindowServerViewAdapter::updateDisconnectActions() {
    // The disconnect entries are part of the window's action refresh.
    updateAllActions();
}

void MainWindowServerViewAdapter::updateHosterButton() {
    if (m_window) m_window->updateHosterButton(m_window->currentServerConnectionHandlerID());
}

void MainWindowServerViewAdapter::updateSelfActionIcons(uint64 scHandlerID) {
    // The icons of the tab that asked: a tab in the background that
    // connects, talks or changes its own state shows it on its own tab.
    ServerViewManager* tabs = m_window ? m_window->serverViewManager() : nullptr;
    // A non-null view implies a non-null window, so the call below needs no test of its own.
    if (ServerViewBase* view = tabs ? tabs->getServerView(scHandlerID) : nullptr)
        m_window->updateSelfActionIcons(view);
}

void MainWindowServerViewAdapter::activeServerChanged(uint64 scHandlerID) {
    // The QPointer still holds the window while MainWindow's own destructor body runs, hence the
    // extra isDestroying() test.
    ServerViewManager* tabs = m_window && !m_window->isDestroying() ? m_window->serverViewManager() : nullptr;
    if (ServerViewBase* view = tabs ? tabs->getServerView(scHandlerID) : nullptr)
        m_window->activeServerChanged(view);
}

void MainWindowServerViewAdapter::updateTrayToolTip() {
    if (m_window) m_window->updateTrayToolTip(currentView(m_window));
}

// The slot name is looked up at run time: renaming reloadPages in the dialog still compiles, but
// the reload then fails with only a warning.
void MainWindowServerViewAdapter::reloadOptionsDialog() {
    // Called by name: the options dialog belongs to a layer above the tabs.
    if (QObject* dialog = m_window ? m_window->optionsDialog() : nullptr)
        QMetaObject::invokeMethod(dialog, "reloadPages");
}

// updateDisconnectActions() ends here too and shares this teardown test.
void MainWindowServerViewAdapter::updateAllActions() {
    if (m_window && !m_window->isDestroying()) m_window->updateAllActions();
}

bool MainWindowServerViewAdapter::isResolvedAddress(const QString& address) const {
    return m_window && m_window->isResolvedAddress(address);
}

void MainWindowServerViewAdapter::setResolvedAddress(const QString& address, bool resolved) {
    if (m_window) m_window->setResolvedAddress(address, resolved);
}

int MainWindowServerViewAdapter::storedSubscribeMode(const QString& serverUID) const {
    return m_window ? m_window->storedSubscribeMode(serverUID) : -1;
}

void MainWindowServerViewAdapter::storeSubscribeMode(const QString& serverUID, const QString& serverName, int mode) {
    if (m_window) m_window->storeSubscribeMode(serverUID, serverName, mode);
}

void MainWindowServerViewAdapter::updateSubscribeModeAction() {
    if (m_window) m_window->updateSubscribeModeAction(currentView(m_window));
}

void MainWindowServerViewAdapter::openIdentityManager() {
    if (m_window) m_window->onIdentityManager();
}

void MainWindowServerViewAdapter::showTrayMessage(const QString& title, const QString& text) {
    if (!m_window || startupflags::inGame) return;
    TrayIcon* tray = m_window->getTrayIcon();
    // A tray icon object can exist on a desktop without a system tray, so both are tested.
    if (tray != nullptr && QSystemTrayIcon::isSystemTrayAvailable()) tray->showMessage(title, text);
}

bool MainWindowServerViewAdapter::isForegroundWindowFullscreen() const {
    return platform::helpers().isForegroundWindowFullscreen();
}

// A view that is null or of another class reaches the window as null; the request is still made.
void MainWindowServerViewAdapter::useToken(QWidget* view, bool firstTime) {
    if (m_window) m_window->onUseToken(qobject_cast<ServerViewBase*>(view), firstTime);
}

void MainWindowServerViewAdapter::checkForUpdates() {
    if (m_window) m_window->onCheckUpdate();
}

bool MainWindowServerViewAdapter::updateCheckRunning() const {
    return m_window && m_window->seams().updater && m_window->seams().updater->exists();
}

void MainWindowServerViewAdapter::showServerVersionNotice(uint64 scHandlerID) {
    if (!m_window) return;
    ServerViewBase* view =
        m_window->serverViewManager() != nullptr ? m_window->serverViewManager()->getServerView(scHandlerID) : nullptr;
    // The window is the parent when no tab has this handler or its view has no parent widget.
    QWidget* parent = view != nullptr && view->parentWidget() != nullptr ? view->parentWidget() : m_window.data();
    m_window->seams().updater->showServerVersionNotice(scHandlerID, parent);
}

void MainWindowServerViewAdapter::setUnreadOfflineMessages(int count) {
    if (m_window) m_window->setUnreadOfflineMessages(count);
}

void MainWindowServerViewAdapter::openContactManager(const QString& uid) {
    if (m_window) m_window->onFriendFoeManagerRequest(uid);
}

// Two prompts opened count 1, 2; closing one leaves 1 and the flag set, closing the other gives 0
// and clears it. A surplus close stays at 0, so the next open still counts as 1. Every open needs
// its own close, or the flag stays set.
void MainWindowServerViewAdapter::countPrompt(bool open) {
    m_openPrompts = open ? m_openPrompts + 1 : qMax(0, m_openPrompts - 1);
    ServerViewBase::setModalPromptShown(m_openPrompts > 0);
}

void MainWindowServerViewAdapter::setConnectDialogOpen(bool open) { countPrompt(open); }

void MainWindowServerViewAdapter::setModalPromptActive(bool active) { countPrompt(active); }

void MainWindowServerViewAdapter::openRenameDialog(uint64 scHandlerID) {
    ServerViewManager* tabs = m_window ? m_window->serverViewManager() : nullptr;
    // An unknown handler or a view that is not a ServerView casts to null, and nothing happens.
    if (auto* view = qobject_cast<ServerView*>(tabs ? tabs->getServerView(scHandlerID) : nullptr))
        view->onClientRenameRequest();
}
