// The update check's one UDP exchange against a local stand-in service:
// the exact request bytes, how answers are cut and split, which senders
// count, and every way the check fails with its log line.
#include <QSignalSpy>
#include <QtTest>

#include "logrecorder.h"
#include "updatefixture.h"

#include "bookmarks/vmdnswrapper.h"
#include "foundation/configlocation.h"
#include "toolwindows/updatechecker.h"

#include <arpa/inet.h>

#include <atomic>
#include <memory>

#include <vmxclient/vmxclient_types.h>

class TestUpdateChecker : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void strayDatagramFirst();
    void datagramWhileNoRequestWaits();
    void newsRequestRearmsTimeout();
    void failures_data();
    void failures();
    void realTimeout();
    void fixedServicePort();
    void hostFoundByPlainDnsOnly();

private:
    UpdateChecker* startChecker(quint16 port);
};

void TestUpdateChecker::init() { UpdateChecker::setAnswerTimeoutForTesting(0); }

void TestUpdateChecker::cleanup() {
    delete UpdateChecker::instance();
    UpdateChecker::setAnswerTimeoutForTesting(0);
}

UpdateChecker* TestUpdateChecker::startChecker(quint16 port) {
    UpdateChecker::create(QStringLiteral("127.0.0.1"), port);
    UpdateChecker* checker = UpdateChecker::instance();
    checker->start();
    return checker;
}

void TestUpdateChecker::answers_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << QByteArray("3") << QByteArray("") << QStringList{QString()};
    QTest::newRow("three elements") << QByteArray("3") << QByteArray("1#a,2#b,3") << QStringList{"1#a", "2#b", "3"};
    QTest::newRow("five elements") << QByteArray("3") << QByteArray("1#1.0,2#2.0,3#3.0,4#s,n7")
                                   << QStringList{"1#1.0", "2#2.0", "3#3.0", "4#s", "n7"};
    QTest::newRow("seven elements, empty ones kept")
        << QByteArray("3") << QByteArray("a,,c,d,e,f, g ") << QStringList{"a", "", "c", "d", "e", "f", " g "};
    QTest::newRow("bytes after a zero byte") << QByteArray("3") << QByteArray("1#x,2\0,9,9", 10)
                                             << QStringList{"1#x", "2"};
    QTest::newRow("Latin-1") << QByteArray("3") << QByteArray("\x80\xe9\xff")
                             << QStringList{QString::fromUtf8("\u0080\u00e9\u00ff")};
    QTest::newRow("news holds commas") << QByteArray("*") << QByteArray("Hello, world, again")
                                       << QStringList{"Hello, world, again"};
    QTest::newRow("64 KiB answer") << QByteArray("3") << QByteArray(65000, 'a') << QStringList{QString(65000, 'a')};
}

// The first request is "3"; "*" goes out through sendRequest after the
// version answer, over the same socket.
void TestUpdateChecker::answers() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, expected);
    UpdateServiceFixture service;
    QVERIFY(service.isListening());
    if (request == "*")
        service.script({{QByteArray("1,2,3,4,5")}, {answer}});
    else
        service.script({{answer}});
    UpdateChecker* checker = startChecker(service.port());
    QSignalSpy available(checker, &UpdateChecker::updateCheckAvailable);
    QSignalSpy failed(checker, &UpdateChecker::updateCheckFailed);
    QVERIFY(available.wait(5000));
    if (request == "*") {
        checker->sendRequest("*");
        QVERIFY(available.wait(5000));
    }
    QCOMPARE(failed.count(), 0);
    QCOMPARE(available.last().first().toStringList(), expected);
    QList<QByteArray> sent{"3"};
    if (request == "*") sent << "*";
    QCOMPARE(service.requests, sent);
    // An answer leaves the checker alive for the news request.
    QCOMPARE(UpdateChecker::instance(), checker);
}

// A dual-stack socket reports the service as "::ffff:127.0.0.1": the
// answer must still count, and a datagram from another port must not.
void TestUpdateChecker::strayDatagramFirst() {
    UpdateServiceFixture service;
    service.script({{QByteArray("real,2,3"), false, QByteArray("spoofed,<b>x</b>")}});
    UpdateChecker* checker = startChecker(service.port());
    QSignalSpy available(checker, &UpdateChecker::updateCheckAvailable);
    QVERIFY(available.wait(5000));
    QCOMPARE(available.count(), 1);
    QCOMPARE(available.first().first().toStringList(), (QStringList{"real", "2", "3"}));
}

// The service's answer arrives a second time (a datagram the network
// delivered twice) after the first was taken, while no request waits:
// reported, it reached the updater as a second version answer, which
// opened a second update question over the first one still open.
void TestUpdateChecker::datagramWhileNoRequestWaits() {
    UpdateServiceFixture service;
    service.script({{QByteArray("1,2,3,4,5")}, {QByteArray("news")}});
    UpdateChecker* checker = startChecker(service.port());
    QSignalSpy available(checker, &UpdateChecker::updateCheckAvailable);
    QVERIFY(available.wait(5000));
    auto* socket = checker->findChild<QUdpSocket*>();
    QVERIFY(socket);
    // Connected after the checker, so it counts a datagram the checker has
    // already handled.
    QSignalSpy arrived(socket, &QUdpSocket::readyRead);
    service.repeatLastAnswer();
    QTRY_VERIFY_WITH_TIMEOUT(arrived.count() >= 1 && !socket->hasPendingDatagrams(), 5000);
    QCOMPARE(available.count(), 1);
    // The next request still gets its own answer.
    checker->sendRequest("*");
    QVERIFY(available.wait(5000));
    QCOMPARE(available.count(), 2);
    QCOMPARE(available.last().first().toStringList(), QStringList{"news"});
}

void TestUpdateChecker::newsRequestRearmsTimeout() {
    UpdateChecker::setAnswerTimeoutForTesting(300);
    UpdateServiceFixture service;
    service.script({{QByteArray("1,2,3,4,5")}, {QByteArray(), true}});
    UpdateChecker* checker = startChecker(service.port());
    QSignalSpy available(checker, &UpdateChecker::updateCheckAvailable);
    QVERIFY(available.wait(5000));
    QPointer<UpdateChecker> alive(checker);
    QSignalSpy failed(checker, &UpdateChecker::updateCheckFailed);
    checker->sendRequest("*");
    QVERIFY(failed.wait(5000));
    QCOMPARE(service.requests, (QList<QByteArray>{"3", "*"}));
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 5000);
    QVERIFY(UpdateChecker::instance() == nullptr);
}

void TestUpdateChecker::failures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("line");
    QTest::newRow("lookup error") << "lookup" << int(LogLevel_WARNING) << "Failed to resolve update server";
    QTest::newRow("lookup with empty address") << "empty" << int(LogLevel_WARNING)
                                               << "Failed to resolve update server";
    QTest::newRow("no answer") << "silent" << int(LogLevel_INFO) << "Update check timeout";
}

void TestUpdateChecker::failures() {
    QFETCH(QString, kind);
    QFETCH(int, level);
    QFETCH(QString, line);
    UpdateChecker::setAnswerTimeoutForTesting(200);
    LogRecorder log;
    UpdateServiceFixture service;
    service.script({{QByteArray(), true}});
    UpdateChecker::create(QStringLiteral("127.0.0.1"), service.port());
    QPointer<UpdateChecker> checker(UpdateChecker::instance());
    QSignalSpy failed(checker.data(), &UpdateChecker::updateCheckFailed);
    QSignalSpy available(checker.data(), &UpdateChecker::updateCheckAvailable);
    if (kind == "lookup")
        checker->onLookupFinished(QStringLiteral("127.0.0.1"), 0, QString(), false, 1);
    else if (kind == "empty")
        checker->onLookupFinished(QString(), 0, QString(), false, 0);
    else
        checker->start();
    if (failed.isEmpty()) QVERIFY(failed.wait(5000));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(available.count(), 0);
    QVERIFY2(log.has(level, line), qPrintable(line));
    for (const LogLine& l : log.lines)
        if (l.text == line) QCOMPARE(l.channel, QString());
    QTRY_VERIFY_WITH_TIMEOUT(checker.isNull(), 5000);
    if (kind != "silent") QVERIFY(service.requests.isEmpty());
}

// The one check of the real five seconds; run only where slow tests are
// wanted (the ctest entry labelled "slow").
void TestUpdateChecker::realTimeout() {
    if (qEnvironmentVariableIsEmpty("VMX_SLOW_TESTS")) QSKIP("slow: the real 5 s time-out");
    UpdateServiceFixture service;
    service.script({{QByteArray(), true}});
    LogRecorder log;
    UpdateChecker* checker = startChecker(service.port());
    QSignalSpy failed(checker, &UpdateChecker::updateCheckFailed);
    QVERIFY(failed.wait(15000));
    QVERIFY(log.has(LogLevel_INFO, QStringLiteral("Update check timeout")));
}

// Without a port the service's own 17384 is used (the ctest entry holds a
// lock on it).
void TestUpdateChecker::fixedServicePort() {
    if (qEnvironmentVariableIsEmpty("VMX_UPDATE_FIXED_PORT")) QSKIP("needs the lock on port 17384");
    UpdateServiceFixture service(UpdateChecker::kServicePort);
    QVERIFY(service.isListening());
    service.script({{QByteArray("a,b")}});
    UpdateChecker* checker = startChecker(0);
    QSignalSpy available(checker, &UpdateChecker::updateCheckAvailable);
    QVERIFY(available.wait(5000));
    QCOMPARE(service.requests, QList<QByteArray>{"3"});
}

// The update host is looked up as a server name is: a name that plain DNS
// does not know but whose service record names a known host is found, and
// the request still goes to the service port, not the record's.
// The update host is resolved by the system's resolver alone: no service
// record is asked for, and no VMDNS server.
void TestUpdateChecker::hostFoundByPlainDnsOnly() {
    UpdateServiceFixture service;
    service.script({{QByteArray("1,2,3,4,5")}});
    auto srvQueries = std::make_shared<std::atomic<int>>(0);
    VMDNSClient::Options options;
    options.vmdnsPort = 1;  // nothing listens: a VMDNS query would fail
    options.resolveHost = [](const std::string& host, in_addr& address) {
        if (host != "check.updates.test") return -1;
        return inet_pton(AF_INET, "127.0.0.1", &address) == 1 ? 0 : -1;
    };
    // A service record that points elsewhere: it must not be used.
    options.querySrv = [srvQueries](const std::string&, std::string& target, uint16_t& port) -> unsigned {
        ++*srvQueries;
        target = "elsewhere.updates.test";
        port = 9987;
        return 0;
    };
    VMDNSWrapper::destroy();
    VMDNSWrapper::setClientOptionsForTesting(options);
    const auto restore = qScopeGuard([] {
        VMDNSWrapper::destroy();
        VMDNSWrapper::setClientOptionsForTesting(VMDNSClient::Options());
    });
    UpdateChecker::create(QStringLiteral("check.updates.test"), service.port());
    UpdateChecker* checker = UpdateChecker::instance();
    QSignalSpy available(checker, &UpdateChecker::updateCheckAvailable);
    QSignalSpy failed(checker, &UpdateChecker::updateCheckFailed);
    checker->start();
    QVERIFY(available.wait(30000));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(service.requests, QList<QByteArray>{"3"});
    QCOMPARE(available.first().first().toStringList(), (QStringList{"1", "2", "3", "4", "5"}));
    QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 30000);
    QCOMPARE(srvQueries->load(), 0);
}

QTEST_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
