// Server icons end to end: a real server view logged in to the loopback
// server through the real library, the program's icon composition
// (install_remoteicons.cpp), and the library's transfer ends played as the
// main window's two signals. The channel tree's rows are painted into an
// image and read back.
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "bridgetestserver.h"
#include "channelfilestore.h"
#include "filebrowsertestsupport.h"
#include "files/remoteiconsmanager.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/remoteimagefetcher.h"
#include "widgets/banner.h"
#include "foundation/filehelpers.h"
#include "liveviewfixture.h"
#include "program/install.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"

using namespace liveview;
using vmx::loopback::ChannelFileStore;

namespace {

constexpr quint32 kChannelIcon = 3000000001u;  // top bit set: unsigned in names
constexpr quint32 kClientIcon = 123456;
constexpr quint32 kMissingIcon = 424242;

QByteArray pngOf(QColor color, int w = 16, int h = 16) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The main window's part: the library's transfer ends, on the UI thread.
class TransferEnds : public QObject {
    Q_OBJECT
signals:
    void transferCompleted(anyID transferID);
    void transferFailed(anyID transferID, bool& handled);

public:
    TransferEnds() {
        bridgetest::setTransferStatusHook([this](anyID id, unsigned int status, uint64) {
            QMetaObject::invokeMethod(
                this,
                [this, id, status] {
                    if (status == 0x0811) {
                        emit transferCompleted(id);
                        return;
                    }
                    bool handled = false;
                    emit transferFailed(id, handled);
                },
                Qt::QueuedConnection);
        });
    }
    ~TransferEnds() override { bridgetest::setTransferStatusHook({}); }
};

bool hasColour(const QImage& image, const QRect& area, QColor colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

}  // namespace

class TestRemoteIconsLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void treeDrawsChannelAndClientIconsFromTheStore();
    void missingIconIsNotAskedAgainUntilReconnect();
    void stalledDownloadsKeepFiveOpen();
    void bannerFromAPasswordProtectedChannel();
    void clientDatabaseIdKeepsItsWidth();

private:
    QImage paintTree();
    QRect rowOf(TreeItem* item);
    int iconDownloads() const;

    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<LiveView> m_lv;
    std::shared_ptr<ChannelFileStore> m_store;
    std::unique_ptr<TransferEnds> m_ends;
};

void TestRemoteIconsLive::initTestCase() {
    Process::get();
    m_settings = std::make_unique<TempSettings>();
    m_store = std::make_shared<ChannelFileStore>();
    m_store->put(0, "/icon_" + std::to_string(kChannelIcon), pngOf(QColor(255, 0, 0)).toStdString(), 1);
    m_store->put(0, "/icon_" + std::to_string(kClientIcon), pngOf(QColor(0, 0, 255)).toStdString(), 1);
    m_lv = std::make_unique<LiveView>();
    m_lv->config.fileStore = m_store;
    m_lv->config.channels[1].properties = {{"channel_icon_id", std::to_string(kChannelIcon)}};
    m_lv->config.channels[3].properties = {{"channel_icon_id", std::to_string(kMissingIcon)}};
    // The banner lies in a channel with a password.
    m_store->put(kOther, "/banner.png", pngOf(QColor(0, 160, 0), 64, 24).toStdString(), 1);
    m_store->put(kOther, "/second.png", pngOf(QColor(0, 160, 0), 8, 8).toStdString(), 1);
    m_store->setChannelPassword(kOther, "pw");
    m_lv->config.extraServerProperties.push_back(
        {"virtualserver_hostbanner_gfx_url", "vmximage://banner.png?channel=4&path=/&password=pw"});
    program::installRemoteIcons();
    m_ends = std::make_unique<TransferEnds>();
    // As the main window does, before any banner exists.
    RemoteImageFetcher::createInstance(m_ends.get());
    // What each server tab does with its main window.
    ServerViewSeams::current().fileTransfer->connectTransferEnds(m_ends.get());
    QVERIFY(m_lv->connect());
    QVERIFY(m_lv->server->scriptUpdateClient(kFriend, {{"client_icon_id", std::to_string(kClientIcon)}}));
    m_lv->view->treeView()->resize(400, 400);
    m_lv->view->treeView()->expandAll();
}

void TestRemoteIconsLive::cleanupTestCase() {
    m_lv.reset();
    RemoteImageFetcher::destroyInstance();
    m_ends.reset();
    SingletonBase::destroyAll();
    m_settings.reset();
}

QImage TestRemoteIconsLive::paintTree() {
    TreeView* tree = m_lv->view->treeView();
    QImage image(tree->viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    tree->viewport()->render(&image);
    return image;
}

QRect TestRemoteIconsLive::rowOf(TreeItem* item) {
    TreeView* tree = m_lv->view->treeView();
    const QModelIndex index = m_lv->view->treeModel()->indexOf(item);
    QRect row = tree->visualRect(index);
    row.setLeft(0);
    row.setRight(tree->viewport()->width() - 1);
    return row;
}

int TestRemoteIconsLive::iconDownloads() const {
    int n = 0;
    for (const auto& c : m_lv->commands("ftinitdownload"))
        if (c.get("cid").value_or("") == "0") ++n;
    return n;
}

void TestRemoteIconsLive::treeDrawsChannelAndClientIconsFromTheStore() {
    TreeModel* model = m_lv->view->treeModel();
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(kFriend) != nullptr, 20000);
    // Painting asks; the downloads end; the rows are repainted with them.
    const QString folder = serverCachePath(m_lv->handler(), QStringLiteral("icons"));
    QVERIFY(!folder.isEmpty());
    QVERIFY(folder.startsWith(ConfigLocation::configPath() + QStringLiteral("cache/")));
    QVERIFY(folder.endsWith(QStringLiteral("/icons")));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            paintTree();
            return QFileInfo::exists(folder + QStringLiteral("/icon_3000000001")) &&
                   QFileInfo::exists(folder + QStringLiteral("/icon_123456"));
        }(),
        30000);
    QTRY_VERIFY_WITH_TIMEOUT(hasColour(paintTree(), rowOf(model->getChannelItem(kParent)), QColor(255, 0, 0)), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(hasColour(paintTree(), rowOf(model->getClientItem(kFriend)), QColor(0, 0, 255)), 30000);
    const QImage image = paintTree();
    QVERIFY(!hasColour(image, rowOf(model->getChannelItem(kDefault)), QColor(255, 0, 0)));
    const QString shots = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    image.save(shots + QStringLiteral("/tree_icons.png"));
    // The cache file is the server's bytes.
    QFile cached(folder + QStringLiteral("/icon_123456"));
    QVERIFY(cached.open(QIODevice::ReadOnly));
    QCOMPARE(cached.readAll(), pngOf(QColor(0, 0, 255)));
}

void TestRemoteIconsLive::missingIconIsNotAskedAgainUntilReconnect() {
    // Channel 4's icon is not in the store: asked once, then remembered.
    auto asked = [this] {
        int n = 0;
        for (const auto& c : m_lv->commands("ftinitdownload"))
            if (c.get("name").value_or("") == "/icon_424242") ++n;
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            paintTree();
            return asked() == 1;
        }(),
        30000);
    // The library reports a download the server refused only when its own
    // wait for the transfer ends.
    QTRY_COMPARE_WITH_TIMEOUT(RemoteIconsManager::instance()->pendingCountForTesting(), 0, 150000);
    for (int i = 0; i < 5; ++i) {
        paintTree();
        QTest::qWait(50);
    }
    QCOMPARE(asked(), 1);
    // The connection ends: asked again once it is back.
    ServerViewSeams::current().fileTransfer->clearFailedIcons(m_lv->view->getServerUniqueIdentifier());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            paintTree();
            return asked() == 2;
        }(),
        30000);
}

void TestRemoteIconsLive::stalledDownloadsKeepFiveOpen() {
    // Eight icons the store holds but whose bytes never move.
    vmx::loopback::FileTransferKnobs knobs;
    knobs.stallAfterKey = true;
    m_store->setKnobs(knobs);
    // The missing icon asked again above is refused at once: once its
    // refusal is in, all five slots are free.
    QTRY_COMPARE_WITH_TIMEOUT(RemoteIconsManager::instance()->pendingCountForTesting(), 0, 30000);
    const int before = iconDownloads();
    for (quint32 id = 9001; id <= 9008; ++id) {
        m_store->put(0, "/icon_" + std::to_string(id), pngOf(Qt::green).toStdString(), 1);
        for (int paint = 0; paint < 3; ++paint)
            RemoteIconsManager::instance()->getIconPath(m_lv->handler(), id, id, RemoteIconsManager::OwnerChannel, 0);
    }
    RemoteIconsManager* icons = RemoteIconsManager::instance();
    QTRY_COMPARE_WITH_TIMEOUT(iconDownloads() - before, RemoteIconsManager::MaxParallelTransfers, 30000);
    for (int i = 0; i < 10; ++i) {
        paintTree();
        QTest::qWait(100);
    }
    QCOMPARE(icons->pendingCountForTesting(), RemoteIconsManager::MaxParallelTransfers);
    QVERIFY(iconDownloads() - before <= RemoteIconsManager::MaxParallelTransfers);
    // One waiting request per icon, however often each was asked for: the
    // eight, and the missing icon painted in the tree while the five are
    // busy (dropped when its turn comes, as it failed).
    QCOMPARE(icons->queuedCountForTesting() + (iconDownloads() - before), 8 + 1);
    m_store->endpoint().releaseStalls();
}

void TestRemoteIconsLive::bannerFromAPasswordProtectedChannel() {
    const QString file = RemoteImageFetcher::cacheRoot() + QStringLiteral("channel4/banner.png");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(file), 60000);
    auto* banner = m_lv->view->findChild<Banner*>();
    QVERIFY(banner);
    banner->resize(200, 60);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage shown = banner->grab().toImage();
            return hasColour(shown, shown.rect(), QColor(0, 160, 0));
        }(),
        30000);
    // The remembered password serves a link without one; two requests
    // while it runs are one download.
    ChannelPasswordCache::forServer(m_lv->handler())->setPassword(kOther, QStringLiteral("pw"));
    QSignalSpy available(RemoteImageFetcher::m_instance, &RemoteImageFetcher::bannerAvailable);
    const QString link = QStringLiteral("vmximage://second.png?channel=4");
    QCOMPARE(RemoteImageFetcher::m_instance->requestVmxImage(link, m_lv->handler(), RemoteImageFetcher::BANNER),
             QString());
    QCOMPARE(RemoteImageFetcher::m_instance->requestVmxImage(link, m_lv->handler(), RemoteImageFetcher::BANNER),
             QString());
    QTRY_COMPARE_WITH_TIMEOUT(available.size(), 1, 60000);
    QCOMPARE(available.at(0).at(1).toString(), RemoteImageFetcher::cacheRoot() + QStringLiteral("channel4/second.png"));
    int asked = 0;
    for (const auto& c : m_lv->commands("ftinitdownload"))
        if (c.get("name").value_or("") == "/second.png") ++asked;
    QCOMPARE(asked, 1);
    // Cached now: answered at once.
    QCOMPARE(RemoteImageFetcher::m_instance->requestVmxImage(link, m_lv->handler(), RemoteImageFetcher::BANNER),
             RemoteImageFetcher::cacheRoot() + QStringLiteral("channel4/second.png"));
}

QTEST_MAIN(TestRemoteIconsLive)
// The database id named in "The icon for client ... was not found" is an
// unsigned 32-bit value of the server: from 2^31 on it is the number sent,
// not a negative one.
void TestRemoteIconsLive::clientDatabaseIdKeepsItsWidth() {
    QVERIFY(m_lv->server->scriptUpdateClient(kFriend, {{"client_database_id", "3000000000"}}));
    const RemoteIconsServices services;
    QTRY_COMPARE_WITH_TIMEOUT(QString::number(services.clientDatabaseID(m_lv->handler(), kFriend)),
                              QStringLiteral("3000000000"), 20000);
}

#include "tst_remoteiconslive.moc"
