// The address lookup's cost over the resolver it stands on: 200 lookups of
// "game.test" (an SRV record and plain addresses) through VMDNSWrapper, each
// awaited on the event loop, against 200 bare pairs of res_nquery for the
// SRV record and getaddrinfo for its target. Both ask a dnsmasq in a network
// namespace of the bench's own, so no outside name server is involved.
// Printed as "ratio <name> <value>" (time / baseline).

#include <arpa/nameser.h>
#include <netdb.h>
#include <resolv.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../benchratio.h"
#include "vmdnsclient.h"
#include "vmdnswrapper.h"

namespace {

constexpr int kLookups = 200;
const char* const kInNamespace = "VMX_BENCH_DNS_NAMESPACE";

class Receiver : public QObject {
    Q_OBJECT

public:
    int answers = 0;
    unsigned lastStatus = 99;
    int lastPort = 0;

public slots:
    void onLookupFinished(const QString&, int port, const QString&, bool, uint status) {
        ++answers;
        lastPort = port;
        lastStatus = status;
    }
};

void BM_WrapperSrvLookups(benchmark::State& state) {
    Receiver receiver;
    for (auto _ : state) {
        for (int i = 0; i < kLookups; ++i) {
            const int before = receiver.answers;
            VMDNSWrapper::lookup(QStringLiteral("game.test"), 9987, false, &receiver,
                                 SLOT(onLookupFinished(QString, int, QString, bool, uint)));
            while (receiver.answers == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            if (receiver.lastStatus != 0 || receiver.lastPort != 9100) {
                state.SkipWithError("the lookup did not find the SRV port");
                return;
            }
        }
        VMDNSWrapper::cleanup();
    }
}

void BM_BareResolverPairs(benchmark::State& state) {
    std::vector<unsigned char> answer(65536);
    for (auto _ : state) {
        for (int i = 0; i < kLookups; ++i) {
            struct __res_state res {};
            if (res_ninit(&res) != 0) {
                state.SkipWithError("res_ninit failed");
                return;
            }
            const int n = res_nquery(&res, "_vmx._udp.game.test", ns_c_in, ns_t_srv, answer.data(),
                                     static_cast<int>(answer.size()));
            res_nclose(&res);
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_DGRAM;
            addrinfo* result = nullptr;
            const int rc = getaddrinfo("srv.game.test", nullptr, &hints, &result);
            if (result) freeaddrinfo(result);
            if (n <= 0 || rc != 0) {
                state.SkipWithError("the bare resolver found nothing");
                return;
            }
        }
    }
}

BENCHMARK(BM_WrapperSrvLookups)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareResolverPairs)->Unit(benchmark::kMillisecond)->Iterations(1);

// Root in a kernel that allows namespaces, and dnsmasq installed.
bool canRunInNamespace(const char*& why) {
    if (geteuid() != 0) {
        why = "needs root for a network namespace of its own";
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) _exit(unshare(CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWPID) == 0 ? 0 : 1);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "namespaces are not available here";
        return false;
    }
    if (access("/usr/sbin/dnsmasq", X_OK) != 0) {
        why = "needs dnsmasq (package dnsmasq-base)";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(kInNamespace) == nullptr) {
        const char* why = nullptr;
        if (!canRunInNamespace(why)) {
            std::printf("bench_bookmarks skipped: %s\n", why);
            return 0;
        }
        setenv(kInNamespace, "1", 1);
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return 1;
        std::vector<char*> args{const_cast<char*>("unshare"), const_cast<char*>("--net"),
                                const_cast<char*>("--mount"), const_cast<char*>("--pid"),
                                const_cast<char*>("--fork"), const_cast<char*>("--kill-child"), self};
        for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("unshare", args.data());
        std::printf("bench_bookmarks skipped: could not start unshare\n");
        return 0;
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || QProcess::execute(QStringLiteral("ip"), {"link", "set", "lo", "up"}) != 0) return 1;
    const QString conf = dir.filePath(QStringLiteral("resolv.conf"));
    {
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write("nameserver 127.0.0.1\noptions timeout:1 attempts:2\n");
    }
    if (mount(conf.toLocal8Bit().constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) return 1;
    QProcess dnsmasq;
    dnsmasq.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dnsmasq.start(QStringLiteral("/usr/sbin/dnsmasq"),
                  {"--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv", "--no-hosts", "--pid-file",
                   "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53", "--user=root", "--local=/test/",
                   "--host-record=game.test,127.0.0.2", "--host-record=srv.game.test,127.0.0.3",
                   "--srv-host=_vmx._udp.game.test,srv.game.test,9100,0,0"});
    if (!dnsmasq.waitForStarted()) return 1;
    in_addr a{};
    for (int i = 0; i < 200 && VMDNSClient::resolveHostIPv4("game.test", a) != 0; ++i) QThread::msleep(50);

    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto m = reporter.times.find("BM_WrapperSrvLookups/iterations:1");
    const auto b = reporter.times.find("BM_BareResolverPairs/iterations:1");
    if (m != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("ratio lookup_200_srv_names_wrapper_vs_bare_res_nquery_getaddrinfo %.2f\n", m->second / b->second);
    benchmark::Shutdown();
    // Methods that lost to a better one still end on their own; they hold
    // their lookup until then.
    for (int i = 0; i < 600 && VMDNSClient::runningMethodThreads() > 0; ++i) QThread::msleep(50);
    VMDNSWrapper::cleanup();
    VMDNSWrapper::destroy();
    dnsmasq.terminate();
    dnsmasq.waitForFinished(5000);
    return 0;
}

#include "bench_bookmarks.moc"
