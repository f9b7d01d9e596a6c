// Mouth-to-ear latency of two clients on the loopback server through the
// "file" sound backend: client A's capture device reads a WAV with a click,
// client B's playback device writes what it hears at the real pace, and the
// click's time in B's file is compared with its time in A's file. Printed
// against the sum of every stage the voice path is meant to add: the 20 ms
// frame, the codec's look-ahead, the preprocessor's frame, the voice
// activation's onset hold (talk starts on the third voiced period; none under
// push-to-talk), the receiver's pre-buffer as chosen for that talk (64 ms
// while no ping deviation is known, else four times the larger deviation,
// at least 30 ms and at most 250 ms) and one device period. Push-to-talk and
// voice activation, and each pre-buffer regime, are printed on their own.

#include <opus/opus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "client/clientlib/sound/soundwiring.h"
#include "common/cryptosetup.h"
#include "common/encryption/keymanager.h"
#include "common/net/udpsockets.h"
#include "common/properties.h"
#include "common/randomnumber.h"
#include "common/time/timerthread.h"
#include "loopbackserver.h"
#include "voicepathwav.h"

namespace {

constexpr int kRate = 48000;
constexpr int kPeriod = 480;  // device period: 10 ms
constexpr double kFrameMs = 20.0;
constexpr double kPreprocessorFrameMs = 20.0;
constexpr double kVoiceActivationHoldMs = 2 * kFrameMs;  // two voiced periods counted before the talk
constexpr double kUnknownDeviationPreBufferMs = 64.0;

// The receiver's pre-buffer for a talk that starts now: from the larger of
// the two clients' ping deviations, 64 ms while either is unknown.
double chosenPreBufferMs(ServerConnectionHandler& receiver, ServerConnectionHandler& sender, bool& known) {
    double own = 0.0, theirs = 0.0;
    known = receiver.getConnectionVariableAsDouble(0, connection_ping_deviation, own) == 0 &&
            sender.getConnectionVariableAsDouble(0, connection_ping_deviation, theirs) == 0;
    if (!known) return kUnknownDeviationPreBufferMs;
    return std::max(30.0, std::min(4.0 * std::max(own, theirs), 250.0));
}

long firstLoud(const std::vector<int16_t>& s, int threshold) {
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > threshold) return static_cast<long>(i);
    return -1;
}

bool waitFor(const std::function<bool()>& pred, int ms) {
    for (int t = 0; t < ms; t += 5) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

int opusLookAheadSamples() {
    int err = 0;
    OpusEncoder* enc = opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, &err);
    opus_int32 lookahead = 0;
    opus_encoder_ctl(enc, OPUS_GET_LOOKAHEAD(&lookahead));
    opus_encoder_destroy(enc);
    return static_cast<int>(lookahead);
}

}  // namespace

int main() {
    registerCryptoFacilities();
    vmx::loopback::ServerConfig cfg;
    cfg.runTimeMs = 60000;
    cfg.puzzleLevel = 20;
    cfg.firstClientId = 7;  // default channel: Opus voice
    vmx::loopback::LoopbackServer srv(cfg);
    srv.start();

    EventCallbackTable events{};
    ExtraEventCallbackTable extra{};
    PrivateChannelCallbackTable priv{};
    int runs = 0;
    {
        SoundWiring sound(&events, SoundDeviceManager::programFolder());
        UDPServer udp(2);
        // One session of two fresh clients per mode, so that each mode meets
        // both pre-buffer regimes (the deviation is unknown for a while
        // after a login).
        for (int session = 0; session < 2; ++session) {
        const bool voiceActivation = session == 1;
        std::vector<std::shared_ptr<ServerConnectionHandler>> h;
        for (uint64_t id : {1u + 2u * session, 2u + 2u * session}) {
            uint32_t err = 0;
            h.push_back(ServerConnectionHandler::create(id, &udp, &events, &extra, &priv, nullptr,
                                                        sound.captureManager(), sound.playbackManager(), nullptr, 0,
                                                        sound.soundDeviceManager(), nullptr, err));
            h.back()->startConnection(KeyManager::createKeyPair(*getThreadPrng()), 0, "127.0.0.1", srv.port(),
                                      id % 2 == 1 ? "A" + std::to_string(session) : "B" + std::to_string(session),
                                      "", "", "", "hw", nullptr);
            int32_t status = 0;
            if (!waitFor([&] { return h.back()->getConnectionStatus(status) == 0 && status == 4; }, 10000)) {
                std::printf("login failed\n");
                return 1;
            }
        }
        const std::string dir = "/tmp/";
        for (int run = 0; run < 3; ++run) {
            bool deviationKnown = false;
            double preBuffer = 0.0;
            // 600 ms of silence, 300 ms of a voice-like sound starting
            // abruptly (the click), 800 ms of silence
            std::vector<int16_t> wav(static_cast<size_t>(kRate * 1.7), 0);
            const long click = kRate * 6 / 10;
            for (long i = 0; i < kRate * 3 / 10; ++i) {
                const double t = static_cast<double>(i) / kRate;
                wav[static_cast<size_t>(click + i)] = static_cast<int16_t>(
                    9000.0 * (0.5 * std::sin(2 * M_PI * 220.0 * t) + 0.3 * std::sin(2 * M_PI * 660.0 * t) +
                              0.2 * std::sin(2 * M_PI * 1320.0 * t)));
            }
            // this process's own files: another copy may run at the same time
            const std::string tag = std::to_string(::getpid());
            const std::string in = dir + "bench_voicepath_in_" + tag + ".wav",
                              out = dir + "bench_voicepath_out_" + tag + ".wav";
            voicetest::writeWav(in, wav, kRate);
            std::remove(out.c_str());
            h[1]->openPlaybackDevice("file", "play;rate=48000;bits=16;channels=1;period=" + std::to_string(kPeriod) +
                                                 ";frames=" + std::to_string(kRate * 5 / 2) + ";file=" + out);
            const auto playStart = std::chrono::steady_clock::now();
            h[0]->openCaptureDevice("file", "cap;period=" + std::to_string(kPeriod) + ";file=" + in);
            const auto captureStart = std::chrono::steady_clock::now();
            // The file starts with 600 ms of silence: set before the click.
            h[0]->setPreProcessorConfigValue("vad", voiceActivation ? "true" : "false");
            // The receiver chooses its pre-buffer when the talk starts: under
            // push-to-talk at once (silence is sent too), under voice
            // activation at the click, 600 ms into the file.
            if (!voiceActivation) preBuffer = chosenPreBufferMs(*h[1], *h[0], deviationKnown);
            std::this_thread::sleep_for(std::chrono::milliseconds(560));
            if (voiceActivation) preBuffer = chosenPreBufferMs(*h[1], *h[0], deviationKnown);
            std::this_thread::sleep_for(std::chrono::milliseconds(2040));
            h[0]->closeCaptureDevice();
            h[1]->closePlaybackDevice();
            const long heard = firstLoud(voicetest::readWav(out), 2000);
            std::remove(in.c_str());
            std::remove(out.c_str());
            if (heard < 0) {
                std::printf("run %d: the click was not heard\n", run);
                continue;
            }
            const double mouth =
                std::chrono::duration<double, std::milli>(captureStart - playStart).count() + click * 1000.0 / kRate;
            const double ear = heard * 1000.0 / kRate;
            const double latency = ear - mouth;
            const double budget = kFrameMs + opusLookAheadSamples() * 1000.0 / kRate + kPreprocessorFrameMs +
                                  (voiceActivation ? kVoiceActivationHoldMs : 0.0) + preBuffer +
                                  kPeriod * 1000.0 / kRate;
            const char* mode = voiceActivation ? "voice_activation" : "push_to_talk";
            const char* regime = deviationKnown ? "deviation_known" : "deviation_unknown";
            std::printf("run %d (%s, pre-buffer %.0f ms, %s): mouth-to-ear %.1f ms, stage sum %.1f ms, ratio %.2f\n",
                        run, mode, preBuffer, regime, latency, budget, latency / budget);
            std::printf("ratio mouth_to_ear_%s_%s_run%d %.2f\n", mode, regime, run, latency / budget);
            ++runs;
        }
        for (auto& handler : h) SoundWiring::closeDevicesOf(*handler);
        h.clear();
        ServerConnectionHandler::waitForDeferredDestruction();
        }
        udp.stop();
    }
    if (runs == 0) std::printf("no run heard the click\n");
    TimerThread::shutdown();
    return 0;
}
