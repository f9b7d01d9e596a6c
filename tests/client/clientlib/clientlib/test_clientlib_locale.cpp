// The library under the desktop's locale: the interface's application object
// sets the process's locale from the environment, so a client on a German
// desktop runs with a decimal comma in printf's numbers. What it sends to the
// server must keep the point.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>

#include "client/clientlib/include/vmxclient/vmxclient.h"
#include "common/cryptosetup.h"
#include "loopbackserver.h"
#include "tests/common/testlocale.h"

namespace {

std::atomic<int> g_status{-1};

// The fixed form of the command text: digits, the point, six digits.
bool isFixedPointText(const std::string& text) {
    size_t i = text.rfind('-', 0) == 0 ? 1 : 0;
    const size_t point = text.find('.');
    if (point == std::string::npos || point == i || text.size() - point - 1 != 6) return false;
    for (; i < text.size(); ++i) {
        if (i != point && (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

TEST(LibraryUnderDesktopLocale, ConnectionInfoSentToTheServerKeepsTheDecimalPoint) {
    testlocale::RestoreCLocale restore;
    std::string why;
    if (!testlocale::useLocale("de_DE", why)) GTEST_SKIP() << why;
    // The locale is in force: printf would write the comma.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%f", 0.25);
    ASSERT_STREQ(probe, "0,250000");

    registerCryptoFacilities();
    vmx::loopback::ServerConfig config;
    config.runTimeMs = 110000;
    config.puzzleLevel = 20;
    vmx::loopback::LoopbackServer server(config);
    server.start();
    EventCallbackTable events{};
    events.onConnectStatusChangeEvent = [](uint64, int status, unsigned int) { g_status = status; };
    ASSERT_EQ(vmxclient_initClientLib(&events, nullptr, 0, nullptr, "./"), 0u);
    char* identity = nullptr;
    ASSERT_EQ(vmxclient_createIdentity(&identity), 0u);
    uint64 id = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &id), 0u);
    ASSERT_EQ(vmxclient_startConnection(id, identity, "127.0.0.1", server.port(), "Jana", nullptr, 0, "", "", "hw"),
              0u);
    vmxclient_freeMemory(identity);
    // Generous: the login's puzzle is slow under a sanitizer on a loaded machine.
    for (int i = 0; i < 6000 && g_status != STATUS_CONNECTION_ESTABLISHED; ++i) usleep(10000);
    ASSERT_EQ(g_status.load(), STATUS_CONNECTION_ESTABLISHED);

    ASSERT_TRUE(server.sendCommand("notifyconnectioninforequest"));
    const auto info = server.awaitCommand("setconnectioninfo", 0, 1, 30000);
    ASSERT_TRUE(info.has_value());
    int floats = 0;
    for (const char* key : {"connection_server2client_packetloss_speech", "connection_server2client_packetloss_keepalive",
                            "connection_server2client_packetloss_control", "connection_server2client_packetloss_total"}) {
        const auto value = info->get(key);
        ASSERT_TRUE(value.has_value()) << key << " in " << info->raw;
        EXPECT_TRUE(isFixedPointText(*value)) << key << "=" << *value;
        ++floats;
    }
    if (const auto deviation = info->get("connection_ping_deviation")) {
        EXPECT_TRUE(isFixedPointText(*deviation)) << *deviation;
    }
    EXPECT_EQ(floats, 4);
    EXPECT_EQ(info->raw.find(','), std::string::npos) << info->raw;

    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
    server.stop();
}

}  // namespace
