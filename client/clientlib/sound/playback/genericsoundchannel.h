/*
 * Declares the tree node that fill pulls samples through, and the callback types that supply or
 * alter them. A derived class provides the sound by setting the protected fill callback; the
 * placement callbacks see the samples before and after the 3D step. Bit c of a fill mask says that
 * channel c of the interleaved buffer was written.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "client/clientlib/sound/playback/soundrender3d.h"
#include "client/clientlib/sound/playback/soundrender3dinfo.h"

class SpeakerChannelInfo;
class GenericSoundChannelMixer;

using FillComplexCallback = std::function<void(int16_t* buffer, int32_t frames, int32_t channels,
                                               const uint32_t* speakers, uint32_t* fillMask,
                                               const SoundRender3DInfo* listener, const SpeakerChannelInfo& layout)>;
using PlacementCallback = std::function<void(int16_t* buffer, int32_t frames, int32_t channels,
                                             const uint32_t* speakers, uint32_t sampleRate, uint32_t* fillMask)>;

// Node of the mixing tree: volume with fades, activity, optional 3D source.
// The tree holds no lock; its owner serialises every use.
class GenericSoundChannel {
public:
    GenericSoundChannel(uint32_t sampleRate, uint32_t fadeTimeMs, bool autoActive);
    virtual ~GenericSoundChannel();
    GenericSoundChannel(const GenericSoundChannel&) = delete;
    GenericSoundChannel& operator=(const GenericSoundChannel&) = delete;

    virtual void finishCycle();

    int32_t setVolume(float volume, bool immediate);
    // The target, which a running fade may not have reached; getCurrentVolume gives the level at
    // the end of the last rendered block.
    float getVolume() const { return m_TargetVolume; }
    float getCurrentVolume() const { return m_CurrentVolume; }
    uint32_t getSampleRate() const { return m_SampleRate; }
    void setActive(bool active);
    bool isActive() const { return m_Active; }
    bool isAutoActive() const { return m_AutoActive; }
    void requestDeactivation();
    bool fill(int16_t* buffer, int32_t frames, const SoundRender3DInfo* listener, const SpeakerChannelInfo& layout,
              uint32_t* fillMask, bool zeroUnwritten);
    int32_t set3DPosition(const float position[3]);
    bool has3D() const { return m_p3D != nullptr; }
    SoundRender3D* render3D() { return m_p3D.get(); }
    void setPrePlacementCallback(const PlacementCallback& callback) { m_PrePlacementCallback = callback; }
    void setPostPlacementCallback(const PlacementCallback& callback) { m_PostPlacementCallback = callback; }
    void setRolloffCallback(const RolloffCallback& callback);
    GenericSoundChannelMixer* parent() const { return p_Parent; }

protected:
    friend class GenericSoundChannelMixer;
    static void propagateActive(GenericSoundChannelMixer* node, bool active);

    float m_TargetVolume = 1.0f;
    float m_CurrentVolume = 1.0f;
    // Volume change per second; 0 means no fade is running.
    float m_VolumeSpeed = 0.0f;
    uint32_t m_FadeTimeMs;
    uint32_t m_SampleRate;
    std::unique_ptr<SoundRender3D> m_p3D;
    bool m_Active = false;
    bool m_AutoActive;
    // Set by requestDeactivation and consumed by finishCycle.
    bool m_DeactivatePending = false;
    FillComplexCallback m_FillComplexCallback;
    PlacementCallback m_PrePlacementCallback;
    PlacementCallback m_PostPlacementCallback;
    // Kept here as well, because the 3D object comes and goes with the position.
    RolloffCallback m_RolloffCallback;
    std::vector<int16_t> m_ChannelBuffer;
    // Frames the mono buffer holds; it is only enlarged, so shorter blocks reuse it.
    int32_t m_ChannelBufferFrames = 0;
    int32_t m_ChannelBufferChannels = 0;
    // Not owned. The mixer sets and clears it in addChannel and removeChannel; this class's
    // destructor does not detach the channel, so remove it from the mixer before destroying it.
    GenericSoundChannelMixer* p_Parent = nullptr;
};
