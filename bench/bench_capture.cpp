// Capture chain cost per 20 ms period and codec, printed against the 20 ms
// of real time each period stands for:
//  - encoding alone,
//  - preprocessing (noise suppression, gain, level) plus encoding,
//  - the same with echo cancelling.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/clientlib/sound/capture/captureconnection.h"
#include "client/clientlib/sound/capture/encode_celt.h"
#include "client/clientlib/sound/capture/encode_opus.h"
#include "client/clientlib/sound/capture/encode_speex.h"
#include "client/clientlib/sound/capture/preprocess_speex.h"

namespace {
using Clock = std::chrono::steady_clock;

// Stands at the end of the capture chain in place of a real connection: it permits each send,
// reports neither stop nor muted, and merely adds up the size of what it is given. The measured
// time therefore contains no network work.
class SinkConnection : public CaptureConnection {
public:
    uint64_t getServerConnectionHandlerID() const override { return 1; }
    uint32_t sendVoiceData(const uint8_t*, uint32_t size, uint8_t) override {
        bytes += size;
        return 0;
    }
    bool isVoiceSendAllowed(bool, bool& stop, bool& muted) override {
        stop = muted = false;
        return true;
    }
    void setOwnTalkStatus(uint32_t) override {}
    void captureDeviceDeactivated() override {}
    uint64_t bytes = 0;
};

// Codecs 0 to 2 go to Speex, 3 to CELT and anything higher to Opus, matching the order of names in
// main. The encoder receives the address of c, so callers declare the connection first and it is
// destroyed last.
std::unique_ptr<EncodeBase> makeEncoder(SinkConnection& c, uint32_t codec) {
    uint32_t error = 0;
    if (codec <= 2) return std::make_unique<EncodeSpeex>(&c, codec, 7);
    if (codec == 3) return std::make_unique<EncodeCELT>(&c, codec, 7, error);
    return std::make_unique<EncodeOPUS>(&c, codec, 7, error);
}

// A tone shaped by a slow envelope, plus random noise, so the level keeps changing as it does in
// speech. The fixed seed repeats the same samples on each run. With a peak of 6000 and a noise
// deviation of 300, values stay far from the 16-bit limits.
std::vector<int16_t> signal(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 300.0);
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<int16_t>(6000.0 * std::sin(i * 0.05) * std::sin(i * 0.0007) + noise(gen));
    return out;
}

// Averages over the whole run, so single slow periods do not show: 250 ms for 500 periods gives
// 0.5. periods must not be zero.
double msPerPeriod(Clock::time_point a, Clock::time_point b, int periods) {
    return std::chrono::duration<double, std::milli>(b - a).count() / periods;
}
}  // namespace

int main() {
    // Indexed by codec number, so its order and its six entries have to match the loop below and
    // the choice in makeEncoder.
    const char* names[] = {"Speex narrowband", "Speex wideband", "Speex ultra-wideband", "CELT mono", "Opus voice",
                           "Opus music"};
    constexpr int kPeriods = 500;  // 10 s of audio
    std::printf("%-22s %12s %12s %12s   (ms per 20 ms period; ratio = cost / 20 ms)\n", "codec", "encode",
                "+preprocess", "+echo cancel");
    for (uint32_t codec = 0; codec <= 5; ++codec) {
        SinkConnection sink;
        auto enc = makeEncoder(sink, codec);
        // F counts samples per channel, so buffers and offsets are multiplied by ch throughout:
        // period p starts at sample p * F * ch.
        const uint32_t F = enc->getPeriodSamples(), E = enc->getSampleRate(), ch = enc->getChannels();
        auto pcm = signal(static_cast<size_t>(F) * ch * kPeriods, codec);
        std::vector<int16_t> frame(static_cast<size_t>(F) * ch);

        auto t0 = Clock::now();
        for (int p = 0; p < kPeriods; ++p) {
            // Each period is copied into a scratch buffer before encoding, which leaves pcm as
            // generated for the chain runs below. The copy is included in the encoding time.
            std::copy_n(pcm.begin() + static_cast<long>(p) * F * ch, frame.size(), frame.begin());
            enc->encode(frame.data());
        }
        auto t1 = Clock::now();
        const double encodeMs = msPerPeriod(t0, t1, kPeriods);

        double chainMs[2] = {0, 0};
        // Pass 0 runs without echo cancelling, pass 1 with it. Each gets its own connection,
        // encoder and preprocessor, so no adapted state carries over from an earlier measurement.
        for (int echo = 0; echo < 2; ++echo) {
            SinkConnection s2;
            auto enc2 = makeEncoder(s2, codec);
            PreProcessSpeex pp(enc2.get(), &s2, nullptr, E, E, F, F, ch);
            // Voice activity detection is turned off in both passes, which leaves the echo
            // settings as their only difference in configuration.
            pp.setConfigValue("vad", "false");
            // Seed 99 differs from the codec numbers used as seeds for pcm, so the far-end signal
            // carries different noise from the near end.
            auto far = signal(static_cast<size_t>(F) * ch * kPeriods, 99);
            if (echo) {
                pp.setEchoChannels(ch);
                pp.setConfigValue("echo_canceling", "true");
            }
            // The clock starts after construction, configuration and signal generation, so setup
            // is not charged to the periods.
            auto a = Clock::now();
            // Without echo cancelling the far-end pointer is null; otherwise it advances in step
            // with pcm so both describe the same period.
            for (int p = 0; p < kPeriods; ++p)
                pp.process(pcm.data() + static_cast<size_t>(p) * F * ch,
                           echo ? far.data() + static_cast<size_t>(p) * F * ch : nullptr);
            auto b = Clock::now();
            chainMs[echo] = msPerPeriod(a, b, kPeriods);
        }
        // The figure in brackets is the share of real time used: 5 ms per period prints as 0.250,
        // and 1 or more would mean the chain cannot keep up.
        std::printf("%-22s %7.3f (%5.3f) %7.3f (%5.3f) %7.3f (%5.3f)\n", names[codec], encodeMs, encodeMs / 20.0,
                    chainMs[0], chainMs[0] / 20.0, chainMs[1], chainMs[1] / 20.0);
        std::string key = names[codec];
        // Spaces would split the key into several words in the ratio lines, so Speex
        // ultra-wideband becomes Speex_ultra-wideband; hyphens are kept.
        for (char& c : key)
            if (c == ' ' || c == '/') c = '_';
        std::printf("ratio capture_encode_%s_vs_period %.4f\n", key.c_str(), encodeMs / 20.0);
        std::printf("ratio capture_chain_%s_vs_period %.4f\n", key.c_str(), chainMs[0] / 20.0);
        std::printf("ratio capture_chain_echo_%s_vs_period %.4f\n", key.c_str(), chainMs[1] / 20.0);
    }
    std::printf("(Opus music skips the canceller itself; its column shows the residual-echo estimate of the preprocessor)\n");
    return 0;
}
