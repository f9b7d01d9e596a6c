/*
 * Holds what one sound device offers and has open in each direction, index 0 for playback and 1
 * for capture, and converts audio between the device's format and 16-bit samples. Opening a
 * direction builds a format instance and a matching state with buffers and converters; closing
 * drops the record's references to them. The audio functions work on the instance and state passed
 * in, not on the record's fields, so a caller that holds its own copies can finish while the
 * record is closed. Playback pulls from the playback manager and picks one of four routes by
 * sample rate and width; capture converts a block and queues it for the capture manager. Nothing
 * here locks a state, and pulls change its counters and buffers, so two pulls on one state must
 * not overlap.
 */
#include "client/clientlib/sound/devices/sounddevicemanagerinfo.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "client/clientlib/sound/devices/sounddeviceconstants.h"
#include "client/clientlib/sound/devices/soundlog.h"

namespace {
const std::string kChannel = "SoundDevManager";

// A pass that makes no output is retried; this many in a row means the
// resampler's bookkeeping and ours disagree, and the pull gives up on the
// rest of the period (silence) rather than spin on the audio thread.
constexpr int kMaxStalledPasses = 8;

// Works on interleaved 16-bit frames, where channel c of frame f sits at f * channels + c. The
// indices in which must be below channels, as those from unfilledChannelIndices are.
void zeroChannels(int16_t* frames, uint32_t count, uint32_t channels, const std::vector<uint32_t>& which) {
    if (which.empty()) return;
    for (uint32_t f = 0; f < count; ++f)
        for (uint32_t c : which) frames[size_t(f) * channels + c] = 0;
}
}  // namespace

// Lists the channels whose bit is clear in filledChannels. With 6 channels and a mask of 0x3 the
// result is 2, 3, 4, 5. The mask has 32 bits, so channels from 32 up are not reported.
std::vector<uint32_t> unfilledChannelIndices(uint32_t channels, uint32_t filledChannels) {
    std::vector<uint32_t> result;
    for (uint32_t c = 0; c < channels && c < 32; ++c)
        if (!(filledChannels & (1u << c))) result.push_back(c);
    return result;
}

// A shift by 32 or more is undefined for a 32-bit value, hence the separate case. 6 channels give
// 0x3F, and 0 channels give 0.
uint32_t allChannelsMask(uint32_t channels) { return channels >= 32 ? 0xFFFFFFFFu : ((1u << channels) - 1u); }

uint32_t speakerBitCount(uint32_t mask) { return uint32_t(std::popcount(mask)); }

// Marks one direction as supported but leaves it closed. A device that works both ways gets its
// second direction through addMode.
SoundDeviceManagerInfo::SoundDeviceManagerInfo(const std::string& displayName, int modeIndex, bool isDefault,
                                               bool hidden)
    : m_Name(displayName), m_Hidden(hidden) {
    m_Info[modeIndex].m_Supported = true;
    m_Info[modeIndex].m_IsDefault = isDefault;
}

// A custom device counts as open in both directions from the start, and openMode and closeMode
// assert that they are not called on one. A rate of 0 marks a direction as unsupported; it still
// gets an instance, so the context can be read, but no state.
SoundDeviceManagerInfo::SoundDeviceManagerInfo(const std::string& displayName, uint32_t context,
                                               uint32_t captureRate, uint32_t captureMask, uint32_t playbackRate,
                                               uint32_t playbackMask, const ChannelConverterFactory& channelConverters)
    : m_Name(displayName), m_IsCustom(true) {
    auto& play = m_Info[0];
    auto& cap = m_Info[1];
    play.m_Open = true;
    play.m_Supported = playbackRate != 0;
    play.m_Instance = std::make_shared<ModeInfoInstance>(
        ModeInfoInstance{context, playbackRate, speakerBitCount(playbackMask), 16});
    cap.m_Open = true;
    cap.m_Supported = captureRate != 0;
    cap.m_Instance =
        std::make_shared<ModeInfoInstance>(ModeInfoInstance{context, captureRate, speakerBitCount(captureMask), 16});
    // The support flag goes in by reference, so a resampler that can't be made turns playback
    // support off again here.
    if (play.m_Supported) m_PlaybackState = initPlaybackBuffers(*play.m_Instance, playbackMask, play.m_Supported);
    if (cap.m_Supported) m_CaptureState = initCaptureState(*cap.m_Instance, captureMask, channelConverters);
}

// Expects that the other direction is already supported and this one is not; a repeated call for
// the same direction trips the assertion.
void SoundDeviceManagerInfo::addMode(int playOrCap, bool isDefault) {
    const int other = playOrCap == 0 ? 1 : 0;
    if (!(!m_Info[playOrCap].m_Supported && m_Info[other].m_Supported))
        soundlog::assertFailed(
            "!m_Info[playOrCap].m_Supported && m_Info[playOrCap == SoundDeviceManager::MODE_PLAYBACK ? "
            "SoundDeviceManager::MODE_CAPTURE : SoundDeviceManager::MODE_PLAYBACK].m_Supported",
            __FILE__, __LINE__, kChannel);
    m_Info[playOrCap].m_IsDefault = isDefault;
    m_Info[playOrCap].m_Supported = true;
}

// Replaces the instance and state of the direction with new ones, so leftover samples and silence
// counts from an earlier opening don't carry over. For playback, a failed resampler clears
// m_Supported while m_Open stays true.
void SoundDeviceManagerInfo::openMode(int modeIndex, uint32_t context, uint32_t sampleRate, uint32_t speakerMask,
                                      uint32_t bitsPerSample, const ChannelConverterFactory& channelConverters) {
    VMX_SOUND_ASSERT(!m_IsCustom, kChannel);
    auto instance = std::make_shared<ModeInfoInstance>(
        ModeInfoInstance{context, sampleRate, speakerBitCount(speakerMask), bitsPerSample});
    auto& entry = m_Info[modeIndex];
    entry.m_Instance = instance;
    entry.m_Open = true;
    if (modeIndex == 0)
        m_PlaybackState = initPlaybackBuffers(*instance, speakerMask, entry.m_Supported);
    else
        m_CaptureState = initCaptureState(*instance, speakerMask, channelConverters);
}

// Only the record's own references go away; an instance or state that someone else still holds
// lives until that holder lets go.
void SoundDeviceManagerInfo::closeMode(int modeIndex) {
    VMX_SOUND_ASSERT(!m_IsCustom, kChannel);
    auto& entry = m_Info[modeIndex];
    entry.m_Instance.reset();
    entry.m_Open = false;
    if (modeIndex == 0) {
        m_PlaybackState.reset();
    } else {
        m_CaptureState.reset();
        // The echo state is tied to the capture stream, so closing playback leaves it in place.
        m_EchoState.reset();
    }
}

// Returns 0 after the assertion when the direction has no instance, for example after closeMode.
uint32_t SoundDeviceManagerInfo::getContext(int modeIndex) const {
    VMX_SOUND_ASSERT_TEXT(m_Info[modeIndex].m_Instance.get(), "m_Info[mode].m_Instance.get()", kChannel);
    return m_Info[modeIndex].m_Instance ? m_Info[modeIndex].m_Instance->m_Context : 0;
}

// Reading the playback entry is enough, because the constructor for custom devices gives both
// directions the same context.
uint32_t SoundDeviceManagerInfo::getCustomContext() const {
    VMX_SOUND_ASSERT(m_IsCustom, kChannel);
    return m_Info[0].m_Instance ? m_Info[0].m_Instance->m_Context : 0;
}

// Allocates just what the route in acquirePlaybackData will use. At the voice rate, 16 bits need
// no buffer and other widths need a convert buffer and a converter. At other rates there is an
// input buffer and a resampler, and widths other than 16 bits add an output buffer and a
// converter.
PlaybackStatePtr SoundDeviceManagerInfo::initPlaybackBuffers(const ModeInfoInstance& instance, uint32_t speakerMask,
                                                             bool& supported) {
    auto state = std::make_shared<PlaybackState>();
    const uint32_t R = instance.m_SampleRate, K = instance.m_Channels, B = instance.m_BitsPerSample;
    state->m_SpeakerInfo = DeviceSpeakerLayout{speakerMask, speakerBitCount(speakerMask)};
    // Starting with the budget used up makes a fresh resampled stream report NO_DATA at once when
    // the mixer has nothing, instead of first playing out a stretch of silence.
    state->m_SilentFrames = PlaybackState::kSilenceBudget;
    if (R == soundconst::kVoiceRate) {
        if (B != 16) {
            state->m_ConvertBuffer.assign(size_t(K) * PlaybackState::kBufferFrames, 0);
            state->m_Converter.reset(SoundBufferConverter::create(16, int32_t(K), int32_t(B), int32_t(K)));
        }
        return state;
    }
    state->m_ResampleInput.assign(size_t(K) * PlaybackState::kBufferFrames, 0);
    if (B != 16) {
        // Room for one full input buffer after resampling, plus 512 spare frames. At twice the
        // voice rate this is 512 + 2 * kBufferFrames. resampledPull caps each pass to this size.
        state->m_ResampleOutputFrames =
            512 + int32_t(float(R) / float(soundconst::kVoiceRate) * float(PlaybackState::kBufferFrames));
        state->m_ResampleOutput.assign(size_t(K) * size_t(state->m_ResampleOutputFrames), 0);
        state->m_Converter.reset(SoundBufferConverter::create(16, int32_t(K), int32_t(B), int32_t(K)));
    }
    int error = 0;
    auto resampler = std::make_unique<PlaybackResampler>(K, soundconst::kVoiceRate, R, &error);
    if (!resampler->valid()) {
        soundlog::write("speex_resampler_init in SoundDeviceManagerInfo::initPlaybackBuffers failed with " +
                            std::to_string(error),
                        soundlog::ERROR, kChannel);
        // The state is still returned, without a resampler, and acquirePlaybackData refuses to
        // serve it.
        supported = false;
    } else {
        // Samples are interleaved and each channel is resampled on its own, so the next sample of
        // a channel lies K samples further on, both in input and output.
        resampler->setStrides(K, K);
        state->m_Resampler = std::move(resampler);
    }
    return state;
}

// Sets up the two capture steps in the order processCaptureData runs them: first the change to 16
// bits with the channel count kept, then the mix down to two channels. An empty factory leaves the
// second step out.
CaptureStatePtr SoundDeviceManagerInfo::initCaptureState(const ModeInfoInstance& instance, uint32_t speakerMask,
                                                         const ChannelConverterFactory& channelConverters) {
    auto state = std::make_shared<CaptureState>();
    const int32_t K = int32_t(instance.m_Channels), B = int32_t(instance.m_BitsPerSample);
    if (B != 16) state->m_Converter.reset(SoundBufferConverter::create(B, K, 16, K));
    if (K > 2 && channelConverters) state->m_ChannelConverter = channelConverters(speakerMask, 0x3, 0);
    return state;
}

// Writes silence to the channels the mask leaves out, directly in the device's own format. The
// byte offset is (f * channels + c) * width: channel 3 of frame 1 in a 6-channel 16-bit stream
// starts at (6 + 3) * 2 = 18.
void SoundDeviceManagerInfo::clearUnfilledChannels(void* buffer, int32_t frames, uint32_t channels,
                                                   uint32_t filledChannels, uint32_t bitsPerSample) {
    const auto which = unfilledChannelIndices(channels, filledChannels);
    if (which.empty() || frames <= 0) return;
    if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32) {
        VMX_SOUND_ASSERT(false, kChannel);
        return;
    }
    const size_t width = bitsPerSample / 8;
    // 8-bit samples are unsigned with their midpoint at 128; the wider formats are signed, so zero
    // bytes are silence.
    const uint8_t silence = bitsPerSample == 8 ? 128 : 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (int32_t f = 0; f < frames; ++f)
        for (uint32_t c : which) std::memset(bytes + (size_t(f) * channels + c) * width, silence, width);
}

// Checks the request, chooses the route and fills what the mixer left empty. On OK the buffer is
// complete; on NO_DATA or an error the caller can't rely on its contents.
uint32_t SoundDeviceManagerInfo::acquirePlaybackData(PlaybackManagerInterface* playback, const std::string& modeName,
                                                     const std::string& deviceId, SoundDataBlock* block,
                                                     const ModeInfoInstancePtr& instance,
                                                     const PlaybackStatePtr& state) {
    if (!instance || !state || !block) return sounderr::INTERNAL_PLAYBACK;
    // A block whose context differs belongs to another opening of the device, whose format may not
    // match this instance.
    if (block->m_Context != instance->m_Context) return sounderr::INTERNAL_PLAYBACK;
    const uint32_t R = instance->m_SampleRate, K = instance->m_Channels, B = instance->m_BitsPerSample;
    const int32_t N = block->frameCount;
    auto* P = static_cast<uint8_t*>(block->samples);
    if (N > 0 && !P) return sounderr::INTERNAL_PLAYBACK;
    // A stream whose converter or resampler could not be made is never served
    // through the part that is missing.
    if ((B != 16 && !state->m_Converter) || (R != soundconst::kVoiceRate && !state->m_Resampler))
        return sounderr::INTERNAL_PLAYBACK;
    uint32_t mask = 0;
    uint32_t result;
    if (R == soundconst::kVoiceRate && B == 16) {
        // A count of 0 or less (a backend or the application's custom-device
        // call can pass one) pulls nothing and leaves the buffer alone: the
        // mixer counts frames unsigned, so a negative count handed on would
        // ask it for about four billion frames into the caller's buffer.
        if (N <= 0) {
            mask = allChannelsMask(K);
            result = sounderr::OK;
        } else {
            result = playback->acquirePlaybackData(modeName, deviceId, state->m_SpeakerInfo,
                                                   reinterpret_cast<int16_t*>(P), N, mask);
        }
    } else if (R == soundconst::kVoiceRate) {
        result = acquirePlaybackDataConvert(playback, modeName, deviceId, P, N, *instance, *state, mask);
    } else if (B == 16) {
        result = acquirePlaybackDataResample(playback, modeName, deviceId, P, N, *instance, *state, mask);
    } else {
        result = acquirePlaybackDataResampleMix(playback, modeName, deviceId, P, N, *instance, *state, mask);
    }
    // Matters for the direct route, where the mixer writes into the device's buffer and may skip
    // channels. The other routes silence those channels themselves and report a full mask, so
    // nothing is left to clear.
    if (result == sounderr::OK) clearUnfilledChannels(P, N, K, mask, B);
    return result;
}

// Pulls 16-bit samples in pieces of at most kBufferFrames and widens or narrows each into the
// output. An error in a later piece ends the call with the earlier pieces already written.
uint32_t SoundDeviceManagerInfo::acquirePlaybackDataConvert(PlaybackManagerInterface* playback,
                                                            const std::string& modeName, const std::string& deviceId,
                                                            uint8_t* output, int32_t frames,
                                                            const ModeInfoInstance& instance, PlaybackState& state,
                                                            uint32_t& filledChannels) {
    const uint32_t K = instance.m_Channels, B = instance.m_BitsPerSample;
    const bool shortRequest = frames <= int32_t(PlaybackState::kBufferFrames);
    int32_t remaining = frames;
    while (remaining > 0) {
        const int32_t chunk = std::min<int32_t>(remaining, PlaybackState::kBufferFrames);
        uint32_t r = playback->acquirePlaybackData(modeName, deviceId, state.m_SpeakerInfo,
                                                   state.m_ConvertBuffer.data(), chunk, filledChannels);
        if (r != sounderr::OK && r != sounderr::NO_DATA) return r;
        // NO_DATA can be passed on only if the whole request fits in one piece, since then nothing
        // has been written yet. A longer request may already hold sound from earlier pieces, so it
        // carries on with silence.
        if (r == sounderr::NO_DATA) {
            if (shortRequest) return r;
            filledChannels = 0;  // the chunk is silence
        }
        // Must come before the conversion: the convert buffer still holds samples of the previous
        // piece in channels the mixer didn't write.
        zeroChannels(state.m_ConvertBuffer.data(), uint32_t(chunk), K, unfilledChannelIndices(K, filledChannels));
        state.m_Converter->convert(state.m_ConvertBuffer.data(), output, chunk);
        // Advances in bytes: 480 frames of 2 channels at 24 bits are 480 * 2 * 24 / 8 = 2880.
        output += size_t(chunk) * K * B / 8;
        remaining -= chunk;
    }
    filledChannels = allChannelsMask(K);
    return sounderr::OK;
}

// The device takes 16 bits, so the resampler writes straight into the device's buffer.
uint32_t SoundDeviceManagerInfo::acquirePlaybackDataResample(PlaybackManagerInterface* playback,
                                                             const std::string& modeName, const std::string& deviceId,
                                                             uint8_t* output, int32_t frames,
                                                             const ModeInfoInstance& instance, PlaybackState& state,
                                                             uint32_t& filledChannels) {
    if (instance.m_BitsPerSample != 16)
        soundlog::assertFailed("modeInstance->m_BitsPerSample == 16", __FILE__, __LINE__, kChannel);
    return resampledPull(false, playback, modeName, deviceId, output, frames, instance, state, filledChannels);
}

// For widths other than 16 bits: the resampler writes into m_ResampleOutput, and the converter
// then carries each pass over to the device's buffer.
uint32_t SoundDeviceManagerInfo::acquirePlaybackDataResampleMix(PlaybackManagerInterface* playback,
                                                                const std::string& modeName,
                                                                const std::string& deviceId, uint8_t* output,
                                                                int32_t frames, const ModeInfoInstance& instance,
                                                                PlaybackState& state, uint32_t& filledChannels) {
    return resampledPull(true, playback, modeName, deviceId, output, frames, instance, state, filledChannels);
}

// Each pass tops up the input buffer from the mixer, resamples every channel, keeps the unused
// input for later and moves the output on, until all frames are produced. Input left at the end
// stays in m_BufferedFrames for the next call, so the sound runs on without gaps between periods.
uint32_t SoundDeviceManagerInfo::resampledPull(bool mix, PlaybackManagerInterface* playback,
                                               const std::string& modeName, const std::string& deviceId,
                                               uint8_t* output, int32_t frames, const ModeInfoInstance& instance,
                                               PlaybackState& state, uint32_t& filledChannels) {
    const uint32_t K = instance.m_Channels, B = instance.m_BitsPerSample, R = instance.m_SampleRate;
    const char* routeName = mix ? "acquirePlaybackDataResampleMix" : "acquirePlaybackDataResample";
    const bool startedEmpty = state.m_BufferedFrames == 0;
    bool open = true;
    if (frames <= 0) {
        filledChannels = allChannelsMask(K);
        return sounderr::OK;
    }
    if (K == 0 || !state.m_Resampler) return sounderr::INTERNAL_PLAYBACK;
    PlaybackResampler& resampler = *state.m_Resampler;
    int16_t* input = state.m_ResampleInput.data();
    const int64_t capacity = PlaybackState::kBufferFrames;
    int32_t N = frames;
    int stalled = 0;
    while (N > 0) {
        const bool passEmpty = state.m_BufferedFrames == 0;
        const int32_t N0 = N;
        // The count covers frames already buffered, so only the difference is fetched: with 500
        // needed and 20 buffered, 480 are pulled, or fewer if the buffer has less space.
        int64_t needed = resampler.inputFramesNeeded(0, uint32_t(N));
        // After a pass without output, asking for at least one frame beyond the buffered ones
        // gives the resampler something new to work on.
        if (stalled > 0) needed = std::max<int64_t>(needed, int64_t(state.m_BufferedFrames) + 1);
        const int64_t space = capacity - state.m_BufferedFrames;
        int64_t chunk = std::max<int64_t>(0, std::min<int64_t>(space, needed - int64_t(state.m_BufferedFrames)));
        // A pass that fills all the space marks a request too big to be treated as plain silence,
        // so NO_DATA is no longer returned from this call.
        if (chunk == space) open = false;

        if (chunk > 0) {
            int16_t* fillAt = input + size_t(state.m_BufferedFrames) * K;
            uint32_t r = playback->acquirePlaybackData(modeName, deviceId, state.m_SpeakerInfo, fillAt,
                                                       int32_t(chunk), filledChannels);
            if (r != sounderr::OK && r != sounderr::NO_DATA) return r;
            if (r == sounderr::NO_DATA) filledChannels = 0;
            if (r == sounderr::NO_DATA && startedEmpty && open) {
                // After sound ends, empty pulls still run through the resampler as silence until
                // the budget is used, which lets the tail held in its memory play out. Only then
                // is NO_DATA returned. The counter runs in input frames and goes back to 0 as soon
                // as data arrives.
                if (state.m_SilentFrames >= PlaybackState::kSilenceBudget) return sounderr::NO_DATA;
                state.m_SilentFrames += int32_t(chunk);
            } else {
                state.m_SilentFrames = 0;
            }
        } else {
            state.m_SilentFrames = 0;
        }

        // With conversion a pass can't exceed the scratch buffer, so a long period takes several
        // passes; without it the output has room for all N remaining frames.
        const uint32_t limit =
            mix ? uint32_t(std::min<int32_t>(N, state.m_ResampleOutputFrames)) : uint32_t(N);
        int16_t* out = mix ? state.m_ResampleOutput.data() : reinterpret_cast<int16_t*>(output);
        uint32_t consumed = 0, produced = 0;
        const auto unfilled = unfilledChannelIndices(K, filledChannels);
        // With older samples in the buffer, an unfilled channel may still hold sound ahead of the
        // new frames, so only the new part is zeroed and the channel is resampled as usual.
        if (!passEmpty) {
            zeroChannels(input + size_t(state.m_BufferedFrames) * K, uint32_t(chunk), K, unfilled);
            state.m_BufferedFrames += uint32_t(chunk);
            for (uint32_t c = 0; c < K; ++c) {
                // Both counts are limits on the way in and results on the way out, so they are set
                // again for each channel. The values the last channel leaves stand for all, which
                // relies on the channels advancing in step.
                consumed = state.m_BufferedFrames;
                produced = limit;
                if (resampler.process(c, input + c, &consumed, out + c, &produced) != 0)
                    soundlog::write(std::string("Error during SoundDeviceManagerInfo:") + routeName,
                                    soundlog::CRITICAL, kChannel);
            }
        } else {
            state.m_BufferedFrames += uint32_t(chunk);
            for (uint32_t c = 0; c < K; ++c) {
                consumed = state.m_BufferedFrames;
                produced = limit;
                // The buffer held nothing before this pass, so a channel the mixer skipped is
                // silent throughout and needs no zeroing before it is resampled.
                const bool filled = c < 32 && (filledChannels & (1u << c));
                int err = filled ? resampler.process(c, input + c, &consumed, out + c, &produced)
                                 : resampler.processSilence(c, &consumed, out + c, &produced);
                if (err != 0)
                    soundlog::write(std::string("Error during SoundDeviceManagerInfo::") + routeName,
                                    soundlog::CRITICAL, kChannel);
            }
        }

        if (mix) state.m_Converter->convert(out, output, int32_t(produced));
        output += size_t(produced) * K * (mix ? B / 8 : 2);

        if (consumed < state.m_BufferedFrames) {
            const uint32_t leftover = state.m_BufferedFrames - consumed;
            // Source and destination can overlap, which memcpy doesn't allow.
            std::memmove(input, input + size_t(consumed) * K, size_t(leftover) * K * sizeof(int16_t));
            state.m_BufferedFrames = leftover;
            if (passEmpty) {
                // processSilence didn't read the buffer, so the skipped channels still hold stale
                // samples there. The next pass will read the leftover as real input, so they are
                // cleared now. With 480 pulled and 470 consumed, the 10 leftover frames are zeroed
                // from the start of the buffer.
                const uint32_t resampledAsSilence = std::min<uint32_t>(leftover, uint32_t(chunk));
                zeroChannels(input + size_t(leftover - resampledAsSilence) * K, resampledAsSilence, K, unfilled);
            }
        } else {
            state.m_BufferedFrames = 0;
        }

        N -= int32_t(produced);
        if (N == 0) {
            // Channels the mixer left empty are already silence in the output,
            // so the whole period counts as filled.
            filledChannels = allChannelsMask(K);
            return sounderr::OK;
        }
        if (N == N0) {
            soundlog::write(std::string(routeName) + " samples did not reduce " + std::to_string(N) + " " +
                                std::to_string(state.m_BufferedFrames) + " " + std::to_string(chunk) + " " +
                                std::to_string(needed) + " " + std::to_string(R),
                            soundlog::CRITICAL, kChannel);
            if (++stalled >= kMaxStalledPasses) {
                // The output pointer has already moved past the finished frames, so this silences
                // just the N frames still missing.
                std::memset(output, B == 8 && mix ? 128 : 0, size_t(N) * K * (mix ? B / 8 : 2));
                filledChannels = allChannelsMask(K);
                return sounderr::OK;
            }
        } else {
            stalled = 0;
        }
    }
    filledChannels = allChannelsMask(K);
    return sounderr::OK;
}

// Copies or converts one captured block, with its echo reference if there is one, and hands it on
// as 16-bit samples. The backend's buffers are not referred to after the call.
uint32_t SoundDeviceManagerInfo::processCaptureData(CaptureManagerInterface* capture, const std::string& modeName,
                                                    const std::string& deviceId, const SoundDataBlock* captured,
                                                    const SoundDataBlock* echo, const ModeInfoInstancePtr& instance,
                                                    const CaptureStatePtr& state, EchoStatePtr echoState) {
    if (!state || !instance || !captured || captured->m_Context != instance->m_Context) {
        echoState.reset();
        return sounderr::INTERNAL_CAPTURE;
    }
    const uint32_t K = instance->m_Channels;
    const uint32_t N = captured->frameCount > 0 ? uint32_t(captured->frameCount) : 0;
    const auto* P = static_cast<const uint8_t*>(captured->samples);
    if (N > 0 && !P) return sounderr::INTERNAL_CAPTURE;
    uint32_t E = 0;
    // The echo is optional: if it is absent or belongs to another opening of the echo device, the
    // capture goes on without it. Resetting echoState affects only this call's own pointer.
    if (echoState) {
        E = echoState->m_Channels;
        if (!echo) {
            echoState.reset();
        } else if (echo->m_Context != echoState->m_Context) {
            echoState.reset();
            E = 0;
        }
    }
    auto block = std::make_unique<CaptureBlock>();
    block->modeName = modeName;
    block->deviceId = deviceId;
    block->frameCount = N;
    const uint32_t outChannels = std::min<uint32_t>(K, 2);
    const bool echoConverts = echoState && echoState->m_Converter;
    if (!state->m_Converter && !state->m_ChannelConverter && !echoConverts) {
        block->samples.assign(reinterpret_cast<const int16_t*>(P), reinterpret_cast<const int16_t*>(P) + size_t(outChannels) * N);
    } else {
        // S and T are samples per frame for the widened and the down-mixed audio. With 6 channels
        // at 24 bits and 480 frames, S = 6 and T = 2: the buffer has 3840 samples, the converted
        // ones start at 960 and the stereo result fills 0 to 959.
        const uint32_t S = state->m_Converter ? uint32_t(state->m_Converter->outChannels) : 0;
        const uint32_t T = state->m_ChannelConverter ? 2 : 0;
        if (S + T == 0) {
            block->samples.assign(reinterpret_cast<const int16_t*>(P), reinterpret_cast<const int16_t*>(P) + size_t(K) * N);
        } else {
            // Width conversion lands behind the room for the stereo down-mix
            // (T samples per frame, T x N in all), which is then written at
            // the start of the same buffer. A gap of only T x 2 samples would
            // put the widened frames of a one-frame block two samples past the
            // end of this N x (S + T) buffer (a heap overflow).
            block->samples.assign(size_t(N) * (S + T), 0);
            // If the input already has 16 bits, the down-mix reads directly from the captured
            // block.
            const int16_t* wide = reinterpret_cast<const int16_t*>(P);
            if (state->m_Converter) {
                int16_t* at = block->samples.data() + size_t(T) * N;
                state->m_Converter->convert(P, at, int32_t(N));
                wide = at;
            }
            if (state->m_ChannelConverter) state->m_ChannelConverter->convert(wide, block->samples.data(), int32_t(N));
            // Cuts off the widened samples behind the result; in the example above 960 remain.
            block->samples.resize(size_t(outChannels) * N);
        }
    }
    if (echoState) {
        const uint32_t F = echo->frameCount > 0 ? uint32_t(echo->frameCount) : 0;
        // Zeroed first, so an echo block without a sample pointer counts as F frames of silence.
        block->echoSamples.assign(size_t(E) * F, 0);
        if (F != 0 && echo->samples) {
            if (echoState->m_Converter)
                echoState->m_Converter->convert(echo->samples, block->echoSamples.data(), int32_t(F));
            else
                std::memcpy(block->echoSamples.data(), echo->samples, size_t(E) * F * sizeof(int16_t));
        }
        block->hasEcho = true;
        block->echoFrameCount = F;
        block->echoSampleRate = echoState->m_SampleRate;
        block->echoChannels = E;
    }
    // Ownership passes to the capture manager, so block must not be used afterwards. A capture of
    // 0 frames is queued too.
    capture->queueCaptureBlock(std::move(block));
    return sounderr::OK;
}
