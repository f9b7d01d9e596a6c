#pragma once
// One device of one sound mode as the manager keeps it, with the stream
// state of its open directions and the data path between a backend's audio
// thread and the voice path (48 kHz, signed 16-bit, interleaved).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/clientlib/sound/devices/playbackresampler.h"
#include "client/clientlib/sound/devices/soundbufferconverter.h"
#include "client/clientlib/sound/devices/sounddeviceseams.h"
#include "soundbackends/vmxsoundbackend.h"

// The negotiated format of one open direction.
struct ModeInfoInstance {
    uint32_t m_Context = 0;
    uint32_t m_SampleRate = 0;
    uint32_t m_Channels = 0;
    uint32_t m_BitsPerSample = 0;
};
using ModeInfoInstancePtr = std::shared_ptr<ModeInfoInstance>;

struct PlaybackState {
    static constexpr uint32_t kBufferFrames = 2048;  // 48 kHz frames kept between pulls
    static constexpr int32_t kSilenceBudget = 480;   // 10 ms of silence fed before "no data"

    std::vector<int16_t> m_ResampleInput;
    uint32_t m_BufferedFrames = 0;
    std::vector<int16_t> m_ConvertBuffer;
    std::vector<int16_t> m_ResampleOutput;
    int32_t m_ResampleOutputFrames = 0;
    std::unique_ptr<PlaybackResampler> m_Resampler;
    std::unique_ptr<SoundBufferConverter> m_Converter;
    DeviceSpeakerLayout m_SpeakerInfo;
    int32_t m_SilentFrames = kSilenceBudget;
};
using PlaybackStatePtr = std::shared_ptr<PlaybackState>;

struct CaptureState {
    std::unique_ptr<SoundBufferConverter> m_Converter;
    std::unique_ptr<CaptureChannelConverter> m_ChannelConverter;
};
using CaptureStatePtr = std::shared_ptr<CaptureState>;

struct EchoState {
    std::unique_ptr<SoundBufferConverter> m_Converter;
    uint32_t m_Context = 0;
    uint32_t m_SampleRate = 0;
    uint32_t m_Channels = 0;
};
using EchoStatePtr = std::shared_ptr<EchoState>;

// Makes the down-mix of a capture stream with more than two channels:
// (input speaker mask, output speaker mask, flags).
using ChannelConverterFactory =
    std::function<std::unique_ptr<CaptureChannelConverter>(uint32_t, uint32_t, int)>;

class SoundDeviceManagerInfo {
public:
    struct ModeEntry {
        bool m_Open = false;
        bool m_IsDefault = false;
        bool m_Supported = false;
        ModeInfoInstancePtr m_Instance;
    };

    // A backend device offering one direction.
    SoundDeviceManagerInfo(const std::string& displayName, int modeIndex, bool isDefault, bool hidden);
    // A custom device (fed by the application), open in both directions.
    SoundDeviceManagerInfo(const std::string& displayName, uint32_t context, uint32_t captureRate,
                           uint32_t captureMask, uint32_t playbackRate, uint32_t playbackMask,
                           const ChannelConverterFactory& channelConverters);

    std::string m_Name;
    std::array<ModeEntry, 2> m_Info;
    bool m_IsCustom = false;
    bool m_Hidden = false;
    PlaybackStatePtr m_PlaybackState;
    CaptureStatePtr m_CaptureState;
    EchoStatePtr m_EchoState;

    void addMode(int modeIndex, bool isDefault);
    void openMode(int modeIndex, uint32_t context, uint32_t sampleRate, uint32_t speakerMask, uint32_t bitsPerSample,
                  const ChannelConverterFactory& channelConverters);
    void closeMode(int modeIndex);
    uint32_t getContext(int modeIndex) const;
    uint32_t getCustomContext() const;

    static PlaybackStatePtr initPlaybackBuffers(const ModeInfoInstance& instance, uint32_t speakerMask,
                                                bool& supported);
    static CaptureStatePtr initCaptureState(const ModeInfoInstance& instance, uint32_t speakerMask,
                                            const ChannelConverterFactory& channelConverters);

    // The playback pull; the caller copied both pointers under the manager's shared lock.
    static uint32_t acquirePlaybackData(PlaybackManagerInterface* playback, const std::string& modeName,
                                        const std::string& deviceId, SoundDataBlock* block,
                                        const ModeInfoInstancePtr& instance, const PlaybackStatePtr& state);
    static uint32_t acquirePlaybackDataConvert(PlaybackManagerInterface* playback, const std::string& modeName,
                                               const std::string& deviceId, uint8_t* output, int32_t frames,
                                               const ModeInfoInstance& instance, PlaybackState& state,
                                               uint32_t& filledChannels);
    static uint32_t acquirePlaybackDataResample(PlaybackManagerInterface* playback, const std::string& modeName,
                                                const std::string& deviceId, uint8_t* output, int32_t frames,
                                                const ModeInfoInstance& instance, PlaybackState& state,
                                                uint32_t& filledChannels);
    static uint32_t acquirePlaybackDataResampleMix(PlaybackManagerInterface* playback, const std::string& modeName,
                                                   const std::string& deviceId, uint8_t* output, int32_t frames,
                                                   const ModeInfoInstance& instance, PlaybackState& state,
                                                   uint32_t& filledChannels);
    static void clearUnfilledChannels(void* buffer, int32_t frames, uint32_t channels, uint32_t filledChannels,
                                      uint32_t bitsPerSample);

    // The capture push; the echo state may be dropped for this push.
    static uint32_t processCaptureData(CaptureManagerInterface* capture, const std::string& modeName,
                                       const std::string& deviceId, const SoundDataBlock* captured,
                                       const SoundDataBlock* echo, const ModeInfoInstancePtr& instance,
                                       const CaptureStatePtr& state, EchoStatePtr echoState);

private:
    static uint32_t resampledPull(bool convertAfter, PlaybackManagerInterface* playback, const std::string& modeName,
                                  const std::string& deviceId, uint8_t* output, int32_t frames,
                                  const ModeInfoInstance& instance, PlaybackState& state, uint32_t& filledChannels);
};

// Channel indices in [0, channels) whose bit is clear in the mask.
std::vector<uint32_t> unfilledChannelIndices(uint32_t channels, uint32_t filledChannels);
// All channels of a stream as a filled-channel mask.
uint32_t allChannelsMask(uint32_t channels);
uint32_t speakerBitCount(uint32_t mask);
