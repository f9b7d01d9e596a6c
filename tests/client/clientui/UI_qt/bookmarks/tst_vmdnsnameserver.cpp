// The lookup against a real name server: the test runs itself again in its
// own network, mount and PID namespace, brings lo up, puts a resolv.conf
// naming 127.0.0.1 over /etc/resolv.conf and starts dnsmasq there. The code
// under test is unchanged: it sets no name server of its own.
#include "vmdnsclient.h"
#include "namespacetest.h"
#include "vmdnstestsupport.h"

#include "foundation/uilog.h"

#include <QtTest>


#include <cstdlib>

namespace {

QString g_skipReason;

// A scripted name server on 127.0.0.2:53 (UDP and TCP) that answers every
// SRV question in one hostile way. Held: address questions are answered at
// once ("srv." names 127.0.0.3, others 127.0.0.9), "_vmx._udp." questions
// wait (over UDP) until release() and are then answered well, other SRV
// questions get "no such name".
class ScriptedAnswerer {
public:
    enum class Mode { Good, WrongId, OtherQuestion, CountsPastEnd, PointerLoop, TruncatedThenCutTcp, Silent, Held };

    explicit ScriptedAnswerer(Mode mode) : m_mode(mode) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(53);
        inet_pton(AF_INET, "127.0.0.2", &sa.sin_addr);
        m_udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        m_tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(m_tcp, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        m_ok = bind(m_udp, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
               bind(m_tcp, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && listen(m_tcp, 8) == 0;
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedAnswerer() {
        m_stop = true;
        m_thread.join();
        close(m_udp);
        close(m_tcp);
    }
    bool ok() const { return m_ok; }
    int questions() const { return m_questions.load(); }
    int addressAnswers() const { return m_addressAnswers.load(); }
    int heldQuestions() const { return m_heldQuestions.load(); }
    void release() { m_released = true; }

private:
    // The answer to `query` (id and question copied from it).
    std::vector<unsigned char> answerFor(const unsigned char* query, size_t length, bool overTcp) {
        size_t end = 12;
        while (end < length && query[end] != 0) end += query[end] + 1u;
        end += 5;  // root label, type, class
        if (end > length) return {};
        const uint16_t id = static_cast<uint16_t>((query[0] << 8) | query[1]);
        const std::vector<unsigned char> question(query + 12, query + end);
        const std::string owner = "_vmx._udp.hostile.test";
        DnsMessage m;
        if (m_mode == Mode::Held) return heldAnswerFor(id, question);
        switch (m_mode) {
        case Mode::Good:
        case Mode::WrongId:
            m.header(m_mode == Mode::WrongId ? static_cast<uint16_t>(id ^ 0x5555) : id, 0x8180, 1, 1);
            m.bytes.insert(m.bytes.end(), question.begin(), question.end());
            m.srv(owner, 1, 0, 9400, "srv.game.test");
            break;
        case Mode::OtherQuestion:
            m.header(id, 0x8180, 1, 1).question("_vmx._udp.other.test").srv("_vmx._udp.other.test", 1, 0, 9400, "srv.game.test");
            break;
        case Mode::CountsPastEnd:
            m.header(id, 0x8180, 1, 4);
            m.bytes.insert(m.bytes.end(), question.begin(), question.end());
            m.srv(owner, 1, 0, 9400, "srv.game.test");
            break;
        case Mode::PointerLoop: {
            m.header(id, 0x8180, 1, 1);
            m.bytes.insert(m.bytes.end(), question.begin(), question.end());
            m.name(owner).put16(33).put16(1).put32(60).put16(8).put16(1).put16(0).put16(9400);
            m.pointer(static_cast<uint16_t>(m.bytes.size()));
            break;
        }
        case Mode::TruncatedThenCutTcp:
            if (!overTcp) {
                m.header(id, 0x8380, 1, 0);  // TC set
                m.bytes.insert(m.bytes.end(), question.begin(), question.end());
            } else {
                m.put16(200);  // claims 200 bytes, sends a few and closes
                m.put16(id).put16(0x8180).put16(1);
            }
            break;
        case Mode::Silent:
        case Mode::Held:
            break;
        }
        return m.bytes;
    }
    std::vector<unsigned char> heldAnswerFor(uint16_t id, const std::vector<unsigned char>& question) {
        std::string name;
        size_t i = 0;
        while (i < question.size() && question[i] != 0) {
            if (!name.empty()) name += '.';
            name.append(reinterpret_cast<const char*>(&question[i + 1]), question[i]);
            i += question[i] + 1u;
        }
        const uint16_t type = static_cast<uint16_t>((question[i + 1] << 8) | question[i + 2]);
        DnsMessage m;
        if (type == 1) {
            ++m_addressAnswers;
            m.header(id, 0x8180, 1, 1);
            m.bytes.insert(m.bytes.end(), question.begin(), question.end());
            const bool srvHost = name.rfind("srv.", 0) == 0;
            m.pointer(12).put16(1).put16(1).put32(0).put16(4).put16(0x7f00).put16(srvHost ? 3 : 9);
        } else if (type == 33 && name.rfind("_vmx._udp.", 0) == 0) {
            m.header(id, 0x8180, 1, 1);
            m.bytes.insert(m.bytes.end(), question.begin(), question.end());
            m.srv(name, 1, 0, 9400, "srv.game.test");
        } else {
            m.header(id, type == 33 ? 0x8183 : 0x8180, 1, 0);
            m.bytes.insert(m.bytes.end(), question.begin(), question.end());
        }
        return m.bytes;
    }
    bool isHeldQuestion(const unsigned char* query, size_t length) const {
        if (m_mode != Mode::Held || length < 13) return false;
        return length > 23 && std::memcmp(query + 12, "\x04_vmx\x04_udp", 10) == 0;
    }
    void run() {
        unsigned char buf[4096];
        while (!m_stop) {
            if (m_released) {
                for (const Held& h : m_held) {
                    const auto a = answerFor(h.query.data(), h.query.size(), false);
                    sendto(m_udp, a.data(), a.size(), 0, reinterpret_cast<const sockaddr*>(&h.from), h.fromLength);
                }
                m_held.clear();
            }
            pollfd p[2] = {{m_udp, POLLIN, 0}, {m_tcp, POLLIN, 0}};
            if (poll(p, 2, 20) <= 0) continue;
            if (p[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t fl = sizeof from;
                const ssize_t n = recvfrom(m_udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
                if (n > 12) {
                    ++m_questions;
                    if (isHeldQuestion(buf, static_cast<size_t>(n))) {
                        ++m_heldQuestions;
                        m_held.push_back({std::vector<unsigned char>(buf, buf + n), from, fl});
                    } else {
                        const auto a = answerFor(buf, static_cast<size_t>(n), false);
                        if (!a.empty())
                            sendto(m_udp, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), fl);
                    }
                }
            }
            if (p[1].revents & POLLIN) {
                const int fd = accept4(m_tcp, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                pollfd q{fd, POLLIN, 0};
                ssize_t n = 0;
                if (poll(&q, 1, 2000) > 0) n = recv(fd, buf, sizeof buf, 0);
                if (n > 14) {
                    ++m_questions;
                    const auto a = answerFor(buf + 2, static_cast<size_t>(n - 2), true);
                    if (!a.empty()) send(fd, a.data(), a.size(), MSG_NOSIGNAL);
                }
                close(fd);
            }
        }
    }

    struct Held {
        std::vector<unsigned char> query;
        sockaddr_in from;
        socklen_t fromLength;
    };

    Mode m_mode;
    std::vector<Held> m_held;  // the answerer thread's own
    std::atomic<bool> m_released{false};
    std::atomic<int> m_addressAnswers{0};
    std::atomic<int> m_heldQuestions{0};
    int m_udp = -1;
    int m_tcp = -1;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_questions{0};
    std::thread m_thread;
};

}  // namespace

class TestVmdnsNameServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void resolve_data();
    void resolve();
    void srv_data();
    void srv();
    void fullLookup_data();
    void fullLookup();
    void hostileAnswers_data();
    void hostileAnswers();
    void heldSrvAnswerAgainstPlainDns_data();
    void heldSrvAnswerAgainstPlainDns();

private:
    void useNameServer(const char* address, int timeoutSeconds = 1);
    QProcess m_dnsmasq;
    QTemporaryDir m_dir;
};

void TestVmdnsNameServer::initTestCase() {
    if (!g_skipReason.isEmpty()) VMX_SERVICE_MISSING_QT(qPrintable(g_skipReason));
    QVERIFY(m_dir.isValid());
    QVERIFY(namespacetest::useOwnResolvConf(m_dir.path()));
    namespacetest::startDnsmasq(m_dnsmasq, {
        "--host-record=game.test,127.0.0.2",
        "--host-record=srv.game.test,127.0.0.3",
        "--host-record=v6only.test,::1",
        "--srv-host=_vmx._udp.game.test,srv.game.test,9100,0,0",
        "--srv-host=_vmx._udp.xn--bcher-kva.test,srv.game.test,9200,0,0",
        "--srv-host=_vmx._udp.prio.test,srv.game.test,9301,20,0",
        "--srv-host=_vmx._udp.prio.test,srv.game.test,9302,10,0",
        "--srv-host=_vmx._udp.prio.test,srv.game.test,9303,10,0",
    });
    QVERIFY(m_dnsmasq.waitForStarted());
    in_addr a{};
    QTRY_VERIFY_WITH_TIMEOUT(VMDNSClient::resolveHostIPv4("game.test", a) == 0, 20000);
}

// Rewrites the bind-mounted file in place (same inode), so the next
// resolver state reads the new name server.
void TestVmdnsNameServer::useNameServer(const char* address, int timeoutSeconds) {
    QFile f(m_dir.filePath(QStringLiteral("resolv.conf")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("nameserver ") + address + "\noptions timeout:" + QByteArray::number(timeoutSeconds) +
            " attempts:1\n");
}

void TestVmdnsNameServer::cleanupTestCase() {
    QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 30000);
    VMDNSClient::purgeFinishedRequests();
    namespacetest::stopDnsmasq(m_dnsmasq);
}

void TestVmdnsNameServer::resolve_data() {
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("rc");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("warnings");
    QTest::newRow("A record") << QByteArray("game.test") << 0 << QStringLiteral("127.0.0.2") << 0;
    QTest::newRow("unknown name is silent") << QByteArray("nosuch.test") << 2 << QString() << 0;
    QTest::newRow("AAAA only is logged once") << QByteArray("v6only.test") << 2 << QString() << 1;
}

void TestVmdnsNameServer::resolve() {
    QFETCH(QByteArray, host);
    QFETCH(int, rc);
    QFETCH(QString, address);
    QFETCH(int, warnings);
    QStringList lines;
    uilog::setObserverForTesting([&](int level, const QString& t, const QString& channel) {
        if (level == 2 && channel == QLatin1String("VMDNS")) lines << t;
    });
    in_addr a{};
    const int got = VMDNSClient::resolveHostIPv4(host.toStdString(), a);
    uilog::setObserverForTesting({});
    QCOMPARE(got, rc);
    if (rc == 0) {
        char buf[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a, buf, sizeof buf);
        QCOMPARE(QString::fromLatin1(buf), address);
    }
    QCOMPARE(lines.size(), warnings);
    for (const QString& l : lines) QVERIFY(l.startsWith(QLatin1String(" getaddrinfo error: ")));
}

void TestVmdnsNameServer::srv_data() {
    QTest::addColumn<QByteArray>("owner");
    QTest::addColumn<unsigned>("rc");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("one record") << QByteArray("_vmx._udp.game.test") << 0u << QStringLiteral("srv.game.test:9100");
    QTest::newRow("internationalised owner") << QByteArray("_vmx._udp.b\xC3\xBC" "cher.test") << 0u << QStringLiteral("srv.game.test:9200");
    QTest::newRow("lowest priority, weights 0: first of them") << QByteArray("_vmx._udp.prio.test") << 0u << QString();
    QTest::newRow("no record") << QByteArray("_vmx._udp.nosuch.test") << 0x0706u << QString();
}

void TestVmdnsNameServer::srv() {
    QFETCH(QByteArray, owner);
    QFETCH(unsigned, rc);
    QFETCH(QString, chosen);
    std::string target;
    uint16_t port = 0;
    QCOMPARE(VMDNSClient::querySrvRecord(owner.toStdString(), target, port), rc);
    if (rc != 0) return;
    const QString got = QString::fromStdString(target) + QLatin1Char(':') + QString::number(port);
    if (!chosen.isEmpty()) QCOMPARE(got, chosen);
    else QVERIFY2(got == QLatin1String("srv.game.test:9302") || got == QLatin1String("srv.game.test:9303"), qPrintable(got));
}

void TestVmdnsNameServer::fullLookup_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<unsigned>("status");
    QTest::addColumn<QString>("result");
    QTest::newRow("SRV port wins") << QByteArray("Game.Test") << 0u << QStringLiteral("127.0.0.3:9100");
    QTest::newRow("unknown name") << QByteArray("nosuch.test") << 2u << QStringLiteral(":");
}

void TestVmdnsNameServer::fullLookup() {
    QFETCH(QByteArray, name);
    QFETCH(unsigned, status);
    QFETCH(QString, result);
    VMDNSClient::Options o;
    o.vmdnsPort = closedLoopbackPort();
    VMDNSClient client(o);
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<unsigned, QString>> got;
    client.lookup(name.toStdString(), 9987, false,
                  [&](const std::string& a, int p, const std::string&, bool, unsigned s) {
                      std::lock_guard<std::mutex> l(m);
                      got.emplace_back(s, QString::fromStdString(a) + QLatin1Char(':') + (a.empty() ? QString() : QString::number(p)));
                      cv.notify_all();
                  });
    std::unique_lock<std::mutex> l(m);
    QVERIFY(cv.wait_for(l, std::chrono::seconds(30), [&] { return !got.empty(); }));
    QCOMPARE(got.front().first, status);
    QCOMPARE(got.front().second, result);
    l.unlock();
    QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 30000);
    QCOMPARE(got.size(), size_t(1));
}

void TestVmdnsNameServer::hostileAnswers_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<unsigned>("rc");
    using M = ScriptedAnswerer::Mode;
    QTest::newRow("well-formed (the answerer works)") << int(M::Good) << 0u;
    QTest::newRow("wrong id") << int(M::WrongId) << 0x0706u;
    QTest::newRow("other question and owner") << int(M::OtherQuestion) << 0x0706u;
    QTest::newRow("counts past the end") << int(M::CountsPastEnd) << 0x0706u;
    QTest::newRow("pointer loop") << int(M::PointerLoop) << 0x0706u;
    QTest::newRow("truncated, then a cut TCP answer") << int(M::TruncatedThenCutTcp) << 0x0706u;
    QTest::newRow("silence") << int(M::Silent) << 0x0706u;
}

void TestVmdnsNameServer::hostileAnswers() {
    QFETCH(int, mode);
    QFETCH(unsigned, rc);
    ScriptedAnswerer answerer(static_cast<ScriptedAnswerer::Mode>(mode));
    QVERIFY(answerer.ok());
    useNameServer("127.0.0.2");
    std::string target;
    uint16_t port = 0;
    const unsigned got = VMDNSClient::querySrvRecord("_vmx._udp.hostile.test", target, port);
    useNameServer("127.0.0.1");
    QCOMPARE(got, rc);
    QVERIFY(answerer.questions() >= 1);
    if (rc == 0) {
        QCOMPARE(target, std::string("srv.game.test"));
        QCOMPARE(port, uint16_t(9400));
    }
}

// The lookup's own wait rule decided on the wire: the plain DNS answer is
// there at once, the SRV answer is held by the name server until the clock
// says whether it is still in time.
void TestVmdnsNameServer::heldSrvAnswerAgainstPlainDns_data() {
    QTest::addColumn<bool>("shortWait");
    QTest::addColumn<uint>("clockAtRelease");
    QTest::addColumn<bool>("srvWins");
    QTest::newRow("SRV within 4000 ms") << false << 4999u << true;
    QTest::newRow("SRV at 4000 ms is late") << false << 5000u << false;
    QTest::newRow("short wait: SRV within 500 ms") << true << 1499u << true;
    QTest::newRow("short wait: SRV at 500 ms is late") << true << 1500u << false;
}

void TestVmdnsNameServer::heldSrvAnswerAgainstPlainDns() {
    QFETCH(bool, shortWait);
    QFETCH(uint, clockAtRelease);
    QFETCH(bool, srvWins);
    ScriptedAnswerer answerer(ScriptedAnswerer::Mode::Held);
    QVERIFY(answerer.ok());
    // The held question must outlast the resolver's own retry time.
    useNameServer("127.0.0.2", 30);
    auto clock = std::make_shared<FakeClock>(1000);
    VMDNSClient::Options o;
    o.vmdnsPort = closedLoopbackPort();
    o.timeSource = clock;
    std::mutex m;
    std::condition_variable cv;
    std::vector<QString> got;
    {
        VMDNSClient client(o);
        client.lookup("hostile.test", 9987, shortWait, [&](const std::string& a, int p, const std::string&, bool, unsigned s) {
            std::lock_guard<std::mutex> l(m);
            got.push_back(QStringLiteral("%1 %2:%3").arg(s).arg(QString::fromStdString(a)).arg(p));
            cv.notify_all();
        });
        QTRY_VERIFY_WITH_TIMEOUT(answerer.heldQuestions() >= 1 && answerer.addressAnswers() >= 1, 20000);
        clock->set(clockAtRelease);
        std::unique_lock<std::mutex> l(m);
        if (!srvWins) QVERIFY(cv.wait_for(l, std::chrono::seconds(30), [&] { return !got.empty(); }));
        answerer.release();
        QVERIFY(cv.wait_for(l, std::chrono::seconds(30), [&] { return !got.empty(); }));
        l.unlock();
        QTRY_COMPARE_WITH_TIMEOUT(VMDNSClient::runningMethodThreads(), 0, 30000);
    }
    useNameServer("127.0.0.1");
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got.front(), srvWins ? QStringLiteral("0 127.0.0.3:9400") : QStringLiteral("0 127.0.0.9:9987"));
}

int main(int argc, char** argv) {
    namespacetest::enterNamespace(argc, argv, g_skipReason);
    QCoreApplication app(argc, argv);
    TestVmdnsNameServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vmdnsnameserver.moc"
