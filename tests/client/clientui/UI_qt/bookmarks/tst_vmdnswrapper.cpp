// The bridge: results reach the receiver's slot through its event loop, the
// connectors and requests are freed by cleanup, and destroy silences only
// the lookups of the client it ends.
#include "lookupreceiver.h"
#include "vmdnswrapper.h"
#include "vmdnstestsupport.h"

#include <QtTest>

#include <memory>

// Keeps every result in the order of arrival together with the thread the slot ran on. The tests
// can so prove both the content and that the call came through the asking thread's event loop.
class Receiver : public QObject {
    Q_OBJECT
public:
    struct Hit {
        QString address;
        int port;
        QString name;
        bool viaVmdns;
        uint status;
        QThread* thread;
    };
    QList<Hit> hits;

public slots:
    void onLookupFinished(QString address, int port, QString name, bool viaVmdns, uint status) {
        hits << Hit{address, port, name, viaVmdns, status, QThread::currentThread()};
    }
};

// Each test starts with an empty fake resolver and no client, so its first lookup creates one.
// Results arrive only while the event loop runs, which the QTRY macros do; a plain QCOMPARE right
// after a lookup sees the state before delivery. The cleanup then requires that nothing is left
// over.
class TestVmdnsWrapper : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ipLiteralArrivesThroughTheEventLoop_data();
    void ipLiteralArrivesThroughTheEventLoop();
    void failedLookupGivesEmptyTexts();
    void vmdnsResultReachesTheSlot();
    void twoLookupsTwoSignals();
    void cleanupBeforeTheSignalKeepsTheResult();
    void resultIsEmittedOnTheLookupThread();
    void deadReceiverGetsNothing();
    void uiThreadRunsWhileALookupWaits();
    void dnsOnly();
    void lookupAfterDestroyIsAnswered();
    void destroyLeavesTheQueuedConnectorsToTheNextCleanup();
    void connectorOfALookupEndedByDestroyIsFreed();
    void functionReceiverAnswersOnce();
    void functionReceiverOfGoneOwnerRunsNothing();

private:
    void drain();
    std::unique_ptr<FakeDns> m_dns;
    uint16_t m_closedPort = 0;
};

void TestVmdnsWrapper::init() {
    m_dns = std::make_unique<FakeDns>();
    m_closedPort = closedLoopbackPort();
    VMDNSClient::Options o;
    o.vmdnsPort = m_closedPort;
    m_dns->install(o);
    // The options come before the destroy: the client is created by the next lookup and takes what
    // is set at that time.
    VMDNSWrapper::setClientOptionsForTesting(o);
    VMDNSWrapper::destroy();
}

// Must run while the fake resolver still exists, because threads may be waiting in it. The order
// is release, wait for the threads, free, destroy.
void TestVmdnsWrapper::drain() {
    m_dns->releaseAll();
    QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 30000);
    // Freed requests hand their undelivered connectors on; a second round
    // frees those.
    VMDNSWrapper::cleanup();
    VMDNSWrapper::cleanup();
    // Comes after the two rounds, since a cleanup without a client frees nothing.
    VMDNSWrapper::destroy();
    QTRY_COMPARE(VMDNSWrapper::liveConnectors(), 0);
    QCOMPARE(VMDNSClient::liveRequests(), 0);
}

// A failing QTRY macro returns from the function it stands in. As the checks sit in drain(), the
// default options are still restored and the resolver is still removed after a failure.
void TestVmdnsWrapper::cleanup() {
    drain();
    VMDNSWrapper::setClientOptionsForTesting(VMDNSClient::Options());
    m_dns.reset();
}

void TestVmdnsWrapper::ipLiteralArrivesThroughTheEventLoop_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");
    QTest::newRow("IPv4") << QStringLiteral("10.0.0.1") << QStringLiteral("10.0.0.1");
    // The length 25 is 8 characters, the NUL and 16 more; without it the text would end at the NUL
    // before the lookup sees it. The address in front is then taken as a literal.
    QTest::newRow("text after a NUL is not looked up") << QString::fromLatin1("10.0.0.1\0evil.example.com", 25)
                                                       << QStringLiteral("10.0.0.1");
}

// A literal needs no name server, yet it takes the same way as other results. The address doubles
// as the name and the port is the one passed in.
void TestVmdnsWrapper::ipLiteralArrivesThroughTheEventLoop() {
    QFETCH(QString, host);
    QFETCH(QString, expected);
    Receiver receiver;
    VMDNSWrapper::lookup(host, 9987, false, &receiver, SLOT(onLookupFinished(QString,int,QString,bool,uint)));
    QCOMPARE(receiver.hits.size(), 0);  // never during the call
    QTRY_COMPARE(receiver.hits.size(), 1);
    const Receiver::Hit h = receiver.hits.front();
    QCOMPARE(h.address, expected);
    QCOMPARE(h.name, expected);
    QCOMPARE(h.port, 9987);
    QCOMPARE(h.viaVmdns, false);
    QCOMPARE(h.status, 0u);
    QCOMPARE(h.thread, QThread::currentThread());
}

// The fake resolver has no entry for this name, so all ways to an answer fail. The slot is still
// called once, with status 2, so a caller can count on an answer in this case too.
void TestVmdnsWrapper::failedLookupGivesEmptyTexts() {
    Receiver receiver;
    VMDNSWrapper::lookup(QStringLiteral("nosuch.com"), 9987, false, &receiver,
                         SLOT(onLookupFinished(QString,int,QString,bool,uint)));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.hits.size(), 1, 20000);
    QCOMPARE(receiver.hits.front().status, 2u);
    QCOMPARE(receiver.hits.front().address, QString());
    QCOMPARE(receiver.hits.front().name, QString());
}

void TestVmdnsWrapper::vmdnsResultReachesTheSlot() {
    VmdnsServiceDouble service(VmdnsServiceDouble::Mode::Whole, "127.0.0.5:9100");
    // The record names the VMDNS server and its port, and the entry below gives that server its
    // address. The answer of the service then supplies the address and port that the lookup
    // reports.
    m_dns->addSrv("_vmdns._tcp.game.com", "vmdns.test", service.port());
    m_dns->addHost("vmdns.test", "127.0.0.1");
    Receiver receiver;
    // Asked with a capital letter while the record stands under the small one. The reported name
    // is the lowered form.
    VMDNSWrapper::lookup(QStringLiteral("Game.com"), 9987, false, &receiver,
                         SLOT(onLookupFinished(QString,int,QString,bool,uint)));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.hits.size(), 1, 20000);
    const Receiver::Hit h = receiver.hits.front();
    QCOMPARE(h.address, QStringLiteral("127.0.0.5"));
    // The port from the service's answer replaces the 9987 passed in.
    QCOMPARE(h.port, 9100);
    QCOMPARE(h.name, QStringLiteral("game.com"));
    QCOMPARE(h.viaVmdns, true);
    QCOMPARE(h.status, 0u);
    QCOMPARE(h.thread, QThread::currentThread());
}

// Two lookups of one name are not merged: each has its own connector and gives its own signal.
void TestVmdnsWrapper::twoLookupsTwoSignals() {
    m_dns->addHost("a.com", "127.0.0.2");
    Receiver receiver;
    const char* slot = SLOT(onLookupFinished(QString,int,QString,bool,uint));
    VMDNSWrapper::lookup(QStringLiteral("a.com"), 1, false, &receiver, slot);
    VMDNSWrapper::lookup(QStringLiteral("a.com"), 2, false, &receiver, slot);
    QCOMPARE(VMDNSWrapper::liveConnectors(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.hits.size(), 2, 20000);
    // A set, because the order in which the two answers arrive is not fixed.
    QSet<int> ports;
    for (const auto& h : receiver.hits) ports << h.port;
    // The outer parentheses keep the comma in the braces from splitting the macro's arguments.
    QCOMPARE(ports, (QSet<int>{1, 2}));
}

void TestVmdnsWrapper::cleanupBeforeTheSignalKeepsTheResult() {
    // The main window's cleanup timer may run between a result's arrival and
    // its emission on the asking thread; the connector must outlive it.
    m_dns->addHost("a.com", "127.0.0.2");
    Receiver receiver;
    const char* slot = SLOT(onLookupFinished(QString,int,QString,bool,uint));
    VMDNSWrapper::lookup(QStringLiteral("10.0.0.1"), 1, false, &receiver, slot);  // answered during the call
    VMDNSWrapper::lookup(QStringLiteral("a.com"), 2, false, &receiver, slot);
    // Waits without running the event loop, so that nothing is emitted yet.
    QDeadlineTimer deadline(30000);
    while (VMDNSClient::runningMethodThreads() != 0 && !deadline.hasExpired()) QThread::msleep(1);
    QCOMPARE(VMDNSClient::runningMethodThreads(), 0);
    // In drain() two rounds free whatever has been delivered. Here both results still wait for the
    // event loop, so the connectors must survive the same two rounds.
    VMDNSWrapper::cleanup();
    VMDNSWrapper::cleanup();
    QCOMPARE(receiver.hits.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.hits.size(), 2, 20000);
    QTRY_COMPARE(VMDNSWrapper::liveConnectors(), 0);
}

void TestVmdnsWrapper::resultIsEmittedOnTheLookupThread() {
    // The final callback emits where it runs; only the receiver's queued
    // connection brings the result over to the asking thread.
    Receiver receiver;
    VMDNSWrapper::VMDNSConnector* connector =
        VMDNSWrapper::createConnector(&receiver, SLOT(onLookupFinished(QString,int,QString,bool,uint)));
    QThread* emittedOn = nullptr;
    QString emittedName;
    // The direct connection makes the lambda run on the emitting thread. The default type would
    // queue it for the thread the connector lives on and hide where the signal came from.
    connect(connector, &VMDNSWrapper::VMDNSConnector::lookupFinished, connector,
            [&](QString, int, QString name, bool, uint) {
                emittedOn = QThread::currentThread();
                emittedName = name;
            },
            Qt::DirectConnection);
    QThread* worker = QThread::create([connector] {
        // Length 13 puts a NUL and four more characters behind game.com. The name has to end at
        // the NUL, as it does for a host passed to a lookup.
        VMDNSWrapper::deliverResult(connector, "127.0.0.7", 9987, std::string("game.com\0tail", 13), true, 0);
    });
    worker->start();
    // The worker writes emittedOn and emittedName without a lock, so they are read only after it
    // has ended.
    QVERIFY(worker->wait(30000));
    QCOMPARE(emittedOn, worker);
    QCOMPARE(emittedName, QStringLiteral("game.com"));
    QCOMPARE(connector->m_address, QStringLiteral("127.0.0.7"));
    // Waiting for the worker did not run this thread's event loop, so the queued slot call is
    // carried out here.
    QTRY_COMPARE(receiver.hits.size(), 1);
    QCOMPARE(receiver.hits.front().thread, QThread::currentThread());
    QCOMPARE(receiver.hits.front().name, QStringLiteral("game.com"));
    // Stays behind the comparison that uses the thread's pointer.
    delete worker;
    // The connector waits on the finished list for the next cleanup.
    QCOMPARE(VMDNSWrapper::liveConnectors(), 1);
    VMDNSWrapper::cleanup();
    QTRY_COMPARE(VMDNSWrapper::liveConnectors(), 0);
}

void TestVmdnsWrapper::deadReceiverGetsNothing() {
    // The third argument holds the answer back until it is released by its key, the record type
    // and the name.
    m_dns->addHost("slow.com", "127.0.0.2", true);
    auto receiver = std::make_unique<Receiver>();
    VMDNSWrapper::lookup(QStringLiteral("slow.com"), 9987, false, receiver.get(),
                         SLOT(onLookupFinished(QString,int,QString,bool,uint)));
    // Makes sure that the lookup is in the resolver when the receiver goes; before that the test
    // could pass without the case it is about.
    QVERIFY(m_dns->waitAsked("A slow.com"));
    receiver.reset();
    m_dns->release("A slow.com");
    QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 30000);
    // Would carry out a call still queued for the deleted receiver.
    QCoreApplication::processEvents();
    // drain() in cleanup proves the connector and the request are freed.
}

void TestVmdnsWrapper::uiThreadRunsWhileALookupWaits() {
    VmdnsServiceDouble service(VmdnsServiceDouble::Mode::Silent, std::string());
    m_dns->addSrv("_vmdns._tcp.game.com", "vmdns.test", service.port());
    m_dns->addHost("vmdns.test", "127.0.0.1");
    Receiver receiver;
    VMDNSWrapper::lookup(QStringLiteral("game.com"), 9987, false, &receiver,
                         SLOT(onLookupFinished(QString,int,QString,bool,uint)));
    // From here on the service has the request and does not answer, so the lookup is truly
    // waiting.
    QVERIFY(service.waitReceived(1));
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(5);
    // Five timeouts at 5 ms each can only come while the event loop runs. If the lookup blocked
    // this thread there would be no ticks until it ended.
    QTRY_VERIFY(ticks >= 5);
    // Shows that the ticks fell into the waiting time and not behind the result.
    QCOMPARE(receiver.hits.size(), 0);
    // The silent server is given up after the receive limit.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.hits.size(), 1, 20000);
    QCOMPARE(receiver.hits.front().status, 2u);
}

// This form of the lookup takes no port and reports 0. The last check looks into the resolver's
// list of questions to prove that the SRV name of the host was not asked for.
void TestVmdnsWrapper::dnsOnly() {
    m_dns->addHost("update.example.com", "127.0.0.9");
    Receiver receiver;
    VMDNSWrapper::lookupDnsOnly(QStringLiteral("update.example.com"), &receiver,
                                SLOT(onLookupFinished(QString,int,QString,bool,uint)));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.hits.size(), 1, 20000);
    QCOMPARE(receiver.hits.front().address, QStringLiteral("127.0.0.9"));
    QCOMPARE(receiver.hits.front().port, 0);
    QCOMPARE(receiver.hits.front().status, 0u);
    QVERIFY(!m_dns->asked().count("SRV _vmx._udp.update.example.com"));
}

// One receiver serves both clients, so a late answer of the first would show up as a second hit.
void TestVmdnsWrapper::lookupAfterDestroyIsAnswered() {
    m_dns->addHost("old.com", "127.0.0.2", true);
    Receiver receiver;
    const char* slot = SLOT(onLookupFinished(QString,int,QString,bool,uint));
    VMDNSWrapper::lookup(QStringLiteral("old.com"), 9987, false, &receiver, slot);
    QVERIFY(m_dns->waitAsked("A old.com"));
    VMDNSWrapper::destroy();
    m_dns->addHost("new.com", "127.0.0.3");
    VMDNSWrapper::lookup(QStringLiteral("new.com"), 9987, false, &receiver, slot);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.hits.size(), 1, 20000);
    QCOMPARE(receiver.hits.front().address, QStringLiteral("127.0.0.3"));
    // Released after the new answer has come, so the old method ends with its client long gone.
    // The event loop then runs once more before the count is checked again.
    m_dns->release("A old.com");
    QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 30000);
    QCoreApplication::processEvents();
    QCOMPARE(receiver.hits.size(), 1);
}

// The program ends its client only when it quits: what has been answered
// is freed then, not left to a cleanup that never comes.
void TestVmdnsWrapper::destroyLeavesTheQueuedConnectorsToTheNextCleanup() {
    Receiver receiver;
    const char* slot = SLOT(onLookupFinished(QString,int,QString,bool,uint));
    VMDNSWrapper::lookup(QStringLiteral("10.0.0.1"), 9987, false, &receiver, slot);
    QTRY_COMPARE(receiver.hits.size(), 1);
    // Delivery alone does not free a connector; it waits for a cleanup.
    QCOMPARE(VMDNSWrapper::liveConnectors(), 1);
    // The answered connector stays queued past the destroy, and a cleanup
    // without a client frees nothing ...
    VMDNSWrapper::destroy();
    VMDNSWrapper::cleanup();
    // Runs the event loop for a while. A deletion that was merely put off to it would happen now
    // and show in the count.
    QTest::qWait(50);
    QCOMPARE(VMDNSWrapper::liveConnectors(), 1);
    // ... until a later lookup brings a client back: its cleanup frees both.
    VMDNSWrapper::lookup(QStringLiteral("10.0.0.2"), 9987, false, &receiver, slot);
    QTRY_COMPARE(receiver.hits.size(), 2);
    VMDNSWrapper::cleanup();
    QTRY_COMPARE(VMDNSWrapper::liveConnectors(), 0);
}

// A lookup still running when its client goes never answers; its connector
// is freed with its request all the same.
void TestVmdnsWrapper::connectorOfALookupEndedByDestroyIsFreed() {
    m_dns->addHost("slow.com", "127.0.0.2", true);
    Receiver receiver;
    const char* slot = SLOT(onLookupFinished(QString,int,QString,bool,uint));
    VMDNSWrapper::lookup(QStringLiteral("slow.com"), 9987, false, &receiver, slot);
    QVERIFY(m_dns->waitAsked("A slow.com"));
    // Returns while the method still waits in the resolver: its answer is released only in the
    // next line.
    VMDNSWrapper::destroy();
    m_dns->release("A slow.com");
    QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 30000);
    // A later lookup brings a client back, and with it the cleanups.
    VMDNSWrapper::lookup(QStringLiteral("10.0.0.2"), 9987, false, &receiver, slot);
    QTRY_COMPARE(receiver.hits.size(), 1);
    // The first round frees the request, which hands over the connector it could not deliver; the
    // second frees that connector.
    VMDNSWrapper::cleanup();
    VMDNSWrapper::cleanup();
    QTRY_COMPARE(VMDNSWrapper::liveConnectors(), 0);
    QCOMPARE(receiver.hits.front().address, QStringLiteral("10.0.0.2"));
}

// The host has an address of its own and an SRV record as well, and the SRV target wins. The name
// in the answer stays the one asked for, not srv.game.com; the two zeros at its end are the VMDNS
// flag and the status.
void TestVmdnsWrapper::functionReceiverAnswersOnce() {
    m_dns->addHost("game.com", "127.0.0.2");
    m_dns->addSrv("_vmx._udp.game.com", "srv.game.com", 9100);
    m_dns->addHost("srv.game.com", "127.0.0.3");
    QObject owner;
    QStringList answers;
    QThread* thread = nullptr;
    LookupReceiver::lookup(QStringLiteral("game.com"), 9987, false, &owner,
                           [&](const QString& a, int p, const QString& n, bool v, uint s) {
                               answers << QStringLiteral("%1 %2 %3 %4 %5").arg(a).arg(p).arg(n).arg(v).arg(s);
                               thread = QThread::currentThread();
                           });
    // The helper object is a child of the owner, so it goes with the owner if no answer comes
    // before.
    QCOMPARE(owner.findChildren<LookupReceiver*>().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 20000);
    QCOMPARE(answers.first(), QStringLiteral("127.0.0.3 9100 game.com 0 0"));
    QCOMPARE(thread, QThread::currentThread());
    // The receiver goes after its one answer.
    QTRY_COMPARE(owner.findChildren<LookupReceiver*>().size(), 0);
}

// The counter stands outside the block because the function refers to it and must not outlive it.
// The owner's end deletes the waiting receiver, so the answer released afterwards finds nobody to
// call.
void TestVmdnsWrapper::functionReceiverOfGoneOwnerRunsNothing() {
    m_dns->addHost("slow.com", "127.0.0.2", true);
    int calls = 0;
    {
        QObject owner;
        LookupReceiver::lookup(QStringLiteral("slow.com"), 9987, false, &owner,
                               [&calls](const QString&, int, const QString&, bool, uint) { ++calls; });
        QVERIFY(m_dns->waitAsked("A slow.com"));
    }
    m_dns->release("A slow.com");
    QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 30000);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);
}

QTEST_GUILESS_MAIN(TestVmdnsWrapper)
#include "tst_vmdnswrapper.moc"
