// The server's licence type through the public header: unknown to the
// protocol, so every connection reports "not connected" until the server
// accepted the login and "not implemented" from then on, and the caller's
// variables are never written.

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "client/clientlib/include/vmxclient/vmxclient.h"
#include "common/cryptosetup.h"
#include "loopbackserver.h"

namespace {

// Checks one call, the licence type query, at several stages of a connection's life against a
// loopback server running in the same process. The status callback writes g_status under g_lock
// and wakes g_changed, and the test waits on that pair after starting and after stopping the
// connection, so the later queries run in a known state. Both output variables start at kUntouched
// and are compared with it after the queries on the live connection.
std::mutex g_lock;
std::condition_variable g_changed;
int g_status = STATUS_DISCONNECTED;

constexpr int kUntouched = -77;

TEST(ServerLicenseType, NotConnectedUntilLoginThenNotImplementedAndOutputsUntouched) {
    registerCryptoFacilities();
    vmx::loopback::ServerConfig config;
    config.runTimeMs = 110000;
    config.puzzleLevel = 20;
    vmx::loopback::LoopbackServer server(config);
    server.start();

    EventCallbackTable events{};
    // The callback table takes plain function pointers, so the lambda captures nothing and the
    // state it shares with the test has to be global.
    events.onConnectStatusChangeEvent = [](uint64, int status, unsigned int) {
        std::lock_guard<std::mutex> guard(g_lock);
        g_status = status;
        g_changed.notify_all();
    };
    ASSERT_EQ(vmxclient_initClientLib(&events, nullptr, 0, nullptr, "./"), 0u);

    int type = kUntouched, reserved = kUntouched;
    EXPECT_EQ(vmxclient_getServerLicenseType(42, &type, &reserved), 0x0707u) << "unknown handler";

    uint64 id = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &id), 0u);
    EXPECT_EQ(vmxclient_getServerLicenseType(id, &type, &reserved), 0x0702u);
    // The null check comes before the connection check: the same idle handler answers 0x0702 when
    // both outputs are given.
    EXPECT_EQ(vmxclient_getServerLicenseType(id, nullptr, &reserved), 0x0602u) << "no output for the type";

    char* identity = nullptr;
    ASSERT_EQ(vmxclient_createIdentity(&identity), 0u);
    ASSERT_EQ(vmxclient_startConnection(id, identity, "127.0.0.1", server.port(), "licence", nullptr, 0, "", "", "hw"),
              0u);
    vmxclient_freeMemory(identity);
    {
        std::unique_lock<std::mutex> guard(g_lock);
        // The predicate is tested before the first wait, so a status change that came earlier is
        // not missed.
        ASSERT_TRUE(g_changed.wait_for(guard, std::chrono::seconds(60),
                                       [] { return g_status == STATUS_CONNECTION_ESTABLISHED; }));
    }
    EXPECT_EQ(vmxclient_getServerLicenseType(id, &type, &reserved), 0x0002u);
    EXPECT_EQ(vmxclient_getServerLicenseType(id, &type, nullptr), 0x0002u) << "the second output is optional";
    EXPECT_EQ(type, kUntouched);
    EXPECT_EQ(reserved, kUntouched);

    ASSERT_EQ(vmxclient_stopConnection(id, "bye"), 0u);
    {
        std::unique_lock<std::mutex> guard(g_lock);
        ASSERT_TRUE(g_changed.wait_for(guard, std::chrono::seconds(30), [] { return g_status == STATUS_DISCONNECTED; }));
    }
    EXPECT_EQ(vmxclient_getServerLicenseType(id, &type, &reserved), 0x0702u) << "after the disconnect";
    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
    server.stop();
}

}  // namespace
