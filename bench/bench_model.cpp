// Throughput of the model's hot paths, each printed against the cost of only
// splitting the same command text on "|" and " " (the least any reader does).

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/chanclients/chanclients.h"
#include "common/parameter/commandbuilder.h"
#include "common/parameter/parameterparser.h"
#include "common/properties.h"
#include "common/propertytables.h"
#include "modellisttexts.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The baseline: visit every byte once and cut at "|" and " ".
// One out-of-line copy at a fixed alignment: inlined into each caller its
// loop was laid out anew by every change elsewhere in the file, and this
// branchy loop's speed moved by 15 % with the layout.
__attribute__((noinline, aligned(64))) size_t splitOnly(const std::string& text) {
    size_t tokens = 0;
    size_t records = 0;
    bool inToken = false;
    for (char c : text) {
        if (c == '|' || c == ' ') {
            if (inToken) ++tokens;
            if (c == '|') ++records;
            inToken = false;
        } else {
            inToken = true;
        }
    }
    return tokens + records + (inToken ? 1 : 0);
}

template <typename F>
double bestOf(int rounds, F&& f) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        f();
        double s = secondsSince(start);
        if (s < best) best = s;
    }
    return best;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The split's first pass in this process, run before anything else touches
// the text, beside its best of five: the first build is a first run too.
struct FirstSplit {
    double seconds = 0;
    long faults = 0;
};

template <typename F>
double splitBestOf(int rounds, F&& split, FirstSplit& first) {
    const long faultsBefore = minorFaults();
    auto start = Clock::now();
    split();
    first.seconds = secondsSince(start);
    first.faults = minorFaults() - faultsBefore;
    return std::min(first.seconds, bestOf(rounds - 1, split));
}

constexpr size_t kHugePage = size_t{2} << 20;

// A 2 MiB page as the model's slabs and the parser's large buffers ask for
// one (aligned, MADV_HUGEPAGE), touched and given back; the time of the
// touch. Returns 0 when the page cannot be mapped.
double touchFreshHugePageMicros() {
    void* raw = mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return 0;
    auto* page = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) & ~(kHugePage - 1));
#ifdef MADV_HUGEPAGE
    madvise(page, kHugePage, MADV_HUGEPAGE);
#endif
    auto start = Clock::now();
    for (size_t offset = 0; offset < kHugePage; offset += 4096) page[offset] = 1;
    const double micros = secondsSince(start) * 1e6;
    munmap(raw, 2 * kHugePage);
    return micros;
}

// On a virtual machine whose balloon reports free memory to the host (here
// 2 MiB blocks free for 2 s), a fresh 2 MiB page costs the guest's zeroing
// (some 0.2 ms) or, when the kernel hands out a block the host has taken
// back, 2-3 ms more while the host backs it again: which one depends on how
// much memory any process on the machine freed in the last seconds, and
// moved the first build by up to 4x between runs. Before a first build the
// bench therefore touches and gives back as much memory as the build needs,
// so the build's pages are fresh to the process and the kernel (the same
// page faults and zeroing) but backed by the host, like the text the split
// reads. VMX_BENCH_MEMORY_AS_FOUND=1 leaves the kernel's memory as found.
void prepareFreshMemory(const char* what) {
    const double asFound = touchFreshHugePageMicros();
    if (std::getenv("VMX_BENCH_MEMORY_AS_FOUND")) {
        std::printf("%s: a fresh 2 MiB page as found: %.0f us (memory left as found)\n", what, asFound);
        return;
    }
    constexpr size_t kPages = 24;  // above the 5,000-client build's 10 (7 slabs, 3 parser buffers)
    void* raw = mmap(nullptr, (kPages + 1) * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
        auto* pages = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) & ~(kHugePage - 1));
#ifdef MADV_HUGEPAGE
        madvise(pages, kPages * kHugePage, MADV_HUGEPAGE);
#endif
        for (size_t offset = 0; offset < kPages * kHugePage; offset += 4096) pages[offset] = 1;
        munmap(raw, (kPages + 1) * kHugePage);
    }
    std::printf("%s: a fresh 2 MiB page as found: %.0f us, after %zu were touched and given back: %.0f us\n", what,
                asFound, kPages, touchFreshHugePageMicros());
}

// The first build of a list in this process (fresh memory: every page is
// touched for the first time) apart from the rebuilds.
struct FirstBuild {
    double seconds = 0;
    long faults = 0;
    long rebuildFaults = 0;  // of the last rebuild
};

// Like bestOf for work that builds a model: the model is destroyed after the
// clock stops (tearing a model down is not part of filling it); the best
// teardown is given back on its own. The best is of the rebuilds; the first
// build goes to `first`.
template <typename F>
double bestOfBuilt(int rounds, F&& build, double& teardown, FirstBuild* first = nullptr) {
    double best = 1e30;
    teardown = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const long faultsBefore = minorFaults();
        auto start = Clock::now();
        auto model = build();
        double s = secondsSince(start);
        const long faults = minorFaults() - faultsBefore;
        if (first && i == 0) {
            first->seconds = s;
            first->faults = faults;
        } else {
            if (first) first->rebuildFaults = faults;
            if (s < best) best = s;
        }
        start = Clock::now();
        model.reset();
        s = secondsSince(start);
        if (s < teardown) teardown = s;
    }
    return best;
}

volatile size_t g_sink = 0;

using benchtexts::channelListText;
using benchtexts::clientListText;

void addTopChannels(ChanClients& model, int count) {
    uint64_t previous = 0;
    for (int i = 1; i <= count; ++i) {
        Variables props(getChannelPrototype());
        props.setVariableAsString(channel_name, "C" + std::to_string(i));
        props.setVariableAsUInt64(channel_order, previous);
        props.setVariableAsBool(channel_flag_permanent, true);
        uint32_t error = 0;
        model.addChannel(static_cast<uint64_t>(i), 0, props, error);
        previous = static_cast<uint64_t>(i);
    }
}

void addClients(ChanClients& model, int count, int channels) {
    for (int i = 1; i <= count; ++i) {
        Variables props(getClientPrototype());
        props.setVariableAsString(client_nickname, "N" + std::to_string(i));
        uint32_t error = 0;
        model.addClient(static_cast<uint16_t>(i), static_cast<uint64_t>(1 + i % channels), props, error);
    }
}

void report(const char* what, double seconds, double units, const char* unit, double baselineSeconds) {
    std::printf("%-58s %12.0f %s/s   %8.2f x split-only\n", what, units / seconds, unit, seconds / baselineSeconds);
}

void benchClientList() {
    const int n = 5000;
    prepareFreshMemory("client list");
    const std::string text = clientListText(n);
    FirstSplit firstSplit;
    double split = splitBestOf(5, [&] { g_sink = g_sink + splitOnly(text); }, firstSplit);
    double teardown = 0;
    FirstBuild first;
    double apply = bestOfBuilt(4, [&] {
        auto built = std::make_unique<ChanClients>(1);
        ChanClients& model = *built;
        addTopChannels(model, 20);
        bool ok = false;
        ParameterParser parser(text, ok);
        ParameterPieces pieces(parser);
        while (ParameterParser* record = pieces.next()) {
            uint64_t hint = 0;
            uint16_t clid = record->getParamAsAnyID("clid", hint);
            uint64_t ctid = record->getParamAsUInt64("ctid", hint = 0);
            Variables props(getClientPrototype(), model.getMemory());
            props.setFromParameters(*record);
            uint32_t error = 0;
            model.addClient(clid, ctid, std::move(props), error);
        }
        g_sink = g_sink + model.getClientCount();
        return built;
    }, teardown, &first);
    // After the builds: the first build is the process's first parse too,
    // its text copy and parameter list fresh memory like the model's.
    double parseOnly = bestOf(5, [&] {
        bool ok = false;
        ParameterParser parser(text, ok);
        ParameterPieces pieces(parser);
        g_sink = g_sink + pieces.size();
    });
    std::printf("client list: %d records, %zu bytes\n", n, text.size());
    report("  split on | and blank only", split, n, "records", split);
    report("  parse into records", parseOnly, n, "records", split);
    report("  parse + apply (properties, addClient)", apply, n, "records", split);
    report("  teardown of that model (not in the line above)", teardown, n, "records", split);
    report("  first parse + apply in this process (fresh memory)", first.seconds, n, "records", split);
    report("  first split in this process", firstSplit.seconds, n, "records", split);
    std::printf("  page faults: first build %ld, a rebuild %ld; first split %ld\n", first.faults, first.rebuildFaults,
                firstSplit.faults);
    std::printf("ratio client_list_parse_vs_split %.3f\n", split / parseOnly);
    std::printf("ratio client_list_parse_apply_vs_split %.3f\n", split / apply);
    std::printf("ratio client_list_first_parse_apply_vs_split %.3f\n", split / first.seconds);
}

void benchChannelList() {
    const int n = 2000;
    prepareFreshMemory("channel list");
    const std::string text = channelListText(n);
    FirstSplit firstSplit;
    double split = splitBestOf(5, [&] { g_sink = g_sink + splitOnly(text); }, firstSplit);
    double teardown = 0;
    FirstBuild first;
    double apply = bestOfBuilt(4, [&] {
        auto built = std::make_unique<ChanClients>(1);
        ChanClients& model = *built;
        bool ok = false;
        ParameterParser parser(text, ok);
        ParameterPieces pieces(parser);
        while (ParameterParser* record = pieces.next()) {
            uint64_t hint = 0;
            uint64_t cid = record->getParamAsUInt64("cid", hint);
            uint64_t cpid = record->getParamAsUInt64("cpid", hint);
            Variables props(getChannelPrototype(), model.getMemory());
            props.setFromParameters(*record);
            uint32_t error = 0;
            model.addChannel(cid, cpid, std::move(props), error);
        }
        g_sink = g_sink + model.getChannelCount();
        return built;
    }, teardown, &first);
    std::printf("channel list: %d records, %zu bytes\n", n, text.size());
    report("  split on | and blank only", split, n, "records", split);
    report("  parse + apply (properties, addChannel)", apply, n, "records", split);
    report("  teardown of that model (not in the line above)", teardown, n, "records", split);
    report("  first parse + apply in this process (fresh memory)", first.seconds, n, "records", split);
    report("  first split in this process", firstSplit.seconds, n, "records", split);
    std::printf("  page faults: first build %ld, a rebuild %ld; first split %ld\n", first.faults, first.rebuildFaults,
                firstSplit.faults);
    std::printf("ratio channel_list_parse_apply_vs_split %.3f\n", split / apply);
    std::printf("ratio channel_list_first_parse_apply_vs_split %.3f\n", split / first.seconds);
}

// Clients that leave and come back reuse the model memory their
// predecessors freed: after many rounds the model holds as many slabs as
// after its first build.
void benchReenter() {
    const int n = 5000;
    const int rounds = 200;
    const std::string text = clientListText(n);
    ChanClients model(1);
    addTopChannels(model, 20);
    auto enterAll = [&] {
        bool ok = false;
        ParameterParser parser(text, ok);
        ParameterPieces pieces(parser);
        while (ParameterParser* record = pieces.next()) {
            uint64_t hint = 0;
            uint16_t clid = record->getParamAsAnyID("clid", hint);
            uint64_t ctid = record->getParamAsUInt64("ctid", hint = 0);
            Variables props(getClientPrototype(), model.getMemory());
            props.setFromParameters(*record);
            uint32_t error = 0;
            model.addClient(clid, ctid, std::move(props), error);
        }
    };
    const long faultsBefore = minorFaults();
    enterAll();
    const long firstFaults = minorFaults() - faultsBefore;
    const size_t firstSlabs = model.getSlabs().slabCount();
    const size_t firstBytes = model.getSlabs().bytesInUse();
    std::vector<uint16_t> ids;
    model.collectClientIds(ids);
    const long roundsBefore = minorFaults();
    for (int round = 0; round < rounds; ++round) {
        for (uint16_t id : ids) model.delClient(id);
        enterAll();
    }
    const long roundFaults = minorFaults() - roundsBefore;
    std::printf("%d clients leaving and entering again %d times:\n", n, rounds);
    std::printf("  model slabs: %zu after the first build, %zu after the last round (%zu cached for the next connection)\n",
                firstSlabs, model.getSlabs().slabCount(), ModelSlabs::cachedSlabCount());
    std::printf("  slab bytes in use: %zu after the first build, %zu after the last round; page faults: first build %ld, all rounds %ld\n",
                firstBytes, model.getSlabs().bytesInUse(), firstFaults, roundFaults);
    std::printf("ratio client_reenter_slabs_vs_first_build %.3f\n",
                firstSlabs ? static_cast<double>(model.getSlabs().slabCount()) / static_cast<double>(firstSlabs) : 0.0);
}

long residentKiB() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// What a small connection's model costs in resident memory: a slab is
// mapped as a whole huge page where the kernel grants one.
void benchResident() {
    const long before = residentKiB();
    {
        ChanClients model(1);
        addTopChannels(model, 5);
        addClients(model, 10, 5);
        const long with = residentKiB();
        std::printf("model of 5 channels and 10 clients: resident memory grows by %ld KiB (%zu slab(s), %zu bytes in use)\n",
                    with - before, model.getSlabs().slabCount(), model.getSlabs().bytesInUse());
    }
    std::printf("  after it is closed: %ld KiB above the start (%zu slab(s) cached)\n", residentKiB() - before,
                ModelSlabs::cachedSlabCount());
}

void benchMove() {
    ChanClients model(1);
    addTopChannels(model, 50);
    addClients(model, 10000, 50);
    const std::string texts[2] = {"notifyclientmoved ctid=7 reasonid=0 clid=5000",
                                  "notifyclientmoved ctid=9 reasonid=0 clid=5000"};
    const int rounds = 200000;
    double split = bestOf(3, [&] {
        for (int i = 0; i < rounds; ++i) g_sink = g_sink + splitOnly(texts[i & 1]);
    });
    double move = bestOf(3, [&] {
        for (int i = 0; i < rounds; ++i) {
            bool ok = false;
            ParameterParser parser(texts[i & 1], ok);
            uint64_t hint = 0;
            uint64_t ctid = parser.getParamAsUInt64("ctid", hint);
            uint16_t clid = parser.getParamAsAnyID("clid", hint);
            g_sink = g_sink + model.moveClient(clid, ctid);
        }
    });
    std::printf("move of one client in a model of 10000 clients and 50 channels:\n");
    report("  split the notification only", split, rounds, "moves", split);
    report("  parse + moveClient", move, rounds, "moves", split);
    std::printf("ratio move_parse_apply_vs_split %.3f\n", split / move);
}

void benchLookups() {
    std::printf("lookups by id (ns per lookup; constant time expected):\n");
    const int lookups = 2000000;
    for (int clients : {1000, 65535}) {
        ChanClients model(1);
        addTopChannels(model, 10);
        addClients(model, clients, 10);
        double s = bestOf(3, [&] {
            size_t found = 0;
            uint32_t x = 12345;
            for (int i = 0; i < lookups; ++i) {
                x = x * 1103515245u + 12345u;
                found += model.findClient(static_cast<uint16_t>(1 + (x >> 8) % static_cast<uint32_t>(clients))) != nullptr;
            }
            g_sink = g_sink + found;
        });
        std::printf("  findClient with %6d clients: %8.1f ns\n", clients, s * 1e9 / lookups);
    }
    for (int channels : {1000, 100000}) {
        ChanClients model(1);
        addTopChannels(model, channels);
        double s = bestOf(3, [&] {
            size_t found = 0;
            uint32_t x = 777;
            for (int i = 0; i < lookups; ++i) {
                x = x * 1103515245u + 12345u;
                found += model.getChannel(1 + (x >> 8) % static_cast<uint32_t>(channels)) != nullptr;
            }
            g_sink = g_sink + found;
        });
        std::printf("  getChannel with %6d channels: %8.1f ns\n", channels, s * 1e9 / lookups);
    }
    // The same random access pattern over an array of separately allocated
    // ids, each followed in memory by a channel-sized block (one pointer step
    // into spread-out memory, like a hash node between channel objects): what
    // the memory system alone costs at each size. The rise of getChannel with
    // the table size is cache misses, not search steps.
    for (int size : {1000, 100000}) {
        std::vector<std::unique_ptr<uint64_t>> nodes;
        std::vector<std::unique_ptr<char[]>> fillers;
        for (int i = 0; i <= size; ++i) {
            nodes.push_back(std::make_unique<uint64_t>(static_cast<uint64_t>(i)));
            fillers.push_back(std::make_unique<char[]>(sizeof(Channel)));
        }
        double s = bestOf(3, [&] {
            size_t found = 0;
            uint32_t x = 777;
            for (int i = 0; i < lookups; ++i) {
                x = x * 1103515245u + 12345u;
                uint32_t id = 1 + (x >> 8) % static_cast<uint32_t>(size);
                found += *nodes[id] == id;
            }
            g_sink = g_sink + found;
        });
        std::printf("  spread-out ids, %6d entries: %8.1f ns (memory baseline)\n", size, s * 1e9 / lookups);
    }
    std::printf("  (client ids are 16-bit: 65535 is the largest possible client table)\n");
}

// Runs one part in a new process: each list's first build must find the
// process's caches (model slabs, parser buffers) empty, whatever ran before.
int runPart(const char* self, const char* part) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        execl(self, self, part, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // An argument runs only the named part ("clients", "channels", "move",
    // "lookups", "reenter", "resident"), for profiling one of them; without
    // one every part runs in a process of its own.
    if (argc < 2) {
        int failed = 0;
        for (const char* part : {"resident", "clients", "channels", "move", "lookups", "reenter"})
            failed |= runPart("/proc/self/exe", part);
        return failed;
    }
    const std::string only = argv[1];
    if (only == "resident") benchResident();
    if (only == "clients") benchClientList();
    if (only == "channels") benchChannelList();
    if (only == "move") benchMove();
    if (only == "lookups") benchLookups();
    if (only == "reenter") benchReenter();
    return 0;
}
