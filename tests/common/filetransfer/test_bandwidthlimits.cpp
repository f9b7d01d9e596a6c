// The limits measured end to end. Each case moves about two seconds' worth
// of bytes at a few hundred kilobytes per second. The upper bound is what
// shows a limit works: at most 115 % of it (one 200 ms period's grant may be
// used at once, which is 10 % of the window); a busy machine only makes a
// transfer slower, so it cannot break this bound. How fast a transfer goes
// under its limit is not asserted: on a loaded machine (other builds,
// sanitizers) connecting, thread start and the status reports take any
// time at all. That the transfers are not starved shows in their completing.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/filetransfer/filemanager.h"
#include "filetransferendpoint.h"
#include "ftfixture.h"

using vmx::loopback::FileTransferEndpoint;

namespace {

constexpr double kHigh = 1.15;

class BandwidthLimitTest : public ::testing::Test {
protected:
    fttest::StatusRecorder rec;
    fttest::TempDir dir;
    FileTransferEndpoint ep;
    std::unique_ptr<FileManager> mgr;
    std::vector<std::string> keys;

    void SetUp() override {
        ep.start();
        mgr = std::make_unique<FileManager>(&fttest::StatusRecorder::callback, &rec, true);
    }
    void TearDown() override {
        mgr.reset();
        ep.stop();
    }
    uint16_t download(const std::string& name, size_t size, uint64_t handler) {
        uint32_t err = 0;
        uint16_t id = mgr->requestFile(dir.path(), name, handler, false, false, err, "/");
        EXPECT_NE(id, 0);
        mgr->setTransferFileSize(id, size);
        keys.push_back(ep.makeKey());
        ep.addDownload(keys.back(), fttest::pattern(size, id), 0);
        return id;
    }
    uint16_t upload(const std::string& name, size_t size, uint64_t handler) {
        fttest::writeFile(dir.file(name), fttest::pattern(size, 3));
        uint32_t err = 0;
        uint16_t id = mgr->sendFile(dir.path(), name, handler, err, "/");
        EXPECT_NE(id, 0);
        keys.push_back(ep.makeKey());
        ep.addUpload(keys.back());
        return id;
    }
    // Starts every transfer, waits for all to complete; returns the bytes per
    // second achieved by all of them together.
    double run(const std::vector<uint16_t>& ids, size_t totalBytes) {
        const auto begin = std::chrono::steady_clock::now();
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(mgr->startTransfer(ids[i], keys[i], "127.0.0.1", ep.port()), 0u);
        }
        for (uint16_t id : ids) EXPECT_EQ(rec.waitFinal(id, fttest::kWaitMs), 0x811u);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const double rate = double(totalBytes) / seconds;
        RecordProperty("bytes_per_second", std::to_string(uint64_t(rate)));
        return rate;
    }
};

TEST_F(BandwidthLimitTest, OneTransferUnderTheInstanceLimit) {
    const uint64_t limit = 400000;
    mgr->setInstanceSpeedLimitDown(limit);
    uint16_t id = download("one.bin", 800000, 1);
    const double rate = run({id}, 800000);
    EXPECT_LE(rate, kHigh * limit);
}

TEST_F(BandwidthLimitTest, TransfersOfOneConnectionShareItsLimit) {
    const uint64_t limit = 300000;
    mgr->setBandwidthLimitVirtualServerDown(1, limit);
    mgr->setBandwidthLimitVirtualServerDown(2, ~uint64_t(0));
    uint16_t a = download("a.bin", 300000, 1);
    uint16_t b = download("b.bin", 300000, 1);
    const double rate = run({a, b}, 600000);
    EXPECT_LE(rate, kHigh * limit);
}

TEST_F(BandwidthLimitTest, UploadsOfAllConnectionsShareTheInstanceLimit) {
    const uint64_t limit = 300000;
    mgr->setInstanceSpeedLimitUp(limit);
    mgr->setBandwidthLimitVirtualServerUp(1, ~uint64_t(0));
    mgr->setBandwidthLimitVirtualServerUp(2, ~uint64_t(0));
    uint16_t a = upload("a.bin", 300000, 1);
    uint16_t b = upload("b.bin", 300000, 2);
    const double rate = run({a, b}, 600000);
    EXPECT_LE(rate, kHigh * limit);
    for (auto& key : keys) EXPECT_EQ(ep.record(key).received.size(), 300000u);
}

}  // namespace
