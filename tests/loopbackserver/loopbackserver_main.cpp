// Standalone loopback voice server for trying the client by hand.
//
//   loopbackserver [--port N] [--seconds N] [--channels N] [--level N]
//                  [--loss P] [--dup P] [--reorder P] [--delay MS] [--seed N]
//                  [--no-ack] [--no-pong] [--password TEXT] [--min-security N]
//
// It listens on 127.0.0.1 only, prints the port, and stops by itself after
// the run time (default ten minutes). It has server and channel groups; the
// first client to log in is a server administrator. Every channel has a file
// store (the default channel starts with a few files to browse and fetch).
#include "channelfilestore.h"
#include "loopbackserver.h"
#include "standaloneconfig.h"

#include "client/clientui/UI_qt/permissions/permissionnametable.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

void usage()
{
    std::fprintf(stderr,
                 "usage: loopbackserver [--port N] [--seconds N] [--channels N] [--level N]\n"
                 "                      [--loss P] [--dup P] [--reorder P] [--delay MS]\n"
                 "                      [--seed N] [--no-ack] [--no-pong]\n"
                 "                      [--password TEXT] [--min-security N]\n");
}
} // namespace

int main(int argc, char **argv)
{
    using namespace vmx::loopback;
    ServerConfig cfg;
    cfg.runTimeMs = 600000;
    // The permission names the client knows, and the rules of a small real
    // server.
    for (const char *name : permissionnametable::kNames)
        cfg.permissionNames.emplace_back(name);
    applyStandaloneRules(cfg);
    int channels = 0;
    FaultRule both;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char * {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--port")
            cfg.port = uint16_t(std::strtoul(value(), nullptr, 10));
        else if (a == "--seconds")
            cfg.runTimeMs = uint32_t(std::strtoul(value(), nullptr, 10) * 1000);
        else if (a == "--channels")
            channels = std::atoi(value());
        else if (a == "--level")
            cfg.puzzleLevel = std::atoi(value());
        else if (a == "--loss")
            both.drop = std::atof(value());
        else if (a == "--dup")
            both.duplicate = std::atof(value());
        else if (a == "--reorder")
            both.reorder = std::atof(value());
        else if (a == "--delay")
            both.delayMs = uint32_t(std::strtoul(value(), nullptr, 10));
        else if (a == "--seed")
            cfg.faults.seed = std::strtoull(value(), nullptr, 10);
        else if (a == "--no-ack")
            cfg.faults.stopAcking = true;
        else if (a == "--no-pong")
            cfg.faults.stopPongs = true;
        else if (a == "--password")
            cfg.loginRules.serverPassword = value();
        else if (a == "--min-security")
            cfg.loginRules.minSecurityLevel = std::atoi(value());
        else {
            usage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    if (channels > 0) {
        for (int c = 1; c <= channels; ++c) {
            ChannelSpec spec;
            spec.cid = uint64_t(c);
            spec.name = c == 1 ? "Default Channel" : "Channel " + std::to_string(c);
            spec.isDefault = c == 1;
            spec.order = uint64_t(c - 1);
            cfg.channels.push_back(spec);
        }
    }
    // Without a store the server would answer file listings with a bare "ok"
    // and the client's file browser would have nothing to show.
    cfg.fileStore = std::make_shared<ChannelFileStore>();
    const uint64_t defaultChannel = 1;
    const uint64_t since = uint64_t(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
    cfg.fileStore->put(defaultChannel, "/welcome.txt",
                       "Files kept for this channel by the loopback test server.\n"
                       "Upload, download, rename and delete them from the file browser.\n",
                       since);
    cfg.fileStore->makeFolder(defaultChannel, "/docs", since);
    cfg.fileStore->put(defaultChannel, "/docs/notes.txt", "Nothing here is kept after the server stops.\n", since);
    cfg.faults.toClient = Faults::all(both);
    cfg.faults.fromClient = Faults::all(both);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    LoopbackServer server(cfg);
    try {
        server.start();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("loopbackserver listening on 127.0.0.1:%u for %u s\n", server.port(),
                cfg.runTimeMs / 1000);
    std::fflush(stdout);
    size_t shown = 0;
    while (!g_stop && server.running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto lines = server.log();
        for (; shown < lines.size(); ++shown)
            std::printf("%s\n", lines[shown].c_str());
        std::fflush(stdout);
    }
    server.stop();
    return 0;
}
