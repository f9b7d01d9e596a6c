// Packet sequences through the voice decoder, with every codec.
#include <gtest/gtest.h>
#include <opus/opus.h>
#include <speex/speex.h>

#include <memory>
#include <random>
#include <vector>

#include "client/clientlib/sound/codec/celtcodec.h"
#include "client/clientlib/sound/playback/decode.h"
#include "common/time/customtime.h"
#include "playbacktesthelpers.h"

namespace {
using pbtest::TestEncoder;

// Result of one decodeNext call, with its out-parameters kept beside the samples so that a test
// can check them together. The expected size of pcm is frames * period * channels, where the
// period is the decoder's m_PeriodSizeInSamples as it stands after the call.
struct Read {
    std::vector<int16_t> pcm;
    bool concealed, bufferEmpty, waiting, talkEnded;
    uint32_t frames;
    int32_t channels;
};

// The channel count travels both ways: it goes in as the number the reader wants and comes back as
// the number delivered. Asking for 2 from a mono codec returns 1, so checks on the pcm size must
// use the returned value. Value-initialising r gives every flag a defined value before the call.
Read readNext(Decode& d, int32_t wanted = 1) {
    Read r{};
    r.channels = wanted;
    r.pcm = d.decodeNext(r.concealed, r.bufferEmpty, r.waiting, r.talkEnded, r.frames, r.channels);
    return r;
}

// The frame count is passed on as given and is not checked against the payload, which lets tests
// announce counts that do not fit the bytes. Stream 0 and client 7 stay the same for all packets
// built here.
std::unique_ptr<VoicePacket> packet(uint16_t id, int codec, const std::vector<uint8_t>& payload, uint8_t frames = 1) {
    return std::make_unique<VoicePacket>(0, id, 7, static_cast<uint8_t>(codec), frames, payload.data(), payload.size());
}

// A null payload of size 0 is the end mark of a talk. It uses up an id of its own, so voice that
// ends at id 111 has its mark at 112.
std::unique_ptr<VoicePacket> endPacket(uint16_t id, int codec) {
    return std::make_unique<VoicePacket>(0, id, 7, static_cast<uint8_t>(codec), 1, nullptr, 0);
}

// Encoded 20 ms frames of a tone.
std::vector<std::vector<uint8_t>> encodeTone(int codec, int count, double hz = 440.0) {
    // One encoder serves the whole run because codec state carries over from frame to frame. The
    // sine offset i * frameSize keeps the phase continuous: with 960 samples per frame, frame 2
    // starts at sample 1920. Restarting either one per frame would put a jump at each frame
    // border.
    TestEncoder enc(codec);
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < count; ++i) {
        auto pcm = pbtest::sine(enc.frameSize(), enc.rate(), hz, 8000.0, enc.channels(), i * enc.frameSize());
        frames.push_back(enc.encode(pcm.data()));
    }
    return frames;
}

// What one 20 ms frame of a codec decodes to. The period counts samples per channel, rate / 50:
// 8000 gives 160 and 48000 gives 960. A stereo row therefore expects 960 * 2 = 1920 values per
// read.
struct CodecRow {
    int codec;
    uint32_t rate, period, channels;
};

// Each TEST_P of this fixture runs once per row of the Codecs list further down.
class EveryCodec : public ::testing::TestWithParam<CodecRow> {};

TEST_P(EveryCodec, DecodesAToneBurstAndEndsTheTalk) {
    pbtest::LogCapture log;
    const CodecRow row = GetParam();
    auto frames = encodeTone(row.codec, 12);
    Decode d(row.codec, false, false, true);
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(d.addPacket(packet(static_cast<uint16_t>(100 + i), row.codec, frames[i])));
    ASSERT_TRUE(d.addPacket(endPacket(112, row.codec)));
    // Each buffered id counts for 60 and the end mark counts like a voice frame: 12 + 1 ids give
    // 780.
    EXPECT_EQ(d.getBufferedSpan(), 13u * 60u);
    double energy = 0;
    for (int i = 0; i < 12; ++i) {
        Read r = readNext(d, 2);
        EXPECT_FALSE(r.concealed) << i;
        EXPECT_FALSE(r.talkEnded) << i;
        EXPECT_EQ(r.channels, static_cast<int32_t>(row.channels));
        ASSERT_EQ(r.pcm.size(), row.period * row.channels) << i;
        // The first two frames are left out because the fade-in and the codec's start-up lower
        // their level. Ten frames remain, hence the division by 10 below.
        if (i >= 2) energy += pbtest::rms(r.pcm.data(), r.pcm.size());
        if (i == 11) {
            // Faded out: the last frame before the end mark ends in silence.
            EXPECT_EQ(r.pcm[r.pcm.size() - 1], 0);
        }
    }
    // These members describe the packet decoded last, so they are checked after the reads.
    EXPECT_EQ(d.m_SampleRate, row.rate);
    EXPECT_EQ(d.m_PeriodSizeInSamples, row.period);
    EXPECT_EQ(d.currentCodec(), row.codec);
    EXPECT_GT(energy / 10, 1000.0);  // the tone came through
    // The end mark gets a read of its own, the thirteenth, which delivers silence and reports the
    // end of the talk. The twelve voice reads before it must not report it.
    Read end = readNext(d, 2);
    EXPECT_TRUE(end.talkEnded);
    EXPECT_TRUE(end.bufferEmpty);
    for (int16_t s : end.pcm) ASSERT_EQ(s, 0);
    EXPECT_EQ(log.countLevel(0), 0);
}

// A new codec needs its row here to be covered by both parameterised tests. The list also applies
// to the TEST_P below it, since gtest expands the combinations when it is initialised.
INSTANTIATE_TEST_SUITE_P(Codecs, EveryCodec,
                         ::testing::Values(CodecRow{0, 8000, 160, 1}, CodecRow{1, 16000, 320, 1},
                                           CodecRow{2, 32000, 640, 1}, CodecRow{3, 48000, 960, 1},
                                           CodecRow{4, 48000, 960, 1}, CodecRow{5, 48000, 960, 2}));

// One hostile packet in the middle of a burst that is being played: the
// output stays whole periods, nothing reaches an assertion, and the voice after
// the ids the hostile packet took decodes again.
TEST_P(EveryCodec, RecoversFromOneHostilePacketInsideABurst) {
    const CodecRow row = GetParam();
    auto frames = encodeTone(row.codec, 8);
    // The foreign codec must differ from the row's own: row 4 gets codec 0 and every other row
    // gets codec 4.
    const int other = row.codec == 4 ? 0 : 4;
    auto otherFrames = encodeTone(other, 1);
    // The seed depends only on the codec, so a failing row sees the same garbage bytes on each
    // run. Adding or moving a garbage() call changes the bytes of the cases after it.
    std::mt19937 rng(static_cast<unsigned>(row.codec) * 77u + 1u);
    auto garbage = [&](size_t n) {
        std::vector<uint8_t> g(n);
        for (auto& b : g) b = static_cast<uint8_t>(rng());
        return g;
    };
    // One packet put in place of the burst's fourth frame. idOffset is added modulo 65536, so a
    // step back is written as its complement: 65536 - 30000 = 35536 added to id 65533 gives 35533,
    // which is 30000 behind. idsTaken is 7 where the bytes really split into seven frames (490 / 7
    // = 70 each), but 1 where 3 bytes claim to hold seven.
    struct Hostile {
        const char* name;
        uint16_t idOffset;  // from the id the hostile packet replaces
        int codec;
        std::vector<uint8_t> payload;
        uint8_t frameCount;
        uint16_t idsTaken;  // ids the legitimate voice continues after
    };
    const Hostile cases[] = {
        {"one garbage byte", 0, row.codec, garbage(1), 1, 1},
        {"garbage frame", 0, row.codec, garbage(480), 1, 1},
        {"oversized payload", 0, row.codec, garbage(1500), 1, 1},
        {"frame count 0", 0, row.codec, frames[3], 0, 1},
        {"more frames than bytes", 0, row.codec, garbage(3), 7, 1},
        {"seven frames of garbage", 0, row.codec, garbage(490), 7, 7},
        {"codec 6", 0, 6, frames[3], 1, 1},
        {"codec 7", 0, 7, garbage(40), 1, 1},
        {"switch to another codec", 0, other, otherFrames[0], 1, 1},
        {"another codec's garbage", 0, other, garbage(200), 1, 1},
        {"id far ahead", 30000, row.codec, frames[3], 1, 1},
        {"id far behind", static_cast<uint16_t>(65536 - 30000), row.codec, frames[3], 1, 1},
    };
    for (const Hostile& h : cases) {
        pbtest::LogCapture log;
        Decode d(row.codec, false, false, true);
        // The first three packets carry ids 65530 to 65532, the hostile one stands at 65533, and
        // the voice goes on across 65535 to 0. With seven ids taken it resumes at 65540 - 65536 =
        // 4.
        const uint16_t first = 65530;  // the burst wraps around the hostile packet
        for (uint16_t i = 0; i < 3; ++i) d.addPacket(packet(static_cast<uint16_t>(first + i), row.codec, frames[i]));
        // Reading the three good frames first puts the decoder inside a running burst, with its
        // codec set up, before the hostile packet arrives.
        for (int k = 0; k < 3; ++k) ASSERT_FALSE(readNext(d, 2).concealed) << h.name << " " << k;
        const uint16_t hostileId = static_cast<uint16_t>(first + 3);
        d.addPacket(std::make_unique<VoicePacket>(0, static_cast<uint16_t>(hostileId + h.idOffset), 7,
                                                  static_cast<uint8_t>(h.codec), h.frameCount, h.payload.data(),
                                                  h.payload.size()));
        // Frame 3 is the one replaced, so the voice resumes with frames 4 to 7, directly behind
        // the ids taken.
        for (uint16_t i = 0; i < 4; ++i)
            d.addPacket(packet(static_cast<uint16_t>(hostileId + h.idsTaken + i), row.codec, frames[4 + i]));
        // One read per id: those the hostile packet took, then four of voice, so 5 or 11 reads.
        // Whole periods are required from all of them, but whether the first idsTaken reads are
        // concealed is left open, because some garbage may decode.
        for (int k = 0; k < h.idsTaken + 4; ++k) {
            Read r = readNext(d, 2);
            ASSERT_GE(r.frames, 1u) << h.name << " " << k;
            ASSERT_GE(r.channels, 1) << h.name << " " << k;
            // The period is taken from the decoder after the read, since a packet of another codec
            // may have changed it.
            ASSERT_EQ(r.pcm.size(), static_cast<size_t>(r.frames) * d.m_PeriodSizeInSamples * r.channels)
                << h.name << " " << k;
            if (k >= h.idsTaken) {
                EXPECT_FALSE(r.concealed) << h.name << " " << k;
                EXPECT_EQ(r.channels, static_cast<int32_t>(row.channels)) << h.name << " " << k;
                EXPECT_EQ(r.pcm.size(), row.period * row.channels) << h.name << " " << k;
            }
        }
        // After a switch to another codec, the next packet of the row's codec must have switched
        // the decoder back.
        EXPECT_EQ(d.currentCodec(), row.codec) << h.name;
        EXPECT_EQ(log.countLevel(0), 0) << h.name;
    }
}

// With nothing buffered a read still returns one full period, 960 samples for codec 4, so a caller
// gets samples even before the first packet. The silence is mono although two channels were asked
// for, and it does not count as the end of a talk.
TEST(Decode, NewDecoderDeliversSilenceWhileWaiting) {
    Decode d(4, false, false, true);
    Read r = readNext(d, 2);
    EXPECT_TRUE(r.concealed);
    EXPECT_TRUE(r.waiting);
    EXPECT_FALSE(r.talkEnded);
    EXPECT_EQ(r.channels, 1);
    EXPECT_EQ(r.pcm.size(), 960u);
    for (int16_t s : r.pcm) ASSERT_EQ(s, 0);
}

// Reference: the same payloads fed in id order to a fresh decoder.
std::vector<std::vector<int16_t>> decodeInOrder(int codec, const std::vector<std::vector<uint8_t>>& payloads) {
    // All payloads are queued before the first read and no end mark follows, so no frame is
    // concealed or faded out. The first one is faded in, just as in the runs compared with it.
    Decode d(codec, false, false, true);
    for (size_t i = 0; i < payloads.size(); ++i) d.addPacket(packet(static_cast<uint16_t>(i), codec, payloads[i]));
    std::vector<std::vector<int16_t>> out;
    for (size_t i = 0; i < payloads.size(); ++i) out.push_back(readNext(d).pcm);
    return out;
}

// Samples are compared, not just the concealed flag: the codec keeps state between frames, so a
// payload decoded out of turn would change the output. All packets arrive before the first read,
// so every late one is still in time.
TEST(Decode, PacketOrderTable) {
    pbtest::LogCapture log;
    auto frames = encodeTone(4, 4);
    const auto reference = decodeInOrder(4, frames);
    // Both lists run in arrival order. In the last case ids 65534, 0, 1, 65535 carry payloads 0,
    // 2, 3, 1; sorted across the wrap the ids are 65534, 65535, 0, 1, which puts the payloads back
    // to 0, 1, 2, 3.
    struct OrderCase {
        const char* name;
        std::vector<uint16_t> ids;       // arrival order of ids
        std::vector<int> payloadOfId;    // payload index per arrival
    };
    const OrderCase cases[] = {
        {"in order", {10, 11, 12, 13}, {0, 1, 2, 3}},
        {"reordered", {10, 12, 11, 13}, {0, 2, 1, 3}},
        {"wrap", {65534, 65535, 0, 1}, {0, 1, 2, 3}},
        {"late packet before the wrap", {65534, 0, 1, 65535}, {0, 2, 3, 1}},
    };
    for (const auto& c : cases) {
        Decode d(4, false, false, true);
        for (size_t i = 0; i < c.ids.size(); ++i) d.addPacket(packet(c.ids[i], 4, frames[c.payloadOfId[i]]));
        for (size_t i = 0; i < 4; ++i) {
            Read r = readNext(d);
            EXPECT_FALSE(r.concealed) << c.name << " " << i;
            EXPECT_EQ(r.pcm, reference[i]) << c.name << " " << i;
        }
    }
}

TEST(Decode, LossInsideABurstIsConcealedAndOutsideIsSilence) {
    pbtest::LogCapture log;
    auto frames = encodeTone(4, 10);
    Decode d(4, false, false, true);
    // Burst one: 0, 1, (2 lost), 3, end mark at 4.
    d.addPacket(packet(0, 4, frames[0]));
    d.addPacket(packet(1, 4, frames[1]));
    d.addPacket(packet(3, 4, frames[3]));
    d.addPacket(endPacket(4, 4));
    EXPECT_FALSE(readNext(d).concealed);
    EXPECT_FALSE(readNext(d).concealed);
    // Id 2 never came, but id 3 is already buffered and the talk is open, so the decoder fills the
    // hole from codec state and keeps the talk going.
    Read lost = readNext(d);
    EXPECT_TRUE(lost.concealed);
    EXPECT_FALSE(lost.talkEnded);
    EXPECT_GT(pbtest::rms(lost.pcm.data(), lost.pcm.size()), 50.0);  // codec concealment, not silence
    Read last = readNext(d);
    EXPECT_FALSE(last.concealed);
    EXPECT_EQ(last.pcm.back(), 0);  // faded out before the end mark
    Read end = readNext(d);
    EXPECT_TRUE(end.talkEnded);
    // Burst two after a gap: ids 5 and 6 missing, 7 and 8 arrive.
    d.addPacket(packet(7, 4, frames[7]));
    d.addPacket(packet(8, 4, frames[8]));
    // The mark at id 4 closed the first talk, so the missing ids 5 and 6 cost one silent read each
    // before id 7 is due.
    for (int i = 0; i < 2; ++i) {
        Read gap = readNext(d);
        EXPECT_TRUE(gap.concealed) << i;
        EXPECT_FALSE(gap.talkEnded) << i;
        for (int16_t s : gap.pcm) ASSERT_EQ(s, 0) << i;  // outside a burst: plain silence
    }
    Read start = readNext(d);
    EXPECT_FALSE(start.concealed);
    EXPECT_EQ(start.pcm[0], 0);  // faded in
    EXPECT_FALSE(readNext(d).concealed);
}

TEST(Decode, SecondEndMarkIsDroppedAndTalkEndsOnce) {
    pbtest::LogCapture log;
    auto frames = encodeTone(0, 3);
    Decode d(0, false, false, true);
    d.addPacket(packet(0, 0, frames[0]));
    d.addPacket(packet(1, 0, frames[1]));
    d.addPacket(endPacket(2, 0));
    d.addPacket(endPacket(3, 0));  // dropped: a mark is pending
    // Ids 0, 1 and the first mark make 3 * 60 = 180. Had the second mark been kept, the span would
    // be 240.
    EXPECT_EQ(d.getBufferedSpan(), 180u);
    readNext(d);
    readNext(d);
    Read end = readNext(d);
    EXPECT_TRUE(end.talkEnded);
    EXPECT_TRUE(end.bufferEmpty);
}

TEST(Decode, MultiFramePacketIsSplitIntoConsecutiveIds) {
    pbtest::LogCapture log;
    auto frames = encodeTone(3, 3);
    // The joined packet is cut into equal parts, 360 / 3 = 120 bytes, so the parts match the
    // encoded frames only while the encoder produces frames of one fixed size.
    ASSERT_EQ(frames[0].size(), 120u);
    std::vector<uint8_t> joined;
    for (auto& f : frames) joined.insert(joined.end(), f.begin(), f.end());
    Decode split(3, false, false, true);
    split.addPacket(packet(20, 3, joined, 3));
    EXPECT_EQ(split.getBufferedSpan(), 180u);
    Decode single(3, false, false, true);
    for (int i = 0; i < 3; ++i) single.addPacket(packet(static_cast<uint16_t>(20 + i), 3, frames[i]));
    for (int i = 0; i < 3; ++i) {
        // The reference gets the same frames as single packets with ids 20 to 22. Equal samples
        // show that the split kept both the borders and the order.
        Read a = readNext(split), b = readNext(single);
        EXPECT_FALSE(a.concealed);
        EXPECT_EQ(a.pcm, b.pcm) << i;
    }
}

TEST(Decode, UndecodablePacketsBecomeLostFrames) {
    pbtest::LogCapture log;
    auto frames = encodeTone(4, 3);
    Decode d(4, false, false, true);
    d.addPacket(packet(0, 4, frames[0]));
    d.addPacket(packet(1, 4, frames[1], 0));  // frame count 0
    d.addPacket(packet(2, 6, frames[2]));     // codec 6
    std::vector<uint8_t> tiny = {1, 2};
    d.addPacket(packet(3, 4, tiny, 3));       // three frames of no bytes
    // Only id 0 counts towards the span. The three bad packets add nothing: 2 bytes for three
    // frames leave 2 / 3 = 0 bytes each.
    EXPECT_EQ(d.getBufferedSpan(), 60u);
    Read r = readNext(d);
    EXPECT_EQ(r.pcm.size(), 960u);
    // The reads after the good frame are concealed at codec 4's period of 960. The refused codec 6
    // must not change the current codec, or the period would change with it.
    for (int i = 0; i < 3; ++i) {
        Read lost = readNext(d);
        EXPECT_TRUE(lost.concealed);
        EXPECT_EQ(lost.pcm.size(), 960u);
        EXPECT_EQ(d.currentCodec(), 4);
    }
    EXPECT_EQ(log.countLevel(0), 0);
}

// The wanted count is an upper limit that may change from read to read on the same decoder. Codec
// 5 gives 960 values for one channel and 960 * 2 = 1920 for two, while codec 4 stays mono even
// when two are wanted.
TEST(Decode, OpusChannelsFollowTheReader) {
    pbtest::LogCapture log;
    auto music = encodeTone(5, 2);
    Decode d(5, false, false, true);
    d.addPacket(packet(0, 5, music[0]));
    d.addPacket(packet(1, 5, music[1]));
    Read mono = readNext(d, 1);
    EXPECT_EQ(mono.channels, 1);
    EXPECT_EQ(mono.pcm.size(), 960u);
    Read stereo = readNext(d, 2);
    EXPECT_EQ(stereo.channels, 2);
    EXPECT_EQ(stereo.pcm.size(), 1920u);
    auto voice = encodeTone(4, 1);
    Decode v(4, false, false, true);
    v.addPacket(packet(0, 4, voice[0]));
    Read r = readNext(v, 2);
    EXPECT_EQ(r.channels, 1);
}

TEST(Decode, FadeInShapesTheFirstFramesOfABurst) {
    pbtest::LogCapture log;
    // The gain is fixed point with 32768 as 1.0, applied as (sample * gain) >> 15. Entry 240 is
    // 16464, so a sample of 1000 becomes 502. The last entry is exactly 32768, which does not fit
    // in int16_t, and leaves the sample unchanged.
    const uint32_t* table = Decode::fadeTable();
    const std::pair<int, uint32_t> rows[] = {{0, 0},        {20, 154},     {80, 2244},   {160, 8269},
                                             {240, 16464}, {320, 24638}, {400, 30604}, {478, 32767}, {479, 32768}};
    for (auto& row : rows) EXPECT_EQ(table[row.first], row.second) << row.first;
    for (int k = 1; k < 480; ++k) ASSERT_GE(table[k], table[k - 1]);

    // Speex narrowband (step 6, 80 frames) against a plain decoder of the same bits.
    auto nb = encodeTone(0, 1);
    Decode d(0, false, false, true);
    d.addPacket(packet(0, 0, nb[0]));
    Read faded = readNext(d);
    void* raw = speex_decoder_init(speex_lib_get_mode(0));
    int enh = 1;
    // The comparison below is exact, so the plain decoder has to run with the perceptual
    // enhancement switched on to give the same samples.
    speex_decoder_ctl(raw, SPEEX_SET_ENH, &enh);
    SpeexBits bits;
    speex_bits_init(&bits);
    speex_bits_read_from(&bits, reinterpret_cast<const char*>(nb[0].data()), static_cast<int>(nb[0].size()));
    std::vector<int16_t> plain(160);
    speex_decode_int(raw, &bits, plain.data());
    speex_bits_destroy(&bits);
    speex_decoder_destroy(raw);
    // The table has 480 entries for 48 kHz. At 8 kHz every sixth is used, so the fade covers 480 /
    // 6 = 80 samples, 10 ms at either rate; sample 40 takes entry 240. From sample 80 on the
    // output equals the plain decode, as no end mark is queued that would fade it out.
    for (int k = 0; k < 160; ++k) {
        const int16_t expect = k < 80 ? static_cast<int16_t>((plain[k] * static_cast<int32_t>(table[k * 6])) >> 15)
                                      : plain[k];
        ASSERT_EQ(faded.pcm[k], expect) << k;
    }

    // Opus at 48 kHz (step 1, 480 frames).
    auto op = encodeTone(4, 1);
    Decode o(4, false, false, true);
    o.addPacket(packet(0, 4, op[0]));
    Read fo = readNext(o);
    int err = 0;
    OpusDecoder* od = opus_decoder_create(48000, 1, &err);
    std::vector<int16_t> po(960);
    ASSERT_EQ(opus_decode(od, op[0].data(), static_cast<opus_int32>(op[0].size()), po.data(), 960, 0), 960);
    opus_decoder_destroy(od);
    for (int k = 0; k < 960; ++k) {
        const int16_t expect = k < 480 ? static_cast<int16_t>((po[k] * static_cast<int32_t>(table[k])) >> 15) : po[k];
        ASSERT_EQ(fo.pcm[k], expect) << k;
    }
}

TEST(Decode, StaleAfterFiveSecondsOnTheTick) {
    pbtest::LogCapture log;
    // The fake clock has to exist before the decoder, whose age is measured from its construction
    // until the first read.
    FakeTickClock clock(100000);
    auto frames = encodeTone(4, 3);
    Decode d(4, false, false, true);
    clock.advance(4999);
    EXPECT_TRUE(d.addPacket(packet(0, 4, frames[0])));
    readNext(d);  // a read renews the decoder
    // The read at tick 104999 restarted the five seconds, so a packet at 109998 is still accepted.
    // One tick later 5000 have passed and the next is refused, which also shows that adding a
    // packet does not renew the decoder.
    clock.advance(4999);
    EXPECT_TRUE(d.addPacket(packet(1, 4, frames[1])));
    clock.advance(1);
    EXPECT_FALSE(d.addPacket(packet(2, 4, frames[2])));
    // Once stale, the decoder keeps refusing packets, but the log line appears a single time. It
    // ends in 1 because a frame had been read.
    EXPECT_FALSE(d.addPacket(packet(3, 4, frames[2])));
    EXPECT_EQ(log.count("Stale Decoder detected, terminating it. Was ever active = 1"), 1);
}

TEST(Decode, TerminatedDecoderEndsTheTalk) {
    auto frames = encodeTone(4, 2);
    Decode d(4, false, false, true);
    d.addPacket(packet(0, 4, frames[0]));
    d.terminate();
    // Terminating discards the packet still waiting. From then on each read reports the end of the
    // talk again, unlike a normal end mark, which is reported by one read.
    EXPECT_EQ(d.getBufferedSpan(), 0u);
    for (int i = 0; i < 2; ++i) {
        Read r = readNext(d);
        EXPECT_TRUE(r.talkEnded);
        EXPECT_TRUE(r.bufferEmpty);
        EXPECT_TRUE(r.concealed);
        for (int16_t s : r.pcm) ASSERT_EQ(s, 0);
    }
}

// The output format follows the packet being read, not the newest one received: all four are
// queued first, yet two reads still give 160 samples before the change to 960.
TEST(Decode, CodecChangeMidStream) {
    pbtest::LogCapture log;
    auto nb = encodeTone(0, 2);
    auto op = encodeTone(4, 2);
    Decode d(0, false, false, true);
    d.addPacket(packet(0, 0, nb[0]));
    d.addPacket(packet(1, 0, nb[1]));
    d.addPacket(packet(2, 4, op[0]));
    d.addPacket(packet(3, 4, op[1]));
    EXPECT_EQ(readNext(d).pcm.size(), 160u);
    EXPECT_EQ(readNext(d).pcm.size(), 160u);
    EXPECT_EQ(readNext(d).pcm.size(), 960u);
    EXPECT_EQ(d.m_SampleRate, 48000u);
    EXPECT_EQ(d.currentCodec(), 4);
}

TEST(Decode, LowRateReadsTheNarrowbandLayer) {
    pbtest::LogCapture log;
    auto wb = encodeTone(1, 2);
    // The third argument asks for the low rate. Wideband Speex carries a narrowband layer in its
    // bits, so codec 1 yields 160 samples at 8000 instead of 320 at 16000, while currentCodec
    // still names the codec of the packets.
    Decode d(1, false, true, true);
    d.addPacket(packet(0, 1, wb[0]));
    d.addPacket(packet(1, 1, wb[1]));
    Read r = readNext(d);
    EXPECT_FALSE(r.concealed);
    EXPECT_EQ(r.pcm.size(), 160u);
    EXPECT_EQ(d.m_SampleRate, 8000u);
    EXPECT_EQ(d.currentCodec(), 1);
}

TEST(Decode, ArbitraryPacketsFromTheNetworkNeverBreakTheOutput) {
    pbtest::LogCapture log;
    // A fixed seed makes a failure repeatable. The generator runs on through all codecs, so a
    // later codec's packets depend on the draws made for the earlier ones.
    std::mt19937 rng(1234);
    for (int codec = 0; codec <= 5; ++codec) {
        Decode d(codec, false, false, true);
        for (int i = 0; i < 300; ++i) {
            std::vector<uint8_t> payload(rng() % 480);
            for (auto& b : payload) b = static_cast<uint8_t>(rng());
            // About one packet in eight draws its codec from 0 to 7, which includes the
            // unsupported 6 and 7; the rest use the decoder's own. Frame counts run from 0 to 4,
            // often more than a short payload can hold.
            const uint8_t pktCodec = static_cast<uint8_t>(rng() % 8 == 0 ? rng() % 8 : codec);
            const uint8_t frames = static_cast<uint8_t>(rng() % 5);
            // Ids scatter over a window that moves with i: at i = 10 they fall between 10 and 49.
            // This mixes gaps, duplicates and late packets into the stream.
            d.addPacket(std::make_unique<VoicePacket>(0, static_cast<uint16_t>(rng() % 40 + i), 7, pktCodec, frames,
                                                      payload.data(), payload.size()));
            Read r = readNext(d, 2);
            ASSERT_GE(r.frames, 1u);
            ASSERT_GE(r.channels, 1);
            ASSERT_EQ(r.pcm.size(), static_cast<size_t>(r.frames) * d.m_PeriodSizeInSamples * r.channels);
        }
    }
    EXPECT_EQ(log.countLevel(0), 0);  // nothing from outside reaches an assertion
}

}  // namespace
