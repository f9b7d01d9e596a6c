// The sound devices of one connection on the library's sound services and the
// "file" backend: a capture device of more than two channels reaches the voice
// path mixed down from its whole layout, activating the capture with echo
// cancelling off ends an echo pairing left from before, an unplugged capture
// device cannot be activated until it is back, and a tab being closed
// whose last wave goes outside the playback thread still completes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "client/clientlib/sound/devices/sounddevicemanagerinfo.h"
#include "client/clientlib/sound/soundwiring.h"
#include "common/errorcodes.h"
#include "common/net/udpsockets.h"
#include "common/properties.h"
#include "schandlertesthelpers.h"

using schtest::EventRecorder;

namespace {

// A connection with the library's sound services and no server.
struct SoundedConnection {
    explicit SoundedConnection(EventRecorder& rec) : sound(&rec.events1, SoundDeviceManager::programFolder()) {
        udp = std::make_unique<UDPServer>(1);
        uint32_t err = 0;
        handler = ServerConnectionHandler::create(1, udp.get(), &rec.events1, &rec.events2, &rec.events3, nullptr,
                                                  sound.captureManager(), sound.playbackManager(), nullptr, 0,
                                                  sound.soundDeviceManager(), nullptr, err);
        EXPECT_EQ(err, 0u);
        handler->setOutgoingCommandObserverForTesting([](const std::string&, bool, bool, bool) {});
    }
    ~SoundedConnection() {
        if (handler) SoundWiring::closeDevicesOf(*handler);
        handler.reset();
        ServerConnectionHandler::waitForDeferredDestruction();
        udp->stop();
    }
    float lastPeriodDecibel() {
        float value = 0;
        handler->getPreProcessorInfoValueFloat("decibel_last_period", value);
        return value;
    }

    SoundWiring sound;
    std::unique_ptr<UDPServer> udp;
    std::shared_ptr<ServerConnectionHandler> handler;
};

bool waitUntil(const std::function<bool()>& pred, int ms = 30000) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A 16-bit 48 kHz wave file of `channels` channels, silent but for a tone
// on channel `loud`.
std::filesystem::path writeWave(const std::string& name, uint32_t channels, uint32_t loud, uint32_t frames) {
    std::vector<uint8_t> data;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c) {
            const double s = c == loud ? 8000.0 * std::sin(2 * M_PI * 700.0 * f / 48000.0) : 0.0;
            put16(data, uint16_t(int16_t(s)));
        }
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    put32(file, uint32_t(36 + data.size()));
    for (char c : std::string("WAVEfmt ")) file.push_back(uint8_t(c));
    put32(file, 16);
    put16(file, 1);
    put16(file, channels);
    put32(file, 48000);
    put32(file, 48000 * channels * 2);
    put16(file, channels * 2);
    put16(file, 16);
    for (char c : std::string("data")) file.push_back(uint8_t(c));
    put32(file, uint32_t(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    const auto path = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".wav");
    FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (out) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    return path;
}

}  // namespace

// A 5.1 microphone array whose only signal is its centre channel: keeping
// the first two channels would hand the voice path silence; the down-mix of
// the whole layout carries the centre into both front channels.
TEST(CaptureDevices, MoreThanTwoChannelsAreMixedDownFromTheWholeLayout) {
    const auto wave = writeWave("vmx_centre_only", 6, 2, 48000 * 20);
    EventRecorder rec;
    SoundedConnection conn(rec);
    ASSERT_EQ(conn.handler->openCaptureDevice("file", "cap;period=960;file=" + wave.string()), 0u);
    // A steady tone would be learned as noise and suppressed.
    ASSERT_EQ(conn.handler->setPreProcessorConfigValue("denoise", "false"), 0u);
    EXPECT_TRUE(waitUntil([&] { return conn.lastPeriodDecibel() > 0.0f; }))
        << "the centre channel never reached the voice path: " << conn.lastPeriodDecibel() << " dB";
    SoundWiring::closeDevicesOf(*conn.handler);
    std::filesystem::remove(wave);
}

// A capture that comes back with echo cancelling off renews its pairing
// without a playback device, which removes one made before.
TEST(CaptureDevices, ActivatingWithEchoCancellingOffEndsAnEchoPairing) {
    EventRecorder rec;
    SoundedConnection conn(rec);
    const std::string capture = "cap;period=480", playback = "play;rate=48000;bits=16;channels=1;period=480";
    ASSERT_EQ(conn.handler->openPlaybackDevice("file", playback), 0u);
    ASSERT_EQ(conn.handler->openCaptureDevice("file", capture), 0u);
    SoundDeviceManager* devices = conn.sound.soundDeviceManager();
    {
        SoundDeviceManager::BackendDSPLock dsp(devices);
        ASSERT_EQ(devices->setEchoDevice("file", capture, playback), 0u);
    }
    auto record = devices->findRecord("file", capture);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->m_EchoState) << "the pairing this test ends was not made";
    ASSERT_EQ(conn.handler->setClientSelfVariableAsInt(client_input_hardware, 0), 0u);
    ASSERT_EQ(conn.handler->activateCaptureDevice(), 0u);
    EXPECT_FALSE(record->m_EchoState);
    int32_t hardware = 0;
    ASSERT_EQ(conn.handler->getClientSelfVariableAsInt(client_input_hardware, hardware), 0u);
    EXPECT_EQ(hardware, 1);
}

// An unplugged capture device takes its connection's capture with it: a
// talk running at the unplug ends (it used to stay "talking" until the
// device came back, as no period arrived to end it), the capture cannot be
// switched on again while the device is gone (it used to report success and
// input hardware on, with nothing to capture from), and it comes back by
// itself when the device does.
TEST(CaptureDevices, AnUnpluggedCaptureDeviceCannotBeActivatedUntilItIsBack) {
    EventRecorder rec;
    SoundedConnection conn(rec);
    // "cap" is the device the file backend lists, so its return is seen too.
    ASSERT_EQ(conn.handler->openCaptureDevice("file", "cap"), 0u);
    const auto ownVariable = [&](int variable) {
        int32_t value = -1;
        conn.handler->getClientSelfVariableAsInt(variable, value);
        return value;
    };
    const auto inputHardware = [&] { return ownVariable(client_input_hardware); };
    ASSERT_EQ(inputHardware(), 1);
    // Every period talks: no voice activation, and sending allowed without a server.
    ASSERT_EQ(conn.handler->setPreProcessorConfigValue("vad", "false"), 0u);
    conn.handler->setLocalTestMode(true);
    ASSERT_TRUE(waitUntil([&] { return ownVariable(client_flag_talking) == 1; })) << "no talk started";
    SoundDeviceManager* devices = conn.sound.soundDeviceManager();
    devices->onDeviceEvent("file", 4, "cap", 2);
    EXPECT_EQ(ownVariable(client_flag_talking), 0) << "the talk running at the unplug did not end";
    EXPECT_EQ(inputHardware(), 0);
    EXPECT_EQ(conn.handler->activateCaptureDevice(), ERROR_could_not_open_capture_device);
    EXPECT_EQ(inputHardware(), 0) << "input hardware claimed with no device behind it";
    devices->onDeviceEvent("file", 4, "cap", 1);
    EXPECT_EQ(inputHardware(), 1) << "the capture did not come back with its device";
}

// The handler's teardown closes the capture while the connection still
// counts as connected (its "no capture hardware" update still goes out),
// then stops the transport, and closes the playback only after that (its
// update finds the connection gone and is not sent).
TEST(ConnectionTeardown, ClosesTheCaptureBeforeAndThePlaybackAfterTheTransport) {
    EventRecorder rec;
    SoundedConnection conn(rec);
    conn.handler->setConnectStatusForTesting(STATUS_CONNECTED);
    ASSERT_EQ(conn.handler->openPlaybackDevice("file", "play;rate=48000;bits=16;channels=1;period=480"), 0u);
    ASSERT_EQ(conn.handler->openCaptureDevice("file", "cap;period=480"), 0u);
    auto sent = std::make_shared<std::vector<std::string>>();
    conn.handler->setOutgoingCommandObserverForTesting(
        [sent](const std::string& text, bool, bool, bool) { sent->push_back(text); });
    conn.handler.reset();
    ServerConnectionHandler::waitForDeferredDestruction();
    size_t inputOff = 0, outputOff = 0;
    for (const std::string& text : *sent) {
        if (text.find("client_input_hardware=0") != std::string::npos) ++inputOff;
        if (text.find("client_output_hardware") != std::string::npos) ++outputOff;
    }
    EXPECT_EQ(inputOff, 1u) << ::testing::PrintToString(*sent);
    EXPECT_EQ(outputOff, 0u) << ::testing::PrintToString(*sent);
}

// A tab being closed while a 20 s wave plays: speech closes that wave (the
// new text is refused while the shutdown runs) or the playback device is
// lost. Nothing plays any more; the completion must still come (before, the
// playback thread fell asleep and the tab waited for ever).
TEST(PlaybackDevices, ClosingTabCompletesWhenItsLastWaveGoesOutsideThePlaybackThread) {
    const auto wave = writeWave("vmx_closing_tab", 1, 0, 48000 * 20);
    for (const bool deviceLost : {false, true}) {
        SCOPED_TRACE(deviceLost ? "device lost" : "speech closes the last wave");
        EventRecorder rec;
        rec.events1.onPlaybackShutdownCompleteEvent = [](uint64 h) {
            if (EventRecorder* r = schtest::currentRecorder()) r->add("shutdowncomplete " + std::to_string(h));
        };
        SoundedConnection conn(rec);
        ASSERT_EQ(conn.handler->openPlaybackDevice("file", "play;rate=48000;bits=16;channels=1;period=480"), 0u);
        uint64_t handle = 0;
        ASSERT_EQ(conn.handler->playWaveFileHandle(1, wave.string(), 0, &handle), 0u);
        ASSERT_NE(handle, 0u);
        conn.handler->initiateGracefulPlaybackShutdown();
        EXPECT_TRUE(rec.eventsStartingWith("shutdowncomplete").empty());
        if (deviceLost) {
            ASSERT_EQ(conn.handler->deactivatePlayback(), 0u);
        } else {
            ASSERT_EQ(conn.handler->closeWaveFileHandle(handle), 0u);
        }
        EXPECT_TRUE(rec.waitFor("shutdowncomplete 1"));
        EXPECT_EQ(rec.eventsStartingWith("shutdowncomplete").size(), 1u);
        SoundWiring::closeDevicesOf(*conn.handler);
    }
    std::filesystem::remove(wave);
}
