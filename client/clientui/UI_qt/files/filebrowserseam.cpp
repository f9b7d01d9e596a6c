/*
 * Translates the calls of the server view, the chat and the link readers into calls on
 * FileBrowser, FileBrowserModel and the server tabs. The callers hold a browser only as a QObject,
 * so each call casts it back through fb() and does nothing, or gives a default, when it is no
 * FileBrowser. Link readers take the same way in reverse: text is parsed into fields, checked, and
 * copied into the caller's own struct.
 */
#include "filebrowserseam.h"

#include <QApplication>
#include <QMimeData>

#include "filebrowser.h"
#include "filebrowsersupport.h"
#include "foundation/clienthelpers.h"
#include "peekfilesthread.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewmanager.h"

namespace {
// Null for a null pointer as well as for an object of another class, so the callers below need
// just one test.
FileBrowser* fb(QObject* browser) { return qobject_cast<FileBrowser*>(browser); }
}  // namespace

QObject* FileBrowserSeam::openBrowser(QWidget* view, uint64 scHandlerID, uint64 channelID, const QString& path,
                                      bool show) {
    // A view that is no ServerView reaches the browser as null.
    auto* browser = new FileBrowser(scHandlerID, channelID, path, qobject_cast<ServerView*>(view));
    // Without show the window is left as its constructor made it; a later raise() brings it up.
    if (show) raise(browser);
    return browser;
}

void FileBrowserSeam::addFileEntry(QObject* browser, const QString& name, const QString& path, uint64 size,
                                   uint64 datetime, bool isFolder, uint64 incomplete) {
    if (FileBrowser* b = fb(browser)) b->addFileEntry(name, path, size, datetime, isFolder, incomplete);
}

void FileBrowserSeam::showUploadedFile(QObject* browser, const QString& name, const QString& path, uint64 size,
                                       uint64 datetime) {
    if (FileBrowser* b = fb(browser)) b->showUploadedFile(name, path, size, datetime);
}

void FileBrowserSeam::onListFinished(QObject* browser, const QString& path) {
    if (FileBrowser* b = fb(browser)) b->onListFinished(path);
}

void FileBrowserSeam::changeDirectory(QObject* browser, const QString& path) {
    // The view has sent the listing request itself: show the folder empty
    // and wait for its entries.
    if (FileBrowser* b = fb(browser)) b->setDirectory(path);
}

QString FileBrowserSeam::currentPath(QObject* browser) const {
    FileBrowser* b = fb(browser);
    // The root stands in when there is no browser, so the caller gets a usable path in either
    // case.
    return b ? b->currentPath() : QStringLiteral("/");
}

void FileBrowserSeam::raise(QObject* browser) {
    FileBrowser* b = fb(browser);
    if (!b) return;
    b->show();
    // show() alone leaves a minimized window minimized. Only that one flag is cleared, so a
    // maximized window comes back maximized.
    b->setWindowState(b->windowState() & ~Qt::WindowMinimized);
    b->raise();
    b->activateWindow();
}

// The two sides are wired independently: a missing server view still lets the download folder be
// kept in step with the main window, and the other way round. Calling this twice for one browser
// would double each connection, as none is made unique.
void FileBrowserSeam::connectBrowser(QObject* browser, QWidget* view, QWidget* mainWindow) {
    FileBrowser* b = fb(browser);
    auto* serverView = qobject_cast<ServerView*>(view);
    if (!b) return;
    if (serverView) {
        QObject::connect(b, &FileBrowser::fileBrowserClosed, serverView, &ServerView::onFileBrowserClosed);
        QObject::connect(serverView, &ServerView::connected, b, &FileBrowser::onConnected);
        QObject::connect(serverView, &ServerView::connectionLost, b, &FileBrowser::onDisconnected);
    }
    if (auto* window = qobject_cast<MainWindow*>(mainWindow)) {
        // A changed download folder travels both ways, from the main window to the browser and
        // back, over two different signals.
        QObject::connect(window, &MainWindow::downloadFolderChanged, b, &FileBrowser::onDownloadFolderChanged);
        QObject::connect(b, &FileBrowser::downloadFolderChanged_FB, window, &MainWindow::downloadFolderChanged_FB);
    }
}

void FileBrowserSeam::doUpload(QObject* browser, const QStringList& localFiles) {
    if (FileBrowser* b = fb(browser)) b->doUpload(localFiles);
}

SvFilePeek* FileBrowserSeam::makeFilePeek(QObject* owner, uint64) {
    // The owner goes in twice, once as the server view (null if it is something else) and once as
    // the plain object. The handler ID is not needed for this.
    return new PeekFilesThread(qobject_cast<ServerView*>(owner), nullptr, owner);
}

QStringList FileBrowserLinkSource::fileLinksFromMimeData(const QMimeData* data) const {
    return FileBrowserModel::fileLinksFromMimeData(data);
}

bool FileBrowserLinkSource::parseFileLink(const QString& link, FileLink& out) const {
    FileLinkFields f;
    if (!FileBrowserModel::parseFileLink(link, f)) return false;
    // Checked before the narrowing cast below, which would wrap silently: 70000 would turn into
    // port 4464. As out is filled only after this test, a refused link leaves it untouched.
    if (f.port < 0 || f.port > 65535) return false;
    out.host = f.host;
    out.port = static_cast<quint16>(f.port);
    out.serverUniqueIdentifier = f.serverUID;
    out.channelId = f.channelID;
    out.path = f.path;
    out.fileName = f.fileName;
    out.isDirectory = f.isDir;
    return true;
}

// The tab is found as the server tabs find one for every dragged item (by
// the server's identity, else by the resolved address and port), so a link
// whose host is written otherwise than the tab's address still counts.
bool FileBrowserLinkSource::hasTabOfServer(const FileLink& link) const { return serverTabOf(link) != 0; }

quint64 FileBrowserLinkSource::serverTabOf(const FileLink& link) const {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        auto* tabs = window ? qobject_cast<servertabs::ServerViewManager*>(window->serverViewManager()) : nullptr;
        // Other top-level windows, and a main window without this kind of tab manager, are passed
        // over. The first one that has it settles the answer.
        if (!tabs) continue;
        const uint64 id = tabs->findServerViewByAddress(link.serverUniqueIdentifier, link.host, link.port);
        ServerView* view = id != 0 ? tabs->getServerView(id) : nullptr;
        // The search may have matched by address alone, so the identity is compared once more: a
        // tab at the same address that belongs to another server gives 0.
        return view != nullptr && view->getServerUniqueIdentifier() == link.serverUniqueIdentifier ? id : 0;
    }
    return 0;
}

QString FileBrowserChatMime::chatTextFromMimeData(const QMimeData* data) const {
    // Foreign data is normal here, while mimeDataToChatLinks() reports it as a broken invariant,
    // so it has to be sorted out beforehand.
    if (!data || !data->hasFormat(vmxFileMimeType)) return {};
    return FileBrowserModel::mimeDataToChatLinks(data, false).join(QLatin1Char(' '));
}
