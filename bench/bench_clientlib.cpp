// Prints what the public-function frame costs over reading the model
// directly, and how many full connection cycles per second the library
// manages against the loopback server.
//
//   bench_clientlib [clients=5000] [cycles=20]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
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

    const int rounds = 40;
    long long sum = 0;
    ChanClients* model = handler->chanClientsForTesting();
    // Five runs of each, alternating; the ratio's smallest and median.
    std::vector<double> ratios;
    double publicSeconds = 0;
    double directSeconds = 0;
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            for (int clid = 1; clid <= clientCount; ++clid) {
                int value = 0;
                vmxclient_getClientVariableAsInt(id, static_cast<anyID>(clid), client_input_muted, &value);
                sum += value;
            }
        }
        publicSeconds = secondsSince(start);
        start = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            for (int clid = 1; clid <= clientCount; ++clid) {
                Client* client = model->findClient(static_cast<uint16_t>(clid));
                if (client) sum += client->getVariableAsInt(client_input_muted);
            }
        }
        directSeconds = secondsSince(start);
        ratios.push_back(directSeconds / publicSeconds);
    }
    std::sort(ratios.begin(), ratios.end());
    const double calls = static_cast<double>(rounds) * clientCount;
    std::printf("getter on a %d-client model: public %.0f calls/s, direct %.0f reads/s (last run), "
                "ratio public/direct min %.3f median %.3f (checksum %lld)\n",
                clientCount, calls / publicSeconds, calls / directSeconds, ratios.front(), ratios[2], sum);
    std::printf("ratio getter_public_vs_direct %.3f\n", ratios[2]);
    std::printf("ratio getter_public_vs_direct_min %.3f\n", ratios.front());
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

}  // namespace

int main(int argc, char** argv) {
    const int clients = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 20;
    benchGetter(clients);
    benchCycles(cycles);
    return 0;
}
