#pragma once
#include <cstdint>
#include <vector>

// Speaker bits: the WAVEFORMATEXTENSIBLE channel-mask bits plus three of our own.
constexpr uint32_t SPEAKER_FRONT_LEFT = 0x1;
constexpr uint32_t SPEAKER_FRONT_RIGHT = 0x2;
constexpr uint32_t SPEAKER_FRONT_CENTER = 0x4;
constexpr uint32_t SPEAKER_LOW_FREQUENCY = 0x8;
constexpr uint32_t SPEAKER_BACK_LEFT = 0x10;
constexpr uint32_t SPEAKER_BACK_RIGHT = 0x20;
constexpr uint32_t SPEAKER_FRONT_LEFT_OF_CENTER = 0x40;
constexpr uint32_t SPEAKER_FRONT_RIGHT_OF_CENTER = 0x80;
constexpr uint32_t SPEAKER_BACK_CENTER = 0x100;
constexpr uint32_t SPEAKER_SIDE_LEFT = 0x200;
constexpr uint32_t SPEAKER_SIDE_RIGHT = 0x400;
constexpr uint32_t SPEAKER_TOP_CENTER = 0x800;
constexpr uint32_t SPEAKER_TOP_FRONT_LEFT = 0x1000;
constexpr uint32_t SPEAKER_TOP_FRONT_CENTER = 0x2000;
constexpr uint32_t SPEAKER_TOP_FRONT_RIGHT = 0x4000;
constexpr uint32_t SPEAKER_TOP_BACK_LEFT = 0x8000;
constexpr uint32_t SPEAKER_TOP_BACK_CENTER = 0x10000;
constexpr uint32_t SPEAKER_TOP_BACK_RIGHT = 0x20000;
constexpr uint32_t SPEAKER_NEAR_LEFT = 0x10000000;
constexpr uint32_t SPEAKER_NEAR_RIGHT = 0x20000000;
constexpr uint32_t SPEAKER_MONO = 0x40000000;

struct SpeakerPosition {
    float x;
    float y;
    float z;
};

// Speaker layout of one interleaved stream, built from its speaker mask alone.
// Channels are the set bits of the mask in ascending bit order.
class SpeakerChannelInfo {
public:
    explicit SpeakerChannelInfo(uint32_t channelMask);

    static int32_t speakerMaskChannelCount(uint32_t mask);
    // Interleaved index of a single speaker bit within a mask, -1 when absent.
    static int32_t speakerIndexInMask(uint32_t speaker, uint32_t mask);
    // The one-channel layout a 3D-placed source is rendered into.
    static const SpeakerChannelInfo& monoLayout();

    std::vector<SpeakerPosition> m_Positions;
    std::vector<uint32_t> m_Channels;
    uint32_t m_ChannelMask;
    float m_DirectivityExponent;
};
