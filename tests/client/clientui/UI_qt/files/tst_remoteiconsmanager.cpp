// The server icon cache: ids to paths, the downloads it starts and their
// ends as the main window's signals, the cap of five downloads and the
// queue, remembered failures, the failure lines, and hostile icon files.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "files/remoteiconsmanager.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/singleton.h"

namespace {

// The server connection's side: records the downloads asked for and the
// lines printed into the tab.
class FakeIconServices : public RemoteIconsServices {
public:
    // One accepted download, in start order. folder + remote is the path the finished file must
    // have, as remote begins with a slash and folder has no trailing one.
    struct Request {
        uint64 handler = 0;
        QString remote;
        QString folder;
        anyID id = 0;
    };
    // The identifier holds characters such as / that would split a path, so init() runs it through
    // fileNameToBase64 before it becomes part of the cache folder.
    QString uid = QStringLiteral("serverUid+/=");
    QString folder;
    // Any non-zero value makes requestFile return it as the error; such a call is not recorded and
    // uses up no transfer id.
    unsigned int refuse = 0;
    // 0 plays a server whose tab is closed.
    uint64 tab = 1;
    QList<Request> requests;
    QStringList printed;
    // Accepted downloads are numbered 100, 101 and so on, so a test can pick a far higher number
    // as an id that was never given out.
    anyID nextId = 100;

    QString serverUniqueIdentifier(uint64) const override { return uid; }
    QString cacheFolder(uint64) const override { return folder; }
    // Only notes the download. Nothing ends until a test emits one of the TransferEvents signals,
    // so the tests decide when and in which order transfers finish.
    unsigned int requestFile(uint64 h, const QByteArray& remote, const QByteArray& f, anyID* id) override {
        if (refuse != 0) return refuse;
        *id = nextId++;
        requests.append({h, QString::fromUtf8(remote), QString::fromUtf8(f), *id});
        return 0;
    }
    uint64 serverTab(const QString& u) const override { return u == uid ? tab : 0; }
    void printServerMessage(uint64, const QString& html) override { printed.append(html); }
    // The name carries markup characters so the expected messages show whether it was escaped, and
    // S or C shows which kind of group was asked for: channel group 8 gives C<b>&8.
    QString groupName(uint64, uint64 group, bool server) const override {
        return QStringLiteral("%1<b>&%2").arg(server ? QStringLiteral("S") : QStringLiteral("C")).arg(group);
    }
    QString channelName(uint64, uint64 channel) const override { return QStringLiteral("Lobby <%1>").arg(channel); }
    // The quotes must come out as &quot; in the message. The client id is an anyID, so only what
    // is left after narrowing the owner id gets here.
    QString clientNickname(uint64, anyID client) const override { return QStringLiteral("\"nick\"%1").arg(client); }
    // The offset keeps the database id apart from the client id: client 5 must show up as 7005 in
    // the printed line.
    uint64 clientDatabaseID(uint64, anyID client) const override { return 7000 + client; }
};

// The main window's two transfer signals.
class TransferEvents : public QObject {
    Q_OBJECT
signals:
    void transferCompleted(anyID transferID);
    // handled is set by the receiver through the reference, so this works only with a direct
    // connection. The manager lives in the thread that emits, which gives one.
    void transferFailed(anyID transferID, bool& handled);

public:
    // Returns what the manager left in handled; false means it did not take the failure over. By
    // the time this returns, any queued request the failure let through has also started.
    bool fail(anyID id) {
        bool handled = false;
        emit transferFailed(id, handled);
        return handled;
    }
};

// The format is passed explicitly because cache names such as icon_6000 have no suffix to derive
// it from. A failed QVERIFY leaves only this helper; the calling test is marked failed but runs
// on.
void writeImage(const QString& path, int w, int h, const char* format = "PNG") {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 40));
    QVERIFY(image.save(path, format));
}

}  // namespace

// init() and cleanup() run around each test row, so every row starts with a new manager and new
// services. Only the temporary directory and the signal source last for the whole run.
class TestRemoteIconsManager : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Shared with the manager, so a test can change uid, folder, refuse or tab after init() and
    // the manager's next call sees the new value.
    std::shared_ptr<FakeIconServices> m_services;
    TransferEvents m_events;
    // Not owned here: cleanup() destroys the singleton, and the pointer is valid again only after
    // the next init().
    RemoteIconsManager* m_manager = nullptr;

    // Matches the remote name without its slash. The id is printed unsigned, so the largest one
    // gives icon_4294967295.
    QString cacheFile(quint32 id) const { return m_services->folder + QStringLiteral("/icon_") + QString::number(id); }
    // Completes the download by writing the file the library would have
    // written.
    void complete(const FakeIconServices::Request& request, int w = 16, int h = 16) {
        // The file has to be in place before the signal, because the manager inspects it while
        // handling the completion. That handling may start a queued download and grow the list
        // request refers to, so request must not be read after the emit.
        writeImage(request.folder + request.remote, w, h);
        emit m_events.transferCompleted(request.id);
    }

private slots:
    void init() {
        m_services = std::make_shared<FakeIconServices>();
        m_services->folder = m_dir.path() + QStringLiteral("/cache/") + fileNameToBase64(m_services->uid) +
                             QStringLiteral("/icons");
        QVERIFY(QDir().mkpath(m_services->folder));
        m_manager = RemoteIconsManager::instance();
        // The services go in before the first getIconPath call, which already needs the server's
        // identifier and cache folder.
        m_manager->setServices(m_services);
        connect(&m_events, &TransferEvents::transferCompleted, m_manager, &RemoteIconsManager::onTransferCompleted);
        connect(&m_events, &TransferEvents::transferFailed, m_manager, &RemoteIconsManager::onTransferFailed);
        // The trailing slash matters: the expected pack answers are this text followed directly by
        // group_<id>.png.
        IconManager::iconPackPath = QStringLiteral("/pack/default/");
    }
    void cleanup() {
        // m_events outlives the manager, so its connections are dropped first and the next init()
        // connects exactly once to the new instance.
        m_events.disconnect();
        SingletonBase::destroyAll();
        // A surviving instance would carry its pending transfers, queue and remembered failures
        // into the next row.
        QVERIFY(!RemoteIconsManager::hasInstance());
        QDir(m_services->folder).removeRecursively();
    }

    void idsToPaths_data() {
        // The rows sit on both sides of the borders: 0 is no icon, 1 to 999 come from the icon
        // pack, and from 1000 on the icon is a server file. An empty remote means that no download
        // may start.
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("remote");
        QTest::newRow("0: no icon") << 0u << QString() << QString();
        QTest::newRow("1: pack") << 1u << QStringLiteral("/pack/default/group_1.png") << QString();
        QTest::newRow("999: pack") << 999u << QStringLiteral("/pack/default/group_999.png") << QString();
        QTest::newRow("1000: server") << 1000u << QString() << QStringLiteral("/icon_1000");
        QTest::newRow("top bit: unsigned") << 4294967295u << QString() << QStringLiteral("/icon_4294967295");
    }
    void idsToPaths() {
        QFETCH(quint32, id);
        QFETCH(QString, answer);
        QFETCH(QString, remote);
        // A server icon that is not cached yet also answers with an empty path; only the recorded
        // request tells it from id 0.
        QCOMPARE(m_manager->getIconPath(1, id, 5, RemoteIconsManager::OwnerChannel, 0), answer);
        if (remote.isEmpty()) {
            QVERIFY(m_services->requests.isEmpty());
            return;
        }
        QCOMPARE(m_services->requests.size(), 1);
        QCOMPARE(m_services->requests[0].remote, remote);
        QCOMPARE(m_services->requests[0].folder, m_services->folder);
    }

    void twoRequestsOneTransfer() {
        QSignalSpy available(m_manager, &RemoteIconsManager::iconAvailable);
        QCOMPARE(m_manager->getIconPath(1, 1234, 5, RemoteIconsManager::OwnerChannel, 0), QString());
        // The second asker joins the running transfer. It is not announced separately: the one
        // signal below carries the first asker's owner 5 and its type.
        QCOMPARE(m_manager->getIconPath(1, 1234, 6, RemoteIconsManager::OwnerClient, 0), QString());
        QCOMPARE(m_services->requests.size(), 1);
        complete(m_services->requests[0]);
        // No waiting is needed, since the signals are delivered directly and complete() returns
        // after the manager has finished.
        QCOMPARE(available.size(), 1);
        // Taking the entry out empties the spy, so the check for 0 at the end counts only what
        // came later.
        const QList<QVariant> args = available.takeFirst();
        QCOMPARE(args[0].toString(), m_services->uid);
        QCOMPARE(args[1].value<quint32>(), 1234u);
        QCOMPARE(args[2].value<uint64>(), uint64(5));
        QCOMPARE(args[3].toInt(), int(RemoteIconsManager::OwnerChannel));
        QCOMPARE(args[4].toString(), cacheFile(1234));
        // Now cached: answered at once, nothing asked again.
        QCOMPARE(m_manager->getIconPath(1, 1234, 6, RemoteIconsManager::OwnerClient, 0), cacheFile(1234));
        QCOMPARE(m_services->requests.size(), 1);
        // A second completion of the same transfer (every tab connects)
        // changes nothing.
        emit m_events.transferCompleted(m_services->requests[0].id);
        QCOMPARE(available.size(), 0);
    }

    void fiveInFlightAndTheQueue() {
        // 8 icons painted 20 times make 160 calls, yet only ids 2000 to 2004 start and 2005 to
        // 2007 wait.
        for (quint32 id = 2000; id < 2008; ++id)
            for (int paint = 0; paint < 20; ++paint)
                m_manager->getIconPath(1, id, id, RemoteIconsManager::OwnerChannel, 0);
        QCOMPARE(m_services->requests.size(), RemoteIconsManager::MaxParallelTransfers);
        // One waiting request per icon however often it is painted.
        QCOMPARE(m_manager->queuedCountForTesting(), 3);
        // A success and a failure each start exactly one waiting request.
        complete(m_services->requests[0]);
        QCOMPARE(m_services->requests.size(), 6);
        // The queue is served in order: 2005 was the first icon that found no free slot.
        QCOMPARE(m_services->requests[5].remote, QStringLiteral("/icon_2005"));
        // The failure of 2001 starts 2006, which leaves 2007 waiting and the five slots full
        // again.
        QVERIFY(m_events.fail(m_services->requests[1].id));
        QCOMPARE(m_services->requests.size(), 7);
        QCOMPARE(m_manager->queuedCountForTesting(), 1);
        QCOMPARE(m_manager->pendingCountForTesting(), 5);
    }

    void queuedRequestThatStartsNothingLetsTheNextStart() {
        // These five take all the slots, so the next two asks can only queue.
        for (quint32 id = 3000; id < 3005; ++id) m_manager->getIconPath(1, id, id, RemoteIconsManager::OwnerChannel, 0);
        // Queued: 3100 (which fails meanwhile through another route: its
        // file is already there) and 3101.
        m_manager->getIconPath(1, 3100, 1, RemoteIconsManager::OwnerChannel, 0);
        m_manager->getIconPath(1, 3101, 1, RemoteIconsManager::OwnerChannel, 0);
        // Written after 3100 was queued; had the file been there earlier, the ask would have been
        // answered from the cache and nothing queued.
        writeImage(cacheFile(3100), 16, 16);
        QCOMPARE(m_manager->queuedCountForTesting(), 2);
        // One slot comes free. 3100 has its turn first but needs no transfer, so the manager must
        // go on to 3101 at once; otherwise no later end might come to wake the queue for it.
        QVERIFY(m_events.fail(m_services->requests[0].id));
        // 3100 is cached (it is judged, nothing downloaded), so 3101 starts.
        QCOMPARE(m_services->requests.last().remote, QStringLiteral("/icon_3101"));
        QCOMPARE(m_manager->queuedCountForTesting(), 0);
    }

    void failureMemory() {
        QSignalSpy available(m_manager, &RemoteIconsManager::iconAvailable);
        m_manager->getIconPath(1, 4000, 9, RemoteIconsManager::OwnerChannel, 0);
        QVERIFY(m_events.fail(m_services->requests[0].id));
        m_manager->getIconPath(1, 4000, 9, RemoteIconsManager::OwnerChannel, 0);
        // The memory belongs to the icon and not to the asker: another owner and type do not start
        // a download either.
        m_manager->getIconPath(1, 4000, 0, RemoteIconsManager::OwnerServer, 0);
        QCOMPARE(m_services->requests.size(), 1);
        // The viewer's request (owner 0, type -10) always asks again.
        m_manager->getIconPath(1, 4000, 0, RemoteIconsManager::OwnerIconViewer, 0);
        QCOMPARE(m_services->requests.size(), 2);
        // Its success forgets the failure.
        complete(m_services->requests[1]);
        // Only the second transfer announces the icon; the failed first one emitted nothing.
        QCOMPARE(available.size(), 1);
        QCOMPARE(m_manager->getIconPath(1, 4000, 9, RemoteIconsManager::OwnerChannel, 0), cacheFile(4000));
    }

    void clearFailedDownloads_data() {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("cleared");
        // Must stay equal to the default uid in FakeIconServices, or this row would test a foreign
        // server.
        QTest::newRow("own server") << QStringLiteral("serverUid+/=") << true;
        QTest::newRow("empty clears all") << QString() << true;
        QTest::newRow("other server") << QStringLiteral("other") << false;
    }
    void clearFailedDownloads() {
        QFETCH(QString, identifier);
        QFETCH(bool, cleared);
        m_manager->getIconPath(1, 4100, 9, RemoteIconsManager::OwnerChannel, 0);
        QVERIFY(m_events.fail(m_services->requests[0].id));
        m_manager->clearFailedDownloads(identifier);
        m_manager->getIconPath(1, 4100, 9, RemoteIconsManager::OwnerChannel, 0);
        // Two requests mean the failure was forgotten and the icon asked for again; one means it
        // is still remembered.
        QCOMPARE(m_services->requests.size(), cleared ? 2 : 1);
    }

    void refusedRequestRemembersNothing() {
        // Here the request itself is turned down, unlike a transfer that starts and then fails.
        m_services->refuse = 0x0805;
        QCOMPARE(m_manager->getIconPath(1, 4200, 9, RemoteIconsManager::OwnerChannel, 0), QString());
        m_services->refuse = 0;
        m_manager->getIconPath(1, 4200, 9, RemoteIconsManager::OwnerChannel, 0);
        // The refused call is not in the list, so this one entry is the second ask. It shows that
        // the refusal left neither a remembered failure nor a pending entry that would block the
        // icon.
        QCOMPARE(m_services->requests.size(), 1);
    }

    void unreadableIdentifierStartsNothing_data() {
        QTest::addColumn<bool>("noIdentifier");
        QTest::newRow("identifier unreadable") << true;
        QTest::newRow("cache folder unavailable") << false;
    }
    void unreadableIdentifierStartsNothing() {
        QFETCH(bool, noIdentifier);
        if (noIdentifier)
            m_services->uid.clear();
        else
            m_services->folder.clear();
        QCOMPARE(m_manager->getIconPath(1, 4300, 9, RemoteIconsManager::OwnerChannel, 0), QString());
        QVERIFY(m_services->requests.isEmpty());
        // cleanup() removes this folder recursively, and a QDir made from an empty string stands
        // for the current directory, so the cleared name is replaced with a harmless one inside
        // m_dir.
        m_services->folder = m_dir.path() + QStringLiteral("/x");
    }

    void unknownTransferIds() {
        QSignalSpy available(m_manager, &RemoteIconsManager::iconAvailable);
        m_manager->getIconPath(1, 4400, 9, RemoteIconsManager::OwnerChannel, 0);
        emit m_events.transferCompleted(4711);
        // handled stays false for a transfer the manager did not start, so another receiver can
        // still report it.
        QVERIFY(!m_events.fail(4712));
        QCOMPARE(available.size(), 0);
        // The manager's own download, id 100, is untouched by the two foreign ids.
        QCOMPARE(m_manager->pendingCountForTesting(), 1);
        QVERIFY(m_services->printed.isEmpty());
    }

    void failureMessages_data() {
        QTest::addColumn<int>("ownerType");
        QTest::addColumn<uint64>("ownerID");
        QTest::addColumn<uint64>("groupID");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("message");
        // For group types the text names the group, here 8, and the owner id 3 does not appear.
        QTest::newRow("channel group") << -2 << uint64(3) << uint64(8) << true
                                       << QStringLiteral("The icon for channel group \"C&lt;b&gt;&amp;8\" was not found.");
        QTest::newRow("server group") << -1 << uint64(3) << uint64(9) << true
                                      << QStringLiteral("The icon for server group \"S&lt;b&gt;&amp;9\" was not found.");
        QTest::newRow("server") << 0 << uint64(0) << uint64(0) << true
                                << QStringLiteral("The icon for the server was not found.");
        QTest::newRow("channel") << 1 << uint64(42) << uint64(0) << true
                                 << QStringLiteral("The icon for channel \"Lobby &lt;42&gt;\" (42) was not found.");
        // 0x10005 is 65541; its low 16 bits are 5, which gives the nickname ending in 5 and the
        // database id 7005.
        QTest::newRow("client: low 16 bits") << 2 << uint64(0x10005) << uint64(0) << true
                                             << QStringLiteral(
                                                    "The icon for client \"&quot;nick&quot;5\" (7005) was not found.");
        // With the tab open, a failure of this type is left to others: handled stays false and
        // nothing is printed.
        QTest::newRow("viewer: main window reports") << -10 << uint64(0) << uint64(0) << false << QString();
        QTest::newRow("other type") << 7 << uint64(1) << uint64(0) << false << QString();
    }
    void failureMessages() {
        QFETCH(int, ownerType);
        QFETCH(uint64, ownerID);
        QFETCH(uint64, groupID);
        QFETCH(bool, handled);
        QFETCH(QString, message);
        m_manager->getIconPath(1, 5000, ownerID, ownerType, groupID);
        QCOMPARE(m_events.fail(m_services->requests[0].id), handled);
        // An empty message column stands for no printed line at all, not for one empty line.
        QCOMPARE(m_services->printed, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // A failure of a closed tab is handled by the manager (nothing prints
    // it, the main window neither) and remembered; the icon viewer's own
    // request still asks again.
    void closedTabPrintsNothingButRemembers_data() {
        QTest::addColumn<uint64>("ownerID");
        QTest::addColumn<int>("ownerType");
        QTest::addColumn<int>("requestsAfter");
        QTest::newRow("channel") << uint64(4) << int(RemoteIconsManager::OwnerChannel) << 1;
        QTest::newRow("icon viewer") << uint64(0) << int(RemoteIconsManager::OwnerIconViewer) << 2;
    }
    void closedTabPrintsNothingButRemembers() {
        QFETCH(uint64, ownerID);
        QFETCH(int, ownerType);
        QFETCH(int, requestsAfter);
        m_services->tab = 0;
        m_manager->getIconPath(1, 5100, ownerID, ownerType, 0);
        // With the tab closed, even the icon viewer's failure counts as handled, while the viewer
        // row of failureMessages, with the tab open, expects false.
        QVERIFY(m_events.fail(m_services->requests[0].id));
        QVERIFY(m_services->printed.isEmpty());
        m_manager->getIconPath(1, 5100, ownerID, ownerType, 0);
        QCOMPARE(m_services->requests.size(), requestsAfter);
    }

    void cachedFileIsHandedOutAtItsFirstAsk() {
        writeImage(cacheFile(6000), 10, 12);
        QSignalSpy available(m_manager, &RemoteIconsManager::iconAvailable);
        // Cached by an earlier run: padded and handed out at once, to every
        // asker (two channels sharing the icon both draw it); nothing is
        // downloaded, so nothing is announced.
        QCOMPARE(m_manager->getIconPath(1, 6000, 3, RemoteIconsManager::OwnerChannel, 0), cacheFile(6000));
        // The 10x12 image is rewritten on disk, so the path handed out already leads to the padded
        // 16x16 file.
        QCOMPARE(QImage(cacheFile(6000)).size(), QSize(16, 16));
        QCOMPARE(m_manager->getIconPath(1, 6000, 4, RemoteIconsManager::OwnerChannel, 0), cacheFile(6000));
        QCOMPARE(available.size(), 0);
        QVERIFY(m_services->requests.isEmpty());
        // A new upload put in its place (the icon viewer does) is padded at
        // the next ask.
        QVERIFY(QFile::remove(cacheFile(6000)));
        writeImage(cacheFile(6000), 8, 8);
        // The same path was judged before, so an earlier verdict must not be reused once the file
        // has been replaced.
        QCOMPARE(m_manager->getIconPath(1, 6000, 3, RemoteIconsManager::OwnerChannel, 0), cacheFile(6000));
        QCOMPARE(QImage(cacheFile(6000)).size(), QSize(16, 16));
        // A cached file no reader takes is refused at its first ask and
        // remembered as failed.
        QFile bad(cacheFile(6001));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not an image");
        bad.close();
        QCOMPARE(m_manager->getIconPath(1, 6001, 3, RemoteIconsManager::OwnerChannel, 0), QString());
        QVERIFY(!QFileInfo::exists(cacheFile(6001)));
        // The file is gone by now, so without the remembered failure this ask would start a
        // download; the empty request list below shows that it did not.
        QCOMPARE(m_manager->getIconPath(1, 6001, 3, RemoteIconsManager::OwnerChannel, 0), QString());
        QVERIFY(m_services->requests.isEmpty());
    }

    // What the server sends as an icon file: judged before it is handed
    // out, never decoded when its header is too large.
    void hostileIconFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QSize>("sizeAfter");
        auto png = [](int w, int h) {
            QImage image(w, h, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        };
        QTest::newRow("no image") << QByteArray("<html>not found</html>") << false << QSize();
        QTest::newRow("empty") << QByteArray() << false << QSize();
        QTest::newRow("7000x7000 PNG") << png(7000, 7000) << false << QSize();
        // One pixel over the largest accepted side; the 256x256 row below is the other side of
        // that border.
        QTest::newRow("257x16") << png(257, 16) << false << QSize();
        QByteArray big = png(16, 16);
        // The image at the front is still a valid 16x16 PNG, so this row can only be refused for
        // its size in bytes.
        big.append(QByteArray(2 * 1024 * 1024, 'x'));
        QTest::newRow("2 MiB") << big << false << QSize();
        // Padding only brings small images up to 16x16; the rows below show that 16x16 and 256x256
        // keep their size.
        QTest::newRow("1x1 padded") << png(1, 1) << true << QSize(16, 16);
        QTest::newRow("16x16") << png(16, 16) << true << QSize(16, 16);
        QTest::newRow("256x256") << png(256, 256) << true << QSize(256, 256);
        // Two frames of a GIF: the reader takes the first.
        QByteArray gif = QByteArray::fromBase64(
            "R0lGODlhAQABAIAAAP8AAAAA/yH/C05FVFNDQVBFMi4wAwEAAAAh+QQACgAAACwAAAAAAQABAAACAkQBACH5BAAKAAAALAAAAAABAAEA"
            "AAICRAEAOw==");
        QTest::newRow("animated GIF 1x1") << gif << true << QSize(16, 16);
    }
    void hostileIconFiles() {
        QFETCH(QByteArray, content);
        QFETCH(bool, usable);
        QFETCH(QSize, sizeAfter);
        QSignalSpy available(m_manager, &RemoteIconsManager::iconAvailable);
        m_manager->getIconPath(1, 7000, 3, RemoteIconsManager::OwnerChannel, 0);
        // A copy, so it stays valid if the list grows. Had no download started, value(0) would
        // give empty paths and the open below would fail the test.
        const auto request = m_services->requests.value(0);
        QFile file(request.folder + request.remote);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the bytes, so the manager sees the whole content when the signal
        // arrives.
        file.close();
        emit m_events.transferCompleted(request.id);
        QCOMPARE(available.size(), usable ? 1 : 0);
        // A refused file is also deleted from the cache, so a later ask cannot hand it out.
        QCOMPARE(QFileInfo::exists(cacheFile(7000)), usable);
        if (usable) QCOMPARE(QImage(cacheFile(7000)).size(), sizeAfter);
        // A refused file counts as failed: not asked again by paint code.
        m_manager->getIconPath(1, 7000, 3, RemoteIconsManager::OwnerChannel, 0);
        QCOMPARE(m_services->requests.size(), 1);
    }

    void hostileIdsStayInTheCacheFolder() {
        // Property values are 64 bits: the low 32 bits are the id, as the
        // tree reads them; -1 is 4294967295.
        const qint64 values[] = {(qint64(1) << 40) + 1234, -1, qint64(1) << 40};
        // The cast keeps the low 32 bits: 2^40 + 1234 becomes 1234, -1 becomes 4294967295 and 2^40
        // becomes 0. The last is no icon, so three values give two requests.
        for (qint64 value : values) m_manager->getIconPath(1, static_cast<quint32>(value), 1, 1, 0);
        QCOMPARE(m_services->requests.size(), 2);
        QCOMPARE(m_services->requests[0].remote, QStringLiteral("/icon_1234"));
        QCOMPARE(m_services->requests[1].remote, QStringLiteral("/icon_4294967295"));
        // Whatever the value, the name is built from a plain number, so the target folder is
        // always the server's own cache folder.
        for (const auto& r : m_services->requests) QCOMPARE(r.folder, m_services->folder);
    }
};

QTEST_MAIN(TestRemoteIconsManager)
#include "tst_remoteiconsmanager.moc"
