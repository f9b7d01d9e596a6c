// Login of one connection handler to a large server on loopback: time from
// the start of the connection to "established", against the same command
// texts parsed and applied to a bare model without any transport, and the
// handler's memory per client of that model. The client is measured by its
// threads' CPU clocks: the CPU inside processCommandData against the bare
// apply's, and the rest of its threads' CPU per received datagram (less the
// meter's own clock reads) against a bare recvfrom + ack loop; the server
// resends nothing during the run.
// Both builds of the model are first builds on new mappings, and both get
// their huge pages in the same state (see freshenHugePages).

#include <arpa/inet.h>
#include <dirent.h>
#include <malloc.h>
#include <sched.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/resource.h>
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
#include <cstring>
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
#include "common/packet/incomingpacket.h"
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

// The login's channel and client commands as received, one after the other
// in storage reserved and touched before the login: the callback runs inside
// the measured calls, and a listener that copies megabytes into fresh heap
// pages there would charge the library with its own page faults.
struct ReceivedTexts {
    std::string bytes;
    std::vector<std::pair<size_t, size_t>> spans;  // offset, length
};
ReceivedTexts g_received;
constexpr size_t kReservedTextBytes = size_t{16} << 20;
constexpr size_t kReservedTexts = 16384;
bool g_receivedOverflow = false;
// Where the list commands were processed: list commands per CPU.
std::vector<unsigned> g_commandsOnCpu(CPU_SETSIZE, 0);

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
    const size_t length = std::strlen(text);
    std::lock_guard<std::mutex> g(g_lock);
    if (g_received.spans.empty()) g_firstList = now;
    g_lastList = now;
    // Beyond the reservation the copy would reallocate: noted and still kept.
    if (g_received.bytes.size() + length > g_received.bytes.capacity() ||
        g_received.spans.size() == g_received.spans.capacity())
        g_receivedOverflow = true;
    const int cpu = sched_getcpu();
    if (cpu >= 0 && cpu < CPU_SETSIZE) ++g_commandsOnCpu[static_cast<size_t>(cpu)];
    g_received.spans.emplace_back(g_received.bytes.size(), length);
    g_received.bytes.append(text, length);
}

void reserveReceivedTexts() {
    // Written once so that every page is resident before the login.
    g_received.bytes.assign(kReservedTextBytes, '\0');
    g_received.bytes.clear();
    g_received.spans.reserve(kReservedTexts);
    std::memset(static_cast<void*>(g_received.spans.data()), 0, kReservedTexts * sizeof(g_received.spans[0]));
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

// Minor page faults of one thread of this process so far.
uint64_t minorFaultsOf(pid_t id) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(id));
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char line[1024];
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = '\0';
    // Fields after the name in parentheses (which may hold blanks): state
    // is field 3, minflt field 10.
    const char* p = std::strrchr(line, ')');
    if (!p) return 0;
    unsigned long long value = 0;
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %llu", &value) != 1) return 0;
    return value;
}

uint64_t minorFaultsOf(const std::set<pid_t>& ids) {
    uint64_t total = 0;
    for (pid_t id : ids) total += minorFaultsOf(id);
    return total;
}

uint64_t ownMinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<uint64_t>(usage.ru_minflt);
}

// Both builds take their slabs from new mappings, so each first touch of a
// slab is a huge-page fault. What that fault costs depends on where the
// kernel's page comes from: on a guest that reports free memory to its host,
// a page freed a few seconds ago has been given back and costs the host's
// faults again on first touch (about 1.5 ms per 2 MiB here), one freed a
// moment ago costs only its clearing (about 0.1 ms). Left alone, which kind
// each build gets decides more of the ratio than either build's code. Just
// before each build, huge pages are touched and freed again on every CPU the
// client may run on, so both builds find recently freed pages first. The
// number of page faults stays the same; their cost is the same for both.
void freshenHugePages(const std::vector<int>& cpus, size_t bytesPerCpu) {
    constexpr size_t kHuge = size_t{2} << 20;
    const size_t bytes = (bytesPerCpu + kHuge - 1) & ~(kHuge - 1);
    std::vector<std::thread> threads;
    for (int cpu : cpus) {
        threads.emplace_back([cpu, bytes] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            (void)sched_setaffinity(0, sizeof one, &one);
            void* raw = mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (raw == MAP_FAILED) return;
            auto* at = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kHuge - 1) & ~(uintptr_t{kHuge} - 1));
#ifdef MADV_HUGEPAGE
            madvise(at, bytes, MADV_HUGEPAGE);
#endif
            for (size_t offset = 0; offset < bytes; offset += 4096) at[offset] = 1;
            munmap(raw, bytes + kHuge);
        });
    }
    for (auto& t : threads) t.join();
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

// What the handler's CPU meter costs its thread outside the calls it
// measures, per call, in thread CPU milliseconds. The meter reads the thread
// CPU clock at the start and at the end of each call; on a guest where that
// read is a system call (about 1 us here) the part of the first read before
// its sample and the part of the second after its sample fall outside the
// call, on the library thread. That is the meter's cost, not the receive
// path's, and no user's client pays it: the receive figure leaves it out.
// Measured as the meter reads: pairs of reads with nothing between them, the
// thread's whole CPU time less the time the pairs report.
double meterCostOutsideMsPerCall(int pairs) {
    const double begin = threadCpuMs();
    double inside = 0;
    for (int i = 0; i < pairs; ++i) {
        const double a = threadCpuMs();
        const double b = threadCpuMs();
        inside += b - a;
    }
    const double whole = threadCpuMs() - begin;
    return std::max(0.0, whole - inside) / pairs;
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
// Wall milliseconds of the whole span; `cpuMs` gets the thread CPU time of
// each text's parse and apply read as the handler's calls are read (the
// clock around each text, summed), `spanCpuMs` that of the whole span in one
// reading. The model's teardown is in none of them.
void applyOneText(ChanClients& model, std::string_view text) {
    bool ok = false;
    ParameterParser parser(text, ok);
    if (!ok) return;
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

double applyToBareModel(const ReceivedTexts& texts, double& cpuMs, double& spanCpuMs, uint64_t& faults) {
    const uint64_t faultsBegin = ownMinorFaults();
    const double spanBegin = threadCpuMs();
    const auto begin = std::chrono::steady_clock::now();
    uint64_t perTextNs = 0;
    ChanClients model(1);
    for (const auto& [offset, length] : texts.spans) {
        timespec t0{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        // The parser's buffers go back to their pool inside the reading, as
        // in the handler's call.
        applyOneText(model, std::string_view(texts.bytes.data() + offset, length));
        timespec t1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        perTextNs += static_cast<uint64_t>((t1.tv_sec - t0.tv_sec) * 1000000000LL + (t1.tv_nsec - t0.tv_nsec));
    }
    spanCpuMs = threadCpuMs() - spanBegin;
    cpuMs = static_cast<double>(perTextNs) * 1e-6;
    faults = ownMinorFaults() - faultsBegin;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// The same texts handed to a handler's processCommandData on this thread,
// one after the other, without a transport: the handler's own cost beside the
// bare apply's, apart from what running between the receive path's work on
// the transport's threads adds. Alternates with bare applies; the least of
// `rounds` of each. Thread CPU milliseconds, each call or text read apart.
void compareWithoutTransport(const ReceivedTexts& texts, const std::vector<int>& cpus, size_t freshenBytes,
                             int rounds, double& handlerMs, double& bareMs) {
    handlerMs = 0;
    bareMs = 0;
    for (int round = 0; round < rounds; ++round) {
        EventCallbackTable events{};
        uint32_t error = 0;
        auto handler = ServerConnectionHandler::create(2, nullptr, &events, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, 0, nullptr, nullptr, error);
        handler->setConnectStatusForTesting(STATUS_CONNECTED);
        std::atomic<uint64_t> ns{0};
        handler->setCommandCpuSinkForTesting(&ns);
        std::vector<std::unique_ptr<IncomingPacket>> packets;
        packets.reserve(texts.spans.size());
        for (const auto& [offset, length] : texts.spans)
            packets.push_back(std::make_unique<IncomingPacket>(std::string_view(texts.bytes.data() + offset, length),
                                                               0, sockaddr_in{}));
        freshenHugePages(cpus, freshenBytes);
        for (auto& packet : packets) handler->processCommandData(std::move(packet), nullptr, 2, false);
        handler.reset();
        ServerConnectionHandler::waitForDeferredDestruction();
        double bare = 0, span = 0;
        uint64_t faults = 0;
        freshenHugePages(cpus, freshenBytes);
        applyToBareModel(texts, bare, span, faults);
        const double direct = static_cast<double>(ns.load()) * 1e-6;
        if (round == 0 || direct < handlerMs) handlerMs = direct;
        if (round == 0 || bare < bareMs) bareMs = bare;
    }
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
    // Where the client's receive buffer cannot hold the server's burst (a
    // stock kernel grants 425,984 bytes), datagrams are dropped and only
    // resends complete the login: VMX_BENCH_RESEND_MS=150 gives the server
    // the usual resend interval for that measurement.
    if (const char* resend = std::getenv("VMX_BENCH_RESEND_MS"))
        cfg.resendIntervalMs = static_cast<uint32_t>(std::strtoul(resend, nullptr, 10));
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
    std::vector<int> clientCpus;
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
            cpus.pop_back();
        }
        clientCpus = cpus;
    }
    // Twice a model's slabs on each CPU: the build may run on any of them.
    constexpr size_t kFreshenBytesPerCpu = size_t{32} << 20;
    reserveReceivedTexts();

    EventCallbackTable events{};
    ExtraEventCallbackTable extra{};
    events.onConnectStatusChangeEvent = onStatus;
    extra.onIncomingClientQueryEvent = onRaw;
    const std::set<std::string, std::less<>> forwarded{"channellist", "notifycliententerview"};
    UDPServer udp(2, countDatagram);
    uint32_t error = 0;
    auto handler = ServerConnectionHandler::create(1, &udp, &events, &extra, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, 0, nullptr, &forwarded, error);
    // The key pair is made before the timed span: creating one is not part
    // of a login.
    auto identity = KeyManager::createKeyPair(*getThreadPrng());
    std::atomic<uint64_t> commandCpuNs{0};
    std::atomic<uint64_t> commandCalls{0};
    handler->setCommandCpuSinkForTesting(&commandCpuNs, &commandCalls);
    // The calls that carry the commands the bare model is fed: the others
    // (the key agreement of the handshake above all) have no counterpart
    // there.
    std::atomic<uint64_t> listCommandCpuNs{0};
    handler->setNamedCommandCpuSinkForTesting(&listCommandCpuNs, &forwarded);
    const pid_t mainThread = static_cast<pid_t>(syscall(SYS_gettid));
    auto libraryThreads = [&] {
        std::set<pid_t> ids;
        for (pid_t id : threadIds())
            if (serverThreads.count(id) == 0 && id != mainThread) ids.insert(id);
        return ids;
    };
    freshenHugePages(clientCpus, kFreshenBytesPerCpu);
    const std::set<pid_t> libraryBefore = libraryThreads();
    const double libraryCpuBefore = cpuSecondsOf(libraryBefore);
    const uint64_t libraryFaultsBefore = minorFaultsOf(libraryBefore);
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
    const std::set<pid_t> libraryAfter = libraryThreads();
    const double libraryMs = (cpuSecondsOf(libraryAfter) - libraryCpuBefore) * 1000.0;
    const uint64_t libraryFaults = minorFaultsOf(libraryAfter) - libraryFaultsBefore;
    const double commandMs = static_cast<double>(commandCpuNs.load()) * 1e-6;
    const double listCommandMs = static_cast<double>(listCommandCpuNs.load()) * 1e-6;
    const uint64_t datagrams = g_datagrams.load();
    const auto msBetween = [](std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    std::printf("phases: handshake until the first list %.1f ms, lists %.1f ms, after the last list %.1f ms\n",
                msBetween(begin, g_firstList), msBetween(g_firstList, g_lastList),
                loginMs - msBetween(begin, g_lastList));
    std::vector<uint16_t> clients;
    handler->getClientList(clients);
    ReceivedTexts texts;
    {
        std::lock_guard<std::mutex> g(g_lock);
        texts = g_received;
    }
    if (g_receivedOverflow) std::printf("note: the received texts outgrew their reservation\n");
    double bareCpuMs = 0;
    double bareSpanCpuMs = 0;
    uint64_t bareFaults = 0;
    // The bare apply on the CPU that processed most of the list commands,
    // right after them. How fast a CPU of this guest runs changes with the
    // load beside it on the host, from second to second and from CPU to
    // CPU; the same CPU a moment later sees about the same load.
    int commandCpu = -1;
    unsigned onCommandCpu = 0;
    {
        std::lock_guard<std::mutex> g(g_lock);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (g_commandsOnCpu[static_cast<size_t>(cpu)] > onCommandCpu) {
                onCommandCpu = g_commandsOnCpu[static_cast<size_t>(cpu)];
                commandCpu = cpu;
            }
    }
    cpu_set_t mainCpus;
    CPU_ZERO(&mainCpus);
    const bool pinBare = commandCpu >= 0 && sched_getaffinity(0, sizeof mainCpus, &mainCpus) == 0;
    if (pinBare) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(commandCpu, &one);
        (void)sched_setaffinity(0, sizeof one, &one);
    }
    freshenHugePages(clientCpus, kFreshenBytesPerCpu);
    const double bareMs = applyToBareModel(texts, bareCpuMs, bareSpanCpuMs, bareFaults);
    double directMs = 0, bareAgainMs = 0;
    compareWithoutTransport(texts, clientCpus, kFreshenBytesPerCpu, 3, directMs, bareAgainMs);
    // On the CPU where most calls ran, like the bare apply.
    const double meterOutsideMs = meterCostOutsideMsPerCall(4000);
    if (pinBare) (void)sched_setaffinity(0, sizeof mainCpus, &mainCpus);
    if (commandCpu >= 0)
        std::printf("%u of the %zu list commands processed on CPU %d, the bare apply there too\n", onCommandCpu,
                    texts.spans.size(), commandCpu);
    const double bareReceiveMs = bareReceiveAckMsPerDatagram(4000, 500);
    const uint64_t calls = commandCalls.load();
    const double meterMs = meterOutsideMs * static_cast<double>(calls);
    const double receiveMsPerDatagram =
        datagrams ? std::max(0.0, libraryMs - commandMs - meterMs) / static_cast<double>(datagrams) : 0.0;
    const double withMeterMsPerDatagram = datagrams ? (libraryMs - commandMs) / static_cast<double>(datagrams) : 0.0;
    std::printf("library threads' CPU during the login: %.1f ms, of it inside processCommandData %.1f ms "
                "(%.1f ms for the %zu list commands); %llu datagrams received, %llu page faults\n",
                libraryMs, commandMs, listCommandMs, texts.spans.size(), static_cast<unsigned long long>(datagrams),
                static_cast<unsigned long long>(libraryFaults));
    std::printf("receive path per datagram: %.2f us; bare recvfrom + ack: %.2f us\n", receiveMsPerDatagram * 1e3,
                bareReceiveMs * 1e3);
    std::printf("  the CPU meter's clock reads outside the %llu calls it measured: %.2f us each, %.1f ms, left out "
                "(with them: %.2f us per datagram, %.2f the bare loop)\n",
                static_cast<unsigned long long>(calls), meterOutsideMs * 1e3, meterMs, withMeterMsPerDatagram * 1e3,
                bareReceiveMs > 0 ? withMeterMsPerDatagram / bareReceiveMs : 0.0);
    std::printf("bare apply of the list commands: %.1f ms thread CPU read per text (%.1f ms in one reading), "
                "%llu page faults\n",
                bareCpuMs, bareSpanCpuMs, static_cast<unsigned long long>(bareFaults));
    std::printf("ratio login_receive_cpu_per_datagram_vs_bare_recv_ack %.2f\n",
                bareReceiveMs > 0 ? receiveMsPerDatagram / bareReceiveMs : 0.0);
    // The same commands on both sides, each read with the same clock calls.
    std::printf("ratio login_command_cpu_vs_bare_apply %.2f\n", bareCpuMs > 0 ? listCommandMs / bareCpuMs : 0.0);
    std::printf("every command's call (the handshake's key agreement included) / bare apply: %.2f\n",
                bareCpuMs > 0 ? commandMs / bareCpuMs : 0.0);
    std::printf("the list commands through processCommandData on the bare apply's thread, no transport: %.1f ms, "
                "bare apply %.1f ms (least of 3 each, alternating): %.2f\n",
                directMs, bareAgainMs, bareAgainMs > 0 ? directMs / bareAgainMs : 0.0);
    std::printf("login to %d channels / %zu clients: %.1f ms to established\n", kChannels, clients.size(), loginMs);
    std::printf("same %zu command texts into a bare model: %.1f ms\n", texts.spans.size(), bareMs);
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
    handler->setNamedCommandCpuSinkForTesting(nullptr, nullptr);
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
