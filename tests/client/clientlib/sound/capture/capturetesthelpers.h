/*
 * Supplies both ends of the capture chain for the tests: generated 16-bit signals go in, and
 * FakeConnection keeps the encoded frames and talk state that come out. Its callbacks lock a mutex
 * because a capture thread may call them, but its fields are public, so a test should read them
 * directly only when no other thread is writing. The correlation functions compare a decoded
 * signal with its source despite an unknown delay. LogCapture receives log lines through one
 * static pointer, so only one instance can be active at a time.
 */
#pragma once
// Helpers of the capture tests: a connection that records what the
// capture chain hands it, test signals and a lag-searching correlation.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "client/clientlib/sound/capture/captureconnection.h"
#include "client/clientlib/sound/capture/encode_celt.h"
#include "client/clientlib/sound/capture/encode_opus.h"
#include "client/clientlib/sound/capture/encode_speex.h"
#include "common/log/loguser.h"

namespace captest {

// A frame without bytes marks the end of a transmission; there is no separate flag.
struct Frame {
    std::vector<uint8_t> bytes;
    uint8_t codec;
    bool end() const { return bytes.empty(); }
};

// Answers the chain's questions from plain fields that a test sets beforehand, and counts or
// stores each call. It must stay alive for as long as a manager or encoder holds a pointer to it.
class FakeConnection : public CaptureConnection {
public:
    explicit FakeConnection(uint64_t id = 1) : m_Id(id) {}
    uint64_t getServerConnectionHandlerID() const override { return m_Id; }
    // The data is copied, so the caller's buffer may be reused. Null data is stored as an empty
    // frame whatever size says, and so counts as an end.
    uint32_t sendVoiceData(const uint8_t* data, uint32_t size, uint8_t codec) override {
        std::lock_guard<std::mutex> lock(m);
        frames.push_back(Frame{data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>{}, codec});
        return 0;
    }
    bool isVoiceSendAllowed(bool transmitting, bool& stopRequested, bool& mutedTalk) override {
        std::lock_guard<std::mutex> lock(m);
        ++allowedCalls;
        lastTransmitting = transmitting;
        // A stop request is delivered once: setting stopNext affects the next call only, which
        // clears it again.
        stopRequested = stopNext;
        stopNext = false;
        // Muted talk is reported only while sending is refused; with allowed set, muted has no
        // effect.
        mutedTalk = !allowed && muted;
        return allowed;
    }
    void setOwnTalkStatus(uint32_t status) override {
        std::lock_guard<std::mutex> lock(m);
        statuses.push_back(status);
    }
    void captureDeviceDeactivated() override { ++deactivated; }

    // Takes the mutex itself, and that mutex is not recursive, so a caller must not hold m.
    size_t audioFrames() {
        std::lock_guard<std::mutex> lock(m);
        size_t n = 0;
        for (auto& f : frames) n += f.end() ? 0 : 1;
        return n;
    }
    size_t endFrames() {
        std::lock_guard<std::mutex> lock(m);
        size_t n = 0;
        for (auto& f : frames) n += f.end() ? 1 : 0;
        return n;
    }

    std::mutex m;
    uint64_t m_Id;
    std::vector<Frame> frames;
    std::vector<uint32_t> statuses;
    bool allowed = true;
    bool muted = false;
    bool stopNext = false;
    bool lastTransmitting = false;
    int allowedCalls = 0;
    // Atomic because captureDeviceDeactivated counts without taking the mutex.
    std::atomic<int> deactivated{0};
};

// The encoder of a codec id, sending to `c`; null when it cannot be built.
inline std::unique_ptr<EncodeBase> encoderFor(FakeConnection& c, uint32_t codec, uint32_t quality) {
    // The Speex constructor takes no error argument, so for it this stays 0. For the others a
    // non-zero value makes the function drop the encoder and return null.
    uint32_t error = 0;
    std::unique_ptr<EncodeBase> e;
    // Ids 0 to 2 become Speex and 3 becomes CELT; any higher id is tried as Opus, with no check
    // that it is a known codec.
    if (codec <= 2) e = std::make_unique<EncodeSpeex>(&c, codec, quality);
    else if (codec == 3) e = std::make_unique<EncodeCELT>(&c, codec, quality, error);
    else e = std::make_unique<EncodeOPUS>(&c, codec, quality, error);
    return error == 0 ? std::move(e) : nullptr;
}

// Speech-like test signal: a 140 Hz voice with harmonics under a syllable
// envelope, at the given rate.
inline std::vector<int16_t> voiceSignal(uint32_t frames, uint32_t rate, uint32_t channels = 1, double amp = 9000.0) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    const double pi = 3.14159265358979;
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The pitch wanders between 120 and 160 Hz. A steady pitch would match itself again after
        // each period and give the lag search many peaks of equal height.
        const double f0 = 140.0 + 20.0 * std::sin(2 * pi * 1.3 * t);
        double v = 0;
        for (int h = 1; h <= 6; ++h) v += std::sin(2 * pi * f0 * h * t + h) / h;
        const double env = 0.6 + 0.4 * std::sin(2 * pi * 3.0 * t);
        // The harmonics add up to at most 1 + 1/2 + ... + 1/6 = 2.45 and the envelope to 1, so the
        // default amplitude stays below 9000 * 0.55 * 2.45, about 12130. Nothing is clamped here,
        // so amp should stay below about 24300.
        const int16_t s = static_cast<int16_t>(std::lround(amp * 0.55 * env * v));
        for (uint32_t c = 0; c < channels; ++c) out[static_cast<size_t>(i) * channels + c] = s;
    }
    return out;
}

// The offset counts frames already produced, so blocks can be joined without a jump in phase: a
// second block of 480 frames passes 480.
inline std::vector<int16_t> tone(uint32_t frames, uint32_t rate, double hz, double amp, uint32_t channels = 1,
                                 uint64_t offset = 0) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t s = static_cast<int16_t>(std::lround(amp * std::sin(2 * 3.14159265358979 * hz * (i + offset) / rate)));
        for (uint32_t c = 0; c < channels; ++c) out[static_cast<size_t>(i) * channels + c] = s;
    }
    return out;
}

// The fixed seed makes a run repeatable. amp is the standard deviation and not a peak, so single
// samples go well beyond it, and the clamp keeps them from overflowing the 16-bit range.
inline std::vector<int16_t> noise(uint32_t count, double amp, uint32_t seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> dist(0.0, amp);
    std::vector<int16_t> out(count);
    for (auto& s : out) s = static_cast<int16_t>(std::clamp(dist(gen), -32768.0, 32767.0));
    return out;
}

// Normalised correlation of a with b delayed by lag, over every stride-th sample.
inline double correlationAt(const std::vector<double>& a, const std::vector<double>& b, size_t lag, size_t stride) {
    // Also guards the subtraction below, which is unsigned and would wrap around for a lag beyond
    // the end of b.
    if (lag >= b.size()) return 0;
    const size_t n = std::min(a.size(), b.size() - lag);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; i += stride) {
        ab += a[i] * b[i + lag];
        aa += a[i] * a[i];
        bb += b[i + lag] * b[i + lag];
    }
    // Silence on either side has no energy to divide by and counts as no correlation.
    return (aa > 0 && bb > 0) ? ab / std::sqrt(aa * bb) : 0;
}

// Best normalised correlation of b against a over lags 0..maxLag (b delayed):
// a coarse search on every 8th lag and sample, then every lag near the best.
inline double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b, size_t maxLag,
                              size_t* bestLagOut = nullptr) {
    size_t coarse = 0;
    // Below the lowest possible correlation of -1, so the first lag is always accepted.
    double best = -2;
    for (size_t lag = 0; lag <= maxLag; lag += 8) {
        const double c = correlationAt(a, b, lag, 8);
        if (c > best) {
            best = c;
            coarse = lag;
        }
    }
    // Started afresh because the coarse values came from every 8th sample and cannot be compared
    // with the full sums below.
    best = -2;
    size_t bestLag = 0;
    // Looks 16 lags to either side, without going below zero in an unsigned type: a coarse lag of
    // 40 gives 24 to 56, one of 8 gives 0 to 24.
    const size_t from = coarse > 16 ? coarse - 16 : 0;
    for (size_t lag = from; lag <= coarse + 16 && lag <= maxLag; ++lag) {
        const double c = correlationAt(a, b, lag, 1);
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    if (bestLagOut) *bestLagOut = bestLag;
    return best;
}

inline double rms(const int16_t* s, size_t n) {
    double acc = 0;
    for (size_t i = 0; i < n; ++i) acc += static_cast<double>(s[i]) * s[i];
    return n ? std::sqrt(acc / n) : 0;
}

// Collects log lines while alive.
class LogCapture {
public:
    // Lines that arrive before the pointer is set are ignored by the callback.
    LogCapture() : m_Sink(&LogCapture::callback) { current() = this; }
    ~LogCapture() { current() = nullptr; }
    // Counts matching lines, not matches, so a line that holds the text twice counts once.
    int count(const std::string& needle) {
        std::lock_guard<std::mutex> lock(m);
        int n = 0;
        for (auto& l : lines) n += l.find(needle) != std::string::npos;
        return n;
    }
    int countLevel(int level) {
        std::lock_guard<std::mutex> lock(m);
        int n = 0;
        for (int l : levels) n += l == level;
        return n;
    }
    // Guards both lists. They are filled together under one lock, so the same index in lines and
    // levels belongs to the same log line.
    std::mutex m;
    std::vector<std::string> lines;
    std::vector<int> levels;

private:
    // The callback is a plain function without a user argument, so it finds the active instance
    // through this pointer.
    static LogCapture*& current() {
        static LogCapture* c = nullptr;
        return c;
    }
    static void callback(const char* msg, int level, const char*, uint64_t, const char*, const char*) {
        LogCapture* c = current();
        if (!c) return;
        std::lock_guard<std::mutex> lock(c->m);
        c->lines.emplace_back(msg);
        c->levels.push_back(level);
    }
    // Declared last, so it is created after the mutex and lists that the callback uses and
    // destroyed before them.
    LogUser m_Sink;
};

}  // namespace captest
