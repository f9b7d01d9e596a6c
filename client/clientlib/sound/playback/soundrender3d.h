#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "client/clientlib/sound/playback/soundrender3dinfo.h"

class SpeakerChannelInfo;

using RolloffCallback = std::function<void(float distance, float* volume)>;

// Placement state of one channel: spreads a mono source over the speakers.
class SoundRender3D {
public:
    SoundRender3D() = default;

    void setPosition(const float position[3]);
    void setRolloffCallback(const RolloffCallback& callback) { m_RolloffCallback = callback; }
    // Writes every channel of every frame of out (interleaved, layout channels).
    void render(const int16_t* mono, int16_t* out, int32_t frames, const SoundRender3DInfo& listener,
                const SpeakerChannelInfo& layout);

    static void toListenerSpace(const float source[3], const SoundRender3DInfo& listener, float result[3]);
    // Distance attenuation before any rolloff callback.
    static float attenuation(float distance, float distanceFactor);
    // Per-channel gains for a source at listener-space position r.
    static std::vector<float> speakerGains(const float r[3], float attenuation, const SpeakerChannelInfo& layout);

    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    std::vector<float> m_LastGains;
    RolloffCallback m_RolloffCallback;
};
