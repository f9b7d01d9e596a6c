// Server icons and server images end to end in the real main window, with
// the program's install functions, the real library and the loopback
// server: the window makes the image fetcher and hands the library's
// transfer ends to the icon cache itself, so the tree of a tab draws a
// channel icon and the own client's icon from the server's icon store, and
// the tab's banner shows an image of a channel with a password.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QtTest>

#include "channelfilestore.h"
#include "files/remoteiconsmanager.h"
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

QByteArray pngOf(QColor color, int w = 16, int h = 16) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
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
    void missingIconReportedOnce();
    void cleanupTestCase();

private:
    QImage paintTree() const;
    QRect rowOf(TreeItem* item) const;
    size_t iconRequests(quint32 iconID) const;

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
        2 * kWaitMs + kWaitMs / 2);  // past the library's one-minute idle time-out of the refused download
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

void TestIconsMainWindow::cleanupTestCase() {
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
