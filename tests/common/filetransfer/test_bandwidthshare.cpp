// How the manager shares a budget among transfers in each grant period.

#include <gtest/gtest.h>

#include "common/filetransfer/filemanager.h"
#include "common/time/customtime.h"
#include "ftfixture.h"

namespace {

class BandwidthShareTest : public ::testing::Test {
protected:
    FakeTickClock clock{5000};
    fttest::StatusRecorder rec;
    fttest::TempDir dir;
    FileManager mgr{&fttest::StatusRecorder::callback, &rec, false};

    void SetUp() override { fttest::writeFile(dir.file("src"), std::string(100, 's')); }

    FileManager::TransferPtr upload(uint64_t handler = 1) {
        uint32_t err = 0;
        uint16_t id = mgr.sendFile(dir.path(), "src", handler, err, "/");
        EXPECT_NE(id, 0);
        return mgr.findTransfer(id, err);
    }
    FileManager::TransferPtr download(const std::string& name, uint64_t handler = 1) {
        uint32_t err = 0;
        uint16_t id = mgr.requestFile(dir.path(), name, handler, false, false, err, "/");
        EXPECT_NE(id, 0);
        return mgr.findTransfer(id, err);
    }
    // Gives t a period with the given grant and lets it use `use` bytes of it.
    static void period(FileTransfer& t, uint64_t grant, uint64_t use) {
        t.resetBandwidthLimits();
        t.lowerBandwidthLimits(grant, grant);
        t.startGrantPeriod();
        t.addGrantUseForTesting(use);
    }
    static std::pair<uint64_t, uint64_t> limits(FileTransfer& t) {
        uint64_t share = 0, cap = 0;
        t.getBandwidthLimits(share, cap);
        return {share, cap};
    }
    static uint64_t maxGrant(FileTransfer& t) {
        uint64_t use = 0, grant = 0;
        t.getGrantUsage(use, grant);
        return grant;
    }
};

TEST(BandwidthBudget, LimitTimesElapsedSecondsTruncated) {
    struct Case {
        uint64_t limit, elapsedMs, budget;
    } cases[] = {
        {10000, 200, 2000}, {0, 200, 0}, {1, 200, 0}, {1000, 1234, 1234}, {999, 200, 199},
        {~uint64_t(0), 200, uint64_t(double(~uint64_t(0)) * 0.2)},
        {~uint64_t(0), 2000, uint64_t(1) << 63},  // product beyond 64 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileManager::budgetOf(c.limit, c.elapsedMs), c.budget) << c.limit << " x " << c.elapsedMs;
    }
}

TEST_F(BandwidthShareTest, DemandLimitedGetWhatTheyUsedTheRestIsSplitEvenly) {
    auto a = upload(), b = upload(), c = upload(), sat = upload();
    period(*a, 10000, 100);
    period(*b, 10000, 300);
    period(*c, 10000, 500);
    period(*sat, 10000, 10000);
    FileManager::DemandList demand = {{100, a.get()}, {300, b.get()}, {500, c.get()}};
    FileManager::distributeBandwidth(demand, {sat.get()}, 1000, true);
    EXPECT_EQ(limits(*a), std::make_pair(uint64_t(100), uint64_t(150)));
    EXPECT_EQ(limits(*b), std::make_pair(uint64_t(300), uint64_t(450)));
    EXPECT_EQ(limits(*c), std::make_pair(uint64_t(300), uint64_t(300)));
    EXPECT_EQ(limits(*sat), std::make_pair(uint64_t(300), uint64_t(300)));
    EXPECT_EQ(maxGrant(*a), 150u);
    EXPECT_EQ(maxGrant(*sat), 300u);
}

TEST_F(BandwidthShareTest, PassUnderAnInstanceLimit) {
    auto a = upload(), b = upload();
    // Two new transfers (use 0, grant 0) are saturated: 10000 B/s for 200 ms gives each 1000.
    mgr.setInstanceSpeedLimitUp(10000);
    mgr.bandwidthPass(200);
    EXPECT_EQ(limits(*a), std::make_pair(uint64_t(1000), uint64_t(1000)));
    EXPECT_EQ(maxGrant(*a), 1000u);
    EXPECT_EQ(maxGrant(*b), 1000u);
}

TEST_F(BandwidthShareTest, UnusedGrantGivesZeroThenAnEqualShareAgain) {
    auto a = upload(), b = upload();
    mgr.setInstanceSpeedLimitUp(10000);
    mgr.bandwidthPass(200);
    b->addGrantUseForTesting(1000);  // a used nothing of its 1000
    mgr.bandwidthPass(200);
    EXPECT_EQ(limits(*a), std::make_pair(uint64_t(0), uint64_t(0)));
    EXPECT_EQ(maxGrant(*b), 2000u);
    mgr.bandwidthPass(200);  // a is saturated again (use 0, grant 0); b used nothing
    EXPECT_EQ(maxGrant(*a), 2000u);
}

TEST_F(BandwidthShareTest, ZeroLimitStopsOnlyItsDirection) {
    auto up = upload();
    auto down = download("d");
    mgr.setInstanceSpeedLimitDown(0);
    mgr.bandwidthPass(200);
    EXPECT_EQ(maxGrant(*down), 0u);
    EXPECT_GT(maxGrant(*up), uint64_t(1) << 60);
}

TEST_F(BandwidthShareTest, ConnectionLimitKeepsItsSmallerShare) {
    auto a = upload(1), b = upload(2);
    mgr.setBandwidthLimitVirtualServerUp(1, 5000);
    mgr.setBandwidthLimitVirtualServerUp(2, ~uint64_t(0));
    mgr.setInstanceSpeedLimitUp(100000);
    mgr.bandwidthPass(200);
    EXPECT_EQ(maxGrant(*a), 1000u);   // 5000 B/s of its connection
    EXPECT_EQ(maxGrant(*b), 10000u);  // half of the 100000 B/s instance budget
}

// A missing entry created with 0 would stall the connection's transfers in
// every pass until their idle time-out: it is created unlimited instead.
TEST_F(BandwidthShareTest, MissingConnectionLimitMeansUnlimited) {
    auto a = upload(42);  // no limit was ever set for connection 42
    mgr.setInstanceSpeedLimitUp(50000);
    mgr.bandwidthPass(200);
    EXPECT_EQ(maxGrant(*a), 10000u);
    a->addGrantUseForTesting(10000);  // saturated: the next period is again limited only by the instance
    mgr.bandwidthPass(200);
    EXPECT_EQ(maxGrant(*a), 10000u);
}

TEST_F(BandwidthShareTest, OverUseIsPaidBackInTheNextPeriod) {
    auto a = upload();
    a->resetBandwidthLimits();
    a->lowerBandwidthLimits(10000, 15000);
    a->startGrantPeriod();  // last share 10000, grant 15000
    a->addGrantUseForTesting(13000);
    a->resetBandwidthLimits();
    a->lowerBandwidthLimits(10000, 15000);
    a->startGrantPeriod();
    EXPECT_EQ(maxGrant(*a), 12000u);
    // An over-use as large as the cap leaves nothing for the period.
    a->addGrantUseForTesting(12000 + 30000);
    a->startGrantPeriod();
    EXPECT_EQ(maxGrant(*a), 0u);
}

TEST_F(BandwidthShareTest, UnlimitedCapGrowsByHalfTheLastUse) {
    auto a = upload(), b = upload();
    mgr.bandwidthPass(200);
    a->addGrantUseForTesting(4000);  // far below its enormous grant
    uint64_t bGrant = maxGrant(*b);
    b->addGrantUseForTesting(bGrant);
    mgr.bandwidthPass(200);
    EXPECT_EQ(limits(*a), std::make_pair(uint64_t(4000), uint64_t(6000)));
    EXPECT_GT(maxGrant(*b), uint64_t(1) << 60);
}

}  // namespace
