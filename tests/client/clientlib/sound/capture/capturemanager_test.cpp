// The capture stage and converters, and the capture manager: which connection
// captures from which device, device events, codec changes, the bounded
// queue, and whole captured signals through the chain and back through the
// playback decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <memory>
#include <thread>

#include "capturetesthelpers.h"
#include "client/clientlib/sound/capture/captureconstants.h"
#include "client/clientlib/sound/capture/captureconverter.h"
#include "client/clientlib/sound/capture/capturemanager.h"
#include "client/clientlib/sound/capture/echoconverter.h"
#include "client/clientlib/sound/capture/encodebase.h"
#include "client/clientlib/sound/capture/genericcapture.h"
#include "client/clientlib/sound/capture/preprocessbase.h"
#include "client/clientlib/sound/playback/decode.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "tests/common/log/capturesink.h"

using captest::FakeConnection;

namespace {
// Stands in for the speech stage behind GenericCapture: it processes nothing and only counts, so a
// test can read how the captured samples were cut up. Calls with samples and calls with a null
// pointer, which mark the end of a talk, are counted separately.
class CountingPreprocessor : public PreProcessBase {
public:
    // The period is the one value the tests vary; it goes into the inherited field that
    // getPeriodSizeInSamples reports back.
    explicit CountingPreprocessor(uint32_t period) : PreProcessBase(nullptr) { m_InPeriodSamples = period; }
    uint32_t getInfoValueFloat(const std::string&, float&) override { return 0; }
    uint32_t getConfigValue(const std::string&, std::string&) override { return 0; }
    uint32_t setConfigValue(const std::string&, const std::string&) override { return 0; }
    void setEncoder(uint32_t, uint32_t, uint32_t, uint32_t, EncodeBase*) override {}
    void setCaptureChannels(uint32_t) override {}
    bool isEchoCanceling() const override { return echo; }
    uint32_t getPeriodSizeInSamples() const override { return m_InPeriodSamples; }
    // echoGiven grows by one when the echo pointer is non-null, and only for calls that carry
    // samples, so it can never exceed calls.
    void process(const int16_t* samples, const int16_t* e) override {
        if (samples) {
            ++calls;
            echoGiven += e != nullptr;
        } else {
            ++emptyCalls;
        }
    }
    bool echo = false;
    int calls = 0, emptyCalls = 0, echoGiven = 0;
};

// Builds a block under the mode "file", which has to match the mode the tests register their
// devices with. Frames are counted per channel: 960 samples with two channels make 480 frames.
std::unique_ptr<CapturedBlock> block(const std::string& device, const std::vector<int16_t>& samples,
                                     uint32_t channels = 1) {
    auto b = std::make_unique<CapturedBlock>();
    b->m_Mode = "file";
    b->m_DeviceName = device;
    b->m_CaptureSamples = samples;
    b->m_CaptureFrames = static_cast<uint32_t>(samples.size() / channels);
    return b;
}
}  // namespace

TEST(GenericCapture, CutsConvertedBlocksIntoWholePeriods) {
    struct Row {
        uint32_t blockFrames;
        std::vector<int> callsPerBlock;
    };
    // With a period of 320, blocks of 480 leave 160 frames after the first call, reach 640 with
    // the second block and leave none, so the calls alternate 1, 2. Blocks of 100 need four to
    // pass 320. Blocks of 1000 give three periods each and leave 40, 80, 120 and then 160 frames.
    const Row rows[] = {{480, {1, 2, 1, 2}}, {320, {1, 1, 1, 1}}, {100, {0, 0, 0, 1}}, {1000, {3, 3, 3, 3}}};
    for (const Row& r : rows) {
        // Starts non-zero, so the check for 0 shows that the constructor really wrote it.
        uint32_t error = 1;
        CaptureConverter conv(16000, error, 1);
        ASSERT_EQ(error, 0u);
        EchoConverter echo(16000);
        CountingPreprocessor pp(320);
        GenericCapture gc(&conv, &echo, &pp, nullptr, 16000, 1, error);
        ASSERT_EQ(error, 0u);
        // Input and output rate are equal, so a block's frame count reaches the period cutter
        // unchanged and the numbers in the table hold.
        conv.setInputRate(16000);
        std::vector<int16_t> samples(r.blockFrames, 100);
        for (size_t i = 0; i < r.callsPerBlock.size(); ++i) {
            // The counter runs on over the blocks of a row, so each block is judged by the
            // difference.
            const int before = pp.calls;
            gc.processCaptureData(samples.data(), r.blockFrames, nullptr, 0);
            EXPECT_EQ(pp.calls - before, r.callsPerBlock[i]) << "blocks of " << r.blockFrames << ", block " << i;
            // What is left over must always be less than one period; a full one would have been
            // handed on in the same call.
            EXPECT_LT(gc.pendingFrames(), 320u);
        }
    }
}

TEST(GenericCapture, IgnoresEchoWhileNotCancellingAndPadsAShortEchoBlock) {
    uint32_t error = 1;
    CaptureConverter conv(16000, error, 1);
    EchoConverter echo(16000);
    CountingPreprocessor pp(320);
    GenericCapture gc(&conv, &echo, &pp, nullptr, 16000, 1, error);
    conv.setInputRate(16000);
    {
        // The fake is not the speech preprocessor: telling it the echo
        // channels is the broken invariant "pps", logged at CRITICAL. Here the
        // line returns instead of ending the process.
        int criticals = 0;
        // The handler captures a local by reference, so it has to be removed again before this
        // scope ends.
        setLogCriticalHandlerForTesting([&] { ++criticals; });
        CaptureSink sink;
        gc.setEchoChannels(1);
        setLogCriticalHandlerForTesting({});
        EXPECT_EQ(criticals, 1);
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_EQ(sink.lines[0].level, LogLevel_CRITICAL);
        EXPECT_TRUE(isAssertionLine(sink.lines[0].msg, "pps", "client/clientlib/sound/capture/genericcapture.cpp"))
            << sink.lines[0].msg;
    }
    std::vector<int16_t> samples(320, 100), far(160, 50);
    // The stage reports no echo cancelling here, so the 160 echo frames must be neither passed on
    // nor kept. Kept frames would pile up and be matched with later speech.
    gc.processCaptureData(samples.data(), 320, far.data(), 160);
    EXPECT_EQ(pp.echoGiven, 0);
    EXPECT_EQ(gc.echoPendingFrames(), 0u);
    // The stage's flag and the converter are both switched on before echo is expected. The first
    // call used up its 320 frames, so the second yields exactly one period, with 160 real echo
    // frames and the rest filled up.
    pp.echo = true;
    echo.setEnabled(true, 16000);
    gc.processCaptureData(samples.data(), 320, far.data(), 160);
    EXPECT_EQ(pp.echoGiven, 1) << "a short echo block is padded to the period";
}

TEST(GenericCapture, RefusesOtherChannelCountsAndEndsTheTalkWhenDestroyed) {
    uint32_t error = 0;
    CaptureConverter conv(48000, error, 1);
    EchoConverter echo(48000);
    CountingPreprocessor pp(960);
    // Three channels are refused through the error argument. The object still exists until the end
    // of the test, so the valid one below is built beside it on the same converters and stage.
    GenericCapture bad(&conv, &echo, &pp, nullptr, 48000, 3, error);
    EXPECT_EQ(error, ERROR_internal_capture);
    {
        // Lives in its own scope so that its destructor runs before emptyCalls is read. That
        // destructor is what sends the null samples that close a talk.
        GenericCapture gc(&conv, &echo, &pp, nullptr, 48000, 1, error);
        EXPECT_EQ(error, 0u);
    }
    EXPECT_GE(pp.emptyCalls, 1);
}

TEST(CaptureConverter, SizesItsOutputFromTheRatesAndResetsOnNull) {
    uint32_t error = 1;
    CaptureConverter conv(16000, error, 1);
    ASSERT_EQ(error, 0u);
    std::vector<int16_t> in(480, 1000), out;
    uint32_t frames = 0;
    // The vector is sized as an upper bound, while frames tells how many were really produced. For
    // 480 frames at a ratio of 3 the bound is (480 + 10) / 3 = 163, plus 1 is 164, so callers must
    // go by frames and not by the vector's size.
    conv.process(in.data(), 480, out, frames);
    EXPECT_EQ(out.size(), 164u);  // the integer part of 490 / 3, plus 1
    EXPECT_LE(frames, 164u);
    // Null input drops the converter's state and reports zero frames.
    conv.process(nullptr, 0, out, frames);
    EXPECT_EQ(frames, 0u);
    conv.setChannels(2);
    // Two channels read 240 * 2 = 480 values, just what the input holds. The bound is 250 / 3 + 1
    // = 84 frames, or 168 interleaved samples.
    conv.process(in.data(), 240, out, frames);
    EXPECT_EQ(out.size(), 2u * (250 / 3 + 1));
}

// Runs the manager with its second constructor argument false and works the queue off on the
// test's own thread, so results can be checked right after each call. The connections are declared
// after the manager and therefore die before it, which is why TearDown has to unregister them.
class ManagerTest : public ::testing::Test {
protected:
    CaptureManager mgr{nullptr, false};
    FakeConnection a{1}, b{2};
    PreProcessBase* pp = nullptr;
    EncodeBase* enc = nullptr;
    // Every call writes to the same pp and enc, so after registering two connections they belong
    // to the later one.
    uint32_t reg(FakeConnection& c, const std::string& device, uint32_t codec = 4, bool isDefault = false,
                 uint32_t channels = 1) {
        return mgr.registerDevice(&pp, &enc, &c, codec, 10, "file", device, 48000, channels, isDefault);
    }
    // The flag starts as false and the return code is ignored, so a connection the manager does
    // not know also counts as not capturing.
    bool capturing(FakeConnection& c) {
        std::string m, d;
        bool on = false;
        mgr.getCurrentDevice(&c, m, d, on);
        return on;
    }
    // Ignores the result, because TearDown calls it again for connections a test has already
    // unregistered or never registered.
    void unreg(FakeConnection& c) {
        std::string m, d;
        mgr.unregisterDevice(&c, m, d);
    }
    // Each block holds 960 frames at 48000 Hz, which is 20 ms. For a capturing connection one such
    // block leads to one isVoiceSendAllowed call, and the tests count processed blocks that way.
    void feed(const std::string& device, int blocks = 1) {
        for (int i = 0; i < blocks; ++i) mgr.queueCapturedData(block(device, captest::voiceSignal(960, 48000)));
        mgr.processQueuedForTesting();
    }
    void TearDown() override {
        unreg(a);
        unreg(b);
    }
};

TEST_F(ManagerTest, TheLastActivatedConnectionCapturesAndTheDisplacedOneIsTold) {
    ASSERT_EQ(reg(a, "mic"), 0u);
    EXPECT_NE(pp, nullptr);
    EXPECT_NE(enc, nullptr);
    EXPECT_TRUE(capturing(a));
    // A second registration for the same device takes over the capture, but the first connection
    // stays registered and can come back with activateDevice.
    ASSERT_EQ(reg(b, "mic"), 0u);
    EXPECT_EQ(a.deactivated, 1);
    EXPECT_FALSE(capturing(a));
    EXPECT_TRUE(capturing(b));
    EXPECT_EQ(mgr.getDeviceCapturer("file", "mic"), &b);
    ASSERT_EQ(mgr.activateDevice(&a), 0u);
    EXPECT_EQ(b.deactivated, 1);
    EXPECT_EQ(mgr.getDeviceCapturer("file", "mic"), &a);
    // Activating the current capturer succeeds without any change, so no second deactivation
    // reaches b.
    EXPECT_EQ(mgr.activateDevice(&a), 0u) << "already capturing";
    EXPECT_EQ(b.deactivated, 1);
    std::set<CaptureConnection*> set;
    mgr.getCapturingConnections(set);
    EXPECT_EQ(set, (std::set<CaptureConnection*>{&a}));
    // Blocks go to the capturing connection only.
    const int aBefore = a.allowedCalls, bBefore = b.allowedCalls;
    // Counted as a difference, since removing a chain can itself ask the connection once before
    // this point.
    feed("mic", 2);
    EXPECT_EQ(a.allowedCalls - aBefore, 2);
    EXPECT_EQ(b.allowedCalls - bBefore, 0);
    unreg(b);
    EXPECT_EQ(mgr.getDeviceCapturer("file", "mic"), &a) << "unregistering the displaced one leaves the capturer";
    unreg(a);
    EXPECT_EQ(mgr.getDeviceCapturer("file", "mic"), nullptr);
}

namespace {
// Told it lost its device, this connection asks the manager from another
// thread; that only finishes when no manager lock is held meanwhile.
class ProbingConnection : public FakeConnection {
public:
    ProbingConnection(uint64_t id, CaptureManager& m) : FakeConnection(id), mgr(m) {}
    // The probe must run on another thread: a recursive lock would let the calling thread in again
    // and hide the mistake. std::launch::async forces a new thread, where a deferred task would
    // run inside get(). If a manager lock were held here, get() would wait forever and the test
    // would hang instead of failing.
    void captureDeviceDeactivated() override {
        FakeConnection::captureDeviceDeactivated();
        auto probe = std::async(std::launch::async, [this] {
            std::string dev;
            mgr.isDeviceInUse("file", "mic");
            return mgr.getDeviceCapturer("file", "mic");
        });
        // True only if the manager names some capturer for the device during the callback.
        probed = probe.get() != nullptr;
    }
    CaptureManager& mgr;
    bool probed = false;
};
}  // namespace

TEST(CaptureManagerLocks, TheDisplacedConnectionIsToldWithoutManagerLocksHeld) {
    CaptureManager mgr(nullptr, false);
    ProbingConnection a(1, mgr);
    FakeConnection b(2);
    PreProcessBase* pp;
    EncodeBase* enc;
    ASSERT_EQ(mgr.registerDevice(&pp, &enc, &a, 4, 5, "file", "mic", 48000, 1, false), 0u);
    // Registering b displaces a, which runs the probe inside this call.
    ASSERT_EQ(mgr.registerDevice(&pp, &enc, &b, 4, 5, "file", "mic", 48000, 1, false), 0u);
    EXPECT_EQ(a.deactivated, 1);
    EXPECT_TRUE(a.probed);
    std::string m, d;
    // Both connections are destroyed before the manager, so it has to let go of them first.
    mgr.unregisterDevice(&a, m, d);
    mgr.unregisterDevice(&b, m, d);
}

TEST_F(ManagerTest, RegistrationErrors) {
    captest::LogCapture log;
    EXPECT_EQ(mgr.activateDevice(&a), ERROR_invalid_server_connection_handler_id);
    // A codec the manager cannot build must undo the whole registration. The later successful call
    // for the same connection depends on that, as a leftover item would make it fail as a
    // duplicate.
    EXPECT_EQ(reg(a, "mic", 6), ERROR_not_implemented);
    EXPECT_EQ(pp, nullptr);
    EXPECT_EQ(log.count("Unknown codec"), 1);
    std::string mode;
    EXPECT_EQ(mgr.getCurrentMode(&a, mode), ERROR_no_capture_device_available) << "no item left behind";
    ASSERT_EQ(reg(a, "mic"), 0u);
    // The refused duplicate leaves the first registration untouched, as the mode query after it
    // shows.
    EXPECT_EQ(reg(a, "mic"), ERROR_serverconnectionhandler_has_a_device_registered);
    EXPECT_EQ(mgr.getCurrentMode(&a, mode), 0u);
    EXPECT_EQ(mode, "file");
    std::string id;
    // Preset to a value that is neither 0 nor 1, so the 0 below must come from the call.
    uint32_t isDefault = 7;
    EXPECT_EQ(mgr.getCurrentDeviceName(&a, id, &isDefault), 0u);
    EXPECT_EQ(id, "mic");
    EXPECT_EQ(isDefault, 0u);
    EXPECT_EQ(log.countLevel(0), 0) << "nothing here may end the process";
}

// Capturers are kept per mode and device name, so different devices do not displace each other. A
// block whose device has no capturer is dropped without disturbing its neighbours in the queue.
TEST_F(ManagerTest, TwoDevicesCaptureAtTheSameTimeInArrivalOrder) {
    ASSERT_EQ(reg(a, "mic1"), 0u);
    ASSERT_EQ(reg(b, "mic2"), 0u);
    EXPECT_EQ(a.deactivated, 0);
    for (int i = 0; i < 3; ++i) {
        mgr.queueCapturedData(block("mic1", captest::voiceSignal(960, 48000)));
        mgr.queueCapturedData(block("mic2", captest::voiceSignal(960, 48000)));
    }
    mgr.queueCapturedData(block("nobody", captest::voiceSignal(960, 48000)));
    mgr.processQueuedForTesting();
    EXPECT_EQ(a.allowedCalls, 3);
    EXPECT_EQ(b.allowedCalls, 3);
}

TEST_F(ManagerTest, LostAndRestoredDevices) {
    ASSERT_EQ(reg(a, "mic"), 0u);
    // Points at the wrong connection on purpose, to show that deviceLost overwrites it.
    CaptureConnection* out = &b;
    mgr.deviceLost("file", "mic", out);
    EXPECT_EQ(out, &a);
    EXPECT_FALSE(capturing(a));
    // Losing the device keeps the registration but blocks activation until the device is restored.
    EXPECT_EQ(mgr.activateDevice(&a), ERROR_could_not_open_capture_device);
    const int before = a.allowedCalls;  // the removed stage ended the talk once
    feed("mic");
    EXPECT_EQ(a.allowedCalls, before) << "blocks of a lost device are dropped";
    mgr.deviceLost("file", "mic", out);
    EXPECT_EQ(out, nullptr) << "already lost";
    mgr.deviceRestored("file", "mic", out);
    EXPECT_EQ(out, &a);
    // deviceRestored only names the connection concerned; capture resumes with this explicit
    // activation.
    ASSERT_EQ(mgr.activateDevice(&a), 0u);
    feed("mic");
    EXPECT_EQ(a.allowedCalls, before + 1);
}

TEST_F(ManagerTest, DefaultDeviceChanges) {
    ASSERT_EQ(reg(a, "old", 4, true), 0u);
    ASSERT_EQ(reg(b, "new", 4, false), 0u);
    std::string oldId;
    CaptureConnection* out = nullptr;
    // The item of a follows the default device to "new". Since b already captures there, a loses
    // its capture and is returned in out, while b carries on.
    mgr.changeDefaultDevice("file", "new", oldId, out, 44100, 2);
    EXPECT_EQ(oldId, "old");
    EXPECT_EQ(out, &a) << "the new default is captured explicitly by b";
    EXPECT_FALSE(capturing(a));
    EXPECT_TRUE(capturing(b));
    std::string id;
    EXPECT_EQ(mgr.getCurrentDeviceName(&a, id), 0u);
    EXPECT_EQ(id, "new");
    unreg(b);
    ASSERT_EQ(mgr.activateDevice(&a), 0u);
    // Emptied so that the name checked below must have been written by the next call.
    oldId.clear();
    // Nobody captures from "third", so a moves there and keeps capturing; out is null because no
    // connection was stopped.
    mgr.changeDefaultDevice("file", "third", oldId, out, 48000, 1);
    EXPECT_EQ(oldId, "new");
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(capturing(a));
    EXPECT_EQ(mgr.getDeviceCapturer("file", "third"), &a);
    // A format change rebuilds the stage for the new rate and channels. Two channels work, three
    // cannot be built, and then capture stops instead of going on with the old format.
    mgr.changeDeviceFormat("file", "third", 16000, 2);
    EXPECT_TRUE(capturing(a));
    mgr.changeDeviceFormat("file", "third", 16000, 3);
    EXPECT_FALSE(capturing(a)) << "a stage for three channels cannot be built";
}

TEST_F(ManagerTest, AMismatchedOldDefaultIsLoggedUnderTheManagersPathAndTheItemStillMoves) {
    // The sound backend names the old default device; a name that is not the
    // one the item captures from is a broken check, not the end of the program.
    ASSERT_EQ(reg(a, "old", 4, true), 0u);
    // Created after the registration, so the log holds only what the device change writes and
    // exactly one line can be demanded.
    captest::LogCapture log;
    std::string oldId = "another";
    CaptureConnection* out = nullptr;
    mgr.changeDefaultDevice("file", "new", oldId, out, 48000, 1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.levels[0], LogLevel_ERROR);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // line number after the colon stays open.
    EXPECT_EQ(log.lines[0].rfind("Assertion \"oldDeviceName == item->m_DeviceModeAndName.m_DeviceName\" failed at "
                                 "client/clientlib/sound/capturemanager:",
                                 0),
              0u)
        << log.lines[0];
    std::string id;
    EXPECT_EQ(mgr.getCurrentDeviceName(&a, id), 0u);
    EXPECT_EQ(id, "new");
}

TEST_F(ManagerTest, CodecChanges) {
    captest::LogCapture log;
    ASSERT_EQ(reg(a, "mic", 4), 0u);
    EncodeBase* slot = nullptr;
    // With the codec unchanged no encoder is built: slot stays null and enc remains valid, now
    // with quality 3.
    EXPECT_TRUE(mgr.setCodec(&a, 4, 3, &slot));
    EXPECT_EQ(slot, nullptr) << "same codec: only the quality changes";
    std::string q;
    enc->getConfigValue("quality", q);
    EXPECT_EQ(q, "3");
    EXPECT_FALSE(mgr.setCodec(&a, 6, 3, &slot));
    EXPECT_EQ(log.count("Unknown codec"), 1);
    EXPECT_EQ(slot, nullptr);
    // A different codec gives a new encoder through slot, whereas pp stays the same object and
    // takes over the new period.
    ASSERT_TRUE(mgr.setCodec(&a, 1, 5, &slot));
    ASSERT_NE(slot, nullptr);
    std::string name;
    slot->getConfigValue("name", name);
    EXPECT_EQ(name, "Speex 16kHz Encoder");
    EXPECT_EQ(pp->getPeriodSizeInSamples(), 320u);
    // b was never registered, so there is no chain to change.
    EXPECT_FALSE(mgr.setCodec(&b, 1, 5, &slot));
    // The chain now runs at 16 kHz: 48 kHz blocks of 960 frames give 320-frame periods.
    a.allowed = true;
    // Without voice detection each period counts as speech, which makes the number of frames
    // predictable. Six blocks give six periods, the first two pass before the talk starts, and
    // four are left to send.
    pp->setConfigValue("vad", "false");
    // the talk starts on the third period
    feed("mic", 6);
    EXPECT_GE(a.audioFrames(), 4u);
    for (auto& f : a.frames) EXPECT_EQ(f.codec, 1);
}

TEST(CaptureQueue, IsBoundedAndDropsTheOldestBlocks) {
    CaptureManager mgr(nullptr, false);
    FakeConnection oldest(1), newest(2);
    PreProcessBase* pp;
    EncodeBase* enc;
    ASSERT_EQ(mgr.registerDevice(&pp, &enc, &oldest, 4, 5, "file", "dev0", 48000, 1, false), 0u);
    // Needs a queue limit of at least 100: with exactly 100, 150 blocks are pushed and dev149 is
    // the last of them. A lower limit would mean that this block is never pushed.
    ASSERT_EQ(mgr.registerDevice(&pp, &enc, &newest, 4, 5, "file", "dev149", 48000, 1, false), 0u);
    captest::LogCapture log;
    // Fifty more than fit, each for a device of its own, so that the names tell which blocks
    // survived: dev0 to dev49 are gone.
    const size_t total = capture_constants::kMaxQueuedBlocks + 50;
    for (size_t i = 0; i < total; ++i)
        mgr.queueCapturedData(block("dev" + std::to_string(i), std::vector<int16_t>(960, 0)));
    EXPECT_EQ(mgr.queuedBlocks(), capture_constants::kMaxQueuedBlocks);
    EXPECT_EQ(mgr.droppedBlocks(), 50u);
    EXPECT_EQ(log.count("capture queue full"), 1) << "one line per overflow, not one per block";
    mgr.processQueuedForTesting();
    // The block of dev0 was pushed out, so its connection is never asked, while the newest one is
    // processed once.
    EXPECT_EQ(oldest.allowedCalls, 0);
    EXPECT_EQ(newest.allowedCalls, 1);
    std::string m, d;
    mgr.unregisterDevice(&oldest, m, d);
    mgr.unregisterDevice(&newest, m, d);
}

namespace {
// One run of the round trip: the codec, the format the device delivers, and the lowest correlation
// that still passes.
struct ChainRow {
    uint32_t codec;
    uint32_t deviceRate;
    uint32_t deviceChannels;
    double threshold;
};
}  // namespace

class CapturedSignal : public ::testing::TestWithParam<ChainRow> {};

// A signal captured at the device rate runs through the whole chain (capture
// conversion, preprocessing, encoding) and back through the playback decoder.
TEST_P(CapturedSignal, ComesBackCorrelatedThroughTheDecoder) {
    const ChainRow row = GetParam();
    CaptureManager mgr(nullptr, false);
    FakeConnection c(1);
    PreProcessBase* pp;
    EncodeBase* enc;
    ASSERT_EQ(mgr.registerDevice(&pp, &enc, &c, row.codec, 7, "file", "wav", row.deviceRate, row.deviceChannels,
                                 false),
              0u);
    // Voice detection could leave out quiet stretches, and the decoded signal would then no longer
    // line up in time with the source.
    pp->setConfigValue("vad", "false");
    // Blocks of 10 ms: 480 frames at 48000 Hz, 441 at 44100 Hz. Two seconds make 200 blocks.
    const uint32_t seconds = 2, blockFrames = row.deviceRate / 100;
    auto source = captest::voiceSignal(row.deviceRate * seconds, row.deviceRate, row.deviceChannels);
    for (uint32_t off = 0; off + blockFrames <= row.deviceRate * seconds; off += blockFrames) {
        // Offsets count frames, but the samples are interleaved, so both ends are multiplied by
        // the channel count.
        std::vector<int16_t> part(source.begin() + static_cast<long>(off) * row.deviceChannels,
                                  source.begin() + static_cast<long>(off + blockFrames) * row.deviceChannels);
        mgr.queueCapturedData(block("wav", part, row.deviceChannels));
        // Working off each block at once keeps the bounded queue from dropping any of the signal.
        mgr.processQueuedForTesting();
    }
    std::string m, d;
    // Has to come before the frames are examined, since closing the chain adds the final empty
    // frame.
    mgr.unregisterDevice(&c, m, d);
    ASSERT_GT(c.frames.size(), 10u);
    EXPECT_TRUE(c.frames.back().end()) << "closing the device ends the transmission";
    Decode dec(static_cast<int32_t>(row.codec), false, false, false);
    uint16_t id = 1;
    for (auto& f : c.frames) {
        ASSERT_LE(f.bytes.size(), capture_constants::kMaxVoiceFrameBytes);
        // End frames carry no audio and take no packet id, so the ids run on without gaps.
        if (!f.end())
            dec.addPacket(std::make_unique<VoicePacket>(0, id++, 7, static_cast<uint8_t>(row.codec), 1,
                                                        f.bytes.data(), f.bytes.size()));
    }
    std::vector<double> decoded;
    uint32_t rate = 0;
    // After the loop above id is one more than the number of packets, so this decodes once per
    // packet: three packets leave id at 4 and give i = 0, 1, 2.
    for (size_t i = 0; i + 1 < id; ++i) {
        bool concealed, empty, waiting, ended;
        uint32_t frames = 0;
        int32_t channels = 1;
        auto pcm = dec.decodeNext(concealed, empty, waiting, ended, frames, channels);
        // Keeps the first channel only, as is done for the source below.
        for (size_t k = 0; k < pcm.size(); k += static_cast<size_t>(channels)) decoded.push_back(pcm[k]);
        // Read after decoding, since the comparison needs the rate the decoder really works at.
        rate = dec.m_SampleRate;
    }
    // Compare at the codec rate: resample the source by picking samples.
    std::vector<double> src;
    // From 48000 to 16000 Hz the step is 3 and every third frame is taken. A step below 1 takes
    // some frames twice.
    const double step = static_cast<double>(row.deviceRate) / rate;
    for (double pos = 0; static_cast<size_t>(pos) * row.deviceChannels < source.size(); pos += step)
        src.push_back(source[static_cast<size_t>(pos) * row.deviceChannels]);
    // Leave out the first half second (gain and noise estimate settle).
    const size_t skip = rate / 2;
    ASSERT_GT(src.size(), skip + rate);
    // One second of the source, from 0.5 s to 1.5 s.
    std::vector<double> a(src.begin() + static_cast<long>(skip), src.begin() + static_cast<long>(skip + rate));
    // Starts a tenth of a second before the source window, so that a search over positive lags
    // only, up to a fifth of a second, covers a shift of 0.1 s either way. At 16000 Hz the source
    // starts at 8000, this at 6400, and lags reach 9600.
    std::vector<double> b(decoded.begin() + static_cast<long>(skip) - std::min<long>(skip, rate / 10), decoded.end());
    const double corr = captest::bestCorrelation(a, b, rate / 5);
    std::printf("codec %u from %u Hz x%u: correlation %.3f\n", row.codec, row.deviceRate, row.deviceChannels, corr);
    RecordProperty("correlation", std::to_string(corr));
    EXPECT_GT(corr, row.threshold);
}

INSTANTIATE_TEST_SUITE_P(Codecs, CapturedSignal,
                         // Measured with denoise and gain control on: Opus voice 0.77, Opus music
                         // 0.997, Speex wideband 0.66, codec 3 0.995.
                         ::testing::Values(ChainRow{4, 48000, 1, 0.65}, ChainRow{5, 48000, 2, 0.9},
                                           ChainRow{1, 48000, 1, 0.5}, ChainRow{3, 44100, 1, 0.9}));

TEST(CaptureManagerLifetime, DestroyingWithQueuedBlocksProcessesNoneOfThem) {
    // Declared outside the scope so that it outlives the manager, whose destructor still calls it,
    // and can be read afterwards.
    FakeConnection c(1);
    {
        CaptureManager mgr(nullptr, false);
        PreProcessBase* pp;
        EncodeBase* enc;
        ASSERT_EQ(mgr.registerDevice(&pp, &enc, &c, 4, 5, "file", "mic", 48000, 1, false), 0u);
        // With voice detection off even these silent blocks could be sent if they were processed,
        // so zero audio frames is a meaningful result.
        pp->setConfigValue("vad", "false");
        for (int i = 0; i < 5; ++i) mgr.queueCapturedData(block("mic", std::vector<int16_t>(960, 0)));
    }
    EXPECT_EQ(c.audioFrames(), 0u);
    EXPECT_LE(c.allowedCalls, 1) << "only the end of the chain itself";
}
