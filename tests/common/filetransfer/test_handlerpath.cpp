// The server's file-transfer notifications reaching the engine through a
// real server connection: the loopback voice server sends the start and
// status notifications, the loopback file-transfer endpoint carries the bytes.

#include <gtest/gtest.h>

#include <mutex>

#include "client/clientlib/serverconnectionhandler.h"
#include "common/encryption/keymanager.h"
#include "common/filetransfer/filemanager.h"
#include "common/net/udpsockets.h"
#include "common/randomnumber.h"
#include "filetransferendpoint.h"
#include "ftfixture.h"
#include "loopbackserver.h"
#include "schandlertesthelpers.h"

using vmx::loopback::FileTransferEndpoint;

namespace {

// What the handler itself reports through the application's callback table.
struct HandlerEvents {
    // The callback is a plain function pointer with no user data, so what it records has to be
    // static. The mutex is needed because a report can arrive on another thread while the test is
    // polling.
    static std::mutex mutex;
    static std::vector<std::pair<uint16_t, uint32_t>> events;
    static void onStatus(anyID id, unsigned int status, const char*, uint64, uint64) {
        std::lock_guard<std::mutex> lock(mutex);
        events.emplace_back(id, status);
    }
    // Matches the id and status together, because one list collects the reports of both transfers
    // in a test. It looks once and does not wait, so callers poll it through waitUntil.
    static bool has(uint16_t id, uint32_t status) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& e : events)
            if (e.first == id && e.second == status) return true;
        return false;
    }
};
std::mutex HandlerEvents::mutex;
std::vector<std::pair<uint16_t, uint32_t>> HandlerEvents::events;

class HandlerPathTest : public ::testing::Test {
protected:
    static constexpr uint64_t kHandler = 3;
    vmx::loopback::ServerConfig cfg() {
        vmx::loopback::ServerConfig c;
        c.runTimeMs = 60000;
        c.puzzleLevel = 20;
        return c;
    }
    // cfg() runs while the fixture is still being constructed, so it must not read other members.
    vmx::loopback::LoopbackServer srv{cfg()};
    FileTransferEndpoint ep;
    fttest::StatusRecorder engineEvents;
    fttest::TempDir dir;
    schtest::EventRecorder rec;
    // The handler gets raw pointers to this manager and to udp, so both have to outlive it.
    std::unique_ptr<FileManager> mgr;
    std::unique_ptr<UDPServer> udp;
    std::shared_ptr<ServerConnectionHandler> handler;

    void SetUp() override {
        {
            // Transfer ids start again with every manager.
            std::lock_guard<std::mutex> lock(HandlerEvents::mutex);
            HandlerEvents::events.clear();
        }
        srv.start();
        ep.start();
        // Handler reports go to HandlerEvents and engine reports to engineEvents. Keeping them
        // apart lets a test tell which side reported a code.
        rec.events2.onFileTransferStatusEvent = &HandlerEvents::onStatus;
        mgr = std::make_unique<FileManager>(&fttest::StatusRecorder::callback, &engineEvents);
        udp = std::make_unique<UDPServer>(1);
        uint32_t err = 0;
        handler = ServerConnectionHandler::create(kHandler, udp.get(), &rec.events1, &rec.events2, &rec.events3,
                                                  nullptr, nullptr, nullptr, mgr.get(), 0, nullptr, nullptr, err);
        ASSERT_TRUE(handler);
        ASSERT_EQ(handler->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "127.0.0.1", srv.port(),
                                           "Filer", "", "", "", "hw", nullptr),
                  0u);
        // A zero from startConnection only says that the attempt began. The tests send commands at
        // once, so setup waits here for the connection's status event.
        ASSERT_TRUE(rec.waitFor("status 3 4 0")) << ::testing::PrintToString(rec.events());
    }
    void TearDown() override {
        // This drops only the fixture's reference, and destruction may be deferred. The next call
        // waits for it, so that udp and the manager go away after the handler has finished with
        // them.
        handler.reset();
        ServerConnectionHandler::waitForDeferredDestruction();
        udp->stop();
        mgr.reset();
        ep.stop();
    }
};

TEST_F(HandlerPathTest, StartNotificationsDriveDownloadAndUpload) {
    const std::string content = fttest::pattern(120000, 21);
    uint32_t err = 0;
    // Download; the notification has no "ip": the server connection's own address is used.
    const uint16_t down = mgr->requestFile(dir.path(), "down.bin", kHandler, false, false, err, "/");
    ASSERT_NE(down, 0);
    const std::string downKey = ep.makeKey();
    // The endpoint must know the key before the notification goes out, because the engine may
    // connect at once and an unknown key is refused.
    ep.addDownload(downKey, content, 0);
    srv.sendCommand("notifystartdownload clientftfid=" + std::to_string(down) + " serverftfid=9 ftkey=" + downKey +
                    " port=" + std::to_string(ep.port()) + " size=" + std::to_string(content.size()));
    EXPECT_TRUE(engineEvents.waitFor(down, 0x811));
    EXPECT_TRUE(fttest::readFile(dir.file("down.bin")) == content);
    // The 9 comes from serverftfid in the notification, and it can still be read after the
    // transfer has ended.
    EXPECT_EQ(mgr->getServerTransferID(down, err), 9);

    // Upload resumed at 1000; of a list of addresses the first one counts,
    // and "0.0.0.0" again stands for the server's own address.
    fttest::writeFile(dir.file("up.bin"), content);
    const uint16_t up = mgr->sendFile(dir.path(), "up.bin", kHandler, err, "/");
    ASSERT_NE(up, 0);
    const std::string upKey = ep.makeKey();
    ep.addUpload(upKey);
    srv.sendCommand("notifystartupload clientftfid=" + std::to_string(up) + " serverftfid=10 ftkey=" + upKey +
                    " port=" + std::to_string(ep.port()) + " ip=0.0.0.0,10.1.2.3 seekpos=1000");
    EXPECT_TRUE(engineEvents.waitFor(up, 0x811));
    // The engine's completion and the endpoint's record come from different threads, so the record
    // is compared only once the endpoint has finished.
    ASSERT_TRUE(ep.waitFinished(upKey, 20000));
    // With seekpos=1000, the server should hold the last 119000 of the 120000 bytes.
    EXPECT_TRUE(ep.record(upKey).received == content.substr(1000));
}

TEST_F(HandlerPathTest, RefusedResumePositionAndServerStatus) {
    uint32_t err = 0;
    fttest::writeFile(dir.file("small.bin"), "12345");
    const uint16_t up = mgr->sendFile(dir.path(), "small.bin", kHandler, err, "/");
    ASSERT_NE(up, 0);
    // The file has 5 bytes, so position 6 is just past the last valid one; 5 would be a resume at
    // the end. The key is not registered with the endpoint, as no connection is expected.
    srv.sendCommand("notifystartupload clientftfid=" + std::to_string(up) +
                    " serverftfid=11 ftkey=abcdefghijklmnopqrstuvwxyz012345 port=" + std::to_string(ep.port()) +
                    " seekpos=6");
    EXPECT_TRUE(fttest::waitUntil([&] { return HandlerEvents::has(up, 0x809); }, 20000));
    EXPECT_EQ(mgr->getTransferStatus(up, err), 0u);  // created, never started

    // A running download that the server ends with its own status: the
    // handler reports the server's status, the engine reports nothing more.
    const uint16_t down = mgr->requestFile(dir.path(), "slow.bin", kHandler, false, false, err, "/");
    const std::string key = ep.makeKey();
    vmx::loopback::FileTransferKnobs slow;
    // 200000 bytes at 20000 per second take about ten seconds, which leaves time to end the
    // download midway.
    slow.throttleBytesPerSecond = 20000;
    ep.addDownload(key, fttest::pattern(200000), 0, slow);
    srv.sendCommand("notifystartdownload clientftfid=" + std::to_string(down) + " serverftfid=12 ftkey=" + key +
                    " port=" + std::to_string(ep.port()) + " size=200000");
    // A position above zero shows that bytes are moving, so the status below meets a running
    // transfer and not one still starting.
    ASSERT_TRUE(fttest::waitUntil([&] { return mgr->getTransferSeekPosition(down, err) > 0; }, 20000));
    // 2066 is 0x812 in decimal, the code awaited below. Blanks separate the parameters, so those
    // inside the message are written as \s.
    srv.sendCommand("notifystatusfiletransfer clientftfid=" + std::to_string(down) +
                    " status=2066 msg=canceled\\sby\\sserver size=200000");
    EXPECT_TRUE(fttest::waitUntil([&] { return HandlerEvents::has(down, 0x812); }, 20000));
    // Waiting for the ended state, 2, comes before the check for engine codes; checked earlier, an
    // empty list would prove little.
    EXPECT_TRUE(fttest::waitUntil([&] { return mgr->getTransferStatus(down, err) == 2; }, 20000));
    EXPECT_TRUE(engineEvents.codesFor(down).empty());
}

}  // namespace
