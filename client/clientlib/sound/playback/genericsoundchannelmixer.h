/*
 * Sums a set of child channels into one 16-bit buffer. Children join and leave through addChannel
 * and removeChannel, and mixChannels works through buffers that belong to the object, so two mixes
 * of it must not overlap.
 */
#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include "client/clientlib/sound/playback/genericsoundchannel.h"

// Inner node: sums its active children with one saturation at the end.
class GenericSoundChannelMixer : public GenericSoundChannel {
public:
    GenericSoundChannelMixer(uint32_t sampleRate, uint32_t fadeTimeMs, bool autoActive);
    ~GenericSoundChannelMixer() override;

    void finishCycle() override;
    bool addChannel(GenericSoundChannel* channel);
    bool removeChannel(GenericSoundChannel* channel);
    // Counts inactive children too: PlaybackManager drops a device mixer once this is false, not
    // when its children fall silent.
    bool hasChannels() const { return !m_Children.empty(); }
    bool hasActiveChild() const;
    size_t childCount() const { return m_Children.size(); }
    uint32_t getMonoSpeakerDestination() const { return m_MonoSpeakerDestination; }
    void setMonoSpeakerDestination(uint32_t destination) { m_MonoSpeakerDestination = destination; }
    void mixChannels(int16_t* buffer, int32_t frames, int32_t channels, const uint32_t* speakers, uint32_t* fillMask,
                     const SoundRender3DInfo* listener, const SpeakerChannelInfo& layout);
    std::vector<GenericSoundChannel*> collectActiveChannels() const;

private:
    std::set<GenericSoundChannel*> m_Children;
    std::vector<int16_t> m_MixBuffer;
    // Wider than a sample, so a sum may leave the 16-bit range before it is saturated: 30000 +
    // 30000 - 40000 gives 20000, where clamping after each addition would give -7233.
    std::vector<int32_t> m_AccumBuffer;
    uint32_t m_MonoSpeakerDestination = 2;
};
