#include "bookmarksseam.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include "awaydialog.h"
#include "bookmarks.h"
#include "bookmarksmanager.h"
#include "bookmarksmenu.h"
#include "widgets/dialogprompts.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/vmxapplication.h"

void BookmarksMainWindowSeam::ensureReady() {
    if (!m_built) {
        m_built = true;
        // The window may use the seam before it has made its default
        // profiles and, on a first start, before the setup wizard has asked
        // for the nickname: the public-server entry waits for the window's
        // own rebuild, which stores it with what the user has by then.
        Bookmarks::instance()->buildMenu(false);
    }
    if (m_window) return;
    VMXApplication* app = VMXApplication::instance();
    MainWindowHost* host = app ? app->mainWindow() : nullptr;
    if (auto* window = host ? qobject_cast<QMainWindow*>(host->widget()) : nullptr) attach(window);
}

void BookmarksMainWindowSeam::attach(QMainWindow* window) {
    if (!window || m_window == window) return;
    m_window = window;
    m_menuPlaced = false;
    Bookmarks* service = Bookmarks::instance();
    if (auto* mainWindow = qobject_cast<MainWindow*>(window)) {
        QObject::connect(service, &Bookmarks::connectToBookmarkRequest, mainWindow,
                         qOverload<const ConnectInfo&, bool, ServerViewBase*>(&MainWindow::onConnectDataFilledRequest));
        QObject::connect(service, qOverload<const QString&>(&Bookmarks::bookmarksManagerRequest), mainWindow,
                         qOverload<const QString&>(&MainWindow::onBookmarksManagerRequest));
        QObject::connect(service, qOverload<>(&Bookmarks::bookmarksManagerRequest), mainWindow,
                         qOverload<>(&MainWindow::onBookmarksManagerRequest));
    }
    placeMenu();
    // The window builds its menu bar after it first asks for the menu.
    if (!m_menuPlaced) QTimer::singleShot(0, window, [this] { placeMenu(); });
}

void BookmarksMainWindowSeam::placeMenu() {
    if (!m_window || m_menuPlaced) return;
    QMenuBar* bar = m_window->menuBar();
    BookmarksMenu* menu = Bookmarks::instance()->getMenu();
    for (QAction* entry : bar->actions()) {
        QMenu* placeholder = entry->menu();
        if (!placeholder || placeholder == menu || !placeholder->actions().isEmpty()) continue;
        if (placeholder->title() != MainWindow::tr("&Bookmarks")) continue;
        bar->insertMenu(entry, menu);
        bar->removeAction(entry);
        m_menuPlaced = true;
        return;
    }
}

QList<BookmarksSeam::Bookmark> BookmarksMainWindowSeam::getAutoconnectBookmarks() {
    ensureReady();
    QList<Bookmark> out;
    for (const ::Bookmark* b : Bookmarks::instance()->getAutoconnectBookmarks()) out << Bookmark{b->uuid, b->name};
    return out;
}

void BookmarksMainWindowSeam::connectBookmark(const Bookmark& bookmark, bool newTab) {
    ensureReady();
    Bookmarks* service = Bookmarks::instance();
    service->connectBookmark(service->findBookmark(bookmark.uuid), newTab, nullptr);
}

void BookmarksMainWindowSeam::connectToBookmark(const QUuid& uuid, bool newTab) {
    connectToBookmark(uuid, newTab, nullptr);
}

void BookmarksMainWindowSeam::connectToBookmark(const QUuid& uuid, bool newTab, ServerViewBase* view) {
    ensureReady();
    Bookmarks::instance()->connectToBookmark(uuid, newTab, newTab ? nullptr : view);
}

void BookmarksMainWindowSeam::rebuildMenu() {
    m_built = true;
    Bookmarks::instance()->buildMenu();
    ensureReady();
}

// The action exists as soon as the service does; the menu need not be built.
QAction* BookmarksMainWindowSeam::manageBookmarksAction() {
    return Bookmarks::instance()->getManageBookmarksAction();
}

void BookmarksMainWindowSeam::setAddToBookmarksEnabled(bool enabled) {
    ensureReady();
    Bookmarks::instance()->getAddToBookmarksAction()->setEnabled(enabled);
}

bool BookmarksMainWindowSeam::runAwayDialog(QWidget* parent, QString* message) {
    QPointer<AwayDialog> dialog = new AwayDialog(parent);
    const int result = DialogPrompts::current().exec(dialog);
    const bool accepted = dialog && result == QDialog::Accepted;
    if (accepted && message) *message = dialog->awayMessage();
    delete dialog.data();
    return accepted;
}

QWidget* BookmarksMainWindowSeam::createBookmarksManager() {
    ensureReady();
    return new BookmarksManager(ImprovedWidget::programWindow());
}

void BookmarksMainWindowSeam::selectBookmark(QWidget* manager, const QString& uuid) {
    if (auto* window = qobject_cast<BookmarksManager*>(manager)) window->selectBookmark(uuid);
}

PluginBookmarkList* BookmarksMainWindowSeam::getPluginBookmarkList(QWidget* manager) {
    auto* window = qobject_cast<BookmarksManager*>(manager);
    return window ? window->getPluginBookmarkList(nullptr) : nullptr;
}

bool BookmarksMainWindowSeam::offerBookmark(QWidget* manager, const ConnectInfo& info, int source,
                                            const QUuid& folder) {
    auto* window = qobject_cast<BookmarksManager*>(manager);
    if (!window) return false;
    return window->confirmAddBookmark(info.label.trimmed(), info.address.trimmed(), info.port, info.nickname,
                                      info.phoneticNickname, info.identity, info.serverPassword, info.defaultChannel,
                                      info.defaultChannelPassword, info.defaultChannelId, info.captureProfile,
                                      info.playbackProfile, info.hotkeyProfile, true, false, QString(),
                                      info.privilegeKey, 0, BookmarkSource(source), info.bookmarkUuid, folder);
}

void BookmarksMainWindowSeam::offerServerTab(QWidget* manager, ServerViewBase* view) {
    auto* window = qobject_cast<BookmarksManager*>(manager);
    auto* tab = qobject_cast<ServerView*>(view);
    if (!window || !tab) return;
    // Copied first: the tab may change its record while the manager works.
    const ConnectInfo info = tab->connectInfo();
    // The nickname the connection asked for: the one the server shows now
    // may be a renamed or numbered one ("Name1" when "Name" was taken).
    const QString nickname = info.nickname;
    // The port asked for, not one a lookup answered: later facts about the
    // server are matched to bookmarks by the requested port.
    const unsigned int port = info.requestedPort != 0 ? info.requestedPort : info.port;
    window->confirmAddBookmark(tab->getServerName().trimmed(), info.address.trimmed(), port, nickname,
                               info.phoneticNickname, info.identity, info.serverPassword, info.defaultChannel,
                               info.defaultChannelPassword, info.defaultChannelId, tab->getCaptureProfileName(),
                               tab->getPlaybackProfileName(), tab->getHotkeyProfileName(), true,
                               tab->isShowingServerQueryClients(), tab->getServerUniqueIdentifier(), QString(),
                               tab->getServerConnectionHandlerID(), BookmarkSource(0), QUuid());
}

bool BookmarksMainWindowSeam::completeFromBookmarks(ConnectInfo& info, const QString& serverUid) {
    ensureReady();
    Bookmarks* service = Bookmarks::instance();
    if (!serverUid.isEmpty()) return service->completeFromBookmarkByServerUID(info, serverUid);
    return service->completeFromBookmark(info, info.label);
}
