#include "client/clientlib/sound/playback/speakerchannelinfo.h"

#include <bit>
#include <string>

#include "client/clientlib/sound/playback/playbackservices.h"

namespace {
bool knownPosition(uint32_t bit, SpeakerPosition& p) {
    switch (bit) {
        case SPEAKER_FRONT_LEFT: p = {-0.5f, 0.0f, 1.0f}; return true;
        case SPEAKER_FRONT_RIGHT: p = {0.5f, 0.0f, 1.0f}; return true;
        case SPEAKER_FRONT_CENTER: p = {0.0f, 0.0f, 1.0f}; return true;
        case SPEAKER_LOW_FREQUENCY: p = {0.0f, 0.0f, 0.0f}; return true;
        case SPEAKER_BACK_LEFT: p = {-0.5f, 0.0f, -1.0f}; return true;
        case SPEAKER_BACK_RIGHT: p = {0.5f, 0.0f, -1.0f}; return true;
        case SPEAKER_FRONT_LEFT_OF_CENTER: p = {-0.25f, 0.0f, 1.0f}; return true;
        case SPEAKER_FRONT_RIGHT_OF_CENTER: p = {0.25f, 0.0f, 1.0f}; return true;
        case SPEAKER_BACK_CENTER: p = {0.0f, 0.0f, -1.0f}; return true;
        case SPEAKER_SIDE_LEFT: p = {-1.0f, 0.0f, 0.0f}; return true;
        case SPEAKER_SIDE_RIGHT: p = {1.0f, 0.0f, 0.0f}; return true;
        case SPEAKER_TOP_CENTER: p = {0.0f, 1.0f, 1.0f}; return true;
        case SPEAKER_TOP_FRONT_LEFT: p = {-0.5f, 1.0f, 1.0f}; return true;
        case SPEAKER_TOP_FRONT_CENTER: p = {0.0f, 1.0f, 1.0f}; return true;
        case SPEAKER_TOP_FRONT_RIGHT: p = {0.5f, 1.0f, 1.0f}; return true;
        case SPEAKER_TOP_BACK_LEFT: p = {-0.5f, 1.0f, -1.0f}; return true;
        case SPEAKER_TOP_BACK_CENTER: p = {0.0f, 1.0f, -1.0f}; return true;
        case SPEAKER_TOP_BACK_RIGHT: p = {0.5f, 1.0f, -1.0f}; return true;
        case SPEAKER_NEAR_LEFT: p = {-0.1f, 0.0f, 0.0f}; return true;
        case SPEAKER_NEAR_RIGHT: p = {0.1f, 0.0f, 0.0f}; return true;
        case SPEAKER_MONO: p = {0.0f, 0.0f, 1.0f}; return true;
        default: p = {0.0f, 0.0f, 0.0f}; return false;
    }
}
}  // namespace

SpeakerChannelInfo::SpeakerChannelInfo(uint32_t channelMask) : m_ChannelMask(channelMask), m_DirectivityExponent(1.0f) {
    for (int i = 0; i < 32; ++i) {
        const uint32_t b = 1u << i;
        if (!(channelMask & b)) continue;
        m_Channels.push_back(b);
        SpeakerPosition p;
        if (!knownPosition(b, p)) {
            pbsvc::log("Unknown speaker location " + std::to_string(i) + " in mask " + std::to_string(channelMask),
                       pbsvc::WARNING, "", 0);
        }
        m_Positions.push_back(p);
    }
    if (m_Channels.size() >= 4) m_DirectivityExponent = static_cast<float>(static_cast<double>(m_Channels.size()) / 1.5);
}

int32_t SpeakerChannelInfo::speakerMaskChannelCount(uint32_t mask) { return std::popcount(mask); }

int32_t SpeakerChannelInfo::speakerIndexInMask(uint32_t speaker, uint32_t mask) {
    if (!(speaker & mask)) return -1;
    int32_t index = 0;
    int i = 0;
    for (; i < 32; ++i) {
        const uint32_t b = 1u << i;
        if (b == speaker) return index;
        if (mask & b) ++index;
    }
    PB_ASSERT(i < 32, "");
    return -1;
}

const SpeakerChannelInfo& SpeakerChannelInfo::monoLayout() {
    static const SpeakerChannelInfo layout(SPEAKER_MONO);
    return layout;
}
