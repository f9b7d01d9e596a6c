#pragma once
#include "client/clientlib/sound/playback/genericsoundchannel.h"

// Leaf of the mixing tree, fed by a fill callback; starts inactive.
class GenericComplexSoundChannelContent : public GenericSoundChannel {
public:
    GenericComplexSoundChannelContent(FillComplexCallback fill, uint32_t sampleRate, uint32_t fadeTimeMs);
};
