// The image fetcher's web half against hostile addresses and bodies from a
// local HTTP server: addresses with "%2e%2e" segments are refused without a
// request, a 20 MiB body and an endless one are cut off at the size cap and leave no
// file, and nothing is written outside the cache folder (a sentinel beside
// it and a listing of the configuration folder stay as they were). A cached
// file that is no image is fetched again for a banner and the hoster
// button, but not for a channel picture.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/configlocation.h"
#include "foundation/remoteimagefetcher.h"
#include "httpimageserver.h"

namespace {

QStringList filesBelow(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
}

}  // namespace

class TestRemoteImageFetcherWeb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hostileAddressesAndBodies_data();
    void hostileAddressesAndBodies();
    void cachedNonImage_data();
    void cachedNonImage();

private:
    QTemporaryDir m_config;
    HttpImageServer m_web;
    QString m_sentinel;
    int m_nextOk = 0;
};

void TestRemoteImageFetcherWeb::initTestCase() {
    ConfigLocation::Inputs in;
    const QString path = m_config.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    QVERIFY(RemoteImageFetcher::cacheRoot().startsWith(m_config.path()));
    RemoteImageFetcher::createInstance(nullptr);
    QVERIFY(RemoteImageFetcher::m_instance);
    // Beside the cache folder: must never change.
    m_sentinel = m_config.filePath(QStringLiteral("sentinel.png"));
    QFile f(m_sentinel);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("sentinel");
    f.close();

    HttpImageServer::Route picture;
    picture.body = HttpImageServer::png(4, 4, Qt::red);
    m_web.addRoute(QStringLiteral("/%2e%2e/%2e%2e/%2e%2e/sentinel.png"), picture);
    m_web.addRoute(QStringLiteral("/a/%2E%2E/%2e%2e/x.png"), picture);
    for (int i = 0; i < 8; ++i) m_web.addRoute(QStringLiteral("/ok%1.png").arg(i), picture);
    for (int type = 0; type < 3; ++type) m_web.addRoute(QStringLiteral("/again%1.png").arg(type), picture);
    HttpImageServer::Route big;
    big.body = QByteArray(20 * 1024 * 1024, 'x');
    m_web.addRoute(QStringLiteral("/big.png"), big);
    HttpImageServer::Route endless;
    endless.kind = HttpImageServer::Endless;
    m_web.addRoute(QStringLiteral("/endless.png"), endless);
}

void TestRemoteImageFetcherWeb::cleanupTestCase() { RemoteImageFetcher::destroyInstance(); }

void TestRemoteImageFetcherWeb::hostileAddressesAndBodies_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("asked");  // false: refused before any request
    QTest::newRow("%2e%2e up to the configuration folder") << "/%2e%2e/%2e%2e/%2e%2e/sentinel.png" << false;
    QTest::newRow("mixed-case %2E%2E") << "/a/%2E%2E/%2e%2e/x.png" << false;
    QTest::newRow("20 MiB body") << "/big.png" << true;
    QTest::newRow("endless body") << "/endless.png" << true;
}

void TestRemoteImageFetcherWeb::hostileAddressesAndBodies() {
    QFETCH(QString, path);
    QFETCH(bool, asked);
    const QString root = RemoteImageFetcher::cacheRoot();
    const QStringList outsideBefore = [&] {
        QStringList all = filesBelow(m_config.path());
        all.erase(std::remove_if(all.begin(), all.end(), [&](const QString& f) { return f.startsWith(root); }),
                  all.end());
        return all;
    }();
    const QUrl url(m_web.url(path));
    const QString local = RemoteImageFetcher::localPathForUrl(url);
    if (!asked) QVERIFY2(local.isEmpty(), qPrintable(local));
    else QVERIFY2(QDir::cleanPath(local).startsWith(root), qPrintable(local));
    QSignalSpy available(RemoteImageFetcher::m_instance, &RemoteImageFetcher::imageAvailable);
    QCOMPARE(RemoteImageFetcher::m_instance->requestImage(url, 1, 7, RemoteImageFetcher::CHANNEL_IMAGE), QString());
    if (asked) {
        QTRY_VERIFY_WITH_TIMEOUT(m_web.requests(path) >= 1, 20000);
        // Cut off: the server sees its connection closed long before it
        // could send the whole body.
        QTRY_COMPARE_WITH_TIMEOUT(m_web.openConnections(), 0, 30000);
        if (path == QLatin1String("/endless.png"))
            QVERIFY(m_web.endlessBytesSent() < 4 * RemoteImageFetcher::kMaximumDownloadBytes);
    }
    // A later picture still arrives; the hostile one was never asked for
    // (refused) or left no image (cut off), and nobody was told of it.
    const QUrl ok(m_web.url(QStringLiteral("/ok%1.png").arg(m_nextOk++)));
    const QString okLocal = RemoteImageFetcher::localPathForUrl(ok);
    RemoteImageFetcher::m_instance->requestImage(ok, 1, 8, RemoteImageFetcher::CHANNEL_IMAGE);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(okLocal), 20000);
    if (!asked) QCOMPARE(m_web.requests(path), 0);
    else QVERIFY(QImage(local).isNull());
    for (const QList<QVariant>& signal : std::as_const(available)) QVERIFY(signal.at(1).toULongLong() != 7u);
    // Nothing new or changed outside the cache folder.
    QStringList outsideAfter = filesBelow(m_config.path());
    outsideAfter.erase(
        std::remove_if(outsideAfter.begin(), outsideAfter.end(), [&](const QString& f) { return f.startsWith(root); }),
        outsideAfter.end());
    QCOMPARE(outsideAfter, outsideBefore);
    QFile sentinel(m_sentinel);
    QVERIFY(sentinel.open(QIODevice::ReadOnly));
    QCOMPARE(sentinel.readAll(), QByteArray("sentinel"));
}

void TestRemoteImageFetcherWeb::cachedNonImage_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("banner") << int(RemoteImageFetcher::BANNER) << true;
    QTest::newRow("hoster button") << int(RemoteImageFetcher::HOSTER_BUTTON) << true;
    QTest::newRow("channel picture") << int(RemoteImageFetcher::CHANNEL_IMAGE) << false;
}

void TestRemoteImageFetcherWeb::cachedNonImage() {
    QFETCH(int, type);
    QFETCH(bool, fetched);
    const QString path = QStringLiteral("/again%1.png").arg(type);
    const QUrl url(m_web.url(path));
    const QString local = RemoteImageFetcher::localPathForUrl(url);
    QVERIFY(!local.isEmpty());
    QVERIFY(QDir().mkpath(QFileInfo(local).path()));
    {
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no image at all");
    }
    QCOMPARE(RemoteImageFetcher::m_instance->requestImage(url, 1, 9, type), QString());
    if (fetched) {
        QTRY_COMPARE_WITH_TIMEOUT(m_web.requests(path), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!QImage(local).isNull(), 20000);
        return;
    }
    // A later picture arrives; this one was not asked for again.
    const QUrl ok(m_web.url(QStringLiteral("/ok%1.png").arg(m_nextOk++)));
    RemoteImageFetcher::m_instance->requestImage(ok, 1, 8, RemoteImageFetcher::CHANNEL_IMAGE);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(RemoteImageFetcher::localPathForUrl(ok)), 20000);
    QCOMPARE(m_web.requests(path), 0);
}

QTEST_MAIN(TestRemoteImageFetcherWeb)
#include "tst_remoteimagefetcher_web.moc"
