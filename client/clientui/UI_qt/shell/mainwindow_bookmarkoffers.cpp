// New bookmarks offered by the window: the server of a tab ("Add to
// Bookmarks" of the Bookmarks menu and of the tab menu) and a server link
// that asks to be bookmarked. Each goes through the bookmark manager, which
// is opened for it; links are completed from stored bookmarks first.
#include <QPointer>

#include "foundation/uilog.h"
#include "mainwindow.h"
#include "seams/serverviewmanager.h"

// The manager could not be made (no bookmarks service behind the seam):
// reachable by how the program was put together, so written at ERROR, under
// the window's path and the line each of the three offers is known by.
void MainWindow::logNoBookmarksManager(int line) {
    uilog::assertionAt(QStringLiteral("m_pBookmarksManager"), "client/clientui/UI_qt/mainwindow",
                       static_cast<unsigned>(line));
}

bool MainWindow::completeFromBookmarks(ConnectInfo& info, const QString& serverUid) {
    return m_seams.bookmarks->completeFromBookmarks(info, serverUid);
}

bool MainWindow::confirmNewBookmark(const ConnectInfo& info) { return addBookmarkFromConnectInfo(info); }

void MainWindow::addBookmark(ServerViewBase* view) {
    onBookmarksManagerRequest();
    if (m_pBookmarksManager == nullptr) {
        logNoBookmarksManager(814);
        return;
    }
    if (view == nullptr && m_pServerViewManager != nullptr) view = m_pServerViewManager->getCurrentServerView();
    if (view == nullptr) {
        uilog::info(QStringLiteral("Cannot add bookmark, not connected"));
        return;
    }
    if (view->getConnectStatus() == ServerViewBase::Disconnected) return;
    m_seams.bookmarks->offerServerTab(m_pBookmarksManager, view);
}

bool MainWindow::addBookmarkFromConnectInfo(const ConnectInfo& link) {
    onBookmarksManagerRequest();
    if (m_pBookmarksManager == nullptr) {
        logNoBookmarksManager(838);
        return false;
    }
    ConnectInfo info = link;
    info.identity = m_seams.identities->getDefaultIdentityName();
    info.captureProfile = m_seams.profiles->getDefaultProfile(QStringLiteral("Capture"));
    info.playbackProfile = m_seams.profiles->getDefaultProfile(QStringLiteral("Playback"));
    info.hotkeyProfile = m_seams.profiles->getDefaultProfile(QStringLiteral("Hotkeys"));
    QPointer<MainWindow> self(this);
    const bool connect = m_seams.bookmarks->offerBookmark(m_pBookmarksManager, info, 1, QUuid());
    // The question runs modally. A quit meanwhile (the tray's Quit, a
    // session's SIGTERM) deletes this window inside the question's loop;
    // reading the manager then read freed memory. Nothing is left to offer
    // or connect with.
    if (self.isNull()) return false;
    // The question may have outlived the manager (closed meanwhile).
    if (m_pBookmarksManager != nullptr) m_pBookmarksManager->close();
    return connect;
}
