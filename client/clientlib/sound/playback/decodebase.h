#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "client/clientlib/sound/playback/voicepacket.h"

// A voice decoder as the registry and the playback see it.
class DecodeBase {
public:
    virtual ~DecodeBase() = default;

    // Takes ownership of one received packet; false when the decoder is stale.
    virtual bool addPacket(std::unique_ptr<VoicePacket> packet) = 0;
    // One batch: frames x m_PeriodSizeInSamples x channels samples. On entry
    // channels is what the reader wants (1 or 2), on return what the batch holds.
    virtual std::vector<int16_t> decodeNext(bool& concealed, bool& bufferEmpty, bool& waiting, bool& talkEnded,
                                            uint32_t& frames, int32_t& channels) = 0;
    virtual uint32_t getRemainingSpan(uint32_t span) = 0;
    virtual uint32_t getBufferedSpan() = 0;
    virtual uint32_t getPrebufferSpan() = 0;
    virtual uint32_t getFrameSpan() = 0;
    virtual uint32_t getMaxBufferSpan() = 0;
    virtual void terminate() = 0;

    uint32_t m_PeriodSizeInBytes = 0;
    uint32_t m_PeriodSizeInSamples = 0;
    uint32_t m_SampleRate = 0;
    uint32_t m_BitsPerSample = 16;
    uint32_t m_Channels = 1;
};
