// Prints what the public-function frame costs over reading the model
// directly, and how many full connection cycles per second the library
// manages against the loopback server.
//
//   bench_clientlib [clients=5000] [cycles=20]   (cycles 0: the getter only)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/clientlib/clientlib_private.h"
#include "client/clientlib/include/vmxclient/vmxclient.h"
#include "client/clientlib/serverconnectionhandler.h"
#include "common/chanclients/chanclients.h"
#include "common/chanclients/client.h"
#include "common/packet/incomingpacket.h"
#include "common/properties.h"
#include "loopbackserver.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clients per timed getter pass (a block stays in the cache) and the trials
// per block whose fastest counts.
constexpr int kGetterBlock = 500;
constexpr int kGetterTrials = 200;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void inject(ServerConnectionHandler& handler, uint64_t id, const std::string& text) {
    handler.processCommandData(std::make_unique<IncomingPacket>(text, 0, sockaddr_in{}), nullptr, id, false);
}

int benchGetter(int clientCount) {
    vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./");
    uint64 id = 0;
    vmxclient_spawnNewServerConnectionHandler(0, &id);
    uint32_t error = 0;
    auto handler = smile->getServerConnectionHandler(id, error);
    handler->setConnectStatusForTesting(STATUS_CONNECTED);
    inject(*handler, id,
           "channellist cid=1 cpid=0 channel_name=Lobby channel_flag_permanent=1 channel_flag_default=1 "
           "channel_order=0");
    inject(*handler, id, "channellistfinished");
    handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    for (int first = 1; first <= clientCount; first += 500) {
        std::string text = "notifycliententerview cfid=0 ctid=1 reasonid=0";
        for (int clid = first; clid < first + 500 && clid <= clientCount; ++clid) {
            text += (clid == first ? " " : "|");
            text += "clid=" + std::to_string(clid) + " client_nickname=c" + std::to_string(clid) +
                    " client_input_muted=" + std::to_string(clid % 2);
        }
        inject(*handler, id, text);
    }
    anyID* list = nullptr;
    vmxclient_getClientList(id, &list);
    int visible = 0;
    while (list && list[visible]) ++visible;
    vmxclient_freeMemory(list);
    if (visible < clientCount) {
        std::printf("getter: only %d of %d clients entered the model\n", visible, clientCount);
    }

    ChanClients* model = handler->chanClientsForTesting();
    long long sum = 0;
    auto publicPass = [&](int first, int last) {
        for (int clid = first; clid <= last; ++clid) {
            int value = 0;
            vmxclient_getClientVariableAsInt(id, static_cast<anyID>(clid), client_input_muted, &value);
            sum += value;
        }
    };
    auto directPass = [&](int first, int last) {
        for (int clid = first; clid <= last; ++clid) {
            Client* client = model->findClient(static_cast<uint16_t>(clid));
            if (client) sum += client->getVariableAsInt(client_input_muted);
        }
    };
    // Each trial times one pass over a block of clients small enough to stay
    // in the cache, right after an untimed pass of the same kind over the
    // same block, so both kinds start from the same warm state; the fastest
    // trial of each block is kept. A pass over the whole model instead reads
    // mostly from memory, and how much of it the other processes on the
    // machine have left in the shared cache moved that ratio 0.05-0.7.
    const int block = std::min(kGetterBlock, clientCount);
    const int blocks = clientCount / block;
    auto timed = [](auto&& pass, int first, int last) {
        pass(first, last);
        const auto start = Clock::now();
        pass(first, last);
        return secondsSince(start);
    };
    // Both kinds over every block, taking turns; the sums of each block's
    // fastest trial.
    auto fastestSums = [&](auto&& measured, auto&& baseline) {
        double measuredSum = 0;
        double baselineSum = 0;
        for (int b = 0; b < blocks; ++b) {
            const int first = 1 + b * block;
            const int last = first + block - 1;
            double measuredBest = 1e9;
            double baselineBest = 1e9;
            for (int trial = 0; trial < kGetterTrials; ++trial) {
                measuredBest = std::min(measuredBest, timed(measured, first, last));
                baselineBest = std::min(baselineBest, timed(baseline, first, last));
            }
            measuredSum += measuredBest;
            baselineSum += baselineBest;
        }
        return std::pair{measuredSum, baselineSum};
    };
    std::vector<double> ratios;
    double publicPerCall = 0;
    double directPerCall = 0;
    for (int run = 0; run < 5; ++run) {
        const auto [publicSum, directSum] = fastestSums(publicPass, directPass);
        publicPerCall = publicSum / (static_cast<double>(blocks) * block);
        directPerCall = directSum / (static_cast<double>(blocks) * block);
        ratios.push_back(directSum / publicSum);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("getter on a %d-client model, fastest of %d trials per block of %d: public %.1f ns/call, "
                "direct %.1f ns/read (last run), ratio public/direct min %.3f median %.3f (checksum %lld)\n",
                clientCount, kGetterTrials, block, publicPerCall * 1e9, directPerCall * 1e9, ratios.front(),
                ratios[2], sum);
    std::printf("ratio getter_public_vs_direct %.3f\n", ratios[2]);
    std::printf("ratio getter_public_vs_direct_min %.3f\n", ratios.front());

    // What the call's frame alone costs here, for reading the ratio: two
    // recursive mutexes taken once each with a lock_guard and a shared
    // reference copied under the first and dropped after the second, around
    // the direct read; no lookup, no checks.
    {
        std::recursive_mutex outer;
        std::recursive_mutex inner;
        auto reference = std::make_shared<int>(0);
        auto framedPass = [&](int first, int last) {
            for (int clid = first; clid <= last; ++clid) {
                std::shared_ptr<int> held;
                {
                    std::lock_guard<std::recursive_mutex> guard(outer);
                    held = reference;
                }
                std::lock_guard<std::recursive_mutex> guard(inner);
                Client* client = model->findClient(static_cast<uint16_t>(clid));
                if (client) sum += client->getVariableAsInt(client_input_muted) + *held;
            }
        };
        const auto [framedSum, directSum] = fastestSums(framedPass, directPass);
        const double calls = static_cast<double>(blocks) * block;
        std::printf("getter frame alone (two recursive lock_guards and a shared reference around the direct read): "
                    "%.1f ns/call against %.1f ns direct, the most a getter can reach: %.3f (checksum %lld)\n",
                    framedSum * 1e9 / calls, directSum * 1e9 / calls, directSum / framedSum, sum);
    }

    // One pass over the whole model, for reference only: memory-bound, and
    // the shared cache decides it more than the code does.
    const auto sweepStart = Clock::now();
    publicPass(1, clientCount);
    const double sweepPublic = secondsSince(sweepStart);
    const auto sweepDirectStart = Clock::now();
    directPass(1, clientCount);
    const double sweepDirect = secondsSince(sweepDirectStart);
    std::printf("getter, one cold pass over all %d clients: public %.1f ns/call, direct %.1f ns/read\n",
                clientCount, sweepPublic * 1e9 / clientCount, sweepDirect * 1e9 / clientCount);
    handler.reset();
    vmxclient_destroyClientLib();
    return 0;
}

std::atomic<int> g_status{0};
std::atomic<bool> g_left{false};  // back to disconnected after the start

int benchCycles(int cycles) {
    vmx::loopback::ServerConfig config;
    config.runTimeMs = 120000;
    config.puzzleLevel = 20;
    vmx::loopback::LoopbackServer server(config);
    server.start();

    EventCallbackTable events{};
    events.onConnectStatusChangeEvent = [](uint64, int status, unsigned int) {
        g_status = status;
        if (status == STATUS_DISCONNECTED) g_left = true;
    };
    vmxclient_initClientLib(&events, nullptr, 0, nullptr, "./");
    char* identity = nullptr;
    vmxclient_createIdentity(&identity);

    int completed = 0;
    const auto start = Clock::now();
    for (int i = 0; i < cycles; ++i) {
        uint64 id = 0;
        g_status = 0;
        g_left = false;
        if (vmxclient_spawnNewServerConnectionHandler(0, &id) != 0) break;
        vmxclient_startConnection(id, identity, "127.0.0.1", server.port(), "bench", nullptr, 0, "", "", "hw");
        const auto limit = Clock::now() + std::chrono::seconds(10);
        while (g_status != STATUS_CONNECTION_ESTABLISHED && !g_left && Clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const bool established = g_status == STATUS_CONNECTION_ESTABLISHED;
        vmxclient_stopConnection(id, "bye");
        vmxclient_destroyServerConnectionHandler(id);
        if (!established) {
            std::printf("cycles: connection %d did not reach status 4 (last status %d)\n", i + 1, g_status.load());
            break;
        }
        ++completed;
    }
    const double seconds = secondsSince(start);
    std::printf("spawn/connect/disconnect/destroy on loopback: %d cycles in %.3f s, %.1f cycles/s\n", completed,
                seconds, completed / seconds);
    vmxclient_freeMemory(identity);
    vmxclient_destroyClientLib();
    server.stop();
    return 0;
}

// A whole positive or zero number, or -1.
int countArgument(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 60000) return -1;
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    // Only the two counts: anything else (a benchmark-library flag, say) was
    // once read as 0 clients and printed the ratio of two empty loops.
    const int clients = argc > 1 ? countArgument(argv[1]) : 5000;
    const int cycles = argc > 2 ? countArgument(argv[2]) : 20;
    if (argc > 3 || clients < 1 || cycles < 0) {
        std::fprintf(stderr, "usage: bench_clientlib [clients 1-60000, default 5000] [cycles, default 20]\n");
        return 2;
    }
    benchGetter(clients);
    if (cycles > 0) benchCycles(cycles);
    return 0;
}
