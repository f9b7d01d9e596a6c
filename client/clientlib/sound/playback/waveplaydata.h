#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "client/clientlib/sound/playback/genericchannelconverter.h"
#include "client/clientlib/sound/playback/genericcomplexsoundchannelcontent.h"
#include "client/clientlib/sound/playback/wavereaderbase.h"

class SenderContext;
class GenericRingBuffer;
struct SpeexResamplerState_;

// One wave file playing into a connection's wave mixer. Shared between the
// record's wave map and the reader's completions, which hold only a weak
// reference: a wave destroyed while a read is in flight is simply not reached.
// The wave keeps its record alive for as long as it exists.
class WavePlayData : public std::enable_shared_from_this<WavePlayData> {
public:
    WavePlayData(std::unique_ptr<WaveReaderBase> reader, const std::shared_ptr<SenderContext>& record,
                 uint64_t waveHandle, RolloffCallback rolloff, bool loop);
    ~WavePlayData();
    WavePlayData(const WavePlayData&) = delete;
    WavePlayData& operator=(const WavePlayData&) = delete;

    uint32_t start();  // WaveReader::init bound to initCallback
    void initCallback(uint32_t error);
    void bufferReadCallback(uint32_t error, std::shared_ptr<IAsyncBuffer> buffer, int32_t framesRead, bool firstRead);
    void scheduleReadData();
    void fill(int16_t* buffer, int32_t frames, int32_t channels, const uint32_t* speakers, uint32_t* fillMask,
              const SoundRender3DInfo* listener, const SpeakerChannelInfo& layout);
    void set3DPosition(const float position[3]);
    void setPaused(bool pause);
    // Called under the record lock when the wave leaves the wave map.
    void close() { m_Closed = true; }

    bool isFinished() const { return m_Finished.load(); }
    bool hasChannel() const { return m_Channel != nullptr; }
    bool isLoop() const { return m_Loop; }
    uint64_t handle() const { return m_WaveHandle; }
    uint64_t readPosition();
    bool isReading();
    GenericRingBuffer* ringBuffer() { return m_RingBuffer.get(); }
    GenericComplexSoundChannelContent* channel() { return m_Channel.get(); }
    bool hasResampler() const { return m_Resampler != nullptr; }

private:
    uint32_t requestRead(uint32_t firstFrame, uint32_t frames, bool firstRead);

    std::recursive_mutex m_Lock;
    std::shared_ptr<SenderContext> m_Record;
    std::unique_ptr<GenericComplexSoundChannelContent> m_Channel;
    std::unique_ptr<GenericRingBuffer> m_RingBuffer;
    std::unique_ptr<WaveReaderBase> m_Reader;
    SpeexResamplerState_* m_Resampler = nullptr;
    uint64_t m_WaveHandle;
    uint64_t m_ReadPosition = 0;
    float m_PendingPosition[3] = {0.0f, 0.0f, 0.0f};
    bool m_Loop;
    bool m_IsReading = false;
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_EndOfData{false};
    RolloffCallback m_RolloffCallback;
    std::unique_ptr<GenericChannelConverter> m_Converter;
    uint32_t m_MonoSpeakerDestination;
    bool m_Closed = false;
    uint32_t m_FileChannels = 0;
    uint32_t m_FileRate = 0;
    uint32_t m_FileFrames = 0;
    uint32_t m_FileMask = 0;
    uint32_t m_TargetRate = 0;
};
