// The three voice encoders: frame sizes against the send limit, info values,
// quality handling, the end of a transmission, and a round trip through the
// playback side's decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include "capturetesthelpers.h"
#include "client/clientlib/sound/capture/captureconstants.h"
#include "client/clientlib/sound/capture/encode_celt.h"
#include "client/clientlib/sound/capture/encode_opus.h"
#include "client/clientlib/sound/capture/encode_speex.h"
#include "client/clientlib/sound/playback/decode.h"
#include "common/errorcodes.h"
#include "common/log/log.h"

using captest::FakeConnection;

namespace {
// Runs real encoders against a FakeConnection that stores what they send, then checks the stored
// frames. PCM goes in one period at a time through encode(), each call adds an entry to c.frames,
// and a null pointer in place of samples ends the transmission. The round trip carries on from
// there: it wraps the stored bytes in packets, feeds them to Decode and correlates the result with
// the source. The connection is declared ahead of its encoder, so the encoder is destroyed first.
// Log checks work the same way, with LogCapture created before the encoder that is to write the
// line.
std::unique_ptr<EncodeBase> makeEncoder(FakeConnection& c, uint32_t codec, uint32_t quality) {
    auto e = captest::encoderFor(c, codec, quality);
    EXPECT_NE(e, nullptr) << "codec " << codec;
    return e;
}

// period counts samples per channel, so a buffer for encode() holds period * channels values: 960
// * 2 = 1920 for codec 5. mono is not the same as channels == 1, as codec 4 has one channel but
// reports false.
struct CodecShape {
    uint32_t codec, rate, period, channels;
    bool voice, mono;
};
}  // namespace

class EncoderShape : public ::testing::TestWithParam<CodecShape> {};

TEST_P(EncoderShape, ReportsTheCodecTableAndStaysWithinTheSendLimitAtEveryQuality) {
    const CodecShape row = GetParam();
    for (uint32_t q = 0; q <= 10; ++q) {
        FakeConnection c;
        // A new connection and encoder for each quality keep frames and coder state of the
        // previous quality out of the count below.
        auto e = makeEncoder(c, row.codec, q);
        EXPECT_EQ(e->getSampleRate(), row.rate);
        EXPECT_EQ(e->getPeriodSamples(), row.period);
        EXPECT_EQ(e->getChannels(), row.channels);
        EXPECT_EQ(e->isVoiceCodec(), row.voice);
        EXPECT_EQ(e->isMonoCodec(), row.mono);
        EXPECT_EQ(e->getBitsPerSample(), 16u);
        // Loud white noise is the hardest input for every coder.
        for (int f = 0; f < 25; ++f) {
            auto pcm = captest::noise(row.period * row.channels, 12000.0, 100 + f);
            e->encode(pcm.data());
        }
        // The size checks below see only frames that arrived, so a dropped oversized frame would
        // pass them; the count catches it. ASSERT leaves the test here, skipping the remaining
        // qualities of this codec.
        ASSERT_EQ(c.frames.size(), 25u) << "codec " << row.codec << " q " << q << ": no frame may be dropped";
        for (auto& fr : c.frames) {
            EXPECT_EQ(fr.codec, row.codec);
            EXPECT_FALSE(fr.bytes.empty());
            EXPECT_LE(fr.bytes.size(), capture_constants::kMaxVoiceFrameBytes) << "codec " << row.codec << " q " << q;
            // Codec 4 at quality 0 has a tighter cap than the general limit: 11 bytes per 20 ms
            // period, or 11 * 50 * 8 = 4400 bits per second.
            if (row.codec == 4 && q == 0) {
                EXPECT_LE(fr.bytes.size(), 11u);
            }
        }
    }
}

// All rows describe a 20 ms period, for example 160 / 8000 and 960 / 48000. roundTrip() relies on
// this when it takes rate / 50 as one period.
INSTANTIATE_TEST_SUITE_P(Codecs, EncoderShape,
                         ::testing::Values(CodecShape{0, 8000, 160, 1, true, true},
                                           CodecShape{1, 16000, 320, 1, true, true},
                                           CodecShape{2, 32000, 640, 1, true, true},
                                           CodecShape{3, 48000, 960, 1, true, true},
                                           CodecShape{4, 48000, 960, 1, true, false},
                                           CodecShape{5, 48000, 960, 2, false, false}));

TEST(EncoderInfo, IdentsAnswerAsTheTableSays) {
    struct Row {
        uint32_t codec, quality;
        std::string ident;
        uint32_t error;
        std::string value;  // empty: not checked beyond the error
    };
    // For codecs 3, 4 and 5 "bitrate" is in bytes per second: codec 3 at quality 9 sends 160 bytes
    // 50 times a second, which gives 8000. Qualities above 10 read back as 10. Idents must match
    // exactly, so a capital letter or a trailing blank is an error.
    const Row rows[] = {
        {1, 5, "name", 0, "Speex 16kHz Encoder"},
        {0, 5, "name", 0, "Speex 8kHz Encoder"},
        {2, 5, "name", 0, "Speex 32kHz Encoder"},
        {3, 9, "name", 0, "CELT Mono 48kHz"},
        {3, 9, "bitrate", 0, "8000"},
        {3, 10, "bitrate", 0, "12000"},
        {3, 0, "bitrate", 0, "4000"},
        {4, 5, "name", 0, "OPUS Voice"},
        {5, 5, "name", 0, "OPUS Music"},
        {4, 10, "bitrate", 0, "5632"},
        {5, 0, "bitrate", 0, "900"},
        {4, 255, "quality", 0, "10"},
        {1, 11, "quality", 0, "10"},
        {3, 7, "quality", 0, "7"},
        {1, 5, "Name", ERROR_internal_encoder, "untouched"},
        {3, 5, "bitrate ", ERROR_internal_encoder, "untouched"},
        {5, 5, "", ERROR_internal_encoder, "untouched"},
    };
    for (const Row& r : rows) {
        FakeConnection c;
        auto e = makeEncoder(c, r.codec, r.quality);
        // The preset text shows that a refused ident leaves the caller's string alone.
        std::string value = "untouched";
        EXPECT_EQ(e->getConfigValue(r.ident, value), r.error) << r.codec << " " << r.ident;
        EXPECT_EQ(value, r.value) << r.codec << " " << r.ident;
    }
    FakeConnection c;
    auto speex = makeEncoder(c, 1, 10);
    std::string bitrate;
    // Must be an ASSERT: after a failure the string could still be empty, and std::stoi throws on
    // that.
    ASSERT_EQ(speex->getConfigValue("bitrate", bitrate), 0u);
    EXPECT_GT(std::stoi(bitrate), 10000);
}

TEST(EncoderFrames, CeltSendsExactlyTheBudgetAndOpusVoiceAtTopQualityRunsAt45056) {
    FakeConnection c;
    uint32_t error = 0;
    EncodeCELT celt(&c, 3, 9, error);
    ASSERT_EQ(error, 0u);
    auto pcm = captest::voiceSignal(960, 48000);
    celt.encode(pcm.data());
    ASSERT_EQ(c.frames.size(), 1u);
    EXPECT_EQ(c.frames[0].bytes.size(), 160u);
    EncodeOPUS opus(&c, 4, 10, error);
    // targetByteRate() is in bytes, hence the factor: 5632 * 8 = 45056, the same 5632 that
    // "bitrate" reports for codec 4 at quality 10.
    EXPECT_EQ(opus.targetByteRate() * 8, 45056u);
    EXPECT_EQ(opus.outputLimit(), capture_constants::kMaxVoiceFrameBytes);
    // The limit follows a quality change on the living encoder, with no need to build a new one.
    opus.setQuality(0);
    EXPECT_EQ(opus.outputLimit(), 11u);
}

TEST(EncoderFrames, EndOfTransmissionSendsOneEmptyFrameWithTheCodecAndRestartsClean) {
    for (uint32_t codec : {1u, 3u, 4u, 5u}) {
        // The Speex reset request leaves some of the coder's filter memory, so
        // only the other coders are compared bit for bit below.
        const bool bitExactReset = codec != 1;
        FakeConnection c;
        auto e = makeEncoder(c, codec, 7);
        auto first = captest::voiceSignal(e->getPeriodSamples(), e->getSampleRate(), e->getChannels());
        // Separate copies make sure that a change encode() might make to its buffer cannot alter
        // the input of the second talk.
        std::vector<int16_t> a = first, b = first;
        e->encode(a.data());
        e->encode(nullptr);
        e->encode(b.data());
        ASSERT_EQ(c.frames.size(), 3u) << codec;
        EXPECT_TRUE(c.frames[1].end());
        EXPECT_EQ(c.frames[1].codec, codec);
        // After the reset the coder starts from the same state as a new one,
        // so the same input gives the same frame.
        if (bitExactReset) {
            EXPECT_EQ(c.frames[0].bytes, c.frames[2].bytes) << codec;
        }
        // For codec 1 this is the only check on the content of the frame after the reset.
        EXPECT_FALSE(c.frames[2].bytes.empty());
    }
}

// An encoder class built for a codec id it does not serve (the capture
// manager never does so) reports it at level 0 under the names the log
// readers know.
TEST(EncoderAssertions, AWrongCodecIdIsReportedAtLevelZero) {
    struct Row {
        // Searched for as a substring. The assertion texts stop after "failed at ", so the source
        // position that follows is not pinned.
        const char* line;
        std::function<void(FakeConnection&)> build;
    };
    const Row rows[] = {
        {"Assertion \"codecSelection == CODEC_CELT_MONO\" failed at ",
         [](FakeConnection& c) {
             uint32_t error = 0;
             EncodeCELT e(&c, 4, 5, error);
         }},
        {"Assertion \"codecSelection == CODEC_OPUS_VOICE || codecSelection == CODEC_OPUS_MUSIC\" failed at ",
         [](FakeConnection& c) {
             uint32_t error = 0;
             EncodeOPUS e(&c, 9, 5, error);
         }},
        {"Tried to initialised SpeexEncoder with invalid Speex Codec: 7", [](FakeConnection& c) { EncodeSpeex e(&c, 7, 5); }},
    };
    // The handler is set outside any object, so it stays in force until the reset at the end of
    // the test. The loop uses only EXPECT, which does not return early, so failing rows still
    // reach that reset.
    setLogCriticalHandlerForTesting([] {});
    for (const Row& r : rows) {
        captest::LogCapture log;
        FakeConnection c;
        r.build(c);
        // lines and levels are read directly and share an index, so the lock is held over the
        // whole scan. It is taken only after build() has done its logging.
        std::lock_guard<std::mutex> lock(log.m);
        int found = 0;
        for (size_t i = 0; i < log.lines.size(); ++i) {
            if (log.lines[i].find(r.line) == std::string::npos) continue;
            ++found;
            EXPECT_EQ(log.levels[i], 0) << r.line;
        }
        EXPECT_EQ(found, 1) << r.line;
    }
    setLogCriticalHandlerForTesting({});
}

TEST(EncoderFrames, CeltLogsTheBitstreamVersionOncePerProcess) {
    captest::LogCapture log;
    // Other tests in the same process may already have built a CELT encoder and used up the single
    // log line.
    EncodeCELT::resetVersionLogForTesting();
    FakeConnection c;
    uint32_t e1 = 1, e2 = 1;
    EncodeCELT a(&c, 3, 5, e1), b(&c, 3, 5, e2);
    // Either wording counts, as the version query may fail; the sum must be 1 although two
    // encoders were built.
    EXPECT_EQ(log.count("CELT bitstream version") + log.count("Could not query CELT bitstream version"), 1);
}

namespace {
struct RoundTrip {
    uint32_t codec;
    uint32_t quality;
    double threshold;
};

// Encodes a voice signal, decodes it with the playback decoder and returns
// the best correlation with the source.
double roundTrip(const RoundTrip& row, double* measured = nullptr) {
    FakeConnection c;
    auto e = makeEncoder(c, row.codec, row.quality);
    const uint32_t period = e->getPeriodSamples(), rate = e->getSampleRate(), ch = e->getChannels();
    const int frames = 50;
    auto source = captest::voiceSignal(period * frames, rate, ch);
    for (int f = 0; f < frames; ++f) {
        // Offsets count interleaved values: for codec 5, frame 1 covers 1920 up to 3840.
        std::vector<int16_t> pcm(source.begin() + static_cast<long>(f) * period * ch,
                                 source.begin() + static_cast<long>(f + 1) * period * ch);
        e->encode(pcm.data());
    }
    Decode d(static_cast<int32_t>(row.codec), false, false, false);
    // Ids rise by one per frame, so the decoder sees a sequence without gaps.
    uint16_t id = 1;
    for (auto& fr : c.frames) {
        EXPECT_FALSE(fr.end());
        d.addPacket(std::make_unique<VoicePacket>(0, id++, 7, static_cast<uint8_t>(row.codec), 1, fr.bytes.data(),
                                                  fr.bytes.size()));
    }
    std::vector<double> decoded;
    for (int f = 0; f < frames; ++f) {
        bool concealed, empty, waiting, ended;
        uint32_t nframes = 0;
        int32_t channels = static_cast<int32_t>(ch);
        auto pcm = d.decodeNext(concealed, empty, waiting, ended, nframes, channels);
        const size_t step = static_cast<size_t>(channels);
        // Keeps the first channel only. The source is thinned the same way below, so both
        // sequences are indexed by sample per channel.
        for (size_t i = 0; i < pcm.size(); i += step) decoded.push_back(pcm[i]);
    }
    std::vector<double> src;
    for (size_t i = 0; i < source.size(); i += ch) src.push_back(source[i]);
    // Skip the decoder's fade-in and compare a steady middle stretch.
    const size_t skip = period * 3;
    // The source part covers periods 3 to 39. The decoded part runs on to its end, which leaves
    // spare samples when codec delay shifts the match to a later position.
    std::vector<double> a(src.begin() + static_cast<long>(skip), src.begin() + static_cast<long>(period * 40));
    std::vector<double> b(decoded.begin() + static_cast<long>(skip), decoded.end());
    // The last argument is two periods: 1920 samples at 48000 Hz, 640 at 16000 Hz.
    const double corr = captest::bestCorrelation(a, b, rate / 50 * 2);
    if (measured) *measured = corr;
    return corr;
}
}  // namespace

class EncoderRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(EncoderRoundTrip, DecodedVoiceCorrelatesWithTheSource) {
    const RoundTrip row = GetParam();
    const double corr = roundTrip(row);
    RecordProperty("correlation", std::to_string(corr));
    // Printed for passing runs too, so the thresholds can be compared with current figures.
    std::printf("codec %u quality %u correlation %.3f\n", row.codec, row.quality, corr);
    EXPECT_GT(corr, row.threshold) << "codec " << row.codec << " correlation " << corr;
}

INSTANTIATE_TEST_SUITE_P(Codecs, EncoderRoundTrip,
                         // Measured: Opus voice 0.79, Opus music 0.999, Speex wideband 0.61
                         // (a speech coder does not keep the waveform), codec 3 0.999.
                         ::testing::Values(RoundTrip{4, 7, 0.7}, RoundTrip{5, 7, 0.95}, RoundTrip{1, 7, 0.5},
                                           RoundTrip{3, 7, 0.95}));
