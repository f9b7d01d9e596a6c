// The image fetcher's server half: the "vmximage://" link table, the cache
// path a link gets (hostile links never leave the cache folder), the clean
// up of the cache's temporary folder at start and its refusal of other
// folders, and requests the library refuses.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <vmxclient/vmxclient.h>

#include "foundation/configlocation.h"
#include "foundation/remoteimagefetcher.h"
#include "foundation/uilog.h"

using Link = RemoteImageFetcher::VmxImageLink;

// Checks the fetcher in two stages: the static steps that turn a link's text into a parsed link, a
// remote name and a local path, then a live instance that is sent requests and made to clean
// folders. Qt Test calls initTestCase first, and its redirect puts cacheRoot() below a temporary
// folder for all later slots. Tests that need an instance create the singleton themselves and
// destroy it at their end, and some watch its log lines through an observer. The cache folder is
// shared and not emptied between tests, so a file left by one test can be found by a later one.
class TestRemoteImageFetcherVmx : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and removes its folder when destroyed, so cached files
    // written by one slot stay there for the next.
    QTemporaryDir m_config;

private slots:
    void initTestCase() {
        ConfigLocation::Inputs in;
        const QString path = m_config.path() + QLatin1Char('/');
        // The path is captured by copy because the function is called after this slot has
        // returned.
        in.environmentValue = [path] { return path; };
        ConfigLocation::setInputsForTesting(in);
        // A failure here makes Qt Test skip the test functions, so none of them writes into a real
        // configuration folder.
        QVERIFY(ConfigLocation::configPath().startsWith(m_config.path()));
    }

    // For rows whose result is not LinkOk the columns after it are placeholders that linkTable
    // never compares.
    void linkTable_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("result");
        QTest::addColumn<quint64>("channel");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("local");  // below the cache root; empty: refused
        const int ok = RemoteImageFetcher::LinkOk;
        QTest::newRow("written form") << "vmximage://pic.png?channel=5&path=/banners" << ok << quint64(5) << ""
                                      << "/banners/pic.png" << "channel5/banners/pic.png";
        QTest::newRow("capital scheme") << "VMXIMAGE://pic.png?channel=5&path=/b" << ok << quint64(5) << ""
                                        << "/b/pic.png" << "channel5/b/pic.png";
        // The last "&" is followed by an empty part without "=", which fails the whole link
        // although channel=5 was readable.
        QTest::newRow("trailing &") << "vmximage://pic.png?channel=5&" << int(RemoteImageFetcher::LinkBadPart)
                                    << quint64(0) << "" << "" << "";
        QTest::newRow("channel not a number") << "vmximage://pic.png?channel=abc"
                                              << int(RemoteImageFetcher::LinkBadChannel) << quint64(0) << "" << ""
                                              << "";
        QTest::newRow("channel before path") << "vmximage://pic.png?channel=7&path=/a/b/" << ok << quint64(7) << ""
                                             << "/a/b/pic.png" << "channel7/a/b/pic.png";
        // Order matters for the local path only: a channel that follows the path drops the folder
        // "a" from the cache path, while the remote name keeps it. In the row above, channel
        // first, both keep "/a/b".
        QTest::newRow("channel after path") << "vmximage://pic.png?path=/a&channel=7" << ok << quint64(7) << ""
                                            << "/a/pic.png" << "channel7/pic.png";
        QTest::newRow("no path") << "vmximage://pic.png?channel=3" << ok << quint64(3) << "" << "/pic.png"
                                 << "channel3/pic.png";
        // Without a channel the ID is 0 and the cache path gets no channel folder, so the file
        // lies directly below the root in "x".
        QTest::newRow("no channel") << "vmximage://pic.png?path=/x" << ok << quint64(0) << "" << "/x/pic.png"
                                    << "x/pic.png";
        QTest::newRow("password") << "vmximage://pic.png?channel=3&password=s3cret" << ok << quint64(3) << "s3cret"
                                  << "/pic.png" << "channel3/pic.png";
        // An empty value after "=" is accepted, unlike a part that has no "=" at all, and gives
        // the same result as leaving the password out.
        QTest::newRow("explicit empty password") << "vmximage://pic.png?channel=3&password=" << ok << quint64(3) << ""
                                                 << "/pic.png" << "channel3/pic.png";
        // The entity is decoded before the names are built, so both the remote and the local name
        // hold a plain "&".
        QTest::newRow("entities in the name") << "vmximage://a&amp;b.png?channel=3" << ok << quint64(3) << ""
                                              << "/a&b.png" << "channel3/a&b.png";
        QTest::newRow("not an image") << "vmximage://notes.txt?channel=3" << int(RemoteImageFetcher::LinkNotImage)
                                      << quint64(0) << "" << "" << "";
        QTest::newRow("no query") << "vmximage://pic.png" << int(RemoteImageFetcher::LinkNoMatch) << quint64(0) << ""
                                  << "" << "";
        // Hostile: the server's text must not choose a place outside the
        // cache folder.
        QTest::newRow("path up") << "vmximage://pic.png?channel=1&path=/../../.." << ok << quint64(1) << ""
                                 << "/../../../pic.png" << "";
        // Parsing accepts this link and the remote name keeps the dots; the refusal comes from
        // localPathForVmxImage, which returns an empty path.
        QTest::newRow("name up") << "vmximage://../x.png?channel=1" << ok << quint64(1) << "" << "/../x.png" << "";
        // A slash in the name is refused even though a/b.png would stay inside the cache. Folders
        // are accepted only through the path part.
        QTest::newRow("name with folder") << "vmximage://a/b.png?channel=1" << ok << quint64(1) << "" << "/a/b.png"
                                          << "";
        // The channel must be a number as a whole. "1/../2" is not cut down to 1, so its text
        // cannot reach a folder name.
        QTest::newRow("channel with folder") << "vmximage://pic.png?channel=1/../2"
                                             << int(RemoteImageFetcher::LinkBadChannel) << quint64(0) << "" << ""
                                             << "";
        // The escapes stand for single backslashes, so the path is /a\..\.. and the row expects a
        // refusal on all platforms, not just where a backslash separates folders.
        QTest::newRow("backslash path") << "vmximage://pic.png?channel=1&path=/a\\..\\.." << ok << quint64(1) << ""
                                        << "/a\\..\\../pic.png" << "";
    }
    void linkTable() {
        QFETCH(QString, link);
        QFETCH(int, result);
        QFETCH(quint64, channel);
        QFETCH(QString, password);
        QFETCH(QString, remote);
        QFETCH(QString, local);
        Link parsed;
        QCOMPARE(int(RemoteImageFetcher::parseVmxImageLink(link, &parsed)), result);
        // After a refused parse the fields of the link carry no promise, so nothing more is
        // compared.
        if (result != RemoteImageFetcher::LinkOk) return;
        QCOMPARE(parsed.channelID, channel);
        QCOMPARE(parsed.password, password);
        QCOMPARE(RemoteImageFetcher::remoteFileOf(parsed), remote);
        const QString path = RemoteImageFetcher::localPathForVmxImage(parsed);
        // The root is joined without a slash, so cacheRoot() has to end in one. For channel=3
        // without a path the result is the root followed by channel3/pic.png.
        QCOMPARE(path, local.isEmpty() ? QString() : QDir::cleanPath(RemoteImageFetcher::cacheRoot() + local));
    }

    // Oversized input has to come back from the parser, but whether it is accepted is left open.
    // Only a path that is actually handed out must lie in the cache.
    void hostileLinksStayInTheCache() {
        QStringList links = {QStringLiteral("vmximage://p.png?channel=1&path=") + QString(65536, QLatin1Char('a')),
                             QStringLiteral("vmximage://a.png?") + QString(10000, QLatin1Char('&')),
                             QStringLiteral("vmximage://a.png?x=y") + QString(10000, QLatin1Char('&')),
                             QStringLiteral("vmximage://") + QString(65536, QLatin1Char('.')) +
                                 QStringLiteral("png?channel=1")};
        // cleanPath strips the trailing slash and the check below adds exactly one. Without it a
        // sibling such as "cache2" would pass as being inside "cache".
        const QString root = QDir::cleanPath(RemoteImageFetcher::cacheRoot());
        for (const QString& link : links) {
            Link parsed;
            if (RemoteImageFetcher::parseVmxImageLink(link, &parsed) != RemoteImageFetcher::LinkOk) continue;
            const QString path = RemoteImageFetcher::localPathForVmxImage(parsed);
            if (!path.isEmpty()) QVERIFY2(path.startsWith(root + QLatin1Char('/')), qPrintable(path));
        }
    }

    void refusedLinksAnswerEmpty() {
        QStringList lines;
        uilog::setObserverForTesting([&](int, const QString& text, const QString&) { lines.append(text); });
        RemoteImageFetcher::createInstance(nullptr);
        RemoteImageFetcher* fetcher = RemoteImageFetcher::m_instance;
        QCOMPARE(fetcher->requestVmxImage(QString(), 1, RemoteImageFetcher::BANNER), QString());
        QCOMPARE(fetcher->requestVmxImage(QStringLiteral("vmximage://x.png"), 1, RemoteImageFetcher::BANNER),
                 QString());
        QVERIFY(lines.contains(QStringLiteral("Regexp failed to match trying to extract vmximage data")));
        QCOMPARE(fetcher->requestVmxImage(QStringLiteral("vmximage://x.png?channel=1&"), 1, RemoteImageFetcher::BANNER),
                 QString());
        QVERIFY(lines.contains(QStringLiteral("requestVmxImage failed to extract argumens")));
        // Emptied so that the count below covers this one request: a link that parses but has no
        // local path must log a single line.
        lines.clear();
        QCOMPARE(fetcher->requestVmxImage(QStringLiteral("vmximage://x.png?channel=1&path=/../.."), 1,
                                          RemoteImageFetcher::BANNER),
                 QString());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("Refused server image link")));
        // Nothing was made outside the cache, nor the cache folder itself.
        QVERIFY(!QFileInfo::exists(m_config.path() + QStringLiteral("/../pic.png")));
        // A cached valid image is answered at once without the library.
        const QString cached = RemoteImageFetcher::cacheRoot() + QStringLiteral("channel9/b/ok.png");
        // Saving an image does not create missing folders.
        QVERIFY(QDir().mkpath(QFileInfo(cached).path()));
        // A real picture is needed, because the fetcher answers from the cache only if the file is
        // a valid image.
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(cached));
        // Channel 9, path /b and name ok.png lead to channel9/b/ok.png, the file just saved.
        QCOMPARE(fetcher->requestVmxImage(QStringLiteral("vmximage://ok.png?channel=9&path=/b"), 1,
                                          RemoteImageFetcher::BANNER),
                 QDir::cleanPath(cached));
        // The library refuses (no connection 1): logged, nothing pending, so
        // the next request asks again.
        lines.clear();
        fetcher->requestVmxImage(QStringLiteral("vmximage://new.png?channel=9"), 1, RemoteImageFetcher::BANNER);
        fetcher->requestVmxImage(QStringLiteral("vmximage://new.png?channel=9"), 1, RemoteImageFetcher::BANNER);
        // Two lines prove that both calls reached the library. Had the first one stayed pending,
        // the second would not have logged its own refusal.
        QCOMPARE(lines.filter(QStringLiteral("Error requesting vmximage banner file: ")).size(), 2);
        RemoteImageFetcher::destroyInstance();
        uilog::setObserverForTesting({});
    }

    // Every line of the fetcher goes out without a channel word, at its
    // own level, whichever request refused.
    void linesCarryNoChannelWord_data() {
        QTest::addColumn<bool>("web");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("line");  // the start of the line
        QTest::addColumn<int>("level");
        // The bracket opens an IPv6 host that is never closed, so QUrl holds an invalid address
        // and the request ends before any network access.
        QTest::newRow("invalid address") << true << "http://[broken" << "Invalid URL: " << int(LogLevel_INFO);
        QTest::newRow("link without query") << false << "vmximage://x.png"
                                            << "Regexp failed to match trying to extract vmximage data"
                                            << int(LogLevel_WARNING);
        QTest::newRow("part without =") << false << "vmximage://x.png?channel=1&"
                                        << "requestVmxImage failed to extract argumens" << int(LogLevel_WARNING);
        // No test stores refused.png in the cache, so this request gets as far as the library.
        QTest::newRow("library refuses") << false << "vmximage://refused.png?channel=9"
                                         << "Error requesting vmximage banner file: " << int(LogLevel_ERROR);
    }
    void linesCarryNoChannelWord() {
        QFETCH(bool, web);
        QFETCH(QString, request);
        QFETCH(QString, line);
        QFETCH(int, level);
        // The field order matches the braces in the observer below, which fill level, text and
        // channel by position.
        struct Line {
            int level;
            QString text, channel;
        };
        QList<Line> lines;
        uilog::setObserverForTesting(
            [&](int l, const QString& text, const QString& channel) { lines.append({l, text, channel}); });
        RemoteImageFetcher::createInstance(nullptr);
        RemoteImageFetcher* fetcher = RemoteImageFetcher::m_instance;
        if (web)
            QCOMPARE(fetcher->requestImage(QUrl(request), 1, 0, RemoteImageFetcher::BANNER), QString());
        else
            QCOMPARE(fetcher->requestVmxImage(request, 1, RemoteImageFetcher::BANNER), QString());
        // Destroyed while the observer is still set, so the count of one covers creation, request
        // and destruction together.
        RemoteImageFetcher::destroyInstance();
        // The observer refers to the local list, so it is removed before that list goes out of
        // scope.
        uilog::setObserverForTesting({});
        QCOMPARE(lines.size(), 1);
        // Only the start is compared, since some lines end in details of the request or the error.
        QVERIFY2(lines.at(0).text.startsWith(line), qPrintable(lines.at(0).text));
        QCOMPARE(lines.at(0).level, level);
        QCOMPARE(lines.at(0).channel, QString());
    }

    void temporaryFolderCleanedAtStart() {
        // The leftovers are laid out before createInstance, because creating the instance is what
        // triggers the cleaning.
        const QString temp = RemoteImageFetcher::cacheRoot() + QStringLiteral("temp/host/a");
        QVERIFY(QDir().mkpath(temp));
        QFile f(temp + QStringLiteral("/banner.png"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Same "host" folder name as below temp, but directly under the root: cleaning must take
        // temp alone and spare pictures cached earlier.
        const QString kept = RemoteImageFetcher::cacheRoot() + QStringLiteral("host/keep.png");
        QVERIFY(QDir().mkpath(QFileInfo(kept).path()));
        QFile k(kept);
        QVERIFY(k.open(QIODevice::WriteOnly));
        k.close();
        RemoteImageFetcher::createInstance(nullptr);
        // Checked without running the event loop, so the cleaning has to be finished when
        // createInstance returns.
        QVERIFY(!QFileInfo::exists(RemoteImageFetcher::cacheRoot() + QStringLiteral("temp")));
        QVERIFY(QFileInfo::exists(kept));
        RemoteImageFetcher::destroyInstance();
    }

    void cleanupDirectoryRefusesOtherFolders() {
        QTemporaryDir other;
        const QString folder = other.path() + QStringLiteral("/plain");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        QFile f(folder + QStringLiteral("/sub/file"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A path holding both words could pass for an image cache and be emptied, so the refusal
        // could not be tested with it.
        if (folder.contains(QLatin1String("cache")) && folder.contains(QLatin1String("remote")))
            QSKIP("the temporary folder's name already holds both words");
        RemoteImageFetcher::cleanupDirectory(folder);
        // The file sits one level down, so this also shows that a refused folder is not entered.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/sub/file")));
        // Inside the image cache: emptied, the folder itself stays.
        const QString cache = RemoteImageFetcher::cacheRoot() + QStringLiteral("x");
        QVERIFY(QDir().mkpath(cache + QStringLiteral("/y")));
        QFile g(cache + QStringLiteral("/y/file"));
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.close();
        // The nested folder y and its file both have to go, which takes a recursive removal.
        RemoteImageFetcher::cleanupDirectory(cache);
        QVERIFY(QFileInfo(cache).isDir());
        QVERIFY(QDir(cache).isEmpty());
    }
};

// Supplies main() and runs the private slots. The .moc include after it is needed because a class
// with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestRemoteImageFetcherVmx)
#include "tst_remoteimagefetcher_vmx.moc"
