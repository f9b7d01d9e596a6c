#pragma once
#include <atomic>
#include <list>
#include <memory>
#include <vector>

#include "client/clientlib/sound/capture/preprocessbase.h"
#include "client/clientlib/sound/capture/recordeditor.h"

struct SpeexPreprocessState_;
struct SpeexEchoState_;
struct SpeexResamplerState_;
class GenericChannelConverter;

// Echo cancelling, noise suppression, gain, voice activation with hold and
// pre-roll, the own talk status and the hand-over to the encoder.
class PreProcessSpeex : public PreProcessBase {
public:
    PreProcessSpeex(EncodeBase* encoder, CaptureConnection* owner, RecordEditor::Hook hook, uint32_t inputRate,
                    uint32_t outputRate, uint32_t inputPeriod, uint32_t outputPeriod, uint32_t captureChannels);
    ~PreProcessSpeex() override;

    uint32_t getInfoValueFloat(const std::string& ident, float& value) override;
    uint32_t getConfigValue(const std::string& ident, std::string& value) override;
    uint32_t setConfigValue(const std::string& ident, const std::string& value) override;
    void setEncoder(uint32_t inputRate, uint32_t outputRate, uint32_t inputPeriod, uint32_t outputPeriod,
                    EncodeBase* encoder) override;
    void setCaptureChannels(uint32_t channels) override;
    bool isEchoCanceling() const override { return m_EchoCanceling; }
    uint32_t getPeriodSizeInSamples() const override { return m_InPeriodSamples; }
    void process(const int16_t* samples, const int16_t* echo) override;

    void setEchoChannels(uint32_t channels);
    float getSpeechLevel();
    static float levelToDecibel(float level);
    static void applyGain(int16_t* samples, uint32_t count, uint32_t channels, float factor);

    // Observers for tests.
    uint32_t talkState() const { return m_TalkState; }
    bool hasEchoCanceller() const { return m_EchoState != nullptr; }
    uint32_t heldPeriods() const { return static_cast<uint32_t>(m_Held.size()); }
    uint32_t bandFirstBin() const { return m_BandFirstBin; }
    uint32_t bandLastBin() const { return m_BandLastBin; }
    static void resetVersionLogForTesting();
    // The speech library's state, for tests that read what it has learned.
    SpeexPreprocessState_* speexStateForTesting() const { return m_State; }
    // Sees the name of every control request made to the speech library,
    // in order, by every preprocessor of the process (null: none).
    using ControlObserver = void (*)(const char* request);
    static void setControlObserverForTesting(ControlObserver observer);

private:
    void rebuildSpeexStates();
    void createEchoCanceller();
    void destroyEchoCanceller();
    void rebuildChannelConverter();
    void dropHeldPeriods();
    void sendPeriod(const int16_t* period);
    int ctl(int request, void* ptr, const char* name);
    void freezeAgc();
    uint32_t encoderChannels() const;

    SpeexPreprocessState_* m_State = nullptr;
    // The frame size and rate m_State was made for: a rebuild for the same
    // pair keeps it, with everything it has learned.
    int m_StateFrame = 0;
    int m_StateRate = 0;
    bool m_VAD = true;
    uint32_t m_TalkState = 0;
    uint32_t m_VADExtraBufferSize;
    uint32_t m_VADExtraPeriod = 1;
    std::list<std::vector<int16_t>> m_Held;
    uint32_t m_VoicedPeriods = 0;
    uint32_t m_HoldCounter;
    float m_VoiceActivationThreshold;
    float m_BandScale = 0;
    uint32_t m_BandFirstBin = 0;
    uint32_t m_BandLastBin = 0;
    std::vector<int32_t> m_Spectrum;
    std::vector<int16_t> m_FrameBuffer;
    uint32_t m_FrameFill = 0;
    bool m_InputActive = false;
    // Read without the lock by the capture stage on the capture thread.
    std::atomic<bool> m_EchoCanceling{false};
    EncodeBase* m_Encoder;
    SpeexEchoState_* m_EchoState = nullptr;
    SpeexResamplerState_* m_Resampler = nullptr;
    uint32_t m_ResamplerChannels = 0;
    std::unique_ptr<RecordEditor> m_RecordEditor;
    uint32_t m_EchoChannels = 0;
    uint32_t m_CaptureChannels;
    std::unique_ptr<GenericChannelConverter> m_ChannelConverter;
    std::vector<int16_t> m_ConversionBuffer;
    // Working copies, sized at (re)configuration so a period allocates nothing
    // but its pre-roll copy.
    std::vector<int16_t> m_Work;
    std::vector<int16_t> m_EchoOut;
    std::vector<int16_t> m_ZeroEcho;
    std::vector<int16_t> m_Widened;
};
