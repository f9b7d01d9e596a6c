// Headless end to end: the device manager with the "file" backend, a fake
// mixer and a fake capture queue.
#include <gtest/gtest.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "tests/client/clientlib/sound/devices/sounddevicefakes.h"
#include "tests/client/clientlib/sound/devices/testfolder.h"

namespace {

// Runs a SoundDeviceManager on the "file" backend library, with fakes standing in for the mixer
// and the capture queue. A test opens a device through an id string whose semicolon-separated
// options choose rate, period, pace or file, polls with eventually() until the stream has produced
// enough, then closes it and compares samples exactly. Opens and closes happen under a
// BackendDSPLock. The polling runs outside it, because the audio thread makes no mixer request
// while that lock is held. Wave files are written and checked byte by byte, without help from the
// backend.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// Works from single bytes, so the host's byte order does not matter: 44 AC 00 00 gives 0xAC44 =
// 44100. The casts come before the shifts because a top byte of 0x80 or more would not fit a
// signed int.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Waits (bounded) until the condition holds; the bound only stops a hang.
template <typename F>
bool eventually(F condition) {
    // 2000 sleeps of 5 ms give a condition at least ten seconds to come true.
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more look, for a condition that came true during the last sleep.
    return condition();
}

// The manager gets plain pointers to the three fakes, so they must outlive it. They are declared
// before it, and TearDown destroys it first in any case.
struct FileBackend : ::testing::Test {
    LogRecorder log;
    FakePlaybackManager playback;
    FakeCaptureManager capture;
    FakeLibrary library;
    TestProgramFolder folder;
    std::unique_ptr<SoundDeviceManager> manager;
    std::string dir;
    void SetUp() override {
        // The library must lie in the folder before the manager is made on it: the checks below
        // expect the mode right after construction.
        folder.addBackend("file_linux_amd64.so", "file_linux_amd64.so");
        dir = folder.base();
        manager = std::make_unique<SoundDeviceManager>(&capture, &playback, &library, folder.base());
        // Index 0 asks for playback and 1 for capture. A failed ASSERT here keeps the test body
        // from running.
        ASSERT_EQ(manager->getModeList(0), std::list<std::string>{"file"});
        ASSERT_EQ(manager->getDefaultDevice(0, "file"), (SoundDeviceEntry{"File playback", "play"}));
        ASSERT_EQ(manager->getDefaultDevice(1, "file"), (SoundDeviceEntry{"File capture", "cap"}));
    }
    void TearDown() override { manager.reset(); }
};

// The mixer's sine is at 48 kHz and the device runs at 44.1 kHz, so the stream converts it period
// by period. Comparing with a single conversion of the whole signal shows any resampler state lost
// between periods.
TEST_F(FileBackend, SineOfOneConnectionComesOutResampledInto24BitStereo) {
    const std::string out = dir + "out.wav";
    // The frame cap is 100 periods of 441 frames, one second of sound.
    const std::string id = "play;rate=44100;bits=24;channels=2;period=441;frames=44100;pace=fast;file=" + out;
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        ASSERT_EQ(manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(1), "file", id), 0u);
    }
    auto record = manager->findRecord("file", id);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->m_Hidden) << "an unlisted device is kept out of the device list";
    EXPECT_EQ(record->m_Name, "Custom " + id);
    // The header's data size is written once the frame cap is reached.
    ASSERT_TRUE(eventually([&] {
        auto bytes = readFile(out);
        // A frame is 2 channels of 3 bytes, so the data size is 44100 * 6 = 264600. The length
        // test comes first because the file may still be shorter than its header.
        return bytes.size() >= 44 && le32(bytes.data() + 40) == 44100u * 6;
    }));
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        EXPECT_EQ(manager->closePlaybackDevice(fakeConnection(1)), 0u);
    }
    // The file is read again only after the close has finished. Its exact size then proves that
    // nothing was written past the cap.
    manager->waitForClosedDevices();

    auto bytes = readFile(out);
    ASSERT_EQ(bytes.size(), 44u + 44100u * 6);
    EXPECT_EQ(le32(bytes.data() + 24), 44100u);
    EXPECT_EQ(bytes[34], 24);
    EXPECT_EQ(bytes[22], 2);

    // One resample of the whole 48 kHz sine.
    int err = 0;
    // The comparison is exact, so the quality (3) has to match the one the tested conversion uses.
    SpeexResamplerState* st = speex_resampler_init(2, 48000, 44100, 3, &err);
    // With strides of 2 each channel is handled on its own inside the interleaved buffers, and the
    // lengths count samples of one channel.
    speex_resampler_set_input_stride(st, 2);
    speex_resampler_set_output_stride(st, 2);
    // 44100 output frames use up 48000 input frames. The other 4000 cover the resampler's filter
    // delay, so the output can be filled completely.
    std::vector<int16_t> in(2 * 52000), ref(2 * 44100);
    for (int f = 0; f < 52000; ++f) in[2 * f] = in[2 * f + 1] = FakePlaybackManager::sampleAt(f, 1000, 8000);
    for (int c = 0; c < 2; ++c) {
        // The resampler overwrites both lengths with what it used and wrote, so each channel needs
        // fresh ones.
        spx_uint32_t inLen = 52000, outLen = 44100;
        speex_resampler_process_int(st, c, in.data() + c, &inLen, ref.data() + c, &outLen);
    }
    speex_resampler_destroy(st);
    // Stops after five wrong samples, so a shifted signal does not flood the report.
    int bad = 0;
    for (size_t i = 0; i < ref.size() && bad < 5; ++i) {
        // i counts samples, not frames: i = 1 is the second channel of frame 0, at byte 47. The
        // 16-bit value sits in the upper two bytes and the lowest must be zero, so 00 FE FF reads
        // as 0xFFFE = -2.
        const uint8_t* p = bytes.data() + 44 + 3 * i;
        EXPECT_EQ(p[0], 0);
        const int16_t got = int16_t(uint16_t(p[1] | p[2] << 8));
        if (got != ref[i]) {
            ADD_FAILURE() << "sample " << i << ": " << got << " vs " << ref[i];
            ++bad;
        }
    }
}

// Capture has to keep the upper 16 bits of each 24-bit sample and cut the wave into periods, with
// a short block at the end.
TEST_F(FileBackend, CapturedWaveReachesTheQueueBlockByBlock) {
    // 24-bit stereo at 44.1 kHz: 1000 frames, channel 0 a ramp, channel 1 its negative.
    std::vector<uint8_t> wav(44);
    const uint32_t frames = 1000;
    auto put32 = [](uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); };
    std::memcpy(wav.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 + 6000 = 6036 for a file of 6044 bytes.
    put32(wav.data() + 4, 36 + frames * 6);
    std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
    put32(wav.data() + 16, 16);
    // These fields are 16 bits wide. Their high bytes are already zero from the vector's
    // initialisation.
    wav[20] = 1; wav[22] = 2;
    put32(wav.data() + 24, 44100);
    put32(wav.data() + 28, 44100 * 6);
    wav[32] = 6; wav[34] = 24;
    std::memcpy(wav.data() + 36, "data", 4);
    put32(wav.data() + 40, frames * 6);
    for (uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c) {
            // The ramp ends at 999 * 7 = 6993, well inside 16 bits.
            const uint16_t v = uint16_t(int16_t(c == 0 ? int(f) * 7 : -int(f) * 7));
            // A non-zero low byte shows how the sample is narrowed. For -7 the 24-bit value is -7
            // * 256 + 90 = -1702: dropping the byte gives -7, while dividing by 256 toward zero
            // would give -6 and fail.
            wav.push_back(0x5A);
            wav.push_back(uint8_t(v));
            wav.push_back(uint8_t(v >> 8));
        }
    const std::string in = dir + "in.wav";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the backend opens it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());

    const std::string id = "cap;period=300;pace=fast;file=" + in;
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        ASSERT_EQ(manager->openCaptureDevice(nullptr, nullptr, fakeConnection(1), 0, 0, "file", id), 0u);
    }
    // The id names neither rate nor channels, so these values must come from the wave header.
    EXPECT_EQ(capture.connections[fakeConnection(1)].rate, 44100u);
    EXPECT_EQ(capture.connections[fakeConnection(1)].channels, 2u);
    // 1000 frames in periods of 300 make three full blocks and one of 100.
    ASSERT_TRUE(eventually([&] { return capture.blockCount() == 4; }));
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        EXPECT_EQ(manager->closeCaptureDevice(fakeConnection(1)), 0u);
    }
    manager->waitForClosedDevices();
    // Capture has ended, so the blocks can be read without the lock. A fifth block arriving late
    // would show here.
    ASSERT_EQ(capture.blocks.size(), 4u);
    const uint32_t sizes[] = {300, 300, 300, 100};
    // Runs on across the blocks, so a frame lost or repeated at a block border fails.
    uint32_t f = 0;
    for (int b = 0; b < 4; ++b) {
        const auto& block = *capture.blocks[b];
        EXPECT_EQ(block.frameCount, sizes[b]);
        EXPECT_EQ(block.modeName, "file");
        EXPECT_EQ(block.deviceId, id);
        ASSERT_EQ(block.samples.size(), sizes[b] * 2);
        for (uint32_t i = 0; i < sizes[b]; ++i, ++f) {
            ASSERT_EQ(block.samples[2 * i], int16_t(f * 7)) << "frame " << f;
            ASSERT_EQ(block.samples[2 * i + 1], int16_t(-int(f) * 7)) << "frame " << f;
        }
    }
}

TEST_F(FileBackend, AudioThreadNeverEntersTheManagerWhileTheDspLockIsHeld) {
    const std::string id = "play;rate=48000;bits=16;channels=1;period=480;pace=realtime";
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        ASSERT_EQ(manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(1), "file", id), 0u);
    }
    // The stream must be seen running first, or an unchanged count under the lock would prove
    // nothing.
    ASSERT_TRUE(eventually([&] { std::lock_guard<std::mutex> g(playback.lock); return playback.requests.size() >= 2; }));
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        size_t before;
        {
            // Released again before the sleep, so that only the DSP lock can hold requests back.
            std::lock_guard<std::mutex> g(playback.lock);
            before = playback.requests.size();
        }
        // A period is 480 frames at 48 kHz, 10 ms, so about six requests would fall into this
        // wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        std::lock_guard<std::mutex> g(playback.lock);
        EXPECT_EQ(playback.requests.size(), before);
    }
    ASSERT_TRUE(eventually([&] { std::lock_guard<std::mutex> g(playback.lock); return playback.requests.size() >= 8; }));
    SoundDeviceManager::BackendDSPLock dsp(manager.get());
    manager->closePlaybackDevice(fakeConnection(1));
}

TEST_F(FileBackend, OpenErrorsOfTheBackendReachTheCaller) {
    SoundDeviceManager::BackendDSPLock dsp(manager.get());
    EXPECT_EQ(manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(1), "file", "play;busy=1"), 0x916u);
    EXPECT_EQ(manager->openCaptureDevice(nullptr, nullptr, fakeConnection(1), 0, 0, "file", "cap;file=/nonexistent.wav"),
              0x906u);
    // The same code, 0x906, also comes back for a refused capture format below, so the log text is
    // what tells the two causes apart.
    EXPECT_EQ(log.count("file_linux_amd64.so error: could not open the wave file", soundlog::ERROR), 1);
    // A period no buffer should hold is refused at the open, before the stream thread allocates it.
    for (const char* id : {"play;period=4000000000", "play;rate=4000000000", "cap;period=2000000;channels=1"}) {
        // Makes the count of 1 below belong to this id alone.
        log.clear();
        // Hides the fixture's mixer fake of the same name inside the loop.
        const bool playback = id[0] == 'p';
        const uint32_t r =
            playback ? manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(2), "file", id)
                     : manager->openCaptureDevice(nullptr, nullptr, fakeConnection(2), 0, 0, "file", id);
        EXPECT_EQ(r, playback ? 0x907u : 0x906u) << id;
        EXPECT_EQ(log.count("file_linux_amd64.so error: unsupported stream format", soundlog::ERROR), 1) << id;
    }
    // Mask 4 has a single bit set for two channels. The open still succeeds, with a default mask
    // and a warning, and on a connection whose earlier opens were refused.
    EXPECT_EQ(manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(1), "file", "play;channels=2;mask=4"), 0u);
    EXPECT_EQ(log.count("Fixed by setting default for 2 channel(s)", soundlog::WARNING), 1);
    manager->closePlaybackDevice(fakeConnection(1));
}

}  // namespace

// A connection that plays and captures in the file mode gets the played
// samples back beside each captured block: the echo reference its echo
// canceller subtracts. Unpairing and closing the playback end it.
TEST_F(FileBackend, CaptureCarriesWhatThePairedPlaybackPlayed) {
    // A block of 480 frames holds 4.4 cycles of 440 Hz, so neighbouring blocks differ. At 1000 Hz
    // it would hold exactly 10, and a repeated block would look right.
    playback.frequency = 440.0;  // not a divisor of the block length: a lost or doubled frame shows
    const std::string playId = "play;rate=48000;bits=16;channels=1;period=480;pace=realtime";
    const std::string capId = "cap;rate=48000;bits=16;channels=1;period=480;pace=realtime";
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        ASSERT_EQ(manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(1), "file", playId), 0u);
        // Opening both devices on one connection is enough to pair them. The playback comes first
        // because even the first captured block is expected to carry echo.
        ASSERT_EQ(manager->openCaptureDevice(nullptr, nullptr, fakeConnection(1), 0, 0, "file", capId), 0u);
    }
    ASSERT_TRUE(eventually([&] { return capture.blockCount() >= 40; }));
    EXPECT_EQ(log.count("", soundlog::ERROR), 0) << "pairing the two devices is no error";

    // Both streams move whole periods, so a capture period that came before
    // the playback's is all silence, now and then; every other block goes on
    // with the mixer's sine where the last one stopped: nothing lost,
    // nothing played twice.
    std::vector<std::vector<int16_t>> echo;
    {
        // The capture is still running and adding blocks.
        std::lock_guard<std::mutex> guard(capture.lock);
        for (const auto& block : capture.blocks) {
            ASSERT_TRUE(block->hasEcho);
            EXPECT_EQ(block->echoSampleRate, 48000u);
            EXPECT_EQ(block->echoChannels, 1u);
            ASSERT_EQ(block->echoFrameCount, 480u);
            ASSERT_EQ(block->echoSamples.size(), 480u);
            if (std::any_of(block->echoSamples.begin(), block->echoSamples.end(), [](int16_t v) { return v != 0; }))
                echo.push_back(block->echoSamples);
        }
    }
    // Keeps the comparison below from passing on next to nothing.
    ASSERT_GE(echo.size(), 10u);
    uint64_t frame = 0;
    // Looks for the mixer frame at which the first echo block starts. Three samples in a row are
    // compared because a sine takes the same value on its rising and its falling side.
    while (frame < 48000 && !(FakePlaybackManager::sampleAt(frame, 440.0, 8000.0) == echo[0][0] &&
                              FakePlaybackManager::sampleAt(frame + 1, 440.0, 8000.0) == echo[0][1] &&
                              FakePlaybackManager::sampleAt(frame + 2, 440.0, 8000.0) == echo[0][2]))
        ++frame;
    ASSERT_LT(frame, 48000u);
    for (size_t b = 0; b < echo.size(); ++b)
        for (size_t i = 0; i < echo[b].size(); ++i, ++frame)
            ASSERT_EQ(echo[b][i], FakePlaybackManager::sampleAt(frame, 440.0, 8000.0)) << "block " << b << " frame " << i;

    // Unpaired: the capture goes on without echo.
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        EXPECT_EQ(manager->setEchoDevice("file", capId, ""), 0u);
    }
    size_t before = capture.blockCount();
    // Blocks already under way at the change may still carry the old state, so five more are
    // awaited and only the newest is checked.
    ASSERT_TRUE(eventually([&] { return capture.blockCount() >= before + 5; }));
    {
        std::lock_guard<std::mutex> guard(capture.lock);
        EXPECT_FALSE(capture.blocks.back()->hasEcho);
    }
    // Paired again, then the playback closes under it.
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        EXPECT_EQ(manager->setEchoDevice("file", capId, playId), 0u);
    }
    before = capture.blockCount();
    ASSERT_TRUE(eventually([&] { return capture.blockCount() >= before + 5; }));
    {
        std::lock_guard<std::mutex> guard(capture.lock);
        EXPECT_TRUE(capture.blocks.back()->hasEcho);
    }
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        // The capture device stays open and has to go on delivering blocks, now without echo.
        EXPECT_EQ(manager->closePlaybackDevice(fakeConnection(1)), 0u);
    }
    before = capture.blockCount();
    ASSERT_TRUE(eventually([&] { return capture.blockCount() >= before + 5; }));
    {
        std::lock_guard<std::mutex> guard(capture.lock);
        EXPECT_FALSE(capture.blocks.back()->hasEcho);
    }
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        EXPECT_EQ(manager->closeCaptureDevice(fakeConnection(1)), 0u);
    }
    manager->waitForClosedDevices();
    // Counted after the devices have closed, so an error logged during closing is included.
    EXPECT_EQ(log.count("", soundlog::ERROR), 0);
}
