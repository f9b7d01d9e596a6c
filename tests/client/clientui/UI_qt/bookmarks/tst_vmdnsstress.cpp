// Many lookups at once, and clients destroyed while their methods run: no
// callback after the destructor returns, no race (run under ThreadSanitizer
// too), every request and connector freed.
#include "vmdnswrapper.h"
#include "vmdnstestsupport.h"

#include <QtTest>

#include <memory>

// Counts results for the lookups made through the wrapper. The counters have no lock: the slot
// runs in the event loop of the thread that owns the receiver, which is also the one that reads
// them.
class StressReceiver : public QObject {
    Q_OBJECT
public:
    QMap<int, int> byPort;
    int count = 0;
public slots:
    void onLookupFinished(QString, int port, QString, bool, uint status) {
        ++count;
        // A failed lookup raises count but leaves no port behind, so a test can wait for all
        // answers first and then find the failures by their missing ports.
        if (status == 0) byPort[port] += 1;
    }
};

// The init and cleanup functions run around every test. The first two tests go through the wrapper
// and its shared client; the third owns a client directly so that it controls the moment of
// destruction.
class TestVmdnsStress : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fiftyLookups();
    void destroyMidFlight();
    void destroyWhileOutcomesArrive();

private:
    std::unique_ptr<FakeDns> m_dns;
    std::unique_ptr<VmdnsServiceDouble> m_service;
};

void TestVmdnsStress::init() {
    m_dns = std::make_unique<FakeDns>();
    m_service = std::make_unique<VmdnsServiceDouble>(VmdnsServiceDouble::Mode::Whole, "127.0.0.5:$PORT");
    for (int i = 0; i < 50; ++i) {
        const std::string n = "host" + std::to_string(i) + ".com";
        // Spreads the hosts over the three ways to an answer. Of 50 names, 17 have a plain address
        // (0, 3, ... 48), 17 an SRV record (1, 4, ... 49) and 16 lead to the VMDNS service (2, 5,
        // ... 47).
        switch (i % 3) {
        case 0: m_dns->addHost(n, "127.0.0.2"); break;
        case 1: m_dns->addSrv("_vmx._udp." + n, "srv." + n, 9000); m_dns->addHost("srv." + n, "127.0.0.3"); break;
        default: m_dns->addSrv("_vmdns._tcp." + n, "vmdns.test", m_service->port()); break;
        }
    }
    m_dns->addHost("vmdns.test", "127.0.0.1");
    VMDNSClient::Options o;
    o.vmdnsPort = closedLoopbackPort();
    // The clock stands still, so that every lookup ends by its methods'
    // outcomes alone: on a loaded machine the time limits could otherwise
    // pass first (a held lookup would report before the client is destroyed,
    // a slow VMDNS answer would lose to a failure).
    o.timeSource = std::make_shared<FakeClock>(1000);
    m_dns->install(o);
    // The options must be in place before the old client is ended, because the next lookup creates
    // its client from them.
    VMDNSWrapper::setClientOptionsForTesting(o);
    VMDNSWrapper::destroy();
}

void TestVmdnsStress::cleanup() {
    // Held answers have to be let go first, or the threads waiting for them would keep the count
    // below from reaching zero.
    m_dns->releaseAll();
    QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 60000);
    VMDNSWrapper::cleanup();
    VMDNSWrapper::cleanup();
    VMDNSWrapper::destroy();
    QTRY_COMPARE(VMDNSWrapper::liveConnectors(), 0);
    QCOMPARE(VMDNSClient::liveRequests(), 0);
    // Puts the default options back before the fakes go, so that no later client is created with a
    // resolver that no longer exists.
    VMDNSWrapper::setClientOptionsForTesting(VMDNSClient::Options());
    m_service.reset();
    m_dns.reset();
}

void TestVmdnsStress::fiftyLookups() {
    StressReceiver receiver;
    for (int i = 0; i < 50; ++i) {
        // Every lookup has a port of its own, which tells the results apart although they share
        // one slot.
        VMDNSWrapper::lookup(QStringLiteral("host%1.com").arg(i), 20000 + i, false, &receiver,
                             SLOT(onLookupFinished(QString,int,QString,bool,uint)));
        // Runs five times, while lookups are still under way. It must not take away a request or
        // connector that still has a result to bring.
        if (i % 10 == 9) VMDNSWrapper::cleanup();
    }
    QTRY_COMPARE_WITH_TIMEOUT(receiver.count, 50, 60000);
    // Plain DNS and VMDNS ($PORT) answer with the lookup's own port, SRV
    // with the record's.
    int srvAnswers = 0;
    for (int i = 0; i < 50; ++i) {
        if (i % 3 == 1) ++srvAnswers;
        else QCOMPARE(receiver.byPort.value(20000 + i), 1);
    }
    QCOMPARE(receiver.byPort.value(9000), srvAnswers);
}

void TestVmdnsStress::destroyMidFlight() {
    for (int i = 0; i < 25; ++i) m_dns->addHost("held" + std::to_string(i) + ".com", "127.0.0.2", true);
    StressReceiver oldReceiver;
    StressReceiver newReceiver;
    for (int i = 0; i < 25; ++i)
        VMDNSWrapper::lookup(QStringLiteral("held%1.com").arg(i), 9987, false, &oldReceiver,
                             SLOT(onLookupFinished(QString,int,QString,bool,uint)));
    // All 25 methods must be waiting inside the resolver before the client goes, otherwise some
    // would end without having been in flight.
    for (int i = 0; i < 25; ++i) QVERIFY(m_dns->waitAsked("A held" + std::to_string(i) + ".com"));
    VMDNSWrapper::destroy();
    for (int i = 0; i < 25; ++i)
        VMDNSWrapper::lookup(QStringLiteral("host%1.com").arg(i), 9987, false, &newReceiver,
                             SLOT(onLookupFinished(QString,int,QString,bool,uint)));
    // Let go only now, so that the old client's threads finish while the new client is at work.
    m_dns->releaseAll();
    QTRY_COMPARE_WITH_TIMEOUT(newReceiver.count, 25, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 60000);
    // Gives a call that was wrongly queued for the old receiver the chance to arrive before its
    // count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(oldReceiver.count, 0);
}

void TestVmdnsStress::destroyWhileOutcomesArrive() {
    for (int round = 0; round < 5; ++round) {
        VMDNSClient::Options o;
        o.vmdnsPort = closedLoopbackPort();
        m_dns->install(o);
        auto client = std::make_unique<VMDNSClient>(o);
        // Shared and captured by value, so that a callback coming too late would still find both
        // objects alive and be counted.
        auto destroyed = std::make_shared<std::atomic<bool>>(false);
        auto late = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < 50; ++i) {
            client->lookup("host" + std::to_string(i) + ".com", 9987, false,
                           [destroyed, late](const std::string&, int, const std::string&, bool, unsigned) {
                               if (destroyed->load()) ++*late;
                           });
        }
        client.reset();
        // Set after the destructor has returned: callbacks that run during the destruction are
        // allowed and not counted.
        destroyed->store(true);
        QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 60000);
        QCOMPARE(late->load(), 0);
        // No wrapper takes part here, so the finished requests are freed directly before they are
        // counted.
        VMDNSClient::purgeFinishedRequests();
        QCOMPARE(VMDNSClient::liveRequests(), 0);
    }
}

QTEST_GUILESS_MAIN(TestVmdnsStress)
#include "tst_vmdnsstress.moc"
