/*
 * Builds a channel around a fill callback, stored in the constructor body because an initialiser
 * list cannot name an inherited member.
 */
#include "client/clientlib/sound/playback/genericcomplexsoundchannelcontent.h"

#include <utility>

GenericComplexSoundChannelContent::GenericComplexSoundChannelContent(FillComplexCallback fill, uint32_t sampleRate,
                                                                     uint32_t fadeTimeMs)
    : GenericSoundChannel(sampleRate, fadeTimeMs, true) {
    m_FillComplexCallback = std::move(fill);
}
