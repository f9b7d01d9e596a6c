/*
 * Declares a speaker's path from decoder to mixer channel, along with the state that lasts between
 * fills. The channel calls back into the object that holds it, so a sender must stay at one
 * address for its whole life.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "client/clientlib/sound/playback/genericchannelconverter.h"
#include "client/clientlib/sound/playback/genericcomplexsoundchannelcontent.h"
#include "client/clientlib/sound/playback/resamplestage.h"

class SenderContext;
class DecodeBase;
class DecodeManager;
class SpeakerChannelInfo;
struct SoundRender3DInfo;

using PlaybackVoiceHook = std::function<void(int16_t* samples, int32_t frames, int32_t channels)>;

// One speaking client (voice or whisper) of a connection.
class SenderData {
public:
    SenderData(SenderContext* record, std::shared_ptr<DecodeBase> decoder, int32_t senderKey, bool prioritySpeaker,
               int32_t outputRate, int32_t bufferTimeMs, DecodeManager* decodeManager, uint64_t handlerId);
    ~SenderData();
    // The channel's callback captures `this`, so a copy would still fill through the original
    // object.
    SenderData(const SenderData&) = delete;
    SenderData& operator=(const SenderData&) = delete;

    void fillbuffer(int16_t* buffer, int32_t frames, std::vector<uint32_t>& sampleCountAndChannels,
                    int32_t outputChannels);
    // The channel's fill callback.
    void fillChannel(int16_t* buffer, int32_t frames, int32_t channels, const uint32_t* speakers, uint32_t* fillMask,
                     const SoundRender3DInfo* listener, const SpeakerChannelInfo& layout);

    static int32_t preBufferTarget(int32_t bufferTimeMs, int32_t outputRate);
    // The sign of the key marks a whisper and the magnitude is the client: 7 is the voice of
    // client 7, -7 a whisper from the same client.
    uint16_t clientId() const { return static_cast<uint16_t>(m_SenderKey < 0 ? -m_SenderKey : m_SenderKey); }
    bool isWhisper() const { return m_SenderKey < 0; }

    SenderContext* m_Record;
    std::shared_ptr<DecodeBase> m_Decoder;
    ResampleStage m_Resample;
    int32_t m_SenderKey;
    // Starts at 0, so it reads as concealed until a real batch arrives.
    uint64_t m_VoiceHistory = 0;
    bool m_PrioritySpeaker;
    GenericComplexSoundChannelContent m_Channel;
    int32_t m_OutputRate;
    // Output frames still to wait for; 0 means that waiting is over.
    int32_t m_PreBufferTarget;
    int32_t m_PreBufferCounter = 0;
    PlaybackVoiceHook m_PlaybackHook;
    std::unique_ptr<GenericChannelConverter> m_Converter;
    // The mono code m_Converter was built with, kept here to notice when it changes.
    uint32_t m_ConverterMonoCode = 0;
    bool m_Finished = false;  // already handed to the finished-senders list
    DecodeManager* m_DecodeManager;
    uint64_t m_HandlerId;
    std::vector<int16_t> m_WorkBuffer;
};

uint32_t monoDestinationToConverterMode(uint32_t monoDestination);
