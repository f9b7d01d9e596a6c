// Full lookups: the methods run against a name table double and a VMDNS
// service on loopback; the waiting rules run on a clock the test moves.
#include "vmdnsclient.h"
#include "vmdnstestsupport.h"

#include "foundation/uilog.h"

#include <QtTest>

#include <memory>

namespace {

// One callback's arguments plus the thread it came on. The tests expect status 0 for an answer, 1
// when a VMDNS server doesn't know the name and 2 when nothing was found. The initial port -1 and
// status 99 match no expected value, so an unfilled result can't pass for an answer.
struct Result {
    std::string address;
    int port = -1;
    std::string name;
    bool viaVmdns = false;
    unsigned status = 99;
    std::thread::id thread;
};

// Collects callbacks that may arrive on lookup threads while the test thread waits. The callback
// keeps a pointer to this object, so the object must outlive the lookups it was handed to.
class Results {
public:
    VMDNSClient::FinishedCallback callback() {
        return [this](const std::string& a, int p, const std::string& n, bool v, unsigned s) {
            std::lock_guard<std::mutex> l(m_mutex);
            m_list.push_back(Result{a, p, n, v, s, std::this_thread::get_id()});
            m_cv.notify_all();
        };
    }
    bool wait(size_t count, int ms = 20000) {
        std::unique_lock<std::mutex> l(m_mutex);
        // The condition is tested before sleeping, so callbacks that came before the wait count
        // too. It is satisfied by more than the wanted number, which is why tests check the exact
        // size afterwards.
        return m_cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return m_list.size() >= count; });
    }
    std::vector<Result> list() {
        std::lock_guard<std::mutex> l(m_mutex);
        // Returns a copy made under the lock, so the caller can read it while other threads still
        // add results.
        return m_list;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Result> m_list;
};

// Collects the lookup's log lines (channel "VMDNS") from every thread.
class LogWatch {
public:
    // Records from construction on, so a test creates it before starting the lookup whose lines it
    // wants to see.
    LogWatch() {
        uilog::setObserverForTesting([this](int level, const QString& text, const QString& channel) {
            std::lock_guard<std::mutex> l(m_mutex);
            // Stored as level, channel and text, for example "2|VMDNS|...". Channel and text go in
            // with one call, so a percent sign followed by a digit in either is not taken for a
            // placeholder.
            m_lines << QStringLiteral("%1|%2|%3").arg(level).arg(channel, text);
            m_cv.notify_all();
        });
    }
    ~LogWatch() { uilog::setObserverForTesting({}); }
    // Searches everything recorded so far, not just new lines, so a test may wait for several
    // lines in any order.
    bool waitFor(const QString& part, int ms = 20000) {
        std::unique_lock<std::mutex> l(m_mutex);
        return m_cv.wait_for(l, std::chrono::milliseconds(ms), [&] {
            for (const QString& s : m_lines)
                if (s.contains(part)) return true;
            return false;
        });
    }
    QStringList lines() {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    QStringList m_lines;
};

// Passes the length along, so a NUL byte inside the data is kept instead of ending the string.
std::string s(const QByteArray& b) { return std::string(b.constData(), static_cast<size_t>(b.size())); }

}  // namespace

// Each client gets its name answers from FakeDns, its time from FakeClock and, where needed, a
// VMDNS answer from a loopback service. A lookup runs its methods on several threads, so the tests
// fix the order of events by holding queries, waiting for log lines and moving the clock, and
// count callbacks once all threads have ended.
class TestVmdnsClient : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void passThrough_data();
    void passThrough();
    void methodsAndCandidates_data();
    void methodsAndCandidates();
    void vmdnsAnswers_data();
    void vmdnsAnswers();
    void vmdnsAskedDirectlyOnTheServicePort();
    void srvAgainstPlainDns_data();
    void srvAgainstPlainDns();
    void notKnownOverUnreportedDns();
    void allFailingWaitsForTheLastOrTheLimit_data();
    void allFailingWaitsForTheLastOrTheLimit();
    void dnsOnly();
    void oneCallbackPerLookup();
    void destroyedClientStaysSilentNewClientAnswers();

private:
    std::unique_ptr<VMDNSClient> makeClient(uint16_t vmdnsPort, int receiveTimeoutMs = 4000);
    void waitForThreads();

    // Used by the method threads, so it must not be destroyed while one is running.
    std::unique_ptr<FakeDns> m_dns;
    // Shared with the clients as their time source. It starts at 1000, the base for the times the
    // tests set later.
    std::shared_ptr<FakeClock> m_clock;
    // A loopback port without a listener. Clients given this port get nothing from the direct
    // VMDNS method.
    uint16_t m_closedPort = 0;
};

void TestVmdnsClient::init() {
    m_dns = std::make_unique<FakeDns>();
    m_clock = std::make_shared<FakeClock>(1000);
    m_closedPort = closedLoopbackPort();
}

// Held queries are released first, since their threads could never end otherwise. The two counters
// are static and cover the whole process, so a thread or request left over from any client shows
// up here.
void TestVmdnsClient::waitForThreads() {
    m_dns->releaseAll();
    QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 30000);
    // Finished requests are freed by this call, so the count is compared after it.
    VMDNSClient::purgeFinishedRequests();
    QCOMPARE(VMDNSClient::liveRequests(), 0);
}

void TestVmdnsClient::cleanup() {
    // Runs again here because a test that failed early never reached its own wait, and the name
    // table must not go away under running threads.
    waitForThreads();
    m_dns.reset();
}

// Builds a client on the doubles. Socket limits run in real time even though the waiting rules use
// the fake clock, which is why a silent server needs a short receive limit to keep the test quick.
std::unique_ptr<VMDNSClient> TestVmdnsClient::makeClient(uint16_t vmdnsPort, int receiveTimeoutMs) {
    VMDNSClient::Options o;
    o.vmdnsPort = vmdnsPort;
    o.receiveTimeoutMs = receiveTimeoutMs;
    o.connectTimeoutMs = 2000;
    // Wide enough that a loaded machine never stretches the split answer's
    // pause past it.
    o.receiveGapMs = 1000;
    o.timeSource = m_clock;
    // Has to come before the client is built, because the client is created from these options.
    m_dns->install(o);
    return std::make_unique<VMDNSClient>(o);
}

void TestVmdnsClient::passThrough_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("IPv4") << QByteArray("192.168.0.1") << QByteArray("192.168.0.1");
    QTest::newRow("IPv6") << QByteArray("::1") << QByteArray("::1");
    // An empty name is not a failure: it comes back empty with status 0 and without any query.
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    // The text is handed back whole. The port inside it is not split off, and the result carries
    // the caller's 4567.
    QTest::newRow("bracketed with port") << QByteArray("[::1]:9987") << QByteArray("[::1]:9987");
    QTest::newRow("IPv6 in capitals is lowered") << QByteArray("FE80::ABCD") << QByteArray("fe80::abcd");
}

void TestVmdnsClient::passThrough() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);
    auto client = makeClient(m_closedPort);
    Results r;
    client->lookup(s(name), 4567, false, r.callback());
    // Called before lookup returned, on this thread.
    QCOMPARE(r.list().size(), size_t(1));
    const Result res = r.list().front();
    QCOMPARE(QByteArray::fromStdString(res.address), expected);
    QCOMPARE(QByteArray::fromStdString(res.name), expected);
    QCOMPARE(res.port, 4567);
    QCOMPARE(res.viaVmdns, false);
    QCOMPARE(res.status, 0u);
    QVERIFY(res.thread == std::this_thread::get_id());
    // Literal addresses must not cause a single name query.
    QVERIFY(m_dns->asked().empty());
}

void TestVmdnsClient::methodsAndCandidates_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QStringList>("asked");
    // The address of example.com is asked twice, once for plain DNS and once to reach a VMDNS
    // server directly. The lists are in text order, not in the order of asking, which depends on
    // the threads.
    QTest::newRow("Example.COM") << QByteArray("Example.COM")
                                 << QStringList{"A example.com", "A example.com", "SRV _vmdns._tcp.example.com",
                                                "SRV _vmx._udp.example.com"};
    // Here "lan" is a candidate beside "server.lan", while "com" above was not. The _vmdns service
    // is looked up for both candidates, the _vmx service for the full name alone.
    QTest::newRow("server.lan") << QByteArray("server.lan")
                                << QStringList{"A lan", "A server.lan", "A server.lan", "SRV _vmdns._tcp.lan",
                                               "SRV _vmdns._tcp.server.lan", "SRV _vmx._udp.server.lan"};
}

void TestVmdnsClient::methodsAndCandidates() {
    QFETCH(QByteArray, name);
    QFETCH(QStringList, asked);
    auto client = makeClient(m_closedPort);
    Results r;
    client->lookup(s(name), 9987, false, r.callback());
    QVERIFY(r.wait(1));
    // The list of queries is complete only when the last method thread has ended.
    waitForThreads();
    QStringList got;
    for (const std::string& a : m_dns->asked()) got << QString::fromStdString(a);
    QCOMPARE(got, asked);
    QCOMPARE(r.list().size(), size_t(1));
    QCOMPARE(r.list().front().status, 2u);
    QCOMPARE(r.list().front().address, std::string());
    // A failed lookup still reports the name, in lower case, so the caller can tell which lookup
    // it belongs to.
    QCOMPARE(QByteArray::fromStdString(r.list().front().name), name.toLower());
}

void TestVmdnsClient::vmdnsAnswers_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("splitAt");
    QTest::addColumn<unsigned>("status");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("warned");
    using M = VmdnsServiceDouble::Mode;
    QTest::newRow("address and port") << int(M::Whole) << QByteArray("1.2.3.4:9000") << 0 << 0u << QByteArray("1.2.3.4") << 9000 << false;
    // Without a port in the answer the result is 9987, not the 4242 the caller passed.
    QTest::newRow("address only") << int(M::Whole) << QByteArray("1.2.3.4") << 0 << 0u << QByteArray("1.2.3.4") << 9987 << false;
    // $PORT stands for the caller's port, so 4242 comes back.
    QTest::newRow("$PORT") << int(M::Whole) << QByteArray("1.2.3.4:$PORT") << 0 << 0u << QByteArray("1.2.3.4") << 4242 << false;
    QTest::newRow("split inside the port") << int(M::Split) << QByteArray("1.2.3.4:9000") << 10 << 0u << QByteArray("1.2.3.4") << 9000 << false;
    // A "not known" result names the VMDNS server in place of an address and has port 0. The
    // unreadable port in the next row ends the same way.
    QTest::newRow("404") << int(M::Whole) << QByteArray("404") << 0 << 1u << QByteArray("vmdns.test") << 0 << false;
    QTest::newRow("unreadable port") << int(M::Whole) << QByteArray("1.2.3.4:abc") << 0 << 1u << QByteArray("vmdns.test") << 0 << false;
    QTest::newRow("NUL") << int(M::Whole) << QByteArray("1.2.3.4\0:9000", 13) << 0 << 2u << QByteArray() << 0 << true;
    QTest::newRow("line end") << int(M::Whole) << QByteArray("1.2.3.4\n") << 0 << 2u << QByteArray() << 0 << true;
    QTest::newRow("1025 bytes") << int(M::Whole) << QByteArray(1025, '7') << 0 << 2u << QByteArray() << 0 << true;
    // An empty or missing answer fails without a warning, unlike the malformed ones above.
    QTest::newRow("empty") << int(M::CloseAtOnce) << QByteArray() << 0 << 2u << QByteArray() << 0 << false;
    QTest::newRow("silent") << int(M::Silent) << QByteArray() << 0 << 2u << QByteArray() << 0 << false;
}

void TestVmdnsClient::vmdnsAnswers() {
    QFETCH(int, mode);
    QFETCH(QByteArray, answer);
    QFETCH(int, splitAt);
    QFETCH(unsigned, status);
    QFETCH(QByteArray, address);
    QFETCH(int, port);
    QFETCH(bool, warned);
    LogWatch log;
    // Created before the SRV record is added, since the record needs the port the service listens
    // on.
    VmdnsServiceDouble service(static_cast<VmdnsServiceDouble::Mode>(mode), s(answer), static_cast<size_t>(splitAt));
    // Only the VMDNS server named by the SRV record of the candidate answers.
    m_dns->addSrv("_vmdns._tcp.game.com", "vmdns.test", service.port());
    m_dns->addHost("vmdns.test", "127.0.0.1");
    // A silent server is given up after a short receive limit here.
    auto client = makeClient(m_closedPort, 400);
    Results r;
    client->lookup("Game.COM", 4242, false, r.callback());
    QVERIFY(r.wait(1));
    waitForThreads();
    QCOMPARE(r.list().size(), size_t(1));
    const Result res = r.list().front();
    QCOMPARE(res.status, status);
    QCOMPARE(QByteArray::fromStdString(res.address), address);
    // With status 2 there is no answer that these fields could describe, so they are left
    // unchecked.
    if (status != 2) {
        QCOMPARE(res.port, port);
        QCOMPARE(res.viaVmdns, true);
        QCOMPARE(res.name, std::string("game.com"));
    }
    // The server is asked exactly once and with the lowered name, also when its answer is
    // unusable.
    QCOMPARE(service.received(), std::vector<std::string>{"game.com"});
    bool sawWarning = false;
    for (const QString& line : log.lines())
        if (line.startsWith(QLatin1String("2|VMDNS|")) && line.contains(QLatin1String("\"vmdns.test\""))) sawWarning = true;
    QCOMPARE(sawWarning, warned);
}

void TestVmdnsClient::vmdnsAskedDirectlyOnTheServicePort() {
    VmdnsServiceDouble service(VmdnsServiceDouble::Mode::Whole, "1.2.3.4:9000");
    // The literal is split because "c" is a hex digit: written in one piece, the escape would run
    // on into "cher".
    const std::string utf8Name = "b\xC3\xBC" "cher.com";
    m_dns->addHost(utf8Name, "127.0.0.1");
    auto client = makeClient(service.port());
    Results r;
    // The name keeps its UTF-8 bytes on the VMDNS wire (only ASCII capitals
    // are lowered), and the direct method wins over plain DNS.
    client->lookup("B\xC3\xBC" "cher.COM", 9987, false, r.callback());
    QVERIFY(r.wait(1));
    waitForThreads();
    QCOMPARE(r.list().size(), size_t(1));
    QCOMPARE(r.list().front().address, std::string("1.2.3.4"));
    QCOMPARE(r.list().front().port, 9000);
    QCOMPARE(r.list().front().viaVmdns, true);
    QCOMPARE(service.received(), std::vector<std::string>{utf8Name});
}

void TestVmdnsClient::srvAgainstPlainDns_data() {
    QTest::addColumn<bool>("shortWait");
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("clockAtSrv");
    QTest::addColumn<bool>("srvWins");
    // The limit itself is already late: 4999 - 1000 = 3999 ms still waits for SRV, while 5000 -
    // 1000 = 4000 ms does not. The short wait follows the same rule at 499 and 500 ms.
    QTest::newRow("SRV within 4000 ms") << false << 1000u << 4999u << true;
    QTest::newRow("SRV at 4000 ms is late") << false << 1000u << 5000u << false;
    QTest::newRow("short wait: SRV within 500 ms") << true << 1000u << 1499u << true;
    QTest::newRow("short wait: SRV at 500 ms is late") << true << 1000u << 1500u << false;
    // The clock goes from 0xFFFFFF00 past the 32-bit end to 5. The wait counts as over then, and
    // the plain DNS answer is reported.
    QTest::newRow("clock wrapped") << false << 0xFFFFFF00u << 5u << false;
}

void TestVmdnsClient::srvAgainstPlainDns() {
    QFETCH(bool, shortWait);
    QFETCH(uint, start);
    QFETCH(uint, clockAtSrv);
    QFETCH(bool, srvWins);
    // Set before the lookup starts, so that the waiting time is counted from the row's start
    // value.
    m_clock->set(start);
    m_dns->addHost("game.com", "127.0.0.2");
    // The last argument holds this query back until the test releases it, which decides when the
    // SRV answer arrives.
    m_dns->addSrv("_vmx._udp.game.com", "srv.game.com", 9000, true);
    m_dns->addHost("srv.game.com", "127.0.0.3");
    LogWatch log;
    auto client = makeClient(m_closedPort);
    Results r;
    client->lookup("game.com", 9987, shortWait, r.callback());
    // The clock may move only after plain DNS has answered; otherwise the order of the two answers
    // would be left to the threads.
    QVERIFY(log.waitFor(QStringLiteral("DNS resolve successful, \"game.com\"=127.0.0.2")));
    m_clock->set(clockAtSrv);
    // In the late rows the plain answer must be reported while the SRV query is still held, so the
    // wait comes before the release.
    if (!srvWins) QVERIFY(r.wait(1));
    m_dns->release("SRV _vmx._udp.game.com");
    QVERIFY(r.wait(1));
    waitForThreads();
    // An SRV answer that arrives too late must not cause a second callback.
    QCOMPARE(r.list().size(), size_t(1));
    const Result res = r.list().front();
    QCOMPARE(res.status, 0u);
    QCOMPARE(res.viaVmdns, false);
    QCOMPARE(res.name, std::string("game.com"));
    if (srvWins) {
        QCOMPARE(res.address, std::string("127.0.0.3"));
        QCOMPARE(res.port, 9000);
    } else {
        QCOMPARE(res.address, std::string("127.0.0.2"));
        QCOMPARE(res.port, 9987);
    }
}

// A VMDNS server saying "404" beats a plain DNS address that was found but not yet reported. The
// clock stands still, so the plain answer stays waiting for the methods that rank above it.
void TestVmdnsClient::notKnownOverUnreportedDns() {
    VmdnsServiceDouble service(VmdnsServiceDouble::Mode::Held, "404");
    m_dns->addHost("game.com", "127.0.0.2");
    m_dns->addSrv("_vmdns._tcp.game.com", "vmdns.test", service.port());
    m_dns->addHost("vmdns.test", "127.0.0.1");
    LogWatch log;
    auto client = makeClient(m_closedPort);
    Results r;
    client->lookup("game.com", 9987, false, r.callback());
    QVERIFY(log.waitFor(QStringLiteral("DNS resolve successful, \"game.com\"=127.0.0.2")));
    QVERIFY(log.waitFor(QStringLiteral("SRV DNS resolve unsuccessful for \"_vmx._udp.game.com\"")));
    // Together with the two log lines this makes the held answer the last event: plain DNS has
    // succeeded, the SRV lookup has failed and the server has the request.
    QVERIFY(service.waitReceived(1));
    service.release();
    QVERIFY(r.wait(1));
    waitForThreads();
    QCOMPARE(r.list().size(), size_t(1));
    const Result res = r.list().front();
    QCOMPARE(res.status, 1u);
    QCOMPARE(res.address, std::string("vmdns.test"));
    QCOMPARE(res.port, 0);
    QCOMPARE(res.viaVmdns, true);
    QVERIFY(log.waitFor(QStringLiteral("SRV VMDNS found at \"_vmdns._tcp.game.com\"=>\"vmdns.test:%1\", but reports 404 "
                                       "(can't find \"game.com\")").arg(service.port())));
}

void TestVmdnsClient::allFailingWaitsForTheLastOrTheLimit_data() {
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("shortWait");
    // The clock never moves in this row, so the callback can come only from the last method
    // ending, not from a time limit.
    QTest::newRow("last method ends") << false << false;
    QTest::newRow("held method, 8000 ms") << true << false;
    // The short limit concerns waiting with an answer in hand. With no answer the full 8000 ms
    // apply either way.
    QTest::newRow("held method, 8000 ms also with short wait") << true << true;
}

void TestVmdnsClient::allFailingWaitsForTheLastOrTheLimit() {
    QFETCH(bool, held);
    QFETCH(bool, shortWait);
    if (held) m_dns->holdMissingSrv("_vmx._udp.game.com");
    LogWatch log;
    auto client = makeClient(m_closedPort);
    Results r;
    client->lookup("game.com", 9987, shortWait, r.callback());
    if (held) {
        // Shows that the lookup is running and took its start time at 1000 before the clock is
        // moved.
        QVERIFY(log.waitFor(QStringLiteral("DNS resolve unsuccessful for \"game.com\"")));
        m_clock->set(1000 + 7999);
        QTest::qWait(300);  // a lookup that gave up early would have called back by now
        QCOMPARE(r.list().size(), size_t(0));
        // At the limit the failure is reported although the SRV query is still held; it is
        // released only in waitForThreads().
        m_clock->set(1000 + 8000);
    }
    QVERIFY(r.wait(1));
    waitForThreads();
    QCOMPARE(r.list().size(), size_t(1));
    QCOMPARE(r.list().front().status, 2u);
    QCOMPARE(r.list().front().address, std::string());
}

void TestVmdnsClient::dnsOnly() {
    m_dns->addHost("update.example.com", "127.0.0.9");
    auto client = makeClient(m_closedPort);
    Results r;
    client->lookupDnsOnly("update.example.com", r.callback());
    client->lookupDnsOnly("nosuch.example.com", r.callback());
    client->lookupDnsOnly("10.0.0.1", r.callback());
    QVERIFY(r.wait(3));
    waitForThreads();
    // The three callbacks may come in any order, so they are sorted by name. A missing name would
    // give a default Result, whose status 99 fails the checks.
    std::map<std::string, Result> byName;
    for (const Result& x : r.list()) byName[x.name] = x;
    QCOMPARE(byName["update.example.com"].address, std::string("127.0.0.9"));
    QCOMPARE(byName["update.example.com"].port, 0);
    QCOMPARE(byName["10.0.0.1"].status, 0u);
    QCOMPARE(byName["nosuch.example.com"].status, 2u);
    QCOMPARE(byName["nosuch.example.com"].address, std::string());
    QStringList asked;
    for (const std::string& a : m_dns->asked()) asked << QString::fromStdString(a);
    // One address query for each real name, with no SRV or VMDNS query, and none for the literal
    // address.
    QCOMPARE(asked, (QStringList{"A nosuch.example.com", "A update.example.com"}));
}

void TestVmdnsClient::oneCallbackPerLookup() {
    VmdnsServiceDouble service(VmdnsServiceDouble::Mode::Whole, "1.2.3.4:9000");
    // Each name is answered by a different method: a.com by plain DNS, b.com by its _vmx record,
    // c.com by the VMDNS server, and d.com by none.
    m_dns->addHost("a.com", "127.0.0.2");
    m_dns->addSrv("_vmx._udp.b.com", "srv.b.com", 9001);
    m_dns->addHost("srv.b.com", "127.0.0.3");
    m_dns->addSrv("_vmdns._tcp.c.com", "vmdns.test", service.port());
    m_dns->addHost("vmdns.test", "127.0.0.1");
    auto client = makeClient(m_closedPort);
    const std::vector<std::string> names{"a.com", "b.com", "c.com", "d.com"};
    // Held by pointer because the callbacks keep the object's address, which must not change when
    // the vector grows.
    std::vector<std::unique_ptr<Results>> results;
    for (int round = 0; round < 5; ++round) {
        for (const std::string& n : names) {
            results.push_back(std::make_unique<Results>());
            client->lookup(n, 9987, false, results.back()->callback());
        }
    }
    for (auto& r : results) QVERIFY(r->wait(1));
    waitForThreads();
    // Counted after all threads have ended, so a second callback for any of the 20 lookups would
    // be seen.
    for (size_t i = 0; i < results.size(); ++i) {
        QCOMPARE(results[i]->list().size(), size_t(1));
        const Result res = results[i]->list().front();
        // Results were added in the order of the names, so the index modulo 4 gives the name:
        // index 6 is c.com in the second round.
        switch (i % 4) {
        case 0: QCOMPARE(res.address, std::string("127.0.0.2")); break;
        case 1: QCOMPARE(res.address, std::string("127.0.0.3")); break;
        case 2: QCOMPARE(res.address, std::string("1.2.3.4")); break;
        default: QCOMPARE(res.status, 2u); break;
        }
    }
}

void TestVmdnsClient::destroyedClientStaysSilentNewClientAnswers() {
    m_dns->addHost("old.com", "127.0.0.2", true);
    m_dns->addHost("new.com", "127.0.0.3");
    auto oldClient = makeClient(m_closedPort);
    Results oldResults;
    oldClient->lookup("old.com", 9987, false, oldResults.callback());
    // Makes sure the query is under way, so the client is destroyed in the middle of a lookup and
    // not before it began.
    QVERIFY(m_dns->waitAsked("A old.com"));
    // Destruction must not wait for the method thread, because the held query is released only
    // further down.
    oldClient.reset();

    auto newClient = makeClient(m_closedPort);
    Results newResults;
    newClient->lookup("new.com", 9987, false, newResults.callback());
    // The new client answers while the old one's thread is still stuck, so a blocked lookup
    // doesn't hold up others.
    QVERIFY(newResults.wait(1));
    QCOMPARE(newResults.list().front().address, std::string("127.0.0.3"));

    m_dns->release("A old.com");
    waitForThreads();  // the old client's request is freed all the same
    // Checked after the old query has finished: its answer was found but must not reach the
    // callback of a destroyed client.
    QCOMPARE(oldResults.list().size(), size_t(0));
}

// No widgets are used, so the main function without a GUI application is enough.
QTEST_GUILESS_MAIN(TestVmdnsClient)
#include "tst_vmdnsclient.moc"
