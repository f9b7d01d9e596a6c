// The "pulse" backend against a PulseAudio server of the test's own (private
// runtime folder and home, a null sink, stopped afterwards). Skipped, with the
// reason, only where no server can be started.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "tests/client/clientlib/sound/devices/sounddevicefakes.h"
#include "tests/client/clientlib/sound/devices/testfolder.h"
#include "tests/soundbackends/privatepulseserver.h"

namespace {

const char* kSink = PrivatePulseServer::kDefaultSink;

template <typename F>
bool eventually(F condition, int tries = 2000) {
    for (int i = 0; i < tries; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

std::string run(const std::string& command) {
    std::string output;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), p)) output += buffer;
        pclose(p);
    }
    return output;
}

std::unique_ptr<PrivatePulseServer> g_Server;

struct Pulse : ::testing::Test {
    static void SetUpTestSuite() { g_Server = std::make_unique<PrivatePulseServer>(); }
    static void TearDownTestSuite() { g_Server.reset(); }

    LogRecorder log;
    FakePlaybackManager playback;
    FakeCaptureManager capture;
    FakeLibrary library;
    TestProgramFolder folder;
    std::unique_ptr<SoundDeviceManager> manager;

    void SetUp() override {
        if (!g_Server->running()) GTEST_SKIP() << "no PulseAudio server could be started: " << g_Server->why();
        folder.addBackend("pulse_linux_amd64.so", "pulse_linux_amd64.so");
        manager = std::make_unique<SoundDeviceManager>(&capture, &playback, &library, folder.base());
    }
    void TearDown() override { manager.reset(); }
    bool listed(int index, const std::string& id) {
        for (const auto& e : manager->getDeviceList(index, "pulse"))
            if (e.deviceId == id) return true;
        return false;
    }
};

TEST_F(Pulse, ListsTheNullSinkAndItsMonitor) {
    ASSERT_EQ(manager->getModeList(0), std::list<std::string>{"pulse"});
    EXPECT_TRUE(listed(0, kSink));
    EXPECT_TRUE(listed(1, std::string(kSink) + ".monitor"));
    EXPECT_EQ(manager->getDefaultDevice(0, "pulse").deviceId, kSink);
}

TEST_F(Pulse, ToneIntoTheSinkComesBackFromTheMonitor) {
    playback.frequency = 1000.0;
    playback.amplitude = 8000.0;
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        ASSERT_EQ(manager->openCaptureDevice(nullptr, nullptr, fakeConnection(2), 0, 0, "pulse",
                                             std::string(kSink) + ".monitor"),
                  0u);
        ASSERT_EQ(manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(1), "pulse", kSink), 0u);
    }
    const uint32_t rate = capture.connections[fakeConnection(2)].rate;
    ASSERT_EQ(rate, 44100u);
    auto capturedFrames = [&] {
        std::lock_guard<std::mutex> g(capture.lock);
        uint64_t n = 0;
        for (auto& b : capture.blocks) n += b->frameCount;
        return n;
    };
    ASSERT_TRUE(eventually([&] { return capturedFrames() >= rate * 3 / 2; })) << "no capture from the monitor";
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        manager->closePlaybackDevice(fakeConnection(1));
        manager->closeCaptureDevice(fakeConnection(2));
    }
    manager->waitForClosedDevices();

    std::vector<int16_t> left;
    for (auto& b : capture.blocks) {
        const uint32_t channels = uint32_t(b->samples.size() / std::max<uint32_t>(1, b->frameCount));
        for (uint32_t f = 0; f < b->frameCount; ++f) left.push_back(b->samples[size_t(f) * channels]);
    }
    // The last second: the tone has long arrived by then. On a loaded machine
    // the server may play a gap of silence when the stream thread runs late;
    // the mixer's phase runs on across such a gap, so the tone is measured on
    // the samples outside runs of exact zeros.
    ASSERT_GE(left.size(), size_t(rate) * 3 / 2);
    std::vector<int16_t> window(left.end() - rate, left.end());
    std::vector<bool> active(window.size(), true);
    for (size_t i = 0; i < window.size();) {
        size_t j = i;
        while (j < window.size() && window[j] == 0) ++j;
        if (j - i >= 32) std::fill(active.begin() + long(i), active.begin() + long(j), false);
        i = j == i ? i + 1 : j;
    }
    double energy = 0;
    int crossings = 0;
    size_t samples = 0, spans = 0;
    for (size_t i = 1; i < window.size(); ++i) {
        if (!active[i]) continue;
        energy += double(window[i]) * window[i];
        ++samples;
        if (!active[i - 1]) continue;
        ++spans;
        if ((window[i - 1] < 0) != (window[i] < 0)) ++crossings;
    }
    ASSERT_GE(samples, size_t(rate) / 4) << "less than a quarter second of tone in the last second";
    const double rms = std::sqrt(energy / double(samples));
    const double frequency = crossings / 2.0 / (double(spans) / rate);
    EXPECT_GT(rms, 3000.0) << "tone too weak";
    EXPECT_NEAR(frequency, 1000.0, 20.0);
}

// One connection playing into the sink and capturing from its monitor: the
// capture carries what this client played as its echo reference, in the
// playback stream's format, and pairing the two is no error.
TEST_F(Pulse, CaptureOfAConnectionCarriesItsOwnPlaybackAsEcho) {
    playback.frequency = 1000.0;
    playback.amplitude = 8000.0;
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        ASSERT_EQ(manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(1), "pulse", kSink), 0u);
        ASSERT_EQ(manager->openCaptureDevice(nullptr, nullptr, fakeConnection(1), 0, 0, "pulse",
                                             std::string(kSink) + ".monitor"),
                  0u);
    }
    auto echoFrames = [&] {
        std::lock_guard<std::mutex> g(capture.lock);
        uint64_t n = 0;
        for (auto& b : capture.blocks) n += b->hasEcho ? b->echoFrameCount : 0;
        return n;
    };
    ASSERT_TRUE(eventually([&] { return echoFrames() >= 44100; })) << "no echo reference beside the capture";
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        manager->closePlaybackDevice(fakeConnection(1));
        manager->closeCaptureDevice(fakeConnection(1));
    }
    manager->waitForClosedDevices();
    EXPECT_EQ(log.count("", soundlog::ERROR), 0);

    double energy = 0;
    size_t samples = 0;
    for (auto& b : capture.blocks) {
        if (!b->hasEcho) continue;
        EXPECT_EQ(b->echoSampleRate, 44100u);
        ASSERT_GT(b->echoChannels, 0u);
        ASSERT_EQ(b->echoSamples.size(), size_t(b->echoFrameCount) * b->echoChannels);
        for (int16_t v : b->echoSamples) {
            energy += double(v) * v;
            ++samples;
        }
    }
    ASSERT_GT(samples, 0u);
    // The tone the mixer made (8000 peak: about 5657 RMS), less the silence
    // before the first period was written.
    EXPECT_GT(std::sqrt(energy / double(samples)), 3000.0);
}

TEST_F(Pulse, LoadingAndUnloadingASinkRaisesDeviceListEvents) {
    const std::string second = "vmxtest_second";
    const std::string module = run("pactl load-module module-null-sink sink_name=" + second);
    const int index = std::atoi(module.c_str());
    ASSERT_GT(index, 0) << module;
    auto hasChange = [&](int direction, size_t atLeast) {
        size_t n = 0;
        for (auto& c : library.changes())
            if (c.first == "pulse" && c.second == direction) ++n;
        return n >= atLeast;
    };
    EXPECT_TRUE(eventually([&] { return hasChange(0, 1) && hasChange(1, 1); }));
    EXPECT_TRUE(listed(0, second));
    EXPECT_TRUE(listed(1, second + ".monitor"));
    run("pactl unload-module " + std::to_string(index));
    EXPECT_TRUE(eventually([&] { return hasChange(0, 2) && hasChange(1, 2); }));
    EXPECT_FALSE(listed(0, second));
    EXPECT_FALSE(listed(1, second + ".monitor"));
}

}  // namespace
