// Playback costs, printed as ratios:
//  - mixing 1, 10 and 100 speakers against a plain copy of the same samples,
//  - decoding one 20 ms frame per codec against 20 ms of real time,
//  - one playback-thread pass with 100 speakers against its 10 ms period.
#include <opus/opus.h>
#include <speex/speex.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/clientlib/sound/codec/celtcodec.h"
#include "client/clientlib/sound/playback/decode.h"
#include "client/clientlib/sound/playback/genericcomplexsoundchannelcontent.h"
#include "client/clientlib/sound/playback/genericplayback.h"
#include "client/clientlib/sound/playback/genericsoundchannelmixer.h"
#include "client/clientlib/sound/playback/playbackconnection.h"
#include "client/clientlib/sound/playback/sendercontext.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"

namespace {
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Each benchmark stores a result sample here. A write to a volatile has to happen, so the compiler
// can't discard the work that produced the sample.
volatile int16_t g_Sink;

// Both timed loops cover the same audio: 100 buffers x 20 s = 2000 buffers of 480 stereo frames.
// Dividing each time by the 20 seconds gives the cost per second of audio, and the ratio compares
// equal amounts of samples.
void benchMixing() {
    const SpeakerChannelInfo stereo(0x3);
    constexpr int kFrames = 480;          // 10 ms at 48 kHz
    constexpr int kBuffersPerSecond = 100;
    constexpr int kSeconds = 20;
    std::vector<int16_t> source(kFrames * 2);
    for (int i = 0; i < kFrames * 2; ++i) source[i] = static_cast<int16_t>(8000 * std::sin(i * 0.01));
    for (int speakers : {1, 10, 100}) {
        GenericSoundChannelMixer mixer(48000, 500, false);
        std::vector<std::unique_ptr<GenericComplexSoundChannelContent>> channels;
        for (int s = 0; s < speakers; ++s) {
            // The vector owns the channels while the mixer is handed raw pointers. Holding them
            // through unique_ptr keeps those addresses valid when push_back moves the vector's
            // storage.
            channels.push_back(std::make_unique<GenericComplexSoundChannelContent>(
                [&source](int16_t* buffer, int32_t frames, int32_t ch, const uint32_t*, uint32_t* mask,
                          const SoundRender3DInfo*, const SpeakerChannelInfo&) {
                    // Reads frames * ch samples from a source that holds 960, which is exactly the
                    // 480 stereo frames requested below. A larger kFrames stays in step because
                    // source is sized from it, but more than two channels would read past the end.
                    std::memcpy(buffer, source.data(), sizeof(int16_t) * static_cast<size_t>(frames) * ch);
                    *mask = 0x3;
                },
                48000, 500));
            channels.back()->setVolume(0.8f, true);
            mixer.addChannel(channels.back().get());
            channels.back()->setActive(true);
        }
        std::vector<int16_t> out(kFrames * 2);
        auto t0 = Clock::now();
        for (int b = 0; b < kBuffersPerSecond * kSeconds; ++b) {
            uint32_t mask = 0;
            mixer.fill(out.data(), kFrames, nullptr, stereo, &mask, true);
            g_Sink = out[b % (kFrames * 2)];
        }
        auto t1 = Clock::now();
        std::vector<int16_t> copy(kFrames * 2);
        for (int b = 0; b < kBuffersPerSecond * kSeconds; ++b) {
            // One copy per speaker, so the baseline grows with the speaker count as the mixing
            // does: 100 speakers make 200,000 copies of 1920 bytes.
            for (int s = 0; s < speakers; ++s) {
                std::memcpy(copy.data(), source.data(), sizeof(int16_t) * kFrames * 2);
                g_Sink = copy[(b + s) % (kFrames * 2)];
            }
        }
        auto t2 = Clock::now();
        const double mix = seconds(t0, t1) / kSeconds, plain = seconds(t1, t2) / kSeconds;
        std::printf("mixing %3d speakers: %9.3f ms CPU per second of audio, plain copy %8.3f ms, ratio %7.2f\n",
                    speakers, mix * 1e3, plain * 1e3, plain > 0 ? mix / plain : 0.0);
        std::printf("ratio mixing_%d_speakers_vs_copy %.2f\n", speakers, plain > 0 ? mix / plain : 0.0);
    }
}

// Returns exactly `count` packets of 20 ms each, so callers can index them by frame number. Only
// one of the three encoder families is created per call, and the non-null pointer selects the
// branch in the loop.
std::vector<std::vector<uint8_t>> encodeFrames(int codec, int count) {
    std::vector<std::vector<uint8_t>> frames;
    const int rate = codec == 0 ? 8000 : codec == 1 ? 16000 : codec == 2 ? 32000 : 48000;
    // A fiftieth of a second per channel: 160, 320 or 640 samples for codecs 0 to 2, and 960 at 48
    // kHz.
    const int frame = rate / 50;
    const int channels = codec == 5 ? 2 : 1;
    std::vector<int16_t> pcm(static_cast<size_t>(frame) * channels);
    void* speex = nullptr;
    SpeexBits bits;
    OpusEncoder* opus = nullptr;
    VmxCeltMode* mode = nullptr;
    VmxCeltEncoder* celt = nullptr;
    int err = 0;
    if (codec <= 2) {
        // Codec numbers 0, 1 and 2 coincide with Speex's own narrowband, wideband and
        // ultra-wideband mode ids, so the number is passed straight through. `bits` is initialised
        // only on this path and must not be touched on the others.
        speex = speex_encoder_init(speex_lib_get_mode(codec));
        speex_bits_init(&bits);
    } else if (codec == 3) {
        mode = vmxcelt_celt_mode_create(48000, 960, &err);
        celt = vmxcelt_celt_encoder_create_custom(mode, 1, &err);
    } else {
        opus = opus_encoder_create(48000, channels, codec == 5 ? OPUS_APPLICATION_AUDIO : OPUS_APPLICATION_VOIP, &err);
    }
    for (int i = 0; i < count; ++i) {
        // The phase runs on from i * frame, so the 300 Hz tone is continuous across packets.
        // Restarting at k alone could put a jump at frame borders and change what the codecs have
        // to encode.
        for (int k = 0; k < frame; ++k)
            for (int c = 0; c < channels; ++c)
                pcm[k * channels + c] = static_cast<int16_t>(6000 * std::sin((i * frame + k) * 2 * M_PI * 300 / rate));
        std::vector<uint8_t> out(4000);
        int n = 0;
        if (speex) {
            // Without the reset the bits of earlier frames would stay in the buffer and each
            // packet would grow.
            speex_bits_reset(&bits);
            speex_encode_int(speex, pcm.data(), &bits);
            n = speex_bits_write(&bits, reinterpret_cast<char*>(out.data()), 4000);
        } else if (celt) {
            // 120 bytes at 50 packets per second corresponds to 48 kbit/s.
            n = vmxcelt_celt_encode(celt, pcm.data(), 960, out.data(), 120);
        } else {
            // Opus counts samples per channel, so 960 is right for stereo too, where pcm holds
            // 1920 values.
            n = opus_encode(opus, pcm.data(), 960, out.data(), 4000);
        }
        // A negative return is an error code; it becomes an empty packet, which keeps the packet
        // count intact.
        out.resize(n > 0 ? n : 0);
        frames.push_back(out);
    }
    if (speex) {
        speex_encoder_destroy(speex);
        speex_bits_destroy(&bits);
    }
    if (opus) opus_encoder_destroy(opus);
    // The encoder was created from the mode, so it is destroyed first.
    vmxcelt_celt_encoder_destroy(celt);
    vmxcelt_celt_mode_destroy(mode);
    return frames;
}

void benchDecode() {
    const char* names[] = {"speex nb", "speex wb", "speex uwb", "celt mono", "opus voice", "opus music"};
    constexpr int kFrames = 500;
    for (int codec = 0; codec <= 5; ++codec) {
        auto frames = encodeFrames(codec, kFrames);
        // One decoder takes all 500 packets of a codec in order, so its state carries over from
        // frame to frame as in a running stream.
        Decode d(codec, false, false, true);
        double total = 0;
        for (int i = 0; i < kFrames; ++i) {
            d.addPacket(std::make_unique<VoicePacket>(0, i, 1, codec, 1, frames[i].data(), frames[i].size()));
            bool c, e, w, t;
            uint32_t n;
            int32_t ch = 2;
            // The clock starts after addPacket, so building and queueing the packet stay out of
            // the figure. `ch` is passed by reference and therefore set back to 2 for every frame.
            auto t0 = Clock::now();
            auto pcm = d.decodeNext(c, e, w, t, n, ch);
            total += seconds(t0, Clock::now());
            g_Sink = pcm[0];
        }
        const double perFrame = total / kFrames;
        std::string ratioName = std::string("decode_") + names[codec] + "_vs_real_time";
        for (char& c : ratioName)
            if (c == ' ') c = '_';
        // A result of 200 us per frame prints as 0.01000, one percent of real time. Blanks in the
        // name became underscores above, so the line splits into three fields.
        std::printf("ratio %s %.5f\n", ratioName.c_str(), perFrame / 0.020);
        std::printf("decode %-10s: %8.2f us per 20 ms frame, ratio to real time %.5f\n", names[codec], perFrame * 1e6,
                    perFrame / 0.020);
    }
}

// Answers every query with a constant, so the playback pass spends next to nothing in its
// connection. The own client id is 0, which none of the senders 1 to 100 uses.
class BenchConnection : public PlaybackConnection {
public:
    uint64_t getServerConnectionHandlerID() const override { return 1; }
    uint16_t getClientID() override { return 0; }
    bool isLocalTestMode() override { return false; }
    uint32_t getClientVariableAsInt(uint16_t, uint64_t, int* r) override {
        *r = 0;
        return 0;
    }
    uint32_t getClientVariableAsString(uint16_t, uint64_t, std::string* r) override {
        r->clear();
        return 0;
    }
    uint32_t getConnectionVariableAsDouble(uint16_t, uint64_t, double* r) override {
        *r = 0;
        return 0;
    }
    void getInfos3D(float p[3], uint16_t) override { p[0] = p[1] = p[2] = 0; }
    void clientStartedTalking(uint16_t, bool) override {}
    void clientStoppedTalking(uint16_t, bool) override {}
    uint64_t getPlaybackShutdownStartTime() override { return 0; }
    void reportPlaybackShutdownComplete() override {}
};

// Stands in for a codec so that the pass is timed without decoding cost: each call yields a full
// 20 ms mono frame and the stream never ends.
class SteadyDecoder : public DecodeBase {
public:
    SteadyDecoder() {
        m_SampleRate = 48000;
        m_PeriodSizeInSamples = 960;
        // 960 samples of two bytes each; the three values must agree with the vector decodeNext
        // returns.
        m_PeriodSizeInBytes = 1920;
    }
    bool addPacket(std::unique_ptr<VoicePacket>) override { return true; }
    std::vector<int16_t> decodeNext(bool& c, bool& e, bool& w, bool& t, uint32_t& f, int32_t& ch) override {
        c = e = w = t = false;
        f = 1;
        ch = 1;
        // A fresh vector per call, so its allocation and fill are part of the measured pass.
        return std::vector<int16_t>(960, 1000);
    }
    uint32_t getRemainingSpan(uint32_t) override { return 0; }
    // Constant however much is decoded: 50 frame spans of 60 and ten times the prebuffer span, so
    // the sender never appears to run low.
    uint32_t getBufferedSpan() override { return 3000; }
    uint32_t getPrebufferSpan() override { return 300; }
    uint32_t getFrameSpan() override { return 60; }
    uint32_t getMaxBufferSpan() override { return 3000; }
    void terminate() override {}
};

void benchPlaybackPass() {
    GenericPlayback playback(PlaybackHooks{}, false);
    auto connection = std::make_shared<BenchConnection>();
    playback.registerDevice(connection);
    // Every sender gets a decoder of its own, as each would with real streams.
    for (int s = 1; s <= 100; ++s)
        playback.addSender(connection.get(), 1, s, 0.0f, false, std::make_shared<SteadyDecoder>(), false, 0);
    const SpeakerChannelInfo stereo(0x3);
    std::vector<int16_t> out(480 * 2);
    constexpr int kPasses = 2000;
    double passTime = 0;
    // Passes run back to back on this thread instead of waiting for the period, so 2000 of them
    // process 20 s of audio in whatever time the work takes.
    for (int i = 0; i < kPasses; ++i) {
        uint32_t mask = 0;
        // The mixing call and the pass around it: one period's whole work.
        auto t0 = Clock::now();
        playback.fillConnectionBuffer(connection.get(), out.data(), 480, 2, nullptr, &mask, stereo);
        playback.runPass();
        passTime += seconds(t0, Clock::now());
    }
    // For example, 500 us per pass gives a ratio of 0.05000; above 1 the work would no longer fit
    // into its period.
    const double perPass = passTime / kPasses;
    std::printf("playback pass with 100 speakers (mixing included): %8.2f us per pass, ratio to the 10 ms period %.5f\n",
                perPass * 1e6, perPass / 0.010);
    std::printf("ratio playback_100_speakers_vs_period %.5f\n", perPass / 0.010);
    // The device is looked up by its raw pointer, so it is unregistered while `connection` still
    // keeps the object alive.
    playback.unregisterDevice(connection.get());
}
}  // namespace

int main() {
    benchMixing();
    benchDecode();
    benchPlaybackPass();
    return 0;
}
