/*
 * Renders one node of the mixing tree: the fill callback supplies samples, the volume or its fade
 * scales them, and a 3D render can spread them over the speakers. A fade advances only in fill, by
 * the length of the block rendered. Activity travels the other way, from a node up through its
 * parents, so that an auto-active mixer follows its children. A requested deactivation waits for
 * finishCycle, and until then the node can still be filled.
 */
#include "client/clientlib/sound/playback/genericsoundchannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/clientlib/sound/playback/genericsoundchannelmixer.h"
#include "client/clientlib/sound/playback/playbackservices.h"
#include "client/clientlib/sound/playback/samplegain.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"

namespace {
const char* const kChannelWord = "GenericSoundChannel";
}

GenericSoundChannel::GenericSoundChannel(uint32_t sampleRate, uint32_t fadeTimeMs, bool autoActive)
    : m_FadeTimeMs(fadeTimeMs), m_SampleRate(sampleRate), m_AutoActive(autoActive) {}

GenericSoundChannel::~GenericSoundChannel() = default;

int32_t GenericSoundChannel::setVolume(float volume, bool immediate) {
    PB_ASSERT_TEXT(std::fabs(volume) < 32, "fabs(volume)< 32", kChannelWord);
    // Compared with the target, not the level reached, so repeating a value during a fade lets
    // that fade run on.
    if (volume == m_TargetVolume) return 0;
    m_TargetVolume = volume;
    if (!immediate && m_FadeTimeMs != 0) {
        // Signed change per second: from 1.0 to 0.0 with a fade time of 200 ms this gives -1.0 *
        // 1000 / 200 = -5.0. It starts from the level reached, so a new target in mid-fade causes
        // no jump.
        m_VolumeSpeed = (volume - m_CurrentVolume) * 1000.0f / static_cast<float>(m_FadeTimeMs);
    } else {
        m_VolumeSpeed = 0.0f;
        m_CurrentVolume = volume;
    }
    return 0;
}

void GenericSoundChannel::setActive(bool active) {
    if (active == m_Active) return;
    m_Active = active;
    if (p_Parent) propagateActive(p_Parent, active);
}

void GenericSoundChannel::requestDeactivation() {
    if (m_AutoActive) m_DeactivatePending = true;
}

void GenericSoundChannel::finishCycle() {
    if (m_Active && m_DeactivatePending) {
        m_Active = false;
        if (p_Parent) propagateActive(p_Parent, false);
    }
    // Cleared even when the channel was already inactive, so an old request cannot end a later
    // activation.
    m_DeactivatePending = false;
}

// Walks up until a node is not affected: one without auto activity, one already active when
// activating, or one that still has an active child when deactivating. The caller sets its own
// m_Active first, because hasActiveChild reads it.
void GenericSoundChannel::propagateActive(GenericSoundChannelMixer* node, bool active) {
    while (node) {
        if (!node->m_AutoActive) return;
        if (active) {
            if (node->m_Active) return;
            node->m_Active = true;
        } else {
            if (node->m_Active && node->hasActiveChild()) return;
            node->m_Active = false;
        }
        node = node->p_Parent;
    }
}

int32_t GenericSoundChannel::set3DPosition(const float position[3]) {
    // The origin means no placement, so the render object is dropped.
    if (position[0] == 0.0f && position[1] == 0.0f && position[2] == 0.0f) {
        m_p3D.reset();
        return 0;
    }
    if (!m_p3D) {
        if (!m_FillComplexCallback) return 2;
        m_p3D = std::make_unique<SoundRender3D>();
        // The rolloff callback may have been set before this object existed.
        m_p3D->setRolloffCallback(m_RolloffCallback);
    }
    m_p3D->setPosition(position);
    return 0;
}

void GenericSoundChannel::setRolloffCallback(const RolloffCallback& callback) {
    m_RolloffCallback = callback;
    if (m_p3D) m_p3D->setRolloffCallback(callback);
}

bool GenericSoundChannel::fill(int16_t* buffer, int32_t frames, const SoundRender3DInfo* listener,
                               const SpeakerChannelInfo& layout, uint32_t* fillMask, bool zeroUnwritten) {
    PB_ASSERT_TEXT(m_FillComplexCallback, "(m_FillSimpleCallback) || (m_FillComplexCallback)", kChannelWord);
    // This return and the next leave fillMask as the caller set it, so a caller that reads the
    // mask must initialise it.
    if (!m_Active) return false;
    if (frames == 0) return true;
    *fillMask = 0;
    const int32_t layoutChannels = static_cast<int32_t>(layout.m_Channels.size());
    const bool placed = m_p3D && listener && layoutChannels >= 2;

    int16_t* target = buffer;
    int32_t channels = layoutChannels;
    const uint32_t* speakers = layout.m_Channels.data();
    const SpeakerChannelInfo* targetLayout = &layout;
    static const uint32_t kMonoSpeaker[1] = {SPEAKER_MONO};
    // A placed source is rendered as mono into the channel's own buffer first; the 3D render then
    // needs the output buffer for its result.
    if (placed) {
        if (m_ChannelBufferFrames < frames || m_ChannelBufferChannels != 1) {
            m_ChannelBuffer.assign(static_cast<size_t>(frames), 0);
            m_ChannelBufferFrames = frames;
            m_ChannelBufferChannels = 1;
        }
        target = m_ChannelBuffer.data();
        channels = 1;
        speakers = kMonoSpeaker;
        targetLayout = &SpeakerChannelInfo::monoLayout();
    }

    if (m_FillComplexCallback) {
        m_FillComplexCallback(target, frames, channels, speakers, fillMask, listener, *targetLayout);
    } else {
        // Nothing can render without a callback; leave the target silent.
        std::memset(target, 0, sizeof(int16_t) * static_cast<size_t>(frames) * static_cast<size_t>(channels));
    }

    const ChannelIndexList list = ChannelIndexList::fromMask(*fillMask, channels);
    if (m_VolumeSpeed == 0.0f) {
        if (m_CurrentVolume == 0.0f) {
            std::memset(target, 0, sizeof(int16_t) * static_cast<size_t>(frames) * static_cast<size_t>(channels));
        } else if (m_CurrentVolume != 1.0f) {
            scaleSamplesIndexed(target, frames, m_CurrentVolume, list);
        }
    } else {
        // At 48000 Hz, 480 frames last 0.01 s, so a speed of -5.0 gives a step of -0.05. A step
        // larger than the distance left lands exactly on the target and stops the fade, so the
        // level never overshoots.
        const float step = m_VolumeSpeed * (static_cast<float>(frames) / static_cast<float>(m_SampleRate));
        float end;
        if (std::fabs(step) > std::fabs(m_TargetVolume - m_CurrentVolume)) {
            end = m_TargetVolume;
            m_VolumeSpeed = 0.0f;
        } else {
            end = m_CurrentVolume + step;
        }
        rampSamplesIndexed(target, frames, m_CurrentVolume, (end - m_CurrentVolume) / static_cast<float>(frames),
                           list);
        m_CurrentVolume = end;
    }

    if (m_PrePlacementCallback) m_PrePlacementCallback(target, frames, channels, speakers, m_SampleRate, fillMask);

    if (placed) {
        // Until here the mask described the mono buffer; from here it must describe the output
        // channels. Shifting a 32-bit value by 32 is undefined, hence the separate case for 32
        // channels.
        m_p3D->render(target, buffer, frames, *listener, layout);
        *fillMask = layoutChannels >= 32 ? 0xFFFFFFFFu : ((1u << layoutChannels) - 1u);
    }

    if (m_PostPlacementCallback) {
        m_PostPlacementCallback(buffer, frames, layoutChannels, layout.m_Channels.data(), m_SampleRate, fillMask);
    }

    const uint32_t all = layoutChannels >= 32 ? 0xFFFFFFFFu : ((1u << layoutChannels) - 1u);
    // Zeroing adds no bits to the mask. With stereo output and mask 1, only the second sample of
    // each frame is cleared.
    if (zeroUnwritten && (*fillMask & all) != all) {
        if (*fillMask == 0) {
            std::memset(buffer, 0, sizeof(int16_t) * static_cast<size_t>(frames) * static_cast<size_t>(layoutChannels));
        } else {
            for (int32_t f = 0; f < frames; ++f) {
                for (int32_t c = 0; c < layoutChannels; ++c) {
                    if (!(*fillMask & (1u << c))) buffer[f * layoutChannels + c] = 0;
                }
            }
        }
    }
    return true;
}

