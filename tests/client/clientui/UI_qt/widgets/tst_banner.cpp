// The server banner against an HTTP server of the test's own: shared
// movies, reload, the height cap, release on disconnect, the download cap
// and time-out, the cache folder's confinement and the link schemes a click
// opens.

#include "foundation/configlocation.h"
#include "foundation/remoteimagefetcher.h"
#include "foundation/uilog.h"
#include "httpimageserver.h"
#include "widgets/banner.h"
#include "widgets/bannermovie.h"
#include "widgets/urlclicklabel.h"
#include "widgettestenv.h"

#include <limits>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// An upper limit only: the QTRY macros return as soon as their condition holds, so a long limit
// costs time just when a test fails.
constexpr int kWaitMs = 20000;

// Overrides the reading of the resize mode, so a test picks the mode directly and does not depend
// on a stored setting.
class FitBanner : public Banner {
public:
    using Banner::Banner;
    int mode = Banner::FitToWidth;
    int readResizeMode() const override { return mode; }
};

// Receives the links the desktop would open.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, "open", so it has to remain a slot or invokable
    // method that takes a QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

// Collects log lines for as long as it lives. The observer holds this object's address, so it must
// not be copied or moved, and since the destructor clears the observer whoever set it, two of them
// should not overlap.
struct LogLines {
    QStringList lines;
    LogLines() {
        uilog::setObserverForTesting([this](int, const QString& text, const QString&) { lines.append(text); });
    }
    ~LogLines() { uilog::setObserverForTesting({}); }
    bool contains(const QString& part) const {
        for (const QString& line : lines)
            if (line.contains(part))
                return true;
        return false;
    }
};

}  // namespace

class TestBanner : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;
    HttpImageServer m_http;

    // Valid between initTestCase and cleanupTestCase. All tests share this one fetcher and its
    // cache folder, so a file fetched by one test is at hand for the next.
    RemoteImageFetcher* fetcher() const { return RemoteImageFetcher::m_instance; }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        // The environment comes before the fetcher, whose cache folder lies under the
        // configuration folder.
        widgettest::setUpEnvironment(m_config);
        RemoteImageFetcher::createInstance(nullptr);
        HttpImageServer::Route png;
        png.body = HttpImageServer::png(40, 20);
        m_http.addRoute(QStringLiteral("/img/a.png"), png);
        HttpImageServer::Route gif;
        gif.body = HttpImageServer::animatedGif();
        gif.contentType = "image/gif";
        m_http.addRoute(QStringLiteral("/anim.gif"), gif);
        // The same animation under several addresses: cached files and request counts go by
        // address, so each test starts with an uncached image and its own count.
        m_http.addRoute(QStringLiteral("/reload.gif"), gif);
        m_http.addRoute(QStringLiteral("/release.gif"), gif);
        HttpImageServer::Route tall;
        // More than three times the height a banner may take, so the cap has to act.
        tall.body = HttpImageServer::png(40, 1000);
        m_http.addRoute(QStringLiteral("/tall.png"), tall);
        HttpImageServer::Route wide;
        wide.body = HttpImageServer::png(1000, 100);
        m_http.addRoute(QStringLiteral("/wide.png"), wide);
        HttpImageServer::Route temporary = png;
        // A copy of the PNG route that differs just in asking not to be cached. Such images are
        // announced as temporary and stored apart.
        temporary.noCache = true;
        m_http.addRoute(QStringLiteral("/t/nocache.png"), temporary);
        m_http.addRoute(QStringLiteral("/t/again.png"), temporary);
        HttpImageServer::Route text;
        // The address ends in .png and the download succeeds, but the content cannot be decoded,
        // so the failure comes after the transfer.
        text.body = "this is no image";
        text.contentType = "text/plain";
        m_http.addRoute(QStringLiteral("/text.png"), text);
        HttpImageServer::Route endless;
        // Together with the silent route below, this covers a server that does not stop sending
        // and one that does not answer.
        endless.kind = HttpImageServer::Endless;
        m_http.addRoute(QStringLiteral("/endless.png"), endless);
        HttpImageServer::Route silent;
        silent.kind = HttpImageServer::Silent;
        m_http.addRoute(QStringLiteral("/silent.png"), silent);
    }
    void cleanupTestCase() { RemoteImageFetcher::destroyInstance(); }

    // Must be the first test to use /img/a.png, as it counts that address's requests from zero. Qt
    // Test runs the slots in the order of declaration.
    void webRequestIsCachedAndAnsweredOnce() {
        QSignalSpy available(fetcher(), &RemoteImageFetcher::bannerAvailable);
        const QUrl url(m_http.url(QStringLiteral("/img/a.png")));
        // An empty result means the file is not at hand; the answer then follows through
        // bannerAvailable.
        QCOMPARE(fetcher()->requestImage(url, 1, 0, RemoteImageFetcher::BANNER), QString());
        // Asked again while it runs: merged, both connections told once.
        QCOMPARE(fetcher()->requestImage(url, 2, 0, RemoteImageFetcher::BANNER), QString());
        QCOMPARE(fetcher()->requestImage(url, 2, 0, RemoteImageFetcher::BANNER), QString());
        // Three calls came from two connections. Connection 2 asked twice and is still told once,
        // which makes two signals and one request.
        QTRY_COMPARE_WITH_TIMEOUT(available.count(), 2, kWaitMs);
        QCOMPARE(m_http.requests(QStringLiteral("/img/a.png")), 1);
        QCOMPARE(m_http.lastUserAgent(), QByteArray("Vocamesh3-ImageFetcher-1.0"));
        const QString file = RemoteImageFetcher::cacheRoot() + QStringLiteral("127.0.0.1/img/a.png");
        // The signal carries the connection, the file and whether the file is temporary, in that
        // order.
        QCOMPARE(available.at(0).at(1).toString(), file);
        QCOMPARE(available.at(0).at(2).toBool(), false);
        // A set, since the order in which the waiting connections are told is not part of the
        // contract.
        QSet<quint64> told{available.at(0).at(0).toULongLong(), available.at(1).at(0).toULongLong()};
        QCOMPARE(told, (QSet<quint64>{1, 2}));
        // Cached: answered at once, without a request.
        QCOMPARE(fetcher()->requestImage(url, 3, 0, RemoteImageFetcher::BANNER), file);
        // The request count is unchanged, so connection 3 was answered from the file.
        QCOMPARE(m_http.requests(QStringLiteral("/img/a.png")), 1);
    }

    void localPaths_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("relative");
        QTest::newRow("plain") << "http://host/a/b.png" << "host/a/b.png";
        // Port 8443 and https leave no trace in the path, so this address shares its file with the
        // plain one above.
        QTest::newRow("port and scheme ignored") << "https://host:8443/a/b.png" << "host/a/b.png";
        // The query becomes part of the file name, with "?", "=" and "&" percent-encoded, so
        // images that differ just in their query do not overwrite each other.
        QTest::newRow("query") << "http://host/p.png?a=1&b=2" << "host/p.png%3Fa%3D1%26b%3D2";
        // A colon in a folder name turns into an underscore, unlike the percent-encoding used for
        // the query.
        QTest::newRow("colon in folder") << "http://host/x:y/p.png" << "host/x_y/p.png";
        QTest::newRow("climbing out") << "http://host/../../../../etc/p.png" << "";
        QTest::newRow("no file name") << "http://host/folder/" << "";
    }
    void localPaths() {
        QFETCH(QString, url);
        QFETCH(QString, relative);
        const QString path = RemoteImageFetcher::localPathForUrl(QUrl(url));
        // An empty expectation allows two outcomes. cleanPath resolves any climbing before the
        // prefix is compared, and cacheRoot() ends in a slash, so a neighbouring folder whose name
        // merely begins the same does not match.
        if (relative.isEmpty()) {
            // Refused, or at least kept inside the cache folder.
            QVERIFY2(path.isEmpty() || (QDir::cleanPath(path).startsWith(RemoteImageFetcher::cacheRoot()) &&
                                        !path.contains(QStringLiteral(".."))),
                     qPrintable(path));
        } else {
            QCOMPARE(path, RemoteImageFetcher::cacheRoot() + relative);
        }
    }

    void onlyWebSchemesAreFetched_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("ftp") << "ftp://127.0.0.1/x.png";
        QTest::newRow("data") << "data:image/png;base64,AAAA";
    }
    void onlyWebSchemesAreFetched() {
        QFETCH(QString, url);
        // Watching has to start before the call, because the refusal is logged while requestImage
        // runs.
        LogLines log;
        // A request under way returns an empty string too, so the log line is what shows that this
        // one was refused.
        QCOMPARE(fetcher()->requestImage(QUrl(url), 1, 0, RemoteImageFetcher::BANNER), QString());
        QVERIFY(log.contains(QStringLiteral("Refused remote image")));
    }

    void unmakeableCacheFolderAnswersEmpty() {
        // A file where the host's folder belongs: the folder cannot be made,
        // whoever runs the test (mode bits would not stop root).
        QVERIFY(QDir().mkpath(RemoteImageFetcher::cacheRoot()));
        // Cached images lie in a folder named after their host. A plain file of that name makes
        // mkpath fail.
        QFile blocker(RemoteImageFetcher::cacheRoot() + QStringLiteral("localhost"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LogLines log;
        const QUrl url(m_http.url(QStringLiteral("/img/a.png")).replace(QStringLiteral("127.0.0.1"),
                                                                        QStringLiteral("localhost")));
        QCOMPARE(fetcher()->requestImage(url, 1, 0, RemoteImageFetcher::BANNER), QString());
        QVERIFY(log.contains(QStringLiteral("Failed to create remote image targetDir: ")));
        // The one request is that of webRequestIsCachedAndAnsweredOnce, which has to run before
        // this. The failed folder stopped the fetch before it reached the server.
        QCOMPARE(m_http.requests(QStringLiteral("/img/a.png")), 1);
        // Later requests for localhost need this name for their folder.
        blocker.remove();
    }

    void vmxImageLinksAreNotAtHandYet() {
        QCOMPARE(fetcher()->requestVmxImage(QStringLiteral("vmximage://a.png?channel=1&path=/"), 1,
                                            RemoteImageFetcher::BANNER),
                 QString());
    }

    // Movies are shared by address and counted by use: both banners must point to the same object,
    // fetched once.
    void oneMovieForTwoBanners() {
        const QString url = m_http.url(QStringLiteral("/anim.gif"));
        Banner first(11);
        Banner second(12);
        // The key is the 16-bit checksum of the address in UTF-8.
        QCOMPARE(Banner::bannerKey(url), qChecksum(QByteArrayView(url.toUtf8())));
        // Both banners ask before the image has arrived, so their requests merge and each is told
        // when it comes.
        first.setBanner(url, 0);
        second.setBanner(url, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!first.isHidden() && !second.isHidden(), kWaitMs);
        QCOMPARE(m_http.requests(QStringLiteral("/anim.gif")), 1);
        QVERIFY(first.bannerMovie());
        QCOMPARE(first.bannerMovie(), second.bannerMovie());
        QCOMPARE(first.bannerMovie()->useCount(), quint16(2));
        QCOMPARE(first.bannerMovie()->frameCount(), 2);
        // Shows that the shared movie really plays, not just that it was loaded.
        QCOMPARE(first.bannerMovie()->state(), QMovie::Running);
        // Setting the same address again does not count twice: counted
        // twice and released once, the movie was never freed.
        first.setBanner(url, 0);
        QCOMPARE(first.bannerMovie()->useCount(), quint16(2));
    }

    void sameAddressAgainStillFreesTheTemporaryFile() {
        // The server sends its banner settings again (as on every change of
        // another banner value). The banner counts once, so its release at
        // disconnection frees the movie and deletes the temporary file;
        // counted twice, both stayed for the rest of the run.
        QSignalSpy available(fetcher(), &RemoteImageFetcher::bannerAvailable);
        const QString url = m_http.url(QStringLiteral("/t/again.png"));
        // Compared with the count at the start rather than with zero, so movies held elsewhere do
        // not matter.
        const int before = BannerMovie::registeredCount();
        Banner banner(52);
        banner.setBanner(url, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!banner.isHidden(), kWaitMs);
        QCOMPARE(available.count(), 1);
        // The third argument marks the file as temporary: it belongs to the movie and goes with
        // it.
        QVERIFY(available.at(0).at(2).toBool());
        const QString file = available.at(0).at(1).toString();
        QVERIFY(QFileInfo::exists(file));
        banner.setBanner(url, 0);
        // Not kept, the image is fetched again and arrives once more.
        QTRY_COMPARE_WITH_TIMEOUT(available.count(), 2, kWaitMs);
        // Checked after the second arrival, since both setting the address and receiving the image
        // are places where a use could be counted again.
        QCOMPARE(banner.bannerMovie()->useCount(), quint16(1));
        // Takes the count from 1 to 0, which drops the movie from the register and deletes its
        // file.
        banner.onDisconnected();
        QCOMPARE(BannerMovie::registeredCount(), before);
        QVERIFY(!QFileInfo::exists(file));
    }

    void reloadDeletesAndFetchesAgain() {
        // Two tabs share the banner; one reload refreshes both.
        const QString url = m_http.url(QStringLiteral("/reload.gif"));
        Banner first(21);
        Banner second(22);
        // An interval of one second, so that a reload happens within the test.
        first.setBanner(url, 1);
        second.setBanner(url, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!first.isHidden() && !second.isHidden(), kWaitMs);
        // Kept to show later that the reload refills this same object. Replacing it would leave
        // the other banner with a stale movie.
        BannerMovie* movie = first.bannerMovie();
        QCOMPARE(second.bannerMovie(), movie);
        const QString file = movie->fileName();
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(movie->isReloading());
        // Set up before the first interval ends, so the first reload is counted.
        QSignalSpy reloaded(movie, &BannerMovie::reloadBanner);
        // A cached file would be answered without a request: a second
        // request shows the reload deleted it.
        QTRY_COMPARE_WITH_TIMEOUT(m_http.requests(QStringLiteral("/reload.gif")), 2, kWaitMs);
        // One signal for two banners: the timer belongs to the shared movie and not to each
        // banner.
        QCOMPARE(reloaded.count(), 1);
        // The second request being counted does not mean its answer has arrived, so the test waits
        // until the movie has its file again.
        QTRY_COMPARE_WITH_TIMEOUT(movie->fileName(), file, kWaitMs);
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(movie->state(), QMovie::Running);
        QCOMPARE(first.bannerMovie(), movie);
        QCOMPARE(second.bannerMovie(), movie);
        // Both banners must let go, or the movie would stay and fetch again every second during
        // later tests.
        first.onDisconnected();
        second.onDisconnected();
    }

    // The reload interval is the server's number of seconds. Multiplied to
    // milliseconds in 32 bits it wrapped: 4294968 s became a reload every
    // 704 ms (the image deleted and fetched again without end), and the
    // seconds from 2147484 on turned negative and never reloaded.
    void longReloadIntervalsDoNotWrap_data() {
        QTest::addColumn<unsigned>("seconds");
        QTest::addColumn<int>("milliseconds");
        QTest::newRow("one minute") << 60u << 60000;
        // 4294968 s are 4294968000 ms, which is 704 above 2^32. The expected value is the cap
        // instead, 2147483647 ms or nearly 25 days.
        QTest::newRow("wraps to 704 ms") << 4294968u << std::numeric_limits<int>::max();
        // 3000000 s are 3000000000 ms, above the int limit. Cut to 32 signed bits that would be
        // -1294967296.
        QTest::newRow("turned negative") << 3000000u << std::numeric_limits<int>::max();
        QTest::newRow("largest") << std::numeric_limits<unsigned>::max() << std::numeric_limits<int>::max();
    }
    void longReloadIntervalsDoNotWrap() {
        QFETCH(unsigned, seconds);
        QFETCH(int, milliseconds);
        const QString url = m_http.url(QStringLiteral("/img/a.png"));
        Banner banner(61);
        banner.setBanner(url, seconds);
        QTRY_VERIFY_WITH_TIMEOUT(!banner.isHidden(), kWaitMs);
        QVERIFY(banner.bannerMovie());
        // The movie's interval is read directly, as waiting for it to pass is out of the question.
        QCOMPARE(banner.bannerMovie()->reloadInterval(), milliseconds);
        banner.onDisconnected();
    }

    void tallImageIsShown300High() {
        QWidget tab;
        auto* layout = new QVBoxLayout(&tab);
        // The tab owns the banner through the parent, so it is freed when the tab leaves scope.
        auto* banner = new Banner(31, &tab);
        layout->addWidget(banner);
        // The stretch takes the spare height. Without it the layout could hand that to the banner,
        // and its height would say nothing about the image.
        layout->addStretch();
        tab.resize(400, 800);
        // Heights are worked out by the layout of a visible window, so the tab has to be on screen
        // before the image is set.
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        banner->setBanner(m_http.url(QStringLiteral("/tall.png")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!banner->isHidden(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(banner->height(), Banner::kMaximumHeight, kWaitMs);
        // Written as a number, so that a change to kMaximumHeight is noticed here.
        QCOMPARE(banner->maximumHeight(), 300);
        // QSize(-1, -1) is Qt's way of stating no minimum, so the image does not stop the tab from
        // being made smaller.
        QCOMPARE(banner->minimumSizeHint(), QSize(-1, -1));
    }

    void wideImageIsFittedToTheWidth() {
        QWidget tab;
        auto* layout = new QVBoxLayout(&tab);
        auto* banner = new FitBanner(32, &tab);
        layout->addWidget(banner);
        layout->addStretch();
        // Half the image's width, so fitting has to shrink it. Layout margins make the banner
        // narrower than 500: at a width of 480 the height should be 48, give or take one pixel for
        // rounding.
        tab.resize(500, 400);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        banner->setBanner(m_http.url(QStringLiteral("/wide.png")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!banner->isHidden(), kWaitMs);
        QCOMPARE(banner->resizeMode(), int(Banner::FitToWidth));
        // 1000 x 100 scaled to the banner's width keeps the ratio 10:1.
        QTRY_VERIFY_WITH_TIMEOUT(banner->width() > 0 && qAbs(banner->height() - banner->width() / 10) <= 1, kWaitMs);
    }

    void disconnectReleases() {
        const QString url = m_http.url(QStringLiteral("/release.gif"));
        const int before = BannerMovie::registeredCount();
        // On the heap, because it is deleted in the middle of the test while the second banner
        // lives on.
        auto* first = new Banner(41);
        Banner second(42);
        first->setBanner(url, 0);
        second.setBanner(url, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!first->isHidden() && !second.isHidden(), kWaitMs);
        // Two banners add one movie to the register.
        QCOMPARE(BannerMovie::registeredCount(), before + 1);

        first->onDisconnected();
        QVERIFY(first->isHidden());
        QVERIFY(!first->movie());
        // With the address cleared, setting the same one after a reconnect counts as new and takes
        // up the movie again.
        QVERIFY(first->bannerUrl().isEmpty());
        // The other tab keeps its animation. It got the movie the first one
        // made when the image arrived, and counts itself then: uncounted, it
        // lost the movie with the first tab's release and showed nothing.
        QVERIFY(second.bannerMovie());
        QCOMPARE(second.bannerMovie()->useCount(), quint16(1));
        delete first;  // a disconnected banner releases nothing twice
        // The destructor releases as well, so it must see that onDisconnected already did. A
        // second release would take the count from 1 to 0 and free the movie under the other
        // banner.
        QCOMPARE(second.bannerMovie()->useCount(), quint16(1));

        second.onDisconnected();
        // The last user is gone, so the shared movie leaves the register.
        QCOMPARE(BannerMovie::registeredCount(), before);
        QVERIFY(!second.movie());

        // Reconnecting with the same address shows it again.
        second.setBanner(url, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!second.isHidden(), kWaitMs);
        second.onDisconnected();
    }

    void temporaryBannerGoesWithItsMovie() {
        QSignalSpy available(fetcher(), &RemoteImageFetcher::bannerAvailable);
        Banner banner(51);
        banner.setBanner(m_http.url(QStringLiteral("/t/nocache.png")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!banner.isHidden(), kWaitMs);
        QCOMPARE(available.count(), 1);
        QCOMPARE(available.at(0).at(2).toBool(), true);
        const QString file = available.at(0).at(1).toString();
        // Temporary images lie under "temp" with the same host and path below it, apart from the
        // lasting cache.
        QCOMPARE(file, RemoteImageFetcher::cacheRoot() + QStringLiteral("temp/127.0.0.1/t/nocache.png"));
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(RemoteImageFetcher::cacheRoot() + QStringLiteral("127.0.0.1/t")));
        banner.onDisconnected();
        QVERIFY(!QFileInfo::exists(file));
        // Removing the file also removes the folders it leaves empty, up to but not including the
        // cache root.
        QVERIFY(!QFileInfo::exists(RemoteImageFetcher::cacheRoot() + QStringLiteral("temp")));
        QVERIFY(QFileInfo(RemoteImageFetcher::cacheRoot()).isDir());
    }

    void removalStaysInsideTheCache_data() {
        QTest::addColumn<QString>("relative");  // to the configuration folder
        QTest::addColumn<bool>("removed");
        QTest::newRow("inside") << "cache/remote/x/y/z.png" << true;
        QTest::newRow("beside the cache") << "settings-like.png" << false;
        // The text begins with the cache folder, so a plain prefix check would accept it.
        // Resolved, the three ".." undo x, remote and cache, and the path ends at escape.png in
        // the configuration folder.
        QTest::newRow("climbing out") << "cache/remote/x/../../../escape.png" << false;
        // The root itself is not a file in the cache and must be refused, even when it is empty.
        QTest::newRow("cache folder itself") << "cache/remote" << false;
    }
    void removalStaysInsideTheCache() {
        QFETCH(QString, relative);
        QFETCH(bool, removed);
        const QString config = ConfigLocation::configPath();
        const QString path = config + relative;
        // The file is made at the resolved place, while removeCachedFile gets the path as written,
        // so that it has to do the resolving.
        QString target = QDir::cleanPath(path);
        // The row for the cache folder itself needs a directory, where the others need a file.
        if (!relative.endsWith(QLatin1String("remote"))) {
            QVERIFY(QDir().mkpath(QFileInfo(target).path()));
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
        } else {
            QVERIFY(QDir().mkpath(target));
        }
        // The answer and the disk are checked separately: a refusal must also leave the target in
        // place.
        QCOMPARE(RemoteImageFetcher::removeCachedFile(path), removed);
        QCOMPARE(!QFileInfo::exists(target), removed);
        if (removed) {
            // Its empty folders went, the cache folder stayed.
            QVERIFY(!QFileInfo::exists(config + QStringLiteral("cache/remote/x")));
            QVERIFY(QFileInfo(config + QStringLiteral("cache/remote")).isDir());
        }
        // Clears away the files whose removal was refused.
        QFile::remove(target);
    }

    void noImageLeavesAPlaceholderAndIsFetchedAgain() {
        LogLines log;
        QSignalSpy available(fetcher(), &RemoteImageFetcher::bannerAvailable);
        const QUrl url(m_http.url(QStringLiteral("/text.png")));
        QCOMPARE(fetcher()->requestImage(url, 1, 0, RemoteImageFetcher::BANNER), QString());
        // Waits for the message about the unusable image, which comes after the download has
        // finished.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("No banner, refusing to display")), kWaitMs);
        const QString file = RemoteImageFetcher::localPathForUrl(url);
        QCOMPARE(QFileInfo(file).size(), 0);
        // A file of size 0 does not count as cached, so the same address leads to a second
        // request.
        QCOMPARE(fetcher()->requestImage(url, 1, 0, RemoteImageFetcher::BANNER), QString());
        QTRY_COMPARE_WITH_TIMEOUT(m_http.requests(QStringLiteral("/text.png")), 2, kWaitMs);
        // Content that cannot be shown is not announced, so no banner tries to load it.
        QCOMPARE(available.count(), 0);
    }

    void endlessAnswerStopsAtTheCap() {
        LogLines log;
        QSignalSpy available(fetcher(), &RemoteImageFetcher::bannerAvailable);
        const QUrl url(m_http.url(QStringLiteral("/endless.png")));
        QCOMPARE(fetcher()->requestImage(url, 1, 0, RemoteImageFetcher::BANNER), QString());
        // Longer than the other waits, since everything up to the cap has to be transferred first.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("larger than")), 60000);
        // At least the cap was sent, so the download was not cut off too early.
        QVERIFY(m_http.endlessBytesSent() >= RemoteImageFetcher::kMaximumDownloadBytes);
        // The part already received must not stay, or later requests would take it for a cached
        // image.
        QVERIFY(!QFileInfo::exists(RemoteImageFetcher::localPathForUrl(url)));
        // The connection has to be closed as well; merely ignoring the data would leave the server
        // sending.
        QTRY_COMPARE_WITH_TIMEOUT(m_http.openConnections(), 0, kWaitMs);
        QCOMPARE(available.count(), 0);
    }

    void stalledAnswerTimesOut() {
        LogLines log;
        // Shortened to 300 ms to keep the wait brief. The fetcher is shared, so the default is put
        // back at the end.
        fetcher()->setTransferTimeoutForTesting(300);
        const QUrl url(m_http.url(QStringLiteral("/silent.png")));
        QCOMPARE(fetcher()->requestImage(url, 1, 0, RemoteImageFetcher::BANNER), QString());
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Failed to download remote image")), kWaitMs);
        QVERIFY(!QFileInfo::exists(RemoteImageFetcher::localPathForUrl(url)));
        fetcher()->setTransferTimeoutForTesting(RemoteImageFetcher::kDefaultTransferTimeoutMs);
    }

    void taggedImageLinks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        // The tags are matched without regard to case: the opening one is in capitals here, the
        // closing one is not.
        QTest::newRow("tags removed") << "[IMG]vmximage://b.png?channel=1[/img]" << "vmximage://b.png?channel=1";
        // Tags are taken off vmximage links only, so this text stays as it is.
        QTest::newRow("web address keeps tags") << "[img]http://h/b.png[/img]" << "[img]http://h/b.png[/img]";
        QTest::newRow("plain link") << "vmximage://b.png?channel=1" << "vmximage://b.png?channel=1";
    }
    void taggedImageLinks() {
        QFETCH(QString, text);
        QFETCH(QString, address);
        Banner banner(61);
        banner.setBanner(text, 0);
        QCOMPARE(banner.bannerUrl(), address);
        // No image is at hand for any of these addresses, so the banner has nothing to show.
        QVERIFY(banner.isHidden());
    }

    void clicksOpenOnlyWebAndServerLinks() {
        UrlSink sink;
        const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("vmxserver"),
                                  QStringLiteral("mailto"), QStringLiteral("file"), QStringLiteral("javascript")};
        // The refused schemes get the handler too. A link that slipped through would then show up
        // in the sink instead of starting a program on the desktop.
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &sink, "open");
        LogLines log;
        UrlClickLabel label;
        label.resize(100, 20);
        const QStringList links{QStringLiteral("http://example.org/"), QStringLiteral("https://example.org/"),
                                QStringLiteral("vmxserver://voice.example.org?port=9987"),
                                QStringLiteral("mailto:admin@example.org"), QStringLiteral("file:///etc/passwd"),
                                QStringLiteral("javascript:alert(1)")};
        for (const QString& link : links) {
            label.setUrl(QUrl(link));
            // The hand appears for any address that is set, also for one a click will refuse.
            QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
            QTest::mouseClick(&label, Qt::LeftButton);
            // The right button must open nothing: with it the list below would hold six entries
            // instead of three.
            QTest::mouseClick(&label, Qt::RightButton);
        }
        // The handlers refer to the local sink, so they are taken back before it is destroyed.
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
        // The exact list, in click order: http, https and vmxserver once each, and none of the
        // other three.
        QCOMPARE(sink.opened,
                 (QList<QUrl>{QUrl(links[0]), QUrl(links[1]), QUrl(links[2])}));
        QVERIFY(log.contains(QStringLiteral("Refused to open a link of scheme \"mailto\"")));
        QVERIFY(log.contains(QStringLiteral("Refused to open a link of scheme \"file\"")));
        // An empty address makes the label plain again, so the arrow has to return.
        label.setUrl(QUrl());
        QCOMPARE(label.cursor().shape(), Qt::ArrowCursor);
    }
};

QTEST_MAIN(TestBanner)
#include "tst_banner.moc"
