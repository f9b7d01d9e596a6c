/*
 * Turns a stream of voice packets into 16-bit PCM periods of 20 ms. addPacket splits multi-frame
 * packets, widens their 16-bit ids into timestamps and stores each frame in a Speex jitter buffer;
 * decodeNext takes out one entry per call and decodes it with Speex, CELT or Opus, or conceals a
 * gap. Both work on the jitter buffer and the list of end marks under m_Lock; an empty packet sets
 * such a mark, which lets decodeNext fade out the packet before it. No codec is active until the
 * first entry read makes changeCodec pick one. decodeNext also stamps m_LastRead, by which
 * addPacket recognises a decoder that is no longer read.
 */
#include "client/clientlib/sound/playback/decode.h"

#include <opus/opus.h>
#include <speex/speex.h>
#include <speex/speex_jitter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client/clientlib/sound/codec/celtcodec.h"
#include "client/clientlib/sound/codec/codecids.h"
#include "client/clientlib/sound/playback/playbackconstants.h"
#include "client/clientlib/sound/playback/playbackservices.h"

namespace {
const char* const kWord = "Decode";
// Timestamp units per stored frame: packets with consecutive ids lie 60 apart, and the margins and
// buffered spans below count in the same unit.
constexpr uint32_t kSpan = 60;
// Stored jitter entries: codec byte, frame-count byte, then the payload.
constexpr size_t kEntryHeader = 2;
// addPacket cuts a stored payload to 1024 bytes and decodeNext reads into a buffer of this size,
// so both have to use the same limit.
constexpr size_t kMaxEntry = kEntryHeader + 1024;

// Gains are fixed point with 32768 as 1.0, to be applied as a multiply and a shift by 15. The
// curve is a cubic Hermite spline through the nine points.
std::array<uint32_t, 480> buildFadeTable() {
    // Smooth monotone curve through the reference gains, flat at both ends.
    const double xs[] = {0, 20, 80, 160, 240, 320, 400, 478, 479};
    const double ys[] = {0, 154, 2244, 8269, 16464, 24638, 30604, 32767, 32768};
    constexpr int n = 9;
    double slope[n];
    double delta[n - 1];
    for (int i = 0; i < n - 1; ++i) delta[i] = (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]);
    slope[0] = 0.0;
    slope[n - 1] = 0.0;
    // Inner slopes are weighted harmonic means of the two neighbouring secants, which keeps the
    // cubic from overshooting between points. Where the secants change sign or one is flat, the
    // slope is 0, which also avoids dividing by zero.
    for (int i = 1; i < n - 1; ++i) {
        if (delta[i - 1] * delta[i] <= 0) {
            slope[i] = 0;
        } else {
            const double w1 = 2 * (xs[i + 1] - xs[i]) + (xs[i] - xs[i - 1]);
            const double w2 = (xs[i + 1] - xs[i]) + 2 * (xs[i] - xs[i - 1]);
            slope[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i]);
        }
    }
    std::array<uint32_t, 480> table{};
    for (int k = 0; k < 480; ++k) {
        // Finds the segment holding k. For k = 100 it stops at seg 2, from 80 to 160, so t is 20 /
        // 80 = 0.25.
        int seg = 0;
        while (seg < n - 2 && k > xs[seg + 1]) ++seg;
        const double h = xs[seg + 1] - xs[seg];
        const double t = (k - xs[seg]) / h;
        const double t2 = t * t, t3 = t2 * t;
        const double v = (2 * t3 - 3 * t2 + 1) * ys[seg] + (t3 - 2 * t2 + t) * h * slope[seg] +
                         (-2 * t3 + 3 * t2) * ys[seg + 1] + (t3 - t2) * h * slope[seg + 1];
        table[k] = static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 32768L));
    }
    // A running maximum guarantees that the gain does not step down anywhere, whatever the
    // rounding did.
    for (int k = 1; k < 480; ++k) table[k] = std::max(table[k], table[k - 1]);
    return table;
}

bool validCodec(int32_t codec) { return codec >= CODEC_SPEEX_NARROWBAND && codec <= CODEC_OPUS_MUSIC; }
}  // namespace

// The table is built on the first call and shared by all decoders; initialisation of a
// function-local static is thread-safe, and the pointer stays valid until program exit.
const uint32_t* Decode::fadeTable() {
    static const std::array<uint32_t, 480> table = buildFadeTable();
    return table.data();
}

// m_Codec starts at -1, so the first packet read differs from it and triggers changeCodec.
// 0xFFFFFFFF in m_SequenceWraps means no packet id has been seen yet.
Decode::Decode(int32_t codec, bool prebuffer, bool lowRate, bool speexEnhancer)
    : m_Codec(-1),
      m_BurstActive(false),
      m_PrebufferCount(0),
      m_SequenceWraps(0xFFFFFFFF),
      m_LastSequence(0),
      m_LastRead(pbsvc::now()),
      m_PeriodsDelivered(0),
      m_Prebuffer(prebuffer),
      m_LowRate(lowRate),
      m_SpeexEnhancer(speexEnhancer) {
    // Speex mode 0 is narrowband; its decoder can read the narrowband layer embedded in wideband
    // streams, so low-rate output needs no resampling.
    const int32_t setupCodec =
        (m_LowRate && (codec == CODEC_SPEEX_WIDEBAND || codec == CODEC_SPEEX_ULTRAWIDEBAND)) ? 0 : codec;
    // Only sizes are set here, no decoder is built: silence returned before the first packet
    // already needs a period length.
    basicSetup(setupCodec, codec == CODEC_OPUS_MUSIC ? 2 : 1);

    m_JitterBuffer = jitter_buffer_init(static_cast<int>(kSpan));
    JitterBufferPacket dummy{};
    // A direct call to this function turns off the jitter buffer's automatic delay adjustment.
    // From here on the delay changes only where decodeNext asks for it, in quiet audio.
    jitter_buffer_update_delay(m_JitterBuffer, &dummy, nullptr);
    // Stored packets are copied into the buffer (no destroy callback), so a
    // packet the buffer refuses as hopelessly late is never leaked.
    spx_int32_t margin = prebuffer ? 120 : 60;
    // The highest share of late packets, in percent, that the delay estimate may accept.
    // Prebuffered playback trades a wider margin, two packets instead of one, for a looser late
    // rate.
    spx_int32_t lateRate = prebuffer ? 4 : 1;
    jitter_buffer_ctl(m_JitterBuffer, JITTER_BUFFER_SET_MARGIN, &margin);
    if (prebuffer) {
        spx_int32_t lateCost = 120;
        jitter_buffer_ctl(m_JitterBuffer, JITTER_BUFFER_SET_LATE_COST, &lateCost);
    }
    jitter_buffer_ctl(m_JitterBuffer, JITTER_BUFFER_SET_MAX_LATE_RATE, &lateRate);

    m_SpeexBits = new SpeexBits;
    speex_bits_init(m_SpeexBits);

    int err = 0;
    // The CELT decoder is created once and survives codec changes, unlike the Speex and Opus ones.
    // If setup fails, the pointer stays null, the other codecs still work and changeCodec refuses
    // CELT.
    m_CeltMode = vmxcelt_celt_mode_create(CELT_MODE_SAMPLE_RATE, CELT_MODE_FRAME_SIZE, &err);
    if (!m_CeltMode || err != 0) {
        pbsvc::log("Failed to initialise Mode", pbsvc::ERROR, kWord, 0);
        vmxcelt_celt_mode_destroy(m_CeltMode);
        m_CeltMode = nullptr;
    } else {
        m_CeltDecoder = vmxcelt_celt_decoder_create_custom(m_CeltMode, 1, &err);
        if (!m_CeltDecoder || err != 0) {
            pbsvc::log("Failed to initialise Mode", pbsvc::ERROR, kWord, 0);
            vmxcelt_celt_decoder_destroy(m_CeltDecoder);
            m_CeltDecoder = nullptr;
        }
    }
}

Decode::~Decode() {
    if (m_OpusDecoder) opus_decoder_destroy(m_OpusDecoder);
    if (m_SpeexDecoder) speex_decoder_destroy(m_SpeexDecoder);
    speex_bits_destroy(m_SpeexBits);
    delete m_SpeexBits;
    jitter_buffer_destroy(m_JitterBuffer);
    // The decoder was created from the mode, so it goes first.
    vmxcelt_celt_decoder_destroy(m_CeltDecoder);
    vmxcelt_celt_mode_destroy(m_CeltMode);
}

// Sets the format without touching a decoder. Each known codec gets a 20 ms period, such as 160
// samples at 8000 Hz or 960 at 48000 Hz; for two-channel music at 48000 Hz that makes 960 * 2 * 2
// = 3840 bytes.
void Decode::basicSetup(int32_t codec, uint32_t channels) {
    PB_ASSERT_TEXT(channels == 1 || channels == 2, "channels == 1 || channels ==2", kWord);
    m_BitsPerSample = 16;
    m_Channels = (channels == 2) ? 2 : 1;
    switch (codec) {
        case CODEC_SPEEX_NARROWBAND: m_SampleRate = 8000; m_PeriodSizeInSamples = 160; break;
        case CODEC_SPEEX_WIDEBAND: m_SampleRate = 16000; m_PeriodSizeInSamples = 320; break;
        case CODEC_SPEEX_ULTRAWIDEBAND: m_SampleRate = 32000; m_PeriodSizeInSamples = 640; break;
        case CODEC_CELT_MONO: m_SampleRate = 48000; m_PeriodSizeInSamples = 960; break;
        case CODEC_OPUS_VOICE:
        case CODEC_OPUS_MUSIC:
            m_SampleRate = m_LowRate ? 8000 : 48000;
            m_PeriodSizeInSamples = m_SampleRate / 50;
            break;
        default:
            // Callers only set up known codecs; keep a usable narrowband period
            // so that silence stays whole periods.
            pbsvc::log("Invalid codec specified", pbsvc::WARNING, kWord, 0);
            m_SampleRate = 8000;
            m_PeriodSizeInSamples = 160;
            m_Channels = 1;
            break;
    }
    // Only the music codec decodes two channels; the callers ask for two with
    // no other. Kept at one channel after the report: a mono decoder's output
    // in periods sized for two would leave half of each period unwritten.
    PB_ASSERT_TEXT(m_Channels == 1 || codec == CODEC_OPUS_MUSIC, "m_Channels==1 || codec == CODEC_OPUS_MUSIC", kWord);
    if (codec != CODEC_OPUS_MUSIC) m_Channels = 1;
    m_PeriodSizeInBytes = m_PeriodSizeInSamples * m_Channels * 2;
}

// Rebuilds the decoder for a codec or channel count, losing the old Speex or Opus state. Any
// failure leaves m_Codec at -1, so the next packet read tries again.
void Decode::changeCodec(int32_t codec, uint32_t channels) {
    const int32_t effective =
        (m_LowRate && (codec == CODEC_SPEEX_WIDEBAND || codec == CODEC_SPEEX_ULTRAWIDEBAND)) ? 0 : codec;
    basicSetup(effective, channels);
    // Both pointers are cleared before a new decoder is made, because decodeNext and concealInto
    // pick the decoding path by which one is set.
    if (m_SpeexDecoder) {
        speex_decoder_destroy(m_SpeexDecoder);
        m_SpeexDecoder = nullptr;
    }
    if (m_OpusDecoder) {
        opus_decoder_destroy(m_OpusDecoder);
        m_OpusDecoder = nullptr;
    }
    if (effective >= CODEC_SPEEX_NARROWBAND && effective <= CODEC_SPEEX_ULTRAWIDEBAND) {
        // The codec id is passed straight on as the Speex mode id, so the three Speex ids have to
        // match the library's numbering.
        m_SpeexDecoder = speex_decoder_init(speex_lib_get_mode(effective));
        if (!m_SpeexDecoder) {
            pbsvc::log("Failed to initialise speex decoder (are you out of memory?)", pbsvc::ERROR, kWord, 0);
            m_Codec = -1;
            return;
        }
        int enh = m_SpeexEnhancer ? 1 : 0;
        speex_decoder_ctl(m_SpeexDecoder, SPEEX_SET_ENH, &enh);
        int var = 0;
        speex_decoder_ctl(m_SpeexDecoder, SPEEX_GET_FRAME_SIZE, &var);
        PB_ASSERT_TEXT(m_PeriodSizeInSamples == static_cast<uint32_t>(var), "m_PeriodSizeInSamples == var", kWord);
    } else if (effective == CODEC_CELT_MONO) {
        if (!m_CeltDecoder) {
            pbsvc::log("CELT codec was not initalised correctly", pbsvc::WARNING, kWord, 0);
            m_Codec = -1;
            return;
        }
    } else if (effective == CODEC_OPUS_VOICE || effective == CODEC_OPUS_MUSIC) {
        int err = OPUS_OK;
        // Opus decodes any stream to the rate and channel count given here, so low-rate output and
        // mono playback of music need no conversion afterwards.
        m_OpusDecoder = opus_decoder_create(static_cast<opus_int32>(m_SampleRate), static_cast<int>(m_Channels), &err);
        if (err != OPUS_OK || !m_OpusDecoder) {
            pbsvc::log("Failed to initialise OPUS decoder", pbsvc::ERROR, kWord, 0);
            if (m_OpusDecoder) opus_decoder_destroy(m_OpusDecoder);
            m_OpusDecoder = nullptr;
            m_Codec = -1;
            return;
        }
    } else {
        pbsvc::log("Invalid codec encountered", pbsvc::WARNING, kWord, 0);
        m_Codec = -1;
        return;
    }
    // Stores the codec asked for, not the effective one: decodeNext compares it with the codec
    // byte of each entry, and a low-rate wideband stream would otherwise rebuild its decoder on
    // every packet.
    m_Codec = codec;
}

void Decode::setMargin(int32_t margin) {
    spx_int32_t m = margin;
    jitter_buffer_ctl(m_JitterBuffer, JITTER_BUFFER_SET_MARGIN, &m);
}

// Returns false only for a stale decoder. Packets dropped for other reasons, null included, still
// answer true, so the caller keeps the decoder.
bool Decode::addPacket(std::unique_ptr<VoicePacket> packet) {
    if (!packet) return true;
    if (pbsvc::now() >= m_LastRead.load() + playback_constants::kStaleMs) {
        // Reported once; the registry removes a stale decoder on this answer.
        if (!m_StaleReported.exchange(true)) {
            pbsvc::log(std::string("Stale Decoder detected, terminating it. Was ever active = ") +
                           (m_BurstActive.load() ? "1" : "0"),
                       pbsvc::ERROR, kWord, 0);
        }
        return false;
    }
    const uint32_t size = packet->getVoicePayloadSize();
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        // While an end mark is pending, another empty packet is taken as a repeat and dropped. A
        // voice packet means that talk goes on, so the margin that the end mark set to 0 is raised
        // again.
        if (!m_EndMarks.empty()) {
            if (size == 0) return true;
            setMargin(60);
        }
    }
    if (size != 0) {
        const uint32_t n = packet->getVoiceFrameCount();
        if (n == 0 || !validCodec(packet->getVoiceCodec())) {
            // Nothing decodable: the gap is concealed like a lost frame. A frame
            // count of 0 from the network would otherwise divide the payload by
            // zero when the packet is read, and an unknown codec would throw away
            // the sender's decoder state for a packet no codec can read.
            pbsvc::log("Dropping undecodable voice packet", pbsvc::WARNING, kWord, 0);
            return true;
        }
        if (n > 1) {
            // Three frames in 90 bytes with id 10 become packets 10, 11 and 12 of 30 bytes each; a
            // remainder is left out and ids wrap after 65535. A length of 0 must stop here, since
            // an empty part would be stored as an end of talk.
            const uint32_t length = size / n;
            if (length == 0) return true;
            for (uint32_t i = 0; i < n; ++i) {
                auto part = std::make_unique<VoicePacket>(
                    packet->getPacketType(), static_cast<uint16_t>(packet->getVoicePacketID() + i),
                    packet->getVoiceClientID(), packet->getVoiceCodec(), 1, packet->getVoicePayload() + i * length,
                    length);
                // Each part has a frame count of 1, so the recursion goes one level deep.
                addPacket(std::move(part));
            }
            return true;
        }
    }

    const uint16_t s = packet->getVoicePacketID();
    uint32_t w;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        if (m_SequenceWraps == 0xFFFFFFFF) {
            m_LastSequence = s;
            m_SequenceWraps = 0;
        }
        // The signed 16-bit difference tells newer from late ids across a wrap. After 65535, id 0
        // gives d = 1 and raises the wrap count. With last id 2, a late 65534 gives d = -4 and
        // belongs to the previous wrap; m_LastSequence stays at 2.
        const int16_t d = static_cast<int16_t>(static_cast<uint16_t>(s - m_LastSequence));
        w = m_SequenceWraps;
        if (d < 0 && s > m_LastSequence) {
            w = w - 1;
        } else if (d > 0) {
            if (s < m_LastSequence) {
                ++m_SequenceWraps;
                w = m_SequenceWraps;
            }
            m_LastSequence = s;
        }
    }
    // Unsigned arithmetic keeps the distances right across wraps: id 65535 gives 3932100 and the
    // following id 0, with w = 1, gives 3932160, exactly one span later.
    const uint32_t timestamp = (w * 65536u + s) * kSpan;

    std::vector<char> entry(kEntryHeader + std::min<size_t>(size, kMaxEntry - kEntryHeader));
    entry[0] = static_cast<char>(packet->getVoiceCodec());
    // This is 1 in either case, since counts of 0 and above 1 have returned earlier for packets
    // with a payload.
    entry[1] = static_cast<char>(size == 0 ? 1 : packet->getVoiceFrameCount());
    if (size) std::memcpy(entry.data() + kEntryHeader, packet->getVoicePayload(), entry.size() - kEntryHeader);

    // The mark and its packet are stored under one lock, so decodeNext cannot see one without the
    // other.
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (size == 0) {
        m_EndMarks.push_back(timestamp);
        setMargin(0);
    }
    JitterBufferPacket jp{};
    jp.data = entry.data();
    jp.len = static_cast<spx_uint32_t>(entry.size());
    jp.timestamp = timestamp;
    jp.span = kSpan;
    jp.sequence = s;
    jitter_buffer_put(m_JitterBuffer, &jp);
    return true;
}

uint32_t Decode::getRemainingSpan(uint32_t span) {
    // The jitter buffer only takes the remaining span into account; it reports nothing back.
    jitter_buffer_remaining_span(m_JitterBuffer, span);
    return 0;
}

// Counts stored packets, so a missing one adds nothing and an end packet counts like voice: five
// packets give 300.
uint32_t Decode::getBufferedSpan() {
    if (m_Terminated) return 0;
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    spx_int32_t count = 0;
    jitter_buffer_ctl(m_JitterBuffer, JITTER_BUFFER_GET_AVAILABLE_COUNT, &count);
    return static_cast<uint32_t>(count) * kSpan;
}

void Decode::terminate() { m_Terminated = true; }

// Tells the jitter buffer that one period has passed. Each path of decodeNext that reads the
// buffer ticks once before it returns; the early returns for a terminated or prebuffering decoder
// do neither.
void Decode::tick() {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    jitter_buffer_tick(m_JitterBuffer);
}

// Lowers channels to what the decoder has, and never raises it: a request for two from a mono
// decoder comes back as one.
std::vector<int16_t> Decode::silence(int32_t& channels) {
    const int32_t c = std::min<int32_t>(std::max<int32_t>(static_cast<int32_t>(m_Channels), 1), channels);
    channels = c;
    return std::vector<int16_t>(static_cast<size_t>(m_PeriodSizeInSamples) * static_cast<size_t>(c), 0);
}

// Stride through the 480-entry table: the fade covers 480 samples at 48000 and 32000 Hz, 160 at
// 16000 and 80 at 8000. Each fits in one period, which fadeIn relies on because it is given no
// length.
uint32_t Decode::fadeStep() {
    switch (m_SampleRate) {
        case 48000:
        case 32000: return 1;
        case 16000: return 3;
        case 8000: return 6;
        default:
            PB_ASSERT(m_SampleRate == 8000, kWord);
            return 6;
    }
}

void Decode::fadeIn(int16_t* buffer, uint32_t channels) {
    const uint32_t step = fadeStep();
    const uint32_t* table = fadeTable();
    PB_ASSERT_TEXT(channels == 1 || channels == 2, "channels == 2", kWord);
    const uint32_t c = channels == 1 ? 1 : 2;
    for (uint32_t k = 0; k * step < 480; ++k) {
        // A sample of 10000 at table index 240, gain 16464, becomes 5024. The product of a 16-bit
        // sample and at most 32768 fits in 32 bits.
        const int32_t g = static_cast<int32_t>(table[k * step]);
        for (uint32_t ch = 0; ch < c; ++ch) buffer[k * c + ch] = static_cast<int16_t>((buffer[k * c + ch] * g) >> 15);
    }
}

void Decode::fadeOut(int16_t* buffer, uint32_t channels, uint32_t frames) {
    const uint32_t step = fadeStep();
    const uint32_t* table = fadeTable();
    PB_ASSERT_TEXT(channels == 1 || channels == 2, "channels == 2", kWord);
    const uint32_t c = channels == 1 ? 1 : 2;
    // Walks the table forward and the audio backward, so the last frame gets gain 0. The bound on
    // frames keeps f from wrapping below zero.
    for (uint32_t k = 0; k * step < 480 && k < frames; ++k) {
        const uint32_t f = frames - 1 - k;
        const int32_t g = static_cast<int32_t>(table[k * step]);
        for (uint32_t ch = 0; ch < c; ++ch) buffer[f * c + ch] = static_cast<int16_t>((buffer[f * c + ch] * g) >> 15);
    }
}

// Passing no data makes each codec extrapolate from its own state, so this only sounds right on
// the decoder that produced the preceding audio. On false the caller keeps its silence.
bool Decode::concealInto(int16_t* out) {
    // out holds one period at m_Channels channels.
    const int period = static_cast<int>(m_PeriodSizeInSamples);
    // "Unknown codec type" is logged at ERROR, not CRITICAL: a decoder
    // without codec comes from a voice packet whose codec byte this client
    // does not know, and a CRITICAL line would let another client end the
    // process by sending one.
    if (m_Codec == -1) {
        pbsvc::log("Unknown codec type", pbsvc::ERROR, kWord, 0);
        return false;
    }
    if (m_SpeexDecoder) {
        speex_decode_int(m_SpeexDecoder, nullptr, out);
        return true;
    }
    if (m_Codec == CODEC_CELT_MONO) {
        if (vmxcelt_celt_decode(m_CeltDecoder, nullptr, 0, out, period) != period) {
            pbsvc::log("Could not interpolate CELT sound data, padding silence.", pbsvc::WARNING, kWord, 0);
            return false;
        }
        return true;
    }
    if (m_OpusDecoder) {
        if (opus_decode(m_OpusDecoder, nullptr, 0, out, period, 0) != period) {
            pbsvc::log("Could not decode OPUS sound data, padding silence.", pbsvc::WARNING, kWord, 0);
            return false;
        }
        return true;
    }
    pbsvc::log("Unknown codec type", pbsvc::ERROR, kWord, 0);
    return false;
}

// Delivers the next entry, or one period of silence or concealment. channels goes in as the count
// wanted and comes out as the count delivered.
std::vector<int16_t> Decode::decodeNext(bool& concealed, bool& bufferEmpty, bool& waiting, bool& talkEnded,
                                        uint32_t& frames, int32_t& channels) {
    m_LastRead = pbsvc::now();
    concealed = bufferEmpty = waiting = talkEnded = false;
    frames = 1;
    channels = std::clamp<int32_t>(channels, 1, 2);

    if (m_Terminated) {
        concealed = bufferEmpty = talkEnded = true;
        return silence(channels);
    }
    if (m_Prebuffer) {
        // Holds playback back until more than 300 units, so six packets, are stored, or for at
        // most six calls. The 301 set below closes this gate for good.
        if (m_PrebufferCount <= 300 && getBufferedSpan() <= 300) {
            m_PrebufferCount += 60;
            concealed = waiting = true;
            return silence(channels);
        }
        m_PrebufferCount = 301;
    }

    std::vector<char> entry(kMaxEntry);
    JitterBufferPacket jp{};
    jp.data = entry.data();
    jp.len = static_cast<spx_uint32_t>(entry.size());
    int status;
    bool hadMarks;
    bool burstEnds = false;
    size_t marksLeft;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        status = jitter_buffer_get(m_JitterBuffer, &jp, static_cast<spx_int32_t>(kSpan), nullptr);
        hadMarks = !m_EndMarks.empty();
        const uint32_t t = jp.timestamp;
        for (size_t i = 0; i < m_EndMarks.size();) {
            // The unsigned difference keeps marks from 0 to 3000 units ahead and drops the rest.
            // With t = 600, a mark at 660 stays and shows that this packet is the burst's last;
            // one at 540 gives 4294967236 and goes.
            if (static_cast<uint32_t>(m_EndMarks[i] - t) < 3001u) {
                if (m_EndMarks[i] == t + kSpan) burstEnds = true;
                ++i;
            } else {
                // The last mark fills the hole, and i stays put so that the moved one is checked
                // too.
                m_EndMarks[i] = m_EndMarks.back();
                m_EndMarks.pop_back();
            }
        }
        marksLeft = m_EndMarks.size();
    }
    bufferEmpty = getBufferedSpan() == 0;

    std::vector<int16_t> out;
    bool lost = status != JITTER_BUFFER_OK;
    if (!lost && jp.len < kEntryHeader) lost = true;
    if (!lost) {
        const int32_t c = static_cast<uint8_t>(entry[0]);
        const int32_t natural = c == CODEC_OPUS_MUSIC ? 2 : 1;
        // Music decoded in stereo is rebuilt for a caller that wants mono, but a mono codec is not
        // rebuilt for one that wants stereo.
        if (c != m_Codec || (channels != static_cast<int32_t>(m_Channels) && channels <= natural)) {
            changeCodec(c, static_cast<uint32_t>(std::min(channels, natural)));
        }
        channels = static_cast<int32_t>(m_Channels);
        const uint32_t payloadSize = jp.len - kEntryHeader;
        const uint8_t* payload = reinterpret_cast<const uint8_t*>(entry.data() + kEntryHeader);
        frames = std::max<uint32_t>(1, static_cast<uint8_t>(entry[1]));
        const size_t periodSamples = static_cast<size_t>(m_PeriodSizeInSamples) * m_Channels;
        // Zero-filled, so a period that no decoder writes stays silent.
        out.assign(frames * periodSamples, 0);
        if (payloadSize == 0) {
            m_BurstActive = false;
            // The mark of the packet just read is still in the list, so a count of 1 means that no
            // other end is pending.
            if (bufferEmpty) talkEnded = marksLeft == 1;
            tick();
            return out;
        }
        // Packets of several frames are split into single frames on arrival.
        PB_ASSERT_TEXT(frames > 0 && payloadSize % frames == 0,
                       "numberVoicePackets > 0 && voiceDataSize % numberVoicePackets == 0", kWord);
        const uint32_t length = payloadSize / frames;
        bool failed = false;
        for (uint32_t i = 0; i < frames && !failed; ++i) {
            int16_t* period = out.data() + i * periodSamples;
            const uint8_t* data = payload + i * length;
            if (m_Codec == -1) {
                pbsvc::log("Unknown codec type", pbsvc::ERROR, kWord, 0);
            } else if (m_SpeexDecoder) {
                speex_bits_read_from(m_SpeexBits, reinterpret_cast<const char*>(data), static_cast<int>(length));
                speex_decode_int(m_SpeexDecoder, m_SpeexBits, period);
            } else if (m_Codec == CODEC_CELT_MONO) {
                const int r = vmxcelt_celt_decode(m_CeltDecoder, data, static_cast<int>(length), period,
                                                  static_cast<int>(m_PeriodSizeInSamples));
                if (r != static_cast<int>(m_PeriodSizeInSamples)) {
                    pbsvc::log("Could not decode CELT sound data, dropping.", pbsvc::WARNING, kWord, 0);
                    failed = true;
                }
            } else if (m_OpusDecoder) {
                const int r = opus_decode(m_OpusDecoder, data, static_cast<opus_int32>(length), period,
                                          static_cast<int>(m_PeriodSizeInSamples), 0);
                if (r != static_cast<int>(m_PeriodSizeInSamples)) failed = true;
            }
        }
        if (failed) {
            lost = true;
            frames = 1;
        } else {
            const uint32_t totalFrames = frames * m_PeriodSizeInSamples;
            // A burst of a single packet gets both fades; at 48000 Hz they take 480 samples each
            // and just fill the 960 of the period.
            if (!m_BurstActive) {
                m_BurstActive = true;
                fadeIn(out.data(), m_Channels);
            }
            if (burstEnds) {
                m_BurstActive = false;
                fadeOut(out.data(), m_Channels, totalFrames);
            }
        }
    }

    if (lost) {
        // Without a codec there is nothing to extrapolate from, so the caller is told to wait, not
        // that the buffer ran dry.
        if (status != JITTER_BUFFER_OK && m_Codec == -1) {
            tick();
            concealed = waiting = true;
            bufferEmpty = false;
            return silence(channels);
        }
        frames = 1;
        out = silence(channels);
        concealed = true;
        // The end packet itself was missed. hadMarks was taken before old marks were dropped, so a
        // mark this read has just passed still ends the talk.
        if (bufferEmpty && hadMarks) {
            talkEnded = true;
            tick();
            return out;
        }
        if (m_BurstActive) {
            // Concealment writes m_Channels channels, which can be more than out holds, so it goes
            // to its own buffer and stereo is averaged down to mono.
            std::vector<int16_t> full(static_cast<size_t>(m_PeriodSizeInSamples) * m_Channels, 0);
            if (concealInto(full.data())) {
                if (static_cast<uint32_t>(channels) == m_Channels) {
                    out.swap(full);
                } else {
                    for (uint32_t f = 0; f < m_PeriodSizeInSamples; ++f)
                        out[f] = static_cast<int16_t>((full[2 * f] + full[2 * f + 1]) / 2);
                }
            }
        }
        // Only the jitter buffer's own error codes are reported: a frame that
        // failed to decode (status OK) comes from the network's data.
        PB_ASSERT_TEXT(status == JITTER_BUFFER_OK || status == JITTER_BUFFER_MISSING ||
                           status == JITTER_BUFFER_INSERTION,
                       "status == 2", kWord);
    }

    ++m_PeriodsDelivered;
    const size_t count = std::min(out.size(), static_cast<size_t>(m_PeriodSizeInSamples) * static_cast<size_t>(channels));
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum += static_cast<uint64_t>(std::abs(static_cast<int32_t>(out[i])));
    const uint64_t average = count ? sum / count : 0;
    // Changing the delay skips or repeats audio, so it is done only in a nearly silent period: 960
    // samples summing to 8000 average 8 and qualify. The first four periods are left out.
    if (m_PeriodsDelivered > 4 && average < 10) {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        JitterBufferPacket dummy{};
        jitter_buffer_update_delay(m_JitterBuffer, &dummy, nullptr);
    }
    tick();
    return out;
}
