/*
 * Mixes the active children of a node into one block and keeps the node's activity in step with
 * theirs. The mixer is itself a channel whose fill callback is the mixing routine, so its own
 * volume, fade and placement apply to the finished sum, and mixers can be nested. Children are
 * referenced, not owned, and must outlive their membership. Each child reports the channels it
 * wrote in a mask, which decides whether a sample is added, copied or left alone.
 */
#include "client/clientlib/sound/playback/genericsoundchannelmixer.h"

#include <cstring>

#include "client/clientlib/sound/playback/playbackservices.h"
#include "client/clientlib/sound/playback/samplegain.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"

namespace {
const char* const kChannelWord = "GenericSoundChannel";

// Rounds a byte count up to a multiple of 16 and returns it in elements: 962 samples of 2 bytes
// are 1924 bytes, rounded to 1936, which makes 968 elements.
size_t roundedNeed(size_t bytes, size_t unit) { return ((bytes + 15) / 16 * 16) / unit; }
}  // namespace

GenericSoundChannelMixer::GenericSoundChannelMixer(uint32_t sampleRate, uint32_t fadeTimeMs, bool autoActive)
    : GenericSoundChannel(sampleRate, fadeTimeMs, autoActive) {
    // The callback holds this, which stays valid because channels cannot be copied.
    m_FillComplexCallback = [this](int16_t* buffer, int32_t frames, int32_t channels, const uint32_t* speakers,
                                   uint32_t* fillMask, const SoundRender3DInfo* listener,
                                   const SpeakerChannelInfo& layout) {
        mixChannels(buffer, frames, channels, speakers, fillMask, listener, layout);
    };
    // Without auto activity no child's change reaches this mixer through propagateActive, so it
    // starts active.
    if (!autoActive) m_Active = true;
}

GenericSoundChannelMixer::~GenericSoundChannelMixer() = default;

bool GenericSoundChannelMixer::hasActiveChild() const {
    for (GenericSoundChannel* c : m_Children) {
        if (c->m_Active) return true;
    }
    return false;
}

void GenericSoundChannelMixer::finishCycle() {
    if (m_Active) {
        // A child's finishCycle may change this mixer's activity but never the child set.
        for (GenericSoundChannel* c : m_Children) c->finishCycle();
    }
    // Runs after the children: if the last active one has just stopped, an auto-active mixer is
    // already inactive and only its pending flag is cleared.
    GenericSoundChannel::finishCycle();
}

bool GenericSoundChannelMixer::addChannel(GenericSoundChannel* channel) {
    PB_ASSERT(channel->p_Parent == 0 || channel->p_Parent == this, kChannelWord);
    channel->p_Parent = this;
    const bool inserted = m_Children.insert(channel).second;
    // An active mixer stays active whatever the new child's state is; an inactive one takes over
    // that state and tells its parents if it changed.
    if (!m_Active) {
        const bool before = m_Active;
        m_Active = channel->m_Active;
        if (m_Active != before && p_Parent) propagateActive(p_Parent, m_Active);
    }
    return inserted;
}

bool GenericSoundChannelMixer::removeChannel(GenericSoundChannel* channel) {
    PB_ASSERT(channel->p_Parent == 0 || channel->p_Parent == this, kChannelWord);
    const bool removed = m_Children.erase(channel) > 0;
    // A channel that hangs in another mixer keeps its parent: clearing it
    // would leave that mixer with a child that no longer knows it, and the
    // child's next activity change would not reach it.
    if (removed || channel->p_Parent == this) channel->p_Parent = nullptr;
    if (m_AutoActive) {
        const bool before = m_Active;
        // Evaluated after the erase, so the removed channel no longer counts. Removing the only
        // active child therefore stops an auto-active mixer.
        m_Active = hasActiveChild();
        if (m_Active != before && p_Parent) propagateActive(p_Parent, m_Active);
    }
    return removed;
}

std::vector<GenericSoundChannel*> GenericSoundChannelMixer::collectActiveChannels() const {
    std::vector<GenericSoundChannel*> active;
    for (GenericSoundChannel* c : m_Children) {
        if (c->m_Active) active.push_back(c);
    }
    return active;
}

void GenericSoundChannelMixer::mixChannels(int16_t* buffer, int32_t frames, int32_t channels, const uint32_t*,
                                           uint32_t* fillMask, const SoundRender3DInfo* listener,
                                           const SpeakerChannelInfo& layout) {
    PB_ASSERT(m_Active, kChannelWord);
    PB_ASSERT_TEXT((int)layout.m_Channels.size() == channels, "(int)speakerChannelInfo->m_Channels.size() == channelCount",
                   kChannelWord);
    *fillMask = 0;
    // A snapshot, so a child whose activity changes while the block is rendered does not disturb
    // the loop or the choice of the last child.
    const std::vector<GenericSoundChannel*> active = collectActiveChannels();
    if (active.empty()) return;
    // A single child renders straight into the output, without the two work buffers or saturation.
    if (active.size() == 1) {
        active[0]->fill(buffer, frames, listener, layout, fillMask, false);
        return;
    }
    const size_t n = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    const size_t mixNeed = roundedNeed(2 * n, 2);
    const size_t accNeed = roundedNeed(4 * n, 4);
    // Reallocated when too small or more than twice the need, so one large block does not hold its
    // memory for good. Swapping with an empty vector releases the old storage before the new is
    // reserved.
    if (m_MixBuffer.capacity() < mixNeed || m_MixBuffer.capacity() > 2 * mixNeed) {
        std::vector<int16_t>().swap(m_MixBuffer);
        m_MixBuffer.reserve(mixNeed);
    }
    m_MixBuffer.resize(mixNeed);
    if (m_AccumBuffer.capacity() < accNeed || m_AccumBuffer.capacity() > 2 * accNeed) {
        std::vector<int32_t>().swap(m_AccumBuffer);
        m_AccumBuffer.reserve(accNeed);
    }
    m_AccumBuffer.resize(accNeed);
    int16_t* mix = m_MixBuffer.data();
    int32_t* acc = m_AccumBuffer.data();
    const uint32_t all = channels >= 32 ? 0xFFFFFFFFu : ((1u << channels) - 1u);

    for (size_t k = 0; k < active.size(); ++k) {
        // Must start at 0, because a child that has become inactive returns without touching it
        // and then counts as having written nothing.
        uint32_t childMask = 0;
        active[k]->fill(mix, frames, listener, layout, &childMask, false);
        childMask &= all;
        const bool first = k == 0;
        const bool last = k + 1 == active.size();
        const uint32_t earlier = *fillMask;
        // The accumulator is not cleared between blocks; a sample in it is valid only where the
        // mask of the earlier children has its bit. The first child therefore assigns instead of
        // adding.
        if (first) {
            if (childMask == all) {
                for (size_t i = 0; i < n; ++i) acc[i] = mix[i];
            } else {
                for (int32_t f = 0; f < frames; ++f)
                    for (int32_t c = 0; c < channels; ++c)
                        if (childMask & (1u << c)) acc[f * channels + c] = mix[f * channels + c];
            }
        } else if (!last) {
            if (childMask == all && earlier == all) {
                for (size_t i = 0; i < n; ++i) acc[i] += mix[i];
            } else {
                for (int32_t f = 0; f < frames; ++f)
                    for (int32_t c = 0; c < channels; ++c) {
                        if (!(childMask & (1u << c))) continue;
                        const size_t i = static_cast<size_t>(f * channels + c);
                        // If the earlier mask is 1 and this child's is 3, channel 0 is added and
                        // channel 1 is assigned, overwriting an old value.
                        if (earlier & (1u << c)) acc[i] += mix[i];
                        else acc[i] = mix[i];
                    }
            }
        } else {
            // The last child is summed directly into the output, and only here is the result
            // limited to 16 bits. Limiting at each step would distort sums that come back into
            // range: 30000 + 30000 - 30000 is 30000, but would end at 2767 if cut to 32767 midway.
            if (childMask == all && earlier == all) {
                for (size_t i = 0; i < n; ++i) buffer[i] = saturate16(acc[i] + mix[i]);
            } else {
                for (int32_t f = 0; f < frames; ++f)
                    for (int32_t c = 0; c < channels; ++c) {
                        const uint32_t bit = 1u << c;
                        const size_t i = static_cast<size_t>(f * channels + c);
                        // A channel no child wrote keeps the buffer's old content and has no bit
                        // in fillMask; fill clears it if its caller asked for that.
                        if ((childMask & bit) && (earlier & bit)) buffer[i] = saturate16(acc[i] + mix[i]);
                        else if (childMask & bit) buffer[i] = mix[i];
                        else if (earlier & bit) buffer[i] = saturate16(acc[i]);
                    }
            }
        }
        *fillMask |= childMask;
    }
}
