// Server icons and server images end to end in the real main window, with
// the program's install functions, the real library and the loopback
// server: the window makes the image fetcher and hands the library's
// transfer ends to the icon cache itself, so the tree of a tab draws a
// channel icon and the own client's icon from the server's icon store, and
// the tab's banner shows an image of a channel with a password. The icon
// viewer and the virtual-server dialog's icon pick run on the window's own
// transfer ends, web pictures come from a local HTTP server, and a real
// reconnect forgets the failed icons.
//
// CTest runs each group of rows in a process of its own (files_icons.cmake
// names the rows), so every group starts with a fresh loopback server, a
// fresh main window and an empty icon cache, and no row waits on transfers
// another row left running. Every wait is bounded for a loaded machine and
// reports, when it runs out, what the server was sent, the library's log
// and the icon cache's counters.
#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QtTest>

#include <zlib.h>

#include "channelfilestore.h"
#include "files/iconviewer.h"
#include "files/remoteiconsmanager.h"
#include "httpimageserver.h"
#include "servertabs/infoframe.h"
#include "servertabs/virtualservereditdialog.h"
#include "foundation/filehelpers.h"
#include "foundation/remoteimagefetcher.h"
#include "mainwindowsession.h"
#include "program/install.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"
#include "widgets/banner.h"

using namespace mainwindowsession;
using vmx::loopback::ChannelFileStore;

namespace {

constexpr uint64 kParent = 2;
constexpr uint64 kLocked = 3;
constexpr quint32 kChannelIcon = 3000000001u;
constexpr quint32 kClientIcon = 123456;
constexpr quint32 kMissing = 777777;
constexpr quint32 kLater = 888888;
// The own client's icon size limit on this server, in bytes.
constexpr int kIconSizeLimit = 1000;
// A download the server refuses ends when the library learns of the
// refusal; a library that only ends it by its idle time-out (a minute
// without bytes) needs this long on a loaded machine.
constexpr int kRefusedDownloadWaitMs = 180000;
// Lines of each log shown when a wait runs out.
constexpr int kReportLines = 80;

QByteArray pngOf(QColor color, int w = 16, int h = 16) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

quint32 crcOf(const QByteArray& bytes) {
    return static_cast<quint32>(
        ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), bytes.size()));
}

// The viewer's file dialog and warnings, answered by the test.
class ViewerPrompts : public IconViewerPrompts {
public:
    mutable QStringList files;
    mutable QStringList warnings;
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) const override {
        return files;
    }
    void warning(QWidget*, const QString&, const QString& text) const override { warnings.append(text); }
    void beep() const override {}
};

QStringList idsOf(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out.append(list->item(i)->toolTip());
    out.sort();
    return out;
}

QListWidgetItem* itemOf(QListWidget* list, const QString& id) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->toolTip() == id) return list->item(i);
    return nullptr;
}

bool hasColour(const QImage& image, const QRect& area, QColor colour) {
    for (int y = qMax(0, area.top()); y <= qMin(image.height() - 1, area.bottom()); ++y)
        for (int x = qMax(0, area.left()); x <= qMin(image.width() - 1, area.right()); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

// The connection statistics a tab sends every few seconds, left out of a
// report so the commands that matter fit.
bool isStatistics(const std::string& command) {
    return command == "setconnectioninfo" || command == "connectioninfoautoupdate";
}

QStringList lastLines(QStringList lines, int n) {
    if (lines.size() > n) lines = lines.mid(lines.size() - n);
    return lines;
}

}  // namespace

// Waits for a condition within a bound; when the bound runs out the test
// fails with what it waited for, and cleanup() shows what the server and the
// library saw.
#define WAIT_FOR(cond, ms, what)                                                        \
    do {                                                                                \
        if (!QTest::qWaitFor([&]() -> bool { return bool(cond); }, ms)) {               \
            QFAIL(qPrintable(QStringLiteral("Waited %1 ms for: ").arg(ms) + (what)));  \
        }                                                                               \
    } while (0)

class TestIconsMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void treeDrawsIconsFromTheStore();
    void bannerFromAPasswordProtectedChannel();
    void webPicturesCarryTheFetchersUserAgent();
    void stalledDownloadsKeepFiveOpen();
    void viewerListsUploadsRefusesAndDeletes();
    void virtualServerDialogPicksThroughTheViewer();
    void missingIconReportedOnce();
    // After the missing icon: the tab's connection goes and comes back.
    void reconnectAsksTheMissingIconAgain();
    void cleanupTestCase();

private:
    QImage paintTree() const;
    QRect rowOf(TreeItem* item) const;
    QString iconFolder() const;
    size_t iconRequests(quint32 iconID) const;
    // A file of the server's icon store (channel 0). Read through the
    // store's contents, which take in uploads whose connection has ended;
    // hasFile sees them only once another file command reached the store.
    bool stored(const std::string& name) const { return m_store->content(0, name).has_value(); }
    bool serverHasSeenLatestCommands();
    IconViewer* openViewer();
    QString writeFile(const QString& name, const QByteArray& bytes);
    // The transfers of the connection's start are over: the banner and the
    // channel icon painted at login are cached and the icon cache has
    // nothing in flight, so a row's own transfers are the only ones.
    void waitUntilSettled();
    // What the server, the library and the icon cache saw, for a failure.
    QString report() const;

    HttpImageServer m_web;
    ViewerPrompts m_viewerPrompts;
    QTemporaryDir m_files;

    Session m_session;
    std::shared_ptr<ChannelFileStore> m_store = std::make_shared<ChannelFileStore>();
    QPointer<ServerView> m_view;
    QElapsedTimer m_rowTime;
};

void TestIconsMainWindow::initTestCase() {
    QVERIFY(m_session.install());
    program::installFiles();
    program::installFileTransfers();
    program::installRemoteIcons();
    QVERIFY(RemoteImageFetcher::m_instance == nullptr);
    QVERIFY(m_session.makeWindow());
    // The window's own fetcher, fed by the window's transfer ends.
    QVERIFY(RemoteImageFetcher::m_instance != nullptr);
    QStringList identities;
    storeIdentities({{QStringLiteral("Erin"), QStringLiteral("Erin")}}, &identities);

    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.fileStore = m_store;
    // A reconnecting tab is a new visit at once.
    config.newSessionOnNewHandshake = true;
    config.permissionNames.push_back("i_max_icon_filesize");
    config.neededPermissions.emplace_back("i_max_icon_filesize", kIconSizeLimit);
    // A web picture in the lobby's description and the hoster graphic.
    HttpImageServer::Route picture;
    picture.body = HttpImageServer::png(10, 10, QColor(255, 255, 0));
    m_web.addRoute(QStringLiteral("/description.png"), picture);
    picture.body = HttpImageServer::png(24, 24, QColor(255, 0, 255));
    m_web.addRoute(QStringLiteral("/hoster.png"), picture);
    for (auto& c : config.channels)
        if (c.cid == 1)
            c.properties = {
                {"channel_description", ("[img]" + m_web.url(QStringLiteral("/description.png")) + "[/img]").toStdString()}};
    config.extraServerProperties.push_back(
        {"virtualserver_hostbutton_gfx_url", m_web.url(QStringLiteral("/hoster.png")).toStdString()});
    config.extraServerProperties.push_back({"virtualserver_hostbutton_url", "http://127.0.0.1/hoster"});
    config.extraServerProperties.push_back({"virtualserver_hostbutton_tooltip", "Hoster"});
    m_store->put(0, "/icon_" + std::to_string(kChannelIcon), pngOf(QColor(255, 0, 0)).toStdString(), 1);
    m_store->put(0, "/icon_" + std::to_string(kClientIcon), pngOf(QColor(0, 0, 255)).toStdString(), 1);
    for (auto& c : config.channels)
        if (c.cid == kParent) c.properties = {{"channel_icon_id", std::to_string(kChannelIcon)}};
    m_store->put(kLocked, "/banner.png", pngOf(QColor(0, 160, 0), 64, 24).toStdString(), 1);
    m_store->setChannelPassword(kLocked, "pw");
    config.extraServerProperties.push_back(
        {"virtualserver_hostbanner_gfx_url", "vmximage://banner.png?channel=3&path=/&password=pw"});
    m_session.startServer(config);
    m_view = m_session.connectTab(QStringLiteral("Erin"), QStringLiteral("Erin"));
    QVERIFY2(m_view, qPrintable(report()));
    // The library names a server by the hash of its key; the loopback
    // server's own default name differs. A refresh of the server's
    // variables (the virtual-server dialog's apply, the barrier below)
    // would rename the server and with it its icon cache folder.
    char* uid = nullptr;
    QCOMPARE(vmxclient_getServerVariableAsString(m_view->getServerConnectionHandlerID(),
                                                 virtualserver_unique_identifier, &uid),
             static_cast<unsigned int>(ERROR_ok));
    QVERIFY(uid != nullptr && *uid != '\0');
    m_session.server->setUniqueIdentifier(uid);
    vmxclient_freeMemory(uid);
    IconViewerPrompts::setCurrent(&m_viewerPrompts);
}

void TestIconsMainWindow::init() { m_rowTime.start(); }

void TestIconsMainWindow::cleanup() {
    qInfo("%s took %lld ms", QTest::currentTestFunction(), static_cast<long long>(m_rowTime.elapsed()));
    if (QTest::currentTestFailed()) qWarning().noquote() << report();
}

QString TestIconsMainWindow::report() const {
    QStringList out;
    out << QStringLiteral("---- what was seen ----");
    if (m_view) {
        out << QStringLiteral("tab: status %1, client %2, handler %3, uid \"%4\"")
                   .arg(m_view->getConnectStatus())
                   .arg(m_view->getClientID())
                   .arg(m_view->getServerConnectionHandlerID())
                   .arg(m_view->getServerUniqueIdentifier());
    } else {
        out << QStringLiteral("tab: gone");
    }
    if (RemoteIconsManager* icons = RemoteIconsManager::instance())
        out << QStringLiteral("icon cache: %1 in flight, %2 queued")
                   .arg(icons->pendingCountForTesting())
                   .arg(icons->queuedCountForTesting());
    if (m_view) {
        const QDir folder(iconFolder());
        out << QStringLiteral("icon folder %1: %2").arg(folder.path(), folder.entryList(QDir::Files).join(' '));
    }
    if (m_session.server) {
        vmx::loopback::LoopbackServer& server = *m_session.server;
        out << QStringLiteral("server: running %1, uid \"%2\", %3 sessions")
                   .arg(server.running())
                   .arg(QString::fromStdString(server.uniqueIdentifier()))
                   .arg(server.sessionCount());
        out << QStringLiteral("file endpoint: %1 connections, peak %2 open")
                   .arg(m_store->endpoint().connectionCount())
                   .arg(m_store->endpoint().peakOpenConnections());
        for (const auto& u : m_store->uploads()) {
            const vmx::loopback::FileTransferRecord rec = m_store->endpoint().record(u.key);
            out << QStringLiteral("upload %1: %2 of %3 bytes, connected %4, eof %5, finished %6, bytes at %7-%8 ms")
                       .arg(QString::fromStdString(u.name))
                       .arg(rec.received.size())
                       .arg(u.size)
                       .arg(rec.connected)
                       .arg(rec.sawEof)
                       .arg(rec.finished)
                       .arg(rec.firstByteMs)
                       .arg(rec.lastByteMs);
        }
        for (size_t s = 0; s < server.sessionCount(); ++s) {
            out << QStringLiteral("session %1: client %2%3")
                       .arg(s)
                       .arg(server.clientId(s))
                       .arg(server.sessionForgotten(s) ? QStringLiteral(", forgotten") : QString());
            QStringList commands;
            for (const auto& c : server.commands(s))
                if (!isStatistics(c.name)) commands << QString::fromStdString(c.raw).left(200);
            for (const QString& c : lastLines(commands, kReportLines)) out << QStringLiteral("  > ") + c;
        }
        QStringList log;
        for (const std::string& line : server.log())
            if (line.find("connectioninfo") == std::string::npos) log << QString::fromStdString(line);
        out << QStringLiteral("server log:");
        for (const QString& line : lastLines(log, kReportLines)) out << QStringLiteral("  ") + line;
    }
    // The library's log of this run (its folder under the configuration).
    const QDir logs(m_session.config.filePath(QStringLiteral("logs")));
    for (const QFileInfo& file : logs.entryInfoList(QDir::Files, QDir::Time)) {
        QFile f(file.filePath());
        if (!f.open(QIODevice::ReadOnly)) continue;
        out << QStringLiteral("client log %1:").arg(file.fileName());
        for (const QString& line : lastLines(QString::fromUtf8(f.readAll()).split('\n'), kReportLines))
            out << QStringLiteral("  ") + line;
        break;
    }
    if (m_view) {
        out << QStringLiteral("tab chat:");
        for (const QString& line : lastLines(m_session.serverTabText(m_view).split('\n'), 30))
            out << QStringLiteral("  ") + line;
    }
    return out.join('\n');
}

QImage TestIconsMainWindow::paintTree() const {
    TreeView* tree = m_view->treeView();
    QImage image(tree->viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    tree->viewport()->render(&image);
    return image;
}

QRect TestIconsMainWindow::rowOf(TreeItem* item) const {
    TreeView* tree = m_view->treeView();
    QRect row = tree->visualRect(m_view->treeModel()->indexOf(item));
    row.setLeft(0);
    row.setRight(tree->viewport()->width() - 1);
    return row;
}

QString TestIconsMainWindow::iconFolder() const {
    return serverCachePath(m_view->getServerConnectionHandlerID(), QStringLiteral("icons"));
}

// Downloads of one icon the server was asked for, over every visit.
size_t TestIconsMainWindow::iconRequests(quint32 iconID) const {
    const std::string name = "/icon_" + std::to_string(iconID);
    size_t count = 0;
    for (size_t s = 0; s < m_session.server->sessionCount(); ++s)
        for (const auto& c : m_session.commands(s, "ftinitdownload"))
            if (c.get("cid") == "0" && c.get("name") == name) ++count;
    return count;
}

// The server has read every command the tab sent so far: a request sent
// now comes back, and the server handles one connection's commands in
// order.
bool TestIconsMainWindow::serverHasSeenLatestCommands() {
    const auto session = m_session.sessionOf(m_view);
    if (!session) return false;
    const size_t before = m_session.commands(*session, "servergetvariables").size();
    if (vmxclient_requestServerVariables(m_view->getServerConnectionHandlerID()) != ERROR_ok) return false;
    return QTest::qWaitFor(
        [&] { return m_session.commands(*session, "servergetvariables").size() > before; }, kWaitMs);
}

IconViewer* TestIconsMainWindow::openViewer() {
    // The tab's "View Icons".
    QMetaObject::invokeMethod(m_view, "onViewIcons");
    return IconViewer::viewerOf(m_view->getServerConnectionHandlerID());
}

QString TestIconsMainWindow::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = m_files.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return path;
}

void TestIconsMainWindow::waitUntilSettled() {
    RemoteIconsManager* icons = RemoteIconsManager::instance();
    const QString banner = RemoteImageFetcher::cacheRoot() + QStringLiteral("channel3/banner.png");
    const QString channelIcon = iconFolder() + QStringLiteral("/icon_%1").arg(kChannelIcon);
    m_view->treeView()->expandAll();
    WAIT_FOR(
        [&] {
            paintTree();
            return QFileInfo::exists(banner) && QFileInfo::exists(channelIcon) &&
                   icons->pendingCountForTesting() == 0 && icons->queuedCountForTesting() == 0;
        }(),
        kWaitMs, QStringLiteral("the banner and the channel icon of the login cached, nothing in flight"));
}

void TestIconsMainWindow::treeDrawsIconsFromTheStore() {
    const auto session = m_session.sessionOf(m_view);
    QVERIFY(session);
    QVERIFY(m_session.server->scriptUpdateClient(m_view->getClientID(),
                                                 {{"client_icon_id", std::to_string(kClientIcon)}}));
    TreeModel* model = m_view->treeModel();
    m_view->treeView()->expandAll();
    const QString folder = iconFolder();
    QVERIFY(folder.endsWith(QStringLiteral("/icons")));
    // Painting asks; the window's transfer ends reach the cache; the rows
    // are drawn with the icons.
    WAIT_FOR(
        [&] {
            paintTree();
            return QFileInfo::exists(folder + QStringLiteral("/icon_3000000001")) &&
                   QFileInfo::exists(folder + QStringLiteral("/icon_123456"));
        }(),
        kWaitMs, QStringLiteral("icon_3000000001 and icon_123456 in the cache"));
    WAIT_FOR(hasColour(paintTree(), rowOf(model->getChannelItem(kParent)), QColor(255, 0, 0)), kWaitMs,
             QStringLiteral("the channel row drawn with its red icon"));
    WAIT_FOR(hasColour(paintTree(), rowOf(model->getClientItem(m_view->getClientID())), QColor(0, 0, 255)),
             kWaitMs, QStringLiteral("the own client's row drawn with its blue icon"));
    QVERIFY(!hasColour(paintTree(), rowOf(model->getChannelItem(1)), QColor(255, 0, 0)));
    QFile cached(folder + QStringLiteral("/icon_123456"));
    QVERIFY(cached.open(QIODevice::ReadOnly));
    QCOMPARE(cached.readAll(), pngOf(QColor(0, 0, 255)));
}

void TestIconsMainWindow::bannerFromAPasswordProtectedChannel() {
    const QString file = RemoteImageFetcher::cacheRoot() + QStringLiteral("channel3/banner.png");
    WAIT_FOR(QFileInfo::exists(file), kWaitMs, QStringLiteral("the banner in the image cache: ") + file);
    auto* banner = m_view->findChild<Banner*>();
    QVERIFY(banner);
    WAIT_FOR(
        [&] {
            const QImage shown = banner->grab().toImage();
            return hasColour(shown, shown.rect(), QColor(0, 160, 0));
        }(),
        kWaitMs, QStringLiteral("the banner shown in green"));
}

void TestIconsMainWindow::webPicturesCarryTheFetchersUserAgent() {
    const QByteArray agent("Vocamesh3-ImageFetcher-1.0");
    // The hoster button of the current tab shows the server's graphic.
    const QString hosterUrl = m_web.url(QStringLiteral("/hoster.png"));
    QAction* hoster = nullptr;
    WAIT_FOR(
        [&] {
            for (QAction* action : m_session.window->findChildren<QAction*>())
                if (action->data().toMap().value(QStringLiteral("gfxUrl")).toString() == hosterUrl) hoster = action;
            return hoster != nullptr;
        }(),
        kWaitMs, QStringLiteral("the hoster button of ") + hosterUrl);
    WAIT_FOR(
        [&] {
            const QImage shown = hoster->icon().pixmap(24, 24).toImage();
            return hasColour(shown, shown.rect(), QColor(255, 0, 255));
        }(),
        kWaitMs,
        QStringLiteral("the hoster button drawn in magenta (%1 requests)")
            .arg(m_web.requests(QStringLiteral("/hoster.png"))));
    QVERIFY(hoster->isVisible());
    QCOMPARE(m_web.requests(QStringLiteral("/hoster.png")), 1);
    QCOMPARE(m_web.userAgentOf(QStringLiteral("/hoster.png")), agent);

    // The lobby's description, shown in the tab's info frame, holds the
    // fetched copy of its web picture.
    auto* frame = m_view->findChild<InfoFrame*>();
    QVERIFY(frame);
    const QString description = m_web.url(QStringLiteral("/description.png"));
    const QString cached = RemoteImageFetcher::localPathForUrl(QUrl(description));
    QVERIFY(!cached.isEmpty());
    TreeView* tree = m_view->treeView();
    tree->setCurrentIndex(m_view->treeModel()->indexOf(m_view->treeModel()->getChannelItem(1)));
    QMetaObject::invokeMethod(m_view, "onChannelInfoUpdateRequest", Q_ARG(uint64, 1));
    WAIT_FOR(frame->lastHtml().contains("<img src=\"" + cached + "\""), kWaitMs,
             QStringLiteral("the lobby's picture in the info frame (%1 requests); its page:\n")
                     .arg(m_web.requests(QStringLiteral("/description.png"))) +
                 frame->lastHtml());
    QCOMPARE(QImage(cached).size(), QSize(10, 10));
    QCOMPARE(m_web.requests(QStringLiteral("/description.png")), 1);
    QCOMPARE(m_web.userAgentOf(QStringLiteral("/description.png")), agent);
}

void TestIconsMainWindow::stalledDownloadsKeepFiveOpen() {
    waitUntilSettled();
    const size_t connectionsBefore = m_store->endpoint().connectionCount();
    // Eight icons the store holds, none cached here, whose bytes never
    // move: eight clients wear them in the lobby.
    vmx::loopback::FileTransferKnobs stalled;
    stalled.stallAfterKey = true;
    m_store->setKnobs(stalled);
    RemoteIconsManager* icons = RemoteIconsManager::instance();
    std::vector<quint32> ids;
    for (quint16 n = 0; n < 8; ++n) {
        const quint32 id = 9001 + n;
        ids.push_back(id);
        m_store->put(0, "/icon_" + std::to_string(id), pngOf(QColor(0, 100 + n, 0)).toStdString(), 1);
        QVERIFY(m_session.server->scriptJoin({quint16(70 + n), 1, "Worn" + std::to_string(n)},
                                             {{"client_icon_id", std::to_string(id)}}));
    }
    WAIT_FOR(m_view->treeModel()->getClientItem(77) != nullptr, kWaitMs, QStringLiteral("client 77 in the tree"));
    m_view->treeView()->expandAll();
    auto asked = [&] {
        size_t n = 0;
        for (quint32 id : ids) n += iconRequests(id);
        return n;
    };
    // Five asked, and their five data connections hold the key and wait.
    WAIT_FOR(
        [&] {
            paintTree();
            return asked() == 5 && m_store->endpoint().connectionCount() == connectionsBefore + 5;
        }(),
        kWaitMs,
        QStringLiteral("five of the eight icons asked (%1) on five connections (%2)")
            .arg(asked())
            .arg(m_store->endpoint().connectionCount() - connectionsBefore));
    // Every row painted again and again: nothing more goes out.
    for (int i = 0; i < 20; ++i) paintTree();
    QVERIFY(serverHasSeenLatestCommands());
    QCOMPARE(asked(), size_t(5));
    QCOMPARE(icons->pendingCountForTesting(), RemoteIconsManager::MaxParallelTransfers);
    QCOMPARE(icons->queuedCountForTesting(), 3);
    QVERIFY(m_store->endpoint().peakOpenConnections() <= size_t(RemoteIconsManager::MaxParallelTransfers));

    // Moving again: all eight arrive, each asked once.
    m_store->setKnobs({});
    m_store->endpoint().releaseStalls();
    const QString folder = iconFolder();
    WAIT_FOR(
        [&] {
            paintTree();
            for (quint32 id : ids)
                if (!QFileInfo::exists(folder + QStringLiteral("/icon_%1").arg(id))) return false;
            return true;
        }(),
        kWaitMs, QStringLiteral("all eight icons in the cache"));
    for (quint32 id : ids) QCOMPARE(iconRequests(id), size_t(1));
    QVERIFY(m_store->endpoint().peakOpenConnections() <= size_t(RemoteIconsManager::MaxParallelTransfers));
    WAIT_FOR(icons->pendingCountForTesting() == 0, kWaitMs, QStringLiteral("nothing in flight"));
    QCOMPARE(icons->queuedCountForTesting(), 0);
}

void TestIconsMainWindow::viewerListsUploadsRefusesAndDeletes() {
    // The listing shows cached icons and those it downloads itself; one
    // the tree is still fetching would only come with the next reload.
    waitUntilSettled();
    const auto session = m_session.sessionOf(m_view);
    QVERIFY(session);
    // The upload's size check needs the own limit the server told.
    SvPermissionsManager* permissions = m_view->permissionsManager();
    QVERIFY(permissions);
    bool known = false;
    WAIT_FOR((permissions->getNeededPermission(QStringLiteral("i_max_icon_filesize"), &known), known), kWaitMs,
             QStringLiteral("the own i_max_icon_filesize known"));
    QCOMPARE(permissions->getNeededPermission(QStringLiteral("i_max_icon_filesize")), kIconSizeLimit);
    IconViewer* viewer = openViewer();
    QVERIFY(viewer);
    QPointer<IconViewer> guard(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Icons"));
    // The store's icons, listed from "/icons".
    WAIT_FOR(guard && idsOf(viewer->remoteList()).contains(QString::number(kChannelIcon)) &&
                 idsOf(viewer->remoteList()).contains(QString::number(kClientIcon)),
             kWaitMs,
             QStringLiteral("both stored icons in the remote list (%1)")
                 .arg(guard ? idsOf(viewer->remoteList()).join(' ') : QStringLiteral("viewer gone")));
    bool listed = false;
    for (const auto& c : m_session.commands(*session, "ftgetfilelist"))
        if (c.get("cid") == "0" && c.get("path") == "/icons") listed = true;
    QVERIFY(listed);

    // A 16x16 PNG goes up named by its CRC-32; the window's transfer end
    // lists it.
    const QByteArray orange = pngOf(QColor(255, 128, 0));
    const quint32 id = crcOf(orange);
    const std::string name = "/icon_" + std::to_string(id);
    m_viewerPrompts.files = {writeFile(QStringLiteral("orange.png"), orange)};
    viewer->on_iconUploadButton_clicked();
    QVERIFY2(m_viewerPrompts.warnings.isEmpty(), qPrintable(m_viewerPrompts.warnings.join('\n')));
    WAIT_FOR(stored(name), kWaitMs,
             QStringLiteral("%1 in the server's store (%2 uploads pending)")
                 .arg(QString::fromStdString(name))
                 .arg(viewer->pendingUploadCount()));
    WAIT_FOR(guard && idsOf(viewer->remoteList()).contains(QString::number(id)), kWaitMs,
             QStringLiteral("the upload in the remote list (%1)")
                 .arg(guard ? idsOf(viewer->remoteList()).join(' ') : QStringLiteral("viewer gone")));
    WAIT_FOR(viewer->pendingUploadCount() == 0, kWaitMs, QStringLiteral("no upload pending"));
    QFile cachedUpload(iconFolder() + QStringLiteral("/icon_%1").arg(id));
    QVERIFY(cachedUpload.open(QIODevice::ReadOnly));
    QCOMPARE(cachedUpload.readAll(), orange);
    const auto uploads = m_session.commands(*session, "ftinitupload");
    QCOMPARE(uploads.size(), size_t(1));
    QCOMPARE(uploads.front().get("cid").value_or(""), std::string("0"));
    QCOMPARE(uploads.front().get("name").value_or(""), name);

    // Refused before anything goes out: 16x17 pixels, and a file above the
    // server's size limit for this client.
    m_viewerPrompts.files = {writeFile(QStringLiteral("tall.png"), pngOf(Qt::red, 16, 17))};
    viewer->on_iconUploadButton_clicked();
    QCOMPARE(m_viewerPrompts.warnings,
             QStringList{QStringLiteral("Selected icon is too large.\nThe maximum size is 16x16 pixels.")});
    m_viewerPrompts.warnings.clear();
    QByteArray heavy = pngOf(QColor(1, 2, 3));
    heavy.append(QByteArray(kIconSizeLimit + 1 - heavy.size(), '\0'));
    m_viewerPrompts.files = {writeFile(QStringLiteral("heavy.png"), heavy)};
    viewer->on_iconUploadButton_clicked();
    QCOMPARE(m_viewerPrompts.warnings,
             QStringList{QStringLiteral("Selected icon file is too large.\nThe maximum allowed file size is 1 kB.")});
    m_viewerPrompts.warnings.clear();
    QCOMPARE(viewer->pendingUploadCount(), 0);
    QVERIFY(serverHasSeenLatestCommands());
    QCOMPARE(m_session.commands(*session, "ftinitupload").size(), size_t(1));

    // Deleted with the Delete key: gone from the store and the list.
    QListWidgetItem* item = itemOf(viewer->remoteList(), QString::number(id));
    QVERIFY(item);
    viewer->remoteList()->setCurrentItem(item);
    QTest::keyClick(viewer->remoteList(), Qt::Key_Delete);
    WAIT_FOR(!stored(name), kWaitMs,
             QStringLiteral("%1 gone from the server's store").arg(QString::fromStdString(name)));
    WAIT_FOR(guard && !idsOf(viewer->remoteList()).contains(QString::number(id)), kWaitMs,
             QStringLiteral("the deleted icon gone from the remote list (%1)")
                 .arg(guard ? idsOf(viewer->remoteList()).join(' ') : QStringLiteral("viewer gone")));
    const auto deletes = m_session.commands(*session, "ftdeletefile");
    QVERIFY(!deletes.empty());
    QCOMPARE(deletes.back().get("cid").value_or(""), std::string("0"));
    QCOMPARE(deletes.back().get("name").value_or(""), name);
    QVERIFY(stored("/icon_" + std::to_string(kClientIcon)));
    QVERIFY(!QFileInfo::exists(iconFolder() + QStringLiteral("/icon_%1").arg(id)));
    delete viewer;
}

void TestIconsMainWindow::virtualServerDialogPicksThroughTheViewer() {
    waitUntilSettled();
    const auto session = m_session.sessionOf(m_view);
    QVERIFY(session);
    // The dialog asks for the server's variables when it opens and fills
    // every field from the answer, the icon among them; a user picks once
    // the fields show the server's values.
    QSignalSpy loaded(m_view.data(), &ServerView::serverVariablesUpdated);
    VirtualServerEditDialog dialog(m_view);
    WAIT_FOR(loaded.count() > 0, kWaitMs, QStringLiteral("the server's variables for the dialog"));
    QCOMPARE(dialog.currentIconID(), uint64(0));
    dialog.onIconEdit();
    IconViewer* viewer = IconViewer::viewerOf(m_view->getServerConnectionHandlerID());
    QVERIFY(viewer);
    QPointer<IconViewer> guard(viewer);
    WAIT_FOR(guard && itemOf(viewer->remoteList(), QString::number(kClientIcon)) != nullptr, kWaitMs,
             QStringLiteral("icon %1 in the viewer's remote list (%2)")
                 .arg(kClientIcon)
                 .arg(guard ? idsOf(viewer->remoteList()).join(' ') : QStringLiteral("viewer gone")));
    emit viewer->remoteList()->itemDoubleClicked(itemOf(viewer->remoteList(), QString::number(kClientIcon)));
    QCOMPARE(dialog.currentIconID(), uint64(kClientIcon));
    WAIT_FOR(guard.isNull(), kWaitMs, QStringLiteral("the viewer closed by the pick"));
    QCOMPARE(dialog.currentIconID(), uint64(kClientIcon));
    // Applied: the server's icon id changes, and the tree's server row
    // draws it.
    dialog.onApply();
    WAIT_FOR(
        [&] {
            for (const auto& c : m_session.commands(*session, "serveredit"))
                if (c.get("virtualserver_icon_id") == std::to_string(kClientIcon)) return true;
            return false;
        }(),
        kWaitMs,
        QStringLiteral("serveredit with virtualserver_icon_id=%1 (%2 serveredit so far)")
            .arg(kClientIcon)
            .arg(m_session.commands(*session, "serveredit").size()));
    TreeItem* serverRow = m_view->getServerItem();
    QVERIFY(serverRow);
    WAIT_FOR(hasColour(paintTree(), rowOf(serverRow), QColor(0, 0, 255)), kWaitMs,
             QStringLiteral("the server row drawn with the picked blue icon"));
}

void TestIconsMainWindow::missingIconReportedOnce() {
    // A client whose icon the store lacks, with a name that is markup and
    // carries an argument marker of its own.
    const QString nickname = QStringLiteral("<b>Mal & \"%2\"</b>");
    m_store->put(0, "/icon_" + std::to_string(kLater), pngOf(QColor(0, 200, 200)).toStdString(), 1);
    QVERIFY(m_session.server->scriptJoin({60, 1, nickname.toStdString()},
                                         {{"client_icon_id", std::to_string(kMissing)}}));
    WAIT_FOR(m_view->treeModel()->getClientItem(60) != nullptr, kWaitMs, QStringLiteral("client 60 in the tree"));
    m_view->treeView()->expandAll();
    const QString line = QStringLiteral("The icon for client \"%1\" (").arg(nickname);
    WAIT_FOR(
        [&] {
            paintTree();
            return m_session.serverTabText(m_view).contains(line);
        }(),
        kRefusedDownloadWaitMs,
        QStringLiteral("the report of the missing icon (%1 asked)").arg(iconRequests(kMissing)));
    for (int i = 0; i < 20; ++i) paintTree();
    // A later icon's download, asked after those paints, has arrived: any
    // new request for the missing one would have been sent before it.
    QVERIFY(m_session.server->scriptJoin({61, 1, "Later"}, {{"client_icon_id", std::to_string(kLater)}}));
    WAIT_FOR(m_view->treeModel()->getClientItem(61) != nullptr, kWaitMs, QStringLiteral("client 61 in the tree"));
    m_view->treeView()->expandAll();
    const QString folder = iconFolder();
    WAIT_FOR(
        [&] {
            paintTree();
            return QFileInfo::exists(folder + QStringLiteral("/icon_888888"));
        }(),
        kWaitMs, QStringLiteral("icon_888888 in the cache"));
    for (int i = 0; i < 20; ++i) paintTree();
    QCOMPARE(iconRequests(kMissing), size_t(1));
    QCOMPARE(m_session.serverTabText(m_view).count(line), 1);
}

void TestIconsMainWindow::reconnectAsksTheMissingIconAgain() {
    // The icon that failed before is remembered for this visit only.
    QCOMPARE(iconRequests(kMissing), size_t(1));
    const uint64 handler = m_view->getServerConnectionHandlerID();
    m_view->onDisconnectRequest(true);
    WAIT_FOR(m_view->getConnectStatus() == int(ServerViewBase::Disconnected), kWaitMs,
             QStringLiteral("the tab disconnected (status %1)").arg(m_view->getConnectStatus()));
    m_view->reconnectAfterStandby();
    WAIT_FOR(m_view->getConnectStatus() == int(ServerViewBase::Established) &&
                 m_view->treeModel()->getClientItem(m_view->getClientID()) != nullptr &&
                 m_view->treeModel()->getClientItem(60) != nullptr,
             kWaitMs,
             QStringLiteral("the tab established again with client 60 (status %1)").arg(m_view->getConnectStatus()));
    QCOMPARE(m_view->getServerConnectionHandlerID(), handler);
    m_view->treeView()->expandAll();
    WAIT_FOR(
        [&] {
            paintTree();
            return iconRequests(kMissing) == 2;
        }(),
        kWaitMs, QStringLiteral("the missing icon asked again (%1 asked)").arg(iconRequests(kMissing)));
}

void TestIconsMainWindow::cleanupTestCase() {
    IconViewerPrompts::setCurrent(nullptr);
    if (m_session.window) m_session.quit();
    // The window took its fetcher with it.
    QVERIFY(RemoteImageFetcher::m_instance == nullptr);
    if (m_session.server) m_session.server->stop();
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestIconsMainWindow test;
    // CTest runs each group of rows in a process of its own and names the
    // group's rows here; rows named on the command line come first.
    QStringList args = app.arguments();
    const QString rows = qEnvironmentVariable("VMX_TEST_ROWS");
    bool rowNamed = false;
    for (int i = 1; i < args.size(); ++i)
        if (test.metaObject()->indexOfSlot(qPrintable(args[i].section(':', 0, 0) + QStringLiteral("()"))) >= 0)
            rowNamed = true;
    if (!rowNamed) args += rows.split(' ', Qt::SkipEmptyParts);
    return QTest::qExec(&test, args);
}

#include "tst_iconsmainwindow.moc"
