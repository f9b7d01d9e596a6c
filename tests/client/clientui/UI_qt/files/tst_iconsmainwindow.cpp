// Server icons and server images end to end in the real main window, with
// the program's install functions, the real library and the loopback
// server: the window makes the image fetcher and hands the library's
// transfer ends to the icon cache itself, so the tree of a tab draws a
// channel icon and the own client's icon from the server's icon store, and
// the tab's banner shows an image of a channel with a password. The icon
// viewer and the virtual-server dialog's icon pick run on the window's own
// transfer ends, web pictures come from a local HTTP server, and a real
// reconnect forgets the failed icons.
#include <QAction>
#include <QBuffer>
#include <QDir>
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
// The own client's icon size limit on this server, in bytes.
constexpr int kIconSizeLimit = 1000;
// The library ends a download the server refused only by its idle time-out
// (a minute without bytes), so a missing icon's failure takes that long.
constexpr int kRefusedDownloadWaitMs = 150000;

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

}  // namespace

class TestIconsMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void treeDrawsIconsFromTheStore();
    void bannerFromAPasswordProtectedChannel();
    // Before the rows below start transfers of their own: its refused
    // download then ends at the library's idle time-out and nothing else.
    void missingIconReportedOnce();
    void webPicturesCarryTheFetchersUserAgent();
    void stalledDownloadsKeepFiveOpen();
    void viewerListsUploadsRefusesAndDeletes();
    void virtualServerDialogPicksThroughTheViewer();
    // Last: the tab's connection goes and comes back.
    void reconnectAsksTheMissingIconAgain();
    void cleanupTestCase();

private:
    QImage paintTree() const;
    QRect rowOf(TreeItem* item) const;
    size_t iconRequests(quint32 iconID) const;
    bool serverHasSeenLatestCommands();
    IconViewer* openViewer();
    QString writeFile(const QString& name, const QByteArray& bytes);

    HttpImageServer m_web;
    ViewerPrompts m_viewerPrompts;
    QTemporaryDir m_files;

    Session m_session;
    std::shared_ptr<ChannelFileStore> m_store = std::make_shared<ChannelFileStore>();
    QPointer<ServerView> m_view;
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
    QVERIFY(m_view);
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

// Downloads of one icon the server was asked for, over every visit.
size_t TestIconsMainWindow::iconRequests(quint32 iconID) const {
    const std::string name = "/icon_" + std::to_string(iconID);
    size_t count = 0;
    for (size_t s = 0; s < m_session.server->sessionCount(); ++s)
        for (const auto& c : m_session.commands(s, "ftinitdownload"))
            if (c.get("cid") == "0" && c.get("name") == name) ++count;
    return count;
}

void TestIconsMainWindow::treeDrawsIconsFromTheStore() {
    const auto session = m_session.sessionOf(m_view);
    QVERIFY(session);
    QVERIFY(m_session.server->scriptUpdateClient(m_view->getClientID(),
                                                 {{"client_icon_id", std::to_string(kClientIcon)}}));
    TreeModel* model = m_view->treeModel();
    m_view->treeView()->expandAll();
    const QString folder = serverCachePath(m_view->getServerConnectionHandlerID(), QStringLiteral("icons"));
    QVERIFY(folder.endsWith(QStringLiteral("/icons")));
    // Painting asks; the window's transfer ends reach the cache; the rows
    // are drawn with the icons.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            paintTree();
            return QFileInfo::exists(folder + QStringLiteral("/icon_3000000001")) &&
                   QFileInfo::exists(folder + QStringLiteral("/icon_123456"));
        }(),
        kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(hasColour(paintTree(), rowOf(model->getChannelItem(kParent)), QColor(255, 0, 0)),
                             kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        hasColour(paintTree(), rowOf(model->getClientItem(m_view->getClientID())), QColor(0, 0, 255)), kWaitMs);
    QVERIFY(!hasColour(paintTree(), rowOf(model->getChannelItem(1)), QColor(255, 0, 0)));
    QFile cached(folder + QStringLiteral("/icon_123456"));
    QVERIFY(cached.open(QIODevice::ReadOnly));
    QCOMPARE(cached.readAll(), pngOf(QColor(0, 0, 255)));
}

void TestIconsMainWindow::bannerFromAPasswordProtectedChannel() {
    const QString file = RemoteImageFetcher::cacheRoot() + QStringLiteral("channel3/banner.png");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(file), kWaitMs);
    auto* banner = m_view->findChild<Banner*>();
    QVERIFY(banner);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage shown = banner->grab().toImage();
            return hasColour(shown, shown.rect(), QColor(0, 160, 0));
        }(),
        kWaitMs);
}

void TestIconsMainWindow::missingIconReportedOnce() {
    // A client whose icon the store lacks, with a name that is markup and
    // carries an argument marker of its own.
    constexpr quint32 kMissing = 777777;
    constexpr quint32 kLater = 888888;
    const QString nickname = QStringLiteral("<b>Mal & \"%2\"</b>");
    m_store->put(0, "/icon_" + std::to_string(kLater), pngOf(QColor(0, 200, 200)).toStdString(), 1);
    QVERIFY(m_session.server->scriptJoin({60, 1, nickname.toStdString()},
                                         {{"client_icon_id", std::to_string(kMissing)}}));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->treeModel()->getClientItem(60) != nullptr, kWaitMs);
    m_view->treeView()->expandAll();
    const QString line = QStringLiteral("The icon for client \"%1\" (").arg(nickname);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            paintTree();
            return m_session.serverTabText(m_view).contains(line);
        }(),
        kRefusedDownloadWaitMs);
    for (int i = 0; i < 20; ++i) paintTree();
    // A later icon's download, asked after those paints, has arrived: any
    // new request for the missing one would have been sent before it.
    QVERIFY(m_session.server->scriptJoin({61, 1, "Later"}, {{"client_icon_id", std::to_string(kLater)}}));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->treeModel()->getClientItem(61) != nullptr, kWaitMs);
    m_view->treeView()->expandAll();
    const QString folder = serverCachePath(m_view->getServerConnectionHandlerID(), QStringLiteral("icons"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            paintTree();
            return QFileInfo::exists(folder + QStringLiteral("/icon_888888"));
        }(),
        kWaitMs);
    for (int i = 0; i < 20; ++i) paintTree();
    QCOMPARE(iconRequests(kMissing), size_t(1));
    QCOMPARE(m_session.serverTabText(m_view).count(line), 1);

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

void TestIconsMainWindow::webPicturesCarryTheFetchersUserAgent() {
    const QByteArray agent("Vocamesh3-ImageFetcher-1.0");
    // The hoster button of the current tab shows the server's graphic.
    const QString hosterUrl = m_web.url(QStringLiteral("/hoster.png"));
    QAction* hoster = nullptr;
    for (QAction* action : m_session.window->findChildren<QAction*>())
        if (action->data().toMap().value(QStringLiteral("gfxUrl")).toString() == hosterUrl) hoster = action;
    QVERIFY(hoster);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage shown = hoster->icon().pixmap(24, 24).toImage();
            return hasColour(shown, shown.rect(), QColor(255, 0, 255));
        }(),
        kWaitMs);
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
    QVERIFY2(QTest::qWaitFor([&] { return frame->lastHtml().contains("<img src=\"" + cached + "\""); }, kWaitMs),
             qPrintable(frame->lastHtml()));
    QCOMPARE(QImage(cached).size(), QSize(10, 10));
    QCOMPARE(m_web.requests(QStringLiteral("/description.png")), 1);
    QCOMPARE(m_web.userAgentOf(QStringLiteral("/description.png")), agent);
}

void TestIconsMainWindow::stalledDownloadsKeepFiveOpen() {
    // Eight icons the store holds, none cached here, whose bytes never
    // move: eight clients wear them in the lobby.
    vmx::loopback::FileTransferKnobs stalled;
    stalled.stallAfterKey = true;
    m_store->setKnobs(stalled);
    RemoteIconsManager* icons = RemoteIconsManager::instance();
    QCOMPARE(icons->pendingCountForTesting(), 0);
    std::vector<quint32> ids;
    for (quint16 n = 0; n < 8; ++n) {
        const quint32 id = 9001 + n;
        ids.push_back(id);
        m_store->put(0, "/icon_" + std::to_string(id), pngOf(QColor(0, 100 + n, 0)).toStdString(), 1);
        QVERIFY(m_session.server->scriptJoin({quint16(70 + n), 1, "Worn" + std::to_string(n)},
                                             {{"client_icon_id", std::to_string(id)}}));
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_view->treeModel()->getClientItem(77) != nullptr, kWaitMs);
    m_view->treeView()->expandAll();
    auto asked = [&] {
        size_t n = 0;
        for (quint32 id : ids) n += iconRequests(id);
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            paintTree();
            return asked() == 5;
        }(),
        kWaitMs);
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
    const QString folder = serverCachePath(m_view->getServerConnectionHandlerID(), QStringLiteral("icons"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            paintTree();
            for (quint32 id : ids)
                if (!QFileInfo::exists(folder + QStringLiteral("/icon_%1").arg(id))) return false;
            return true;
        }(),
        kWaitMs);
    for (quint32 id : ids) QCOMPARE(iconRequests(id), size_t(1));
    QVERIFY(m_store->endpoint().peakOpenConnections() <= size_t(RemoteIconsManager::MaxParallelTransfers));
    QTRY_COMPARE_WITH_TIMEOUT(icons->pendingCountForTesting(), 0, kWaitMs);
    QCOMPARE(icons->queuedCountForTesting(), 0);
}

void TestIconsMainWindow::viewerListsUploadsRefusesAndDeletes() {
    const auto session = m_session.sessionOf(m_view);
    QVERIFY(session);
    IconViewer* viewer = openViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Icons"));
    // The store's icons, listed from "/icons".
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(viewer->remoteList()).contains(QString::number(kChannelIcon)) &&
                                 idsOf(viewer->remoteList()).contains(QString::number(kClientIcon)),
                             kWaitMs);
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
    QVERIFY(m_viewerPrompts.warnings.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(m_store->hasFile(0, name), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(viewer->remoteList()).contains(QString::number(id)), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(viewer->pendingUploadCount(), 0, kWaitMs);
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
    QTRY_VERIFY_WITH_TIMEOUT(!m_store->hasFile(0, name), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!idsOf(viewer->remoteList()).contains(QString::number(id)), kWaitMs);
    const auto deletes = m_session.commands(*session, "ftdeletefile");
    QVERIFY(!deletes.empty());
    QCOMPARE(deletes.back().get("cid").value_or(""), std::string("0"));
    QCOMPARE(deletes.back().get("name").value_or(""), name);
    QVERIFY(m_store->hasFile(0, "/icon_" + std::to_string(kClientIcon)));
    delete viewer;
}

void TestIconsMainWindow::virtualServerDialogPicksThroughTheViewer() {
    const auto session = m_session.sessionOf(m_view);
    QVERIFY(session);
    VirtualServerEditDialog dialog(m_view);
    dialog.onIconEdit();
    IconViewer* viewer = IconViewer::viewerOf(m_view->getServerConnectionHandlerID());
    QVERIFY(viewer);
    QPointer<IconViewer> guard(viewer);
    QTRY_VERIFY_WITH_TIMEOUT(itemOf(viewer->remoteList(), QString::number(kClientIcon)) != nullptr, kWaitMs);
    emit viewer->remoteList()->itemDoubleClicked(itemOf(viewer->remoteList(), QString::number(kClientIcon)));
    QCOMPARE(dialog.currentIconID(), uint64(kClientIcon));
    QTRY_VERIFY(guard.isNull());
    // Applied: the server's icon id changes, and the tree's server row
    // draws it.
    dialog.onApply();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const auto& c : m_session.commands(*session, "serveredit"))
                if (c.get("virtualserver_icon_id") == std::to_string(kClientIcon)) return true;
            return false;
        }(),
        kWaitMs);
    TreeItem* serverRow = m_view->getServerItem();
    QVERIFY(serverRow);
    QTRY_VERIFY_WITH_TIMEOUT(hasColour(paintTree(), rowOf(serverRow), QColor(0, 0, 255)), kWaitMs);
}

void TestIconsMainWindow::reconnectAsksTheMissingIconAgain() {
    // The icon that failed before is remembered for this visit only.
    constexpr quint32 kMissing = 777777;
    QCOMPARE(iconRequests(kMissing), size_t(1));
    const uint64 handler = m_view->getServerConnectionHandlerID();
    m_view->onDisconnectRequest(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getConnectStatus() == int(ServerViewBase::Disconnected), kWaitMs);
    m_view->reconnectAfterStandby();
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return m_view->getConnectStatus() == int(ServerViewBase::Established) &&
                            m_view->treeModel()->getClientItem(m_view->getClientID()) != nullptr &&
                            m_view->treeModel()->getClientItem(60) != nullptr;
                 },
                 kWaitMs),
             qPrintable(QString::number(m_view->getConnectStatus())));
    QCOMPARE(m_view->getServerConnectionHandlerID(), handler);
    m_view->treeView()->expandAll();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            paintTree();
            return iconRequests(kMissing) == 2;
        }(),
        kWaitMs);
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
    return QTest::qExec(&test, argc, argv);
}

#include "tst_iconsmainwindow.moc"
