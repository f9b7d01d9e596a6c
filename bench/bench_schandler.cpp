// Login of one connection handler to a large server on loopback: time from
// the start of the connection to "established", against the same command
// texts parsed and applied to a bare model without any transport, and the
// handler's memory per client of that model. The client is measured by its
// threads' CPU clocks: the CPU inside processCommandData against the bare
// apply's, and the rest of its threads' CPU per received datagram against a
// bare recvfrom + ack loop; the server resends nothing during the run.

#include <arpa/inet.h>
#include <dirent.h>
#include <malloc.h>
#include <sched.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator replaces malloc's; it reports its own figure.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define VMX_BENCH_SANITIZER_HEAP 1
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/clientlib/serverconnectionhandler.h"
#include "common/chanclients/chanclients.h"
#include "common/modelslabs.h"
#include "common/cryptosetup.h"
#include "common/encryption/keymanager.h"
#include "common/net/udpsockets.h"
#include "common/parameter/parameterparser.h"
#include "common/properties.h"
#include "common/propertytables.h"
#include "common/randomnumber.h"
#include "loopbackserver.h"

namespace {

constexpr int kChannels = 2000;
constexpr int kClients = 5000;

std::mutex g_lock;
std::condition_variable g_changed;
bool g_established = false;
bool g_failed = false;
std::vector<std::string> g_texts;  // the login's channel and client commands as received

void onStatus(uint64, int status, unsigned error) {
    std::lock_guard<std::mutex> g(g_lock);
    if (status == STATUS_CONNECTION_ESTABLISHED) g_established = true;
    if (status == STATUS_DISCONNECTED) {
        g_failed = true;
        std::fprintf(stderr, "disconnected with error %u\n", error);
    }
    g_changed.notify_all();
}

// When the first and the last list command arrived: the login's phases.
std::chrono::steady_clock::time_point g_firstList;
std::chrono::steady_clock::time_point g_lastList;

void onRaw(uint64, const char* text) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> g(g_lock);
    if (g_texts.empty()) g_firstList = now;
    g_lastList = now;
    g_texts.emplace_back(text);
}

// The ids of this process's threads.
std::set<pid_t> threadIds() {
    std::set<pid_t> ids;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ids.insert(static_cast<pid_t>(std::atoi(e->d_name)));
        closedir(d);
    }
    return ids;
}

// CPU seconds used so far by the given threads of this process (a thread's
// CPU clock id is derived from its id).
double cpuSecondsOf(const std::set<pid_t>& ids) {
    double total = 0;
    for (pid_t id : ids) {
        const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(id) << 3) | 6u);
        timespec t{};
        if (clock_gettime(clock, &t) == 0) total += static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
    }
    return total;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + t.tv_nsec * 1e-6;
}

// Datagrams the client's sockets received (the transport's incoming hook).
std::atomic<uint64_t> g_datagrams{0};
void countDatagram(uint8_t**, uint32_t*) { g_datagrams.fetch_add(1, std::memory_order_relaxed); }

// The least a receive path does per datagram: a thread that takes each
// datagram with recvfrom and answers it with a 10-byte ack, the sender on
// another thread. Thread CPU milliseconds of the receiving thread per
// datagram, for datagrams of the login's size.
double bareReceiveAckMsPerDatagram(int count, size_t size) {
    const int rx = socket(AF_INET, SOCK_DGRAM, 0);
    const int tx = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int big = 4 * 1024 * 1024;
    setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    setsockopt(tx, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    bind(rx, reinterpret_cast<sockaddr*>(&any), sizeof any);
    bind(tx, reinterpret_cast<sockaddr*>(&any), sizeof any);
    sockaddr_in rxAddr{};
    socklen_t len = sizeof rxAddr;
    getsockname(rx, reinterpret_cast<sockaddr*>(&rxAddr), &len);
    double cpuMs = 0;
    std::thread receiver([&] {
        const double start = threadCpuMs();
        uint8_t buffer[1025];
        const uint8_t ack[10] = {};
        for (int i = 0; i < count; ++i) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            if (recvfrom(rx, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength) <= 0) break;
            sendto(rx, ack, sizeof ack, 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        }
        cpuMs = threadCpuMs() - start;
    });
    std::vector<uint8_t> payload(size, 0x5A);
    for (int i = 0; i < count; ++i) {
        sendto(tx, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&rxAddr), sizeof rxAddr);
        // Reads the acks as they come, so the sender's buffer never fills.
        uint8_t ack[16];
        while (recv(tx, ack, sizeof ack, MSG_DONTWAIT) > 0) {
        }
    }
    receiver.join();
    close(rx);
    close(tx);
    return cpuMs / count;
}

// Bytes allocated right now (the sanitizer's allocator replaces malloc's).
size_t heapInUse() {
#ifdef VMX_BENCH_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The same texts straight into a model: parse, fill property tables, add.
// Wall milliseconds; `cpuMs` gets the thread CPU time of the same span (the
// model's teardown is in neither).
double applyToBareModel(const std::vector<std::string>& texts, double& cpuMs) {
    const double cpuBegin = threadCpuMs();
    const auto begin = std::chrono::steady_clock::now();
    ChanClients model(1);
    for (const auto& text : texts) {
        bool ok = false;
        ParameterParser parser(text, ok);
        if (!ok) continue;
        const std::string name(parser.getParamByIndex(0));
        ParameterPieces records(parser);
        while (ParameterParser* r = records.next()) {
            uint64_t hint = 0;
            if (name == "channellist") {
                const uint64_t cid = r->getParamAsUInt64("cid", hint);
                const uint64_t cpid = r->getParamAsUInt64("cpid", hint);
                Variables props(getChannelPrototype(), model.getMemory());
                props.setFromParameters(*r);
                uint32_t error = 0;
                model.addChannel(cid, cpid, std::move(props), error, 0);
            } else if (name == "notifycliententerview") {
                // Each record's own fields; the first record's target stands
                // for records that do not repeat it.
                uint64_t h2 = 0;
                const uint64_t ctid =
                    r->hasParam("ctid", h2) ? r->getParamAsUInt64("ctid", h2) : parser.getParamAsUInt64("ctid", h2 = 0);
                const uint16_t clid = r->getParamAsAnyID("clid", hint);
                Variables props(getClientPrototype(), model.getMemory());
                props.setFromParameters(*r);
                uint32_t error = 0;
                model.addClient(clid, ctid, std::move(props), error);
            }
        }
    }
    cpuMs = threadCpuMs() - cpuBegin;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

}  // namespace

int main() {
    registerCryptoFacilities();
    vmx::loopback::ServerConfig cfg;
    cfg.runTimeMs = 300000;
    cfg.puzzleLevel = 20;
    cfg.channelListPackets = 20;
    // Nothing is resent during the run: the client's figures count each
    // datagram once, and the server's resends do not compete for the cores.
    cfg.resendIntervalMs = cfg.runTimeMs;
    auto channel = [](uint64_t cid, uint64_t cpid, std::string name, bool isDefault) {
        vmx::loopback::ChannelSpec c;
        c.cid = cid;
        c.cpid = cpid;
        c.name = std::move(name);
        c.isDefault = isDefault;
        return c;
    };
    cfg.channels.push_back(channel(1, 0, "Default", true));
    for (int i = 2; i <= kChannels; ++i) {
        const uint64_t parent = i <= 50 ? 0 : static_cast<uint64_t>(2 + (i % 49));
        cfg.channels.push_back(channel(static_cast<uint64_t>(i), parent, "Channel " + std::to_string(i), false));
    }
    for (int i = 0; i < kClients; ++i)
        cfg.otherClients.push_back(vmx::loopback::FakeClientSpec{static_cast<uint16_t>(100 + i),
                                                                 static_cast<uint64_t>(1 + (i % kChannels)),
                                                                 "Client " + std::to_string(i)});
    vmx::loopback::LoopbackServer server(cfg);
    const std::set<pid_t> before = threadIds();
    server.start();
    // The threads that start() added are the server's.
    std::set<pid_t> serverThreads;
    for (pid_t id : threadIds())
        if (before.count(id) == 0) serverThreads.insert(id);
    // The server on a core of its own when the process may use more than
    // one: its sends and bookkeeping would otherwise take turns with the
    // client's threads on the same cores and move the client's figures.
    // Threads started later inherit the affinity of the thread that starts
    // them, so the library's threads stay off the server's core.
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        std::vector<int> cpus;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
        if (cpus.size() >= 2) {
            cpu_set_t serverSet, clientSet;
            CPU_ZERO(&serverSet);
            CPU_ZERO(&clientSet);
            CPU_SET(cpus.back(), &serverSet);
            for (size_t i = 0; i + 1 < cpus.size(); ++i) CPU_SET(cpus[i], &clientSet);
            for (pid_t id : serverThreads) (void)sched_setaffinity(id, sizeof serverSet, &serverSet);
            (void)sched_setaffinity(0, sizeof clientSet, &clientSet);
            std::printf("server threads on CPU %d, the client on %zu other CPUs\n", cpus.back(), cpus.size() - 1);
        }
    }

    EventCallbackTable events{};
    ExtraEventCallbackTable extra{};
    events.onConnectStatusChangeEvent = onStatus;
    extra.onIncomingClientQueryEvent = onRaw;
    const std::set<std::string, std::less<>> forwarded{"channellist", "notifycliententerview"};
    UDPServer udp(2, countDatagram);
    uint32_t error = 0;
    auto handler = ServerConnectionHandler::create(1, &udp, &events, &extra, nullptr, nullptr, nullptr, nullptr, 0,
                                                   nullptr, &forwarded, error);
    // The key pair is made before the timed span: creating one is not part
    // of a login.
    auto identity = KeyManager::createKeyPair(*getThreadPrng());
    std::atomic<uint64_t> commandCpuNs{0};
    handler->setCommandCpuSinkForTesting(&commandCpuNs);
    const pid_t mainThread = static_cast<pid_t>(syscall(SYS_gettid));
    auto libraryThreads = [&] {
        std::set<pid_t> ids;
        for (pid_t id : threadIds())
            if (serverThreads.count(id) == 0 && id != mainThread) ids.insert(id);
        return ids;
    };
    const std::set<pid_t> libraryBefore = libraryThreads();
    const double libraryCpuBefore = cpuSecondsOf(libraryBefore);
    const double serverCpuBefore = cpuSecondsOf(serverThreads);
    const auto begin = std::chrono::steady_clock::now();
    handler->startConnection(std::move(identity), 0, "127.0.0.1", server.port(), "Bench", "", "", "", "", nullptr);
    {
        std::unique_lock<std::mutex> l(g_lock);
        g_changed.wait_for(l, std::chrono::seconds(240), []() { return g_established || g_failed; });
        if (!g_established) {
            std::printf("login did not complete\n");
            return 1;
        }
    }
    const double loginMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    const double serverMs = (cpuSecondsOf(serverThreads) - serverCpuBefore) * 1000.0;
    // Threads that started during the login count from zero.
    const double libraryMs = (cpuSecondsOf(libraryThreads()) - libraryCpuBefore) * 1000.0;
    const double commandMs = static_cast<double>(commandCpuNs.load()) * 1e-6;
    const uint64_t datagrams = g_datagrams.load();
    const auto msBetween = [](std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    std::printf("phases: handshake until the first list %.1f ms, lists %.1f ms, after the last list %.1f ms\n",
                msBetween(begin, g_firstList), msBetween(g_firstList, g_lastList),
                loginMs - msBetween(begin, g_lastList));
    std::vector<uint16_t> clients;
    handler->getClientList(clients);
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> g(g_lock);
        texts = g_texts;
    }
    double bareCpuMs = 0;
    const double bareMs = applyToBareModel(texts, bareCpuMs);
    const double bareReceiveMs = bareReceiveAckMsPerDatagram(4000, 500);
    const double receiveMsPerDatagram = datagrams ? (libraryMs - commandMs) / static_cast<double>(datagrams) : 0.0;
    std::printf("library threads' CPU during the login: %.1f ms, of it inside processCommandData %.1f ms; "
                "%llu datagrams received\n",
                libraryMs, commandMs, static_cast<unsigned long long>(datagrams));
    std::printf("receive path per datagram: %.2f us; bare recvfrom + ack: %.2f us; bare apply %.1f ms thread CPU\n",
                receiveMsPerDatagram * 1e3, bareReceiveMs * 1e3, bareCpuMs);
    std::printf("ratio login_receive_cpu_per_datagram_vs_bare_recv_ack %.2f\n",
                bareReceiveMs > 0 ? receiveMsPerDatagram / bareReceiveMs : 0.0);
    std::printf("ratio login_command_cpu_vs_bare_apply %.2f\n", bareCpuMs > 0 ? commandMs / bareCpuMs : 0.0);
    std::printf("login to %d channels / %zu clients: %.1f ms to established\n", kChannels, clients.size(), loginMs);
    std::printf("same %zu command texts into a bare model: %.1f ms\n", texts.size(), bareMs);
    // The server runs in this process: its own CPU time during the login
    // (building, compressing, encrypting and sending the lists) is taken out
    // of the span. That assumes the client waits for all of it, which holds
    // for most of a login (the client cannot read a list before it is sent).
    const double clientMs = std::max(0.0, loginMs - serverMs);
    std::printf("the in-process server's CPU time during the login: %.1f ms\n", serverMs);
    std::printf("login / bare model: %.1f (wall), %.1f (server's CPU time taken out)\n",
                bareMs > 0 ? loginMs / bareMs : 0.0, bareMs > 0 ? clientMs / bareMs : 0.0);
    std::printf("ratio login_wall_vs_bare_parse_apply %.2f\n", bareMs > 0 ? loginMs / bareMs : 0.0);
    std::printf("ratio login_vs_bare_parse_apply %.2f\n", bareMs > 0 ? clientMs / bareMs : 0.0);
    // What the handler holds is what its destruction gives back (the server
    // runs in this process too, so growth during the login would count it).
    handler->setCommandCpuSinkForTesting(nullptr);
    // The model's slabs are not in the heap's figure: their bytes in use are
    // added, and what a closed connection leaves in the slab cache (counted
    // as in use afterwards: the next connection takes it).
    size_t slabBytes = 0;
    size_t slabsHeld = 0;
    if (const ChanClients* model = handler->chanClientsForTesting()) {
        slabBytes = model->getSlabs().bytesInUse();
        slabsHeld = model->getSlabs().slabCount();
    }
    const size_t cachedBefore = ModelSlabs::cachedSlabCount() * ModelSlabs::kSlabBytes;
    const size_t heapWithHandler = heapInUse() + slabBytes + cachedBefore;
    handler.reset();
    ServerConnectionHandler::waitForDeferredDestruction();
    const size_t heapWithout = heapInUse() + ModelSlabs::cachedSlabCount() * ModelSlabs::kSlabBytes;
    const size_t held = heapWithHandler > heapWithout ? heapWithHandler - heapWithout : 0;
    std::printf("handler memory: %zu bytes, %.0f bytes per client (channels included)\n", held,
                clients.empty() ? 0.0 : static_cast<double>(held) / clients.size());
    std::printf("  of which model slabs: %zu bytes in use in %zu slabs of %zu bytes\n", slabBytes, slabsHeld,
                ModelSlabs::kSlabBytes);
    udp.stop();
    return 0;
}
