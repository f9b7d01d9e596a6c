/*
 * Turns the decoded voice of one speaker into output for the mixer. The channel's callback enters
 * fillChannel, which has fillbuffer collect the requested frames, brings them to one channel
 * layout, runs the optional hook and converts them to the device's speakers. fillbuffer first
 * waits for a pre-buffer, then alternates between pulling from the resample stage and decoding
 * another batch. The run list links the two methods, as it tells which stretches of the packed
 * work buffer are mono or stereo. A sender whose voice has ended adds itself to the record's
 * finished list.
 */
#include "client/clientlib/sound/playback/senderdata.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "client/clientlib/sound/playback/decodebase.h"
#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/playback/playbackconstants.h"
#include "client/clientlib/sound/playback/playbackservices.h"
#include "client/clientlib/sound/playback/sendercontext.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"

namespace {
const char* const kWord = "GenericPlayback";
}

// Maps 0 to 3 and passes 1 and 2 through; other values are reported and give 0.
uint32_t monoDestinationToConverterMode(uint32_t monoDestination) {
    switch (monoDestination) {
        case 0: return 3;
        case 1: return 1;
        case 2: return 2;
        default:
            PB_ASSERT(false, kWord);
            return 0;
    }
}

// The wait in output frames, with a floor of 30 ms. At 48000 Hz, 10 ms is raised to 30 ms and
// gives 1440, while 100 ms gives 4800.
int32_t SenderData::preBufferTarget(int32_t bufferTimeMs, int32_t outputRate) {
    return static_cast<int32_t>(std::max(30, bufferTimeMs) / 1000.0 * outputRate);
}

SenderData::SenderData(SenderContext* record, std::shared_ptr<DecodeBase> decoder, int32_t senderKey,
                       bool prioritySpeaker, int32_t outputRate, int32_t bufferTimeMs, DecodeManager* decodeManager,
                       uint64_t handlerId)
    : m_Record(record),
      m_Decoder(std::move(decoder)),
      m_SenderKey(senderKey),
      m_PrioritySpeaker(prioritySpeaker),
      m_Channel(
          [this](int16_t* buffer, int32_t frames, int32_t channels, const uint32_t* speakers, uint32_t* fillMask,
                 const SoundRender3DInfo* listener, const SpeakerChannelInfo& layout) {
              fillChannel(buffer, frames, channels, speakers, fillMask, listener, layout);
          },
          static_cast<uint32_t>(outputRate), playback_constants::kFadeTimeMs),
      m_OutputRate(outputRate),
      m_PreBufferTarget(preBufferTarget(bufferTimeMs, outputRate)),
      m_DecodeManager(decodeManager),
      m_HandlerId(handlerId) {}

SenderData::~SenderData() = default;

// Writes exactly `frames` frames, as voice or silence, and records them in runs. Mono takes one
// sample per frame and stereo two, packed without gaps, so the buffer must have room for two
// samples per frame.
void SenderData::fillbuffer(int16_t* buffer, int32_t frames, std::vector<uint32_t>& runs, int32_t outputChannels) {
    if (frames <= 0) return;
    bool bufferEmpty = false;
    bool talkEnded = false;
    bool decoded = false;
    // Silence is written as mono, so count is both frames and samples. It extends a preceding mono
    // run, or opens a new one after stereo.
    auto silenceRest = [&](int16_t* at, int32_t count) {
        std::memset(at, 0, sizeof(int16_t) * static_cast<size_t>(count));
        if (runs.empty() || (runs.back() & 1u) != 0) runs.push_back(static_cast<uint32_t>(count) * 2);
        else runs.back() += static_cast<uint32_t>(count) * 2;
    };
    if (!m_Decoder) {
        PB_ASSERT_TEXT(m_Decoder != 0, "p_Decoder != 0", kWord);
        silenceRest(buffer, frames);
        return;
    }
    if (m_PreBufferTarget > 0) {
        // Signed arithmetic: with less than one frame buffered the difference
        // is negative and must count as nothing buffered.
        const int64_t spanAhead = static_cast<int64_t>(m_Decoder->getBufferedSpan()) -
                                  static_cast<int64_t>(m_Decoder->getFrameSpan());
        // The share of the maximum span that is filled, scaled by the output rate: a quarter full
        // at 48000 Hz counts as 12000 frames.
        const int32_t buffered = spanAhead <= 0 ? 0
                                                : static_cast<int32_t>(static_cast<float>(spanAhead) /
                                                                       static_cast<float>(m_Decoder->getMaxBufferSpan()) *
                                                                       static_cast<float>(m_OutputRate));
        if (buffered >= m_PreBufferTarget) {
            // Enough is buffered, so decoding starts within this same call, and a target of 0
            // keeps later calls out of this branch.
            m_PreBufferTarget = 0;
        } else {
            // Silent frames count towards the target too, so a short utterance that never fills
            // the buffer is still played. With a target of 1440 and fills of 480, three calls are
            // silent and the fourth decodes.
            m_PreBufferCounter += frames;
            if (m_PreBufferCounter >= m_PreBufferTarget) m_PreBufferTarget = 0;
            std::memset(buffer, 0, sizeof(int16_t) * static_cast<size_t>(frames));
            runs.push_back(static_cast<uint32_t>(frames) * 2);
            return;
        }
    }
    int16_t* position = buffer;
    int32_t remaining = frames;
    if (remaining > playback_constants::kMaxFillFrames) {
        pbsvc::log("fillbuffer asked for more samples than is reasonable (" + std::to_string(frames) + " vs " +
                       std::to_string(playback_constants::kMaxFillFrames) + ")",
                   pbsvc::WARNING, kWord, 0);
        // The excess goes out as silence at the front, so the voice fills the end of the buffer
        // and joins up with the next fill.
        const int32_t excess = remaining - playback_constants::kMaxFillFrames;
        silenceRest(position, excess);
        position += excess;
        remaining = playback_constants::kMaxFillFrames;
    }
    // Every batch yields at least 10 ms of output, so this bound is never
    // reached by a working decoder; it only stops a broken one.
    int32_t batchesLeft = remaining / 480 + 8;
    while (remaining > 0) {
        // Leftovers of the previous batch go out before anything new is decoded, since setInput
        // would discard them.
        const int32_t got = m_Resample.pull(position, static_cast<uint32_t>(remaining), runs);
        if (got != 0) {
            remaining -= got;
            // The last run belongs to the frames just pulled, so its low bit gives the samples per
            // frame to skip.
            position += static_cast<ptrdiff_t>(got) * static_cast<ptrdiff_t>(runs.back() & 1u ? 2 : 1);
        }
        if (remaining < 1) break;
        if (batchesLeft-- <= 0) {
            silenceRest(position, remaining);
            break;
        }
        // Limited to mono or stereo because a run can describe nothing else: 6 output channels
        // become 2, and 0 becomes 1.
        int32_t channels = std::min(2, std::max(1, outputChannels));
        bool concealed = false, waiting = false;
        uint32_t periods = 0;
        std::vector<int16_t> batch = m_Decoder->decodeNext(concealed, bufferEmpty, waiting, talkEnded, periods, channels);
        decoded = true;
        const uint32_t inLength = m_Decoder->m_PeriodSizeInSamples * periods;
        PB_ASSERT_TEXT(periods > 0, "numberPeriods>0", kWord);
        PB_ASSERT_TEXT(inLength > 0, "in_length>0", kWord);
        // Nothing to resample would loop here for ever: the rest is silence.
        if (periods == 0 || inLength == 0 || channels < 1 || batch.size() < static_cast<size_t>(inLength) * channels) {
            pbsvc::log("decoder delivered an empty batch", pbsvc::ERROR, kWord, 0);
            silenceRest(position, remaining);
            break;
        }
        m_Resample.setInput(std::move(batch), inLength, static_cast<uint32_t>(channels), m_Decoder->m_SampleRate,
                            static_cast<uint32_t>(m_OutputRate));
        // One bit per batch, newest lowest: 1 for real voice, 0 for concealment.
        m_VoiceHistory = (m_VoiceHistory << 1) | (concealed ? 0u : 1u);
    }
    // The voice is over when the decoder's buffer is empty and either the talk has ended or the
    // last six batches were concealed. `decoded` ensures that the flags come from a batch of this
    // call, and m_Finished keeps the sender from being listed twice.
    if (decoded && bufferEmpty && (talkEnded || (m_VoiceHistory & 0x3F) == 0) && !m_Finished) {
        // If the manager declines the removal, nothing is marked and a later fill that decodes
        // tries again. Without a manager the sender finishes directly.
        if (!m_DecodeManager ||
            m_DecodeManager->removeDecoder(m_HandlerId, m_SenderKey, false, m_Decoder.get())) {
            m_Channel.requestDeactivation();
            m_Finished = true;
            m_Record->m_FinishedSenders.push_back(this);
        }
    }
}

void SenderData::fillChannel(int16_t* buffer, int32_t frames, int32_t channels, const uint32_t*, uint32_t* fillMask,
                             const SoundRender3DInfo*, const SpeakerChannelInfo& layout) {
    if (frames <= 0) return;
    // Room for stereo, the widest form the work buffer can take. It grows when needed and is
    // reused afterwards.
    const size_t need = static_cast<size_t>(frames) * 2;
    if (m_WorkBuffer.size() < need) m_WorkBuffer.assign(need, 0);
    int16_t* work = m_WorkBuffer.data();
    std::vector<uint32_t> runs;
    fillbuffer(work, frames, runs, channels);
    if (runs.empty()) {
        PB_ASSERT_TEXT(runs.size() == 1, "sampleCountAndChannels.size()==1", kWord);
        return;
    }
    int32_t workChannels;
    if (runs.size() == 1) {
        workChannels = (runs[0] & 1u) ? 2 : 1;
    } else {
        int64_t total = 0;
        // Counts the samples in the packed buffer, which is where reading from the end starts.
        for (uint32_t r : runs) total += static_cast<int64_t>(r >> 1) * ((r & 1u) ? 2 : 1);
        int64_t w = 2 * static_cast<int64_t>(frames);
        // Spreads mixed runs to stereo in place. Going from the last run to the first keeps the
        // write position at or beyond the read position, so unread samples are not overwritten.
        // For 100 mono then 60 stereo frames (runs 200 and 121), total is 220 and w is 320: the
        // stereo run moves from 100 to 200, then the mono samples spread over 0 to 199.
        for (size_t k = runs.size(); k-- > 0;) {
            const int64_t runFrames = runs[k] >> 1;
            const bool stereo = runs[k] & 1u;
            w -= 2 * runFrames;
            total -= runFrames * (stereo ? 2 : 1);
            if (stereo) {
                // Source and destination may overlap, which memmove allows and memcpy does not.
                std::memmove(work + w, work + total, sizeof(int16_t) * static_cast<size_t>(2 * runFrames));
            } else {
                // Backwards for the same reason: frame f is written to 2f and 2f + 1, which would
                // destroy later mono samples in a forward pass.
                for (int64_t f = runFrames; f-- > 0;) {
                    const int16_t s = work[total + f];
                    work[w + 2 * f] = s;
                    work[w + 2 * f + 1] = s;
                }
            }
        }
        workChannels = 2;
    }
    // The hook sees the voice before it is spread over the device's speakers, and its edits in
    // place carry into the output.
    if (m_PlaybackHook) m_PlaybackHook(work, frames, workChannels);
    const uint32_t inputMask = workChannels == 1 ? SPEAKER_MONO : (SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT);
    const uint32_t monoCode = monoDestinationToConverterMode(m_Record->m_OrdinaryVoiceMixer.getMonoSpeakerDestination());
    // The converter is kept between fills and rebuilt when the input layout, the device's speakers
    // or the mono destination changes.
    if (!m_Converter || m_Converter->inputMask() != inputMask || m_Converter->outputMask() != layout.m_ChannelMask ||
        m_ConverterMonoCode != monoCode) {
        m_Converter = GenericChannelConverter::create(inputMask, layout.m_ChannelMask, monoCode);
        m_ConverterMonoCode = monoCode;
    }
    // Without a converter for this layout, the sender adds nothing to the buffer or the fill mask.
    if (!m_Converter) return;
    m_Converter->convert(work, buffer, frames, fillMask);
}
