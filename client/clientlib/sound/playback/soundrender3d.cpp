#include "client/clientlib/sound/playback/soundrender3d.h"

#include <cmath>

#include "client/clientlib/sound/playback/speakerchannelinfo.h"

namespace {
constexpr float kPi = 3.14159265358979323846f;

void normalize3(float v[3]) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0.0f) {
        v[0] = v[1] = v[2] = 0.0f;
        return;
    }
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

int16_t placeSample(int16_t s, float g, bool saturate) {
    if (!saturate) return static_cast<int16_t>(static_cast<int32_t>(static_cast<double>(s * g) + 0.5));
    const float v = static_cast<float>(s) * g + 0.5f;
    if (v > 32767.0f) return 32767;
    if (v < -32768.0f) return -32768;
    return static_cast<int16_t>(static_cast<int32_t>(v));
}
}  // namespace

void SoundRender3D::setPosition(const float position[3]) {
    if (m_Position[0] != position[0] || m_Position[1] != position[1] || m_Position[2] != position[2]) {
        m_Position[0] = position[0];
        m_Position[1] = position[1];
        m_Position[2] = position[2];
    }
}

void SoundRender3D::toListenerSpace(const float source[3], const SoundRender3DInfo& listener, float result[3]) {
    float rx = source[0] - listener.m_Position[0];
    float ry = source[1] - listener.m_Position[1];
    float rz = source[2] - listener.m_Position[2];
    const float* f = listener.m_Forward;
    const float* u = listener.m_Up;

    float a[3] = {0.0f, 0.0f, 1.0f};
    float l = std::sqrt(f[0] * f[0] + f[2] * f[2]);
    if (l != 0.0f) {
        const float angle = std::atan2(f[2] / l, f[0] / l) - std::atan2(1.0f, 0.0f);
        if (angle != 0.0f) {
            const float s = std::sin(angle), c = std::cos(angle);
            const float nx = rx * c + rz * s;
            const float nz = rz * c - rx * s;
            rx = nx;
            rz = nz;
            a[0] = s;
            a[1] = 0.0f;
            a[2] = c;
        }
    }
    a[0] = 0.0f;
    normalize3(a);

    float b[3] = {0.0f, 1.0f, 0.0f};
    l = std::sqrt(f[1] * f[1] + f[2] * f[2]);
    if (l != 0.0f) {
        const float angle = std::atan2(f[1] / l, f[2] / l) - std::atan2(a[1], a[2]);
        if (angle != 0.0f) {
            const float s = std::sin(angle), c = std::cos(angle);
            const float ny = ry * c - rz * s;
            const float nz = ry * s + rz * c;
            ry = ny;
            rz = nz;
            b[0] = 0.0f;
            b[1] = c;
            b[2] = s;
        }
    }
    b[2] = 0.0f;
    normalize3(b);

    l = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    if (l != 0.0f) {
        const float angle = std::atan2(u[0] / l, u[1] / l) - std::atan2(b[0], b[1]);
        if (angle != 0.0f) {
            const float s = std::sin(angle), c = std::cos(angle);
            const float nx = ry * s + rx * c;
            const float ny = ry * c - rx * s;
            rx = nx;
            ry = ny;
        }
    }
    result[0] = rx;
    result[1] = ry;
    result[2] = rz;
}

float SoundRender3D::attenuation(float distance, float distanceFactor) {
    if (distance == 0.0f) return 1.0f;
    const float x = distance * distanceFactor;
    if (static_cast<double>(x) <= 0.09) return 1.0f;
    if (static_cast<double>(x) > 20.09) return 0.0f;
    const float e = distance * -0.1f * distanceFactor;
    const float num = std::sqrt(std::pow(10.0f, e));
    float a = static_cast<float>(static_cast<double>(num) / std::sqrt(std::pow(10.0, -0.009)));
    if (a < 0.01f) a = 0.01f;
    return a;
}

std::vector<float> SoundRender3D::speakerGains(const float r[3], float att, const SpeakerChannelInfo& layout) {
    const size_t n = layout.m_Positions.size();
    std::vector<float> gains(n, 0.0f);
    const float d = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        if (i < layout.m_Channels.size() && layout.m_Channels[i] == SPEAKER_LOW_FREQUENCY) continue;
        float g = 1.0f;
        if (d != 0.0f) {
            const SpeakerPosition& p = layout.m_Positions[i];
            const float pl = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            // A speaker at (0, 0, 0) (the low-frequency one, an unknown bit)
            // has no direction: dividing by its length would give NaN gains,
            // which the sample conversion turns into noise. It counts as
            // perpendicular. Rounding can also push the cosine of two unit
            // vectors just past 1, where acos is NaN; it is clamped back.
            float dot = 0.0f;
            if (pl != 0.0f) dot = (r[0] * p.x + r[1] * p.y + r[2] * p.z) / (d * pl);
            if (dot > 1.0f) dot = 1.0f;
            if (dot < -1.0f) dot = -1.0f;
            const float theta = std::acos(dot);
            g = std::pow((kPi - theta) / kPi, layout.m_DirectivityExponent);
        }
        gains[i] = g;
        sum += g;
    }
    // A layout of only a low-frequency channel has nothing to share the
    // source out over: its gains stay 0 instead of dividing by 0.
    const float half = static_cast<float>(static_cast<double>(sum) * 0.5);
    for (size_t i = 0; i < n; ++i) {
        if (i < layout.m_Channels.size() && layout.m_Channels[i] == SPEAKER_LOW_FREQUENCY) continue;
        gains[i] = half != 0.0f ? gains[i] / half * att : 0.0f;
    }
    return gains;
}

void SoundRender3D::render(const int16_t* mono, int16_t* out, int32_t frames, const SoundRender3DInfo& listener,
                           const SpeakerChannelInfo& layout) {
    const size_t n = layout.m_Positions.size();
    float r[3];
    toListenerSpace(m_Position, listener, r);
    const float d = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    float a = attenuation(d, listener.m_DistanceFactor);
    if (m_RolloffCallback) m_RolloffCallback(d, &a);
    const std::vector<float> gains = speakerGains(r, a, layout);
    if (m_LastGains.size() != n) m_LastGains.assign(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const float g = gains[i];
        const float last = m_LastGains[i];
        int16_t* o = out + i;
        if (last == g) {
            const bool sat = g > 1.0f;
            for (int32_t f = 0; f < frames; ++f) o[f * n] = placeSample(mono[f], g, sat);
        } else {
            const float step = frames > 0 ? (g - last) / static_cast<float>(frames) : 0.0f;
            const bool sat = !(last <= 1.0f && g <= 1.0f);
            float cur = last;
            for (int32_t f = 0; f < frames; ++f) {
                o[f * n] = placeSample(mono[f], cur, sat);
                cur += step;
            }
        }
    }
    m_LastGains = gains;
}
