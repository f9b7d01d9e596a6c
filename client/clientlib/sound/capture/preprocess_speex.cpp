#include "client/clientlib/sound/capture/preprocess_speex.h"

#include <speex/speex.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <sstream>

#include "client/clientlib/sound/capture/captureconnection.h"
#include "client/clientlib/sound/capture/captureconstants.h"
#include "client/clientlib/sound/capture/encodebase.h"
#include "client/clientlib/sound/playback/genericchannelconverter.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"
#include "common/log/log.h"
#include "common/stringhelp.h"

namespace {
const char* const kChannel = "PreProSpeex";
std::atomic<bool> g_LogSpeexVersion{true};
std::atomic<PreProcessSpeex::ControlObserver> g_ControlObserver{nullptr};
}  // namespace

#define PP_CTL(req, ptr) ctl(req, ptr, #req)

void PreProcessSpeex::resetVersionLogForTesting() { g_LogSpeexVersion = true; }

void PreProcessSpeex::setControlObserverForTesting(ControlObserver observer) { g_ControlObserver = observer; }

PreProcessSpeex::PreProcessSpeex(EncodeBase* encoder, CaptureConnection* owner, RecordEditor::Hook hook,
                                 uint32_t inputRate, uint32_t outputRate, uint32_t inputPeriod, uint32_t outputPeriod,
                                 uint32_t captureChannels)
    : PreProcessBase(owner),
      m_VADExtraBufferSize(capture_constants::kDefaultExtraBufferSize),
      m_HoldCounter(capture_constants::kHoldPeriods),
      m_VoiceActivationThreshold(capture_constants::kLevelReference),
      m_Encoder(encoder),
      m_CaptureChannels(captureChannels) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    (void)outputRate;
    m_InSampleRate = inputRate;
    m_InPeriodSamples = inputPeriod;
    m_OutPeriodSamples = outputPeriod;
    const uint64_t id = captureHandlerId(owner);
    m_RecordEditor = std::make_unique<RecordEditor>(id, hook, inputRate, inputPeriod,
                                                    std::min(encoderChannels(), std::max(captureChannels, 1u)));
    if (g_LogSpeexVersion.exchange(false)) {
        const char* version = nullptr;
        if (speex_lib_ctl(SPEEX_LIB_GET_VERSION_STRING, &version) == -1 || !version)
            logMessage("Speex version: unable to determine", LogLevel_INFO, kChannel, id);
        else
            logMessage(std::string("Speex version: ") + version, LogLevel_INFO, kChannel, id);
    }
    rebuildSpeexStates();
    spx_int32_t on = 1, off = 0;
    float agcLevel = 16000.0f;
    PP_CTL(SPEEX_PREPROCESS_SET_DENOISE, &on);
    PP_CTL(SPEEX_PREPROCESS_SET_AGC, &on);
    PP_CTL(SPEEX_PREPROCESS_SET_AGC_LEVEL, &agcLevel);
    PP_CTL(SPEEX_PREPROCESS_SET_AGC_INCREMENT, &off);
    PP_CTL(SPEEX_PREPROCESS_SET_AGC_DECREMENT, &off);
    // Voice activation is the level test of process(), never the library's.
    PP_CTL(SPEEX_PREPROCESS_SET_VAD, &off);
    PP_CTL(SPEEX_PREPROCESS_SET_DEREVERB, &on);
    m_FrameBuffer.assign(static_cast<size_t>(m_OutPeriodSamples) * encoderChannels(), 0);
    int err = 0;
    m_ResamplerChannels = encoderChannels();
    m_Resampler = speex_resampler_init(m_ResamplerChannels, inputRate ? inputRate : 48000,
                                       outputRate ? outputRate : 48000, capture_constants::kResamplerQuality, &err);
    // No outside input reaches a failure here (so CRITICAL, which ends the
    // process, is right): every encoder has 1 or 2 channels (1 without one),
    // the rates are made non-zero above and the quality is fixed; only a
    // failed allocation inside the library is left.
    if (err != 0)
        logMessage("speex_resampler_init failed with " + intToString(err), LogLevel_CRITICAL, kChannel, id);
}

PreProcessSpeex::~PreProcessSpeex() {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    destroyEchoCanceller();
    if (m_State) speex_preprocess_state_destroy(m_State);
    m_State = nullptr;
    dropHeldPeriods();
    m_ChannelConverter.reset();
    if (m_Resampler) speex_resampler_destroy(m_Resampler);
    m_RecordEditor.reset();
}

uint32_t PreProcessSpeex::encoderChannels() const { return m_Encoder ? m_Encoder->getChannels() : 1; }

int PreProcessSpeex::ctl(int request, void* ptr, const char* name) {
    if (ControlObserver observer = g_ControlObserver.load(std::memory_order_relaxed)) observer(name);
    int result = m_State ? speex_preprocess_ctl(m_State, request, ptr) : -1;
    if (result != 0) {
        std::ostringstream line;
        line << "error during " << name << " state:" << static_cast<const void*>(m_State) << " result:" << result;
        logMessage(line.str(), LogLevel_ERROR, kChannel, captureHandlerId(m_Owner));
    }
    return result;
}

void PreProcessSpeex::rebuildSpeexStates() {
    const int frame = static_cast<int>(m_InPeriodSamples ? m_InPeriodSamples : 160);
    const int rate = static_cast<int>(m_InSampleRate ? m_InSampleRate : 8000);
    if (m_State && frame == m_StateFrame && rate == m_StateRate) {
        // A codec of the same frame size and rate (Opus voice and music, or
        // another quality): the state goes on as it is, with its learned
        // noise floor, gain and settings. Only the echo canceller is rebuilt
        // below, as the encoder's rate sets its tail.
    } else if (m_State) {
        // A new frame size or rate needs a new state. Debian's libspeexdsp
        // keeps the learned estimates (noise floor, spectra, gain) private
        // and offers no control to set them, so only what its controls
        // reach moves over: the settings. The estimates re-adapt within
        // about a second of speech.
        spx_int32_t denoise = 0, dereverb = 0, agc = 0, inc = 0, dec = 0, maxGain = 0;
        float dereverbLevel = 0, dereverbDecay = 0, agcLevel = 0;
        PP_CTL(SPEEX_PREPROCESS_GET_DENOISE, &denoise);
        PP_CTL(SPEEX_PREPROCESS_GET_DEREVERB, &dereverb);
        PP_CTL(SPEEX_PREPROCESS_GET_DEREVERB_LEVEL, &dereverbLevel);
        PP_CTL(SPEEX_PREPROCESS_GET_DEREVERB_DECAY, &dereverbDecay);
        PP_CTL(SPEEX_PREPROCESS_GET_AGC, &agc);
        PP_CTL(SPEEX_PREPROCESS_GET_AGC_LEVEL, &agcLevel);
        PP_CTL(SPEEX_PREPROCESS_GET_AGC_INCREMENT, &inc);
        PP_CTL(SPEEX_PREPROCESS_GET_AGC_DECREMENT, &dec);
        PP_CTL(SPEEX_PREPROCESS_GET_AGC_MAX_GAIN, &maxGain);
        // The old state refers to the echo canceller; detach before freeing.
        destroyEchoCanceller();
        SpeexPreprocessState_* old = m_State;
        m_State = speex_preprocess_state_init(frame, rate);
        speex_preprocess_state_destroy(old);
        spx_int32_t off = 0;
        PP_CTL(SPEEX_PREPROCESS_SET_VAD, &off);
        PP_CTL(SPEEX_PREPROCESS_SET_DENOISE, &denoise);
        PP_CTL(SPEEX_PREPROCESS_SET_DEREVERB, &dereverb);
        PP_CTL(SPEEX_PREPROCESS_SET_DEREVERB_LEVEL, &dereverbLevel);
        PP_CTL(SPEEX_PREPROCESS_SET_DEREVERB_DECAY, &dereverbDecay);
        PP_CTL(SPEEX_PREPROCESS_SET_AGC, &agc);
        PP_CTL(SPEEX_PREPROCESS_SET_AGC_LEVEL, &agcLevel);
        PP_CTL(SPEEX_PREPROCESS_SET_AGC_INCREMENT, &inc);
        PP_CTL(SPEEX_PREPROCESS_SET_AGC_DECREMENT, &dec);
        PP_CTL(SPEEX_PREPROCESS_SET_AGC_MAX_GAIN, &maxGain);
    } else {
        m_State = speex_preprocess_state_init(frame, rate);
    }
    m_StateFrame = frame;
    m_StateRate = rate;
    spx_int32_t bins = 0;
    PP_CTL(SPEEX_PREPROCESS_GET_PSD_SIZE, &bins);
    m_Spectrum.assign(static_cast<size_t>(std::max<spx_int32_t>(bins, 1)), 0);
    const float width = bins > 0 ? static_cast<float>(m_InSampleRate / 2) / static_cast<float>(bins) : 1.0f;
    m_BandFirstBin = width > 0 ? static_cast<uint32_t>(300.0f / width) : 0;
    m_BandLastBin = width > 0 ? static_cast<uint32_t>(2000.0f / width) : 0;
    if (bins > 0) {
        m_BandLastBin = std::min<uint32_t>(m_BandLastBin, static_cast<uint32_t>(bins - 1));
        m_BandFirstBin = std::min(m_BandFirstBin, m_BandLastBin);
    }
    m_BandScale = 1.0f / static_cast<float>(m_BandLastBin - m_BandFirstBin + 1);
    destroyEchoCanceller();
    if (m_EchoCanceling && m_EchoChannels != 0) createEchoCanceller();
    rebuildChannelConverter();
    const size_t work = static_cast<size_t>(m_InPeriodSamples) * std::max(m_CaptureChannels, 1u);
    m_Work.assign(work, 0);
    m_EchoOut.assign(work, 0);
}

void PreProcessSpeex::createEchoCanceller() {
    const float r = static_cast<float>(m_Encoder ? m_Encoder->getSampleRate() : 48000);
    const float lg = std::log(r * 0.125f) / std::log(2.0f);
    const int tail = 1 << static_cast<int>(static_cast<double>(lg) + 0.4);
    m_EchoState = speex_echo_state_init_mc(static_cast<int>(m_InPeriodSamples), tail,
                                           static_cast<int>(std::max(m_CaptureChannels, 1u)),
                                           static_cast<int>(m_EchoChannels));
    spx_int32_t rate = static_cast<spx_int32_t>(r);
    speex_echo_ctl(m_EchoState, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    PP_CTL(SPEEX_PREPROCESS_SET_ECHO_STATE, m_EchoState);
    m_ZeroEcho.assign(static_cast<size_t>(m_InPeriodSamples) * m_EchoChannels, 0);
}

void PreProcessSpeex::destroyEchoCanceller() {
    if (!m_EchoState) return;
    PP_CTL(SPEEX_PREPROCESS_SET_ECHO_STATE, nullptr);
    speex_echo_state_destroy(m_EchoState);
    m_EchoState = nullptr;
}

void PreProcessSpeex::rebuildChannelConverter() {
    m_ChannelConverter.reset();
    m_ConversionBuffer.clear();
    const bool stereo = m_CaptureChannels == 2 || encoderChannels() == 2;
    if (!stereo) return;
    if (m_CaptureChannels == 2)
        m_ChannelConverter =
            GenericChannelConverter::create(SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT, SPEAKER_MONO, 2);
    else
        m_ChannelConverter =
            GenericChannelConverter::create(SPEAKER_MONO, SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT, 2);
    m_ConversionBuffer.assign(static_cast<size_t>(m_InPeriodSamples) * 2, 0);
}

void PreProcessSpeex::dropHeldPeriods() { m_Held.clear(); }

void PreProcessSpeex::setEncoder(uint32_t inputRate, uint32_t outputRate, uint32_t inputPeriod, uint32_t outputPeriod,
                                 EncodeBase* encoder) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const uint32_t oldChannels = m_Encoder ? m_Encoder->getChannels() : 0;
    m_InSampleRate = inputRate;
    m_InPeriodSamples = inputPeriod;
    m_OutPeriodSamples = outputPeriod;
    m_Encoder = encoder;
    m_FrameBuffer.assign(static_cast<size_t>(outputPeriod) * encoderChannels(), 0);
    m_FrameFill = 0;
    dropHeldPeriods();
    m_RecordEditor->setup(inputRate, inputPeriod, std::min(encoderChannels(), std::max(m_CaptureChannels, 1u)));
    const uint32_t channels = encoderChannels();
    if (channels == oldChannels && m_Resampler && channels == m_ResamplerChannels) {
        speex_resampler_set_rate(m_Resampler, inputRate, outputRate);
    } else {
        if (m_Resampler) speex_resampler_destroy(m_Resampler);
        int err = 0;
        m_ResamplerChannels = channels;
        m_Resampler = speex_resampler_init(channels, inputPeriod ? inputPeriod : 1, outputPeriod ? outputPeriod : 1,
                                           capture_constants::kResamplerQuality, &err);
        // As in the constructor: 1 or 2 channels, non-zero periods, a fixed quality.
        if (err != 0)
            logMessage("speex_resampler_init failed with " + intToString(err), LogLevel_CRITICAL, kChannel,
                       captureHandlerId(m_Owner));
    }
    rebuildSpeexStates();
}

void PreProcessSpeex::setCaptureChannels(uint32_t channels) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (channels == m_CaptureChannels) return;
    m_FrameFill = 0;
    m_CaptureChannels = channels;
    dropHeldPeriods();
    if (m_EchoCanceling && m_EchoState) {
        destroyEchoCanceller();
        createEchoCanceller();
    }
    m_RecordEditor->setup(m_InSampleRate, m_InPeriodSamples, std::min(encoderChannels(), std::max(channels, 1u)));
    rebuildChannelConverter();
    const size_t work = static_cast<size_t>(m_InPeriodSamples) * std::max(m_CaptureChannels, 1u);
    m_Work.assign(work, 0);
    m_EchoOut.assign(work, 0);
}

void PreProcessSpeex::setEchoChannels(uint32_t channels) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (channels == m_EchoChannels) return;
    m_EchoChannels = channels;
    if (m_EchoCanceling) {
        destroyEchoCanceller();
        if (channels != 0) createEchoCanceller();
    }
}

float PreProcessSpeex::getSpeechLevel() {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Spectrum.empty()) return 0.0f;
    PP_CTL(SPEEX_PREPROCESS_GET_PSD, m_Spectrum.data());
    float sum = 0.0f;
    for (uint32_t i = m_BandFirstBin; i <= m_BandLastBin && i < m_Spectrum.size(); ++i)
        sum += static_cast<float>(m_Spectrum[i]);
    return sum * m_BandScale * 9.313226e-6f;
}

float PreProcessSpeex::levelToDecibel(float level) {
    const float ratio = level / capture_constants::kLevelReference;
    if (!(ratio > 0.0f)) return -FLT_MAX;
    return 10.0f * std::log10(ratio);
}

void PreProcessSpeex::applyGain(int16_t* samples, uint32_t count, uint32_t channels, float factor) {
    const size_t total = static_cast<size_t>(count) * channels;
    for (size_t i = 0; i < total; ++i) {
        const float product = static_cast<float>(samples[i]) * factor;
        double v = std::trunc(static_cast<double>(std::floor(product)) + 0.5);
        v = std::clamp(v, -32768.0, 32767.0);
        samples[i] = static_cast<int16_t>(v);
    }
}

void PreProcessSpeex::freezeAgc() {
    spx_int32_t zero = 0;
    PP_CTL(SPEEX_PREPROCESS_SET_AGC_INCREMENT, &zero);
    PP_CTL(SPEEX_PREPROCESS_SET_AGC_DECREMENT, &zero);
}

void PreProcessSpeex::sendPeriod(const int16_t* period) {
    if (!m_Encoder) return;
    if (!period) {
        m_Encoder->encode(nullptr);
        return;
    }
    const uint32_t ech = m_Encoder->getChannels();
    if (m_CaptureChannels == 1 && ech == 2 && m_ChannelConverter && m_ConversionBuffer.size() >= m_InPeriodSamples * 2u) {
        uint32_t mask = 0;
        m_ChannelConverter->convert(period, m_ConversionBuffer.data(), static_cast<int32_t>(m_InPeriodSamples), &mask);
        period = m_ConversionBuffer.data();
    }
    if (m_InPeriodSamples != m_OutPeriodSamples) {
        if (m_InPeriodSamples == 0 || !m_Resampler) return;
        uint32_t consumedTotal = 0;
        while (consumedTotal < m_InPeriodSamples) {
            spx_uint32_t inLen = m_InPeriodSamples - consumedTotal;
            spx_uint32_t outLen = m_OutPeriodSamples - m_FrameFill;
            speex_resampler_process_interleaved_int(m_Resampler, period + static_cast<size_t>(consumedTotal) * ech,
                                                    &inLen, m_FrameBuffer.data() + static_cast<size_t>(m_FrameFill) * ech,
                                                    &outLen);
            m_FrameFill += outLen;
            if (m_FrameFill >= m_OutPeriodSamples) {
                m_FrameFill = 0;
                m_Encoder->encode(m_FrameBuffer.data());
            }
            if (inLen == 0 && outLen == 0) break;  // resampler made no progress
            consumedTotal += inLen;
        }
        return;
    }
    // The Speex encoder writes its output over the PCM it is given; it gets
    // the frame buffer, so the period itself (the work copy, a held copy or
    // the conversion buffer) keeps the samples the hook and the pre-roll saw.
    std::memcpy(m_FrameBuffer.data(), period, static_cast<size_t>(m_OutPeriodSamples) * ech * sizeof(int16_t));
    m_Encoder->encode(m_FrameBuffer.data());
}

// Every period with samples runs through the whole Speex preprocessor, also
// while nothing can be sent (push-to-talk up, a disconnected tab whose devices
// stay open). The state it adapts (noise floor and its minimum statistics,
// signal-to-noise and gain history, the synthesis overlap, the loudness the
// automatic gain aims at, and that gain itself, which loud onsets lower even
// while it is frozen) shapes the first seconds sent after the next key press
// or reconnect. Measured against uninterrupted runs on the same recorded room
// noise and voice at 48 kHz, key pressed after 25 s up: handing the unused
// periods to speex_preprocess_estimate_update (a third of the work) keeps the
// level meter exact, but the cleaned samples then differ by 7.7 dB
// signal-to-error over the first half second and 10 to 15 dB over the next
// one and a half; a full run on every second unused period still leaves 9 to
// 18 dB; skipping them altogether keeps the noise floor of the last release
// (6 dB, falling to -11 dB as the room got louder). A full run costs about
// 0.1 to 0.2 ms per 20 ms period at 48 kHz (bench_capture): the price of
// sending the voice unchanged.
void PreProcessSpeex::process(const int16_t* samples, const int16_t* echo) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    uint32_t channels = m_CaptureChannels;
    if (!samples && m_InputActive) {
        m_InputActive = false;
        dropHeldPeriods();
    }
    if (m_InSampleRate == 0 || !m_Encoder) return;
    if (samples) m_InputActive = true;

    int16_t* period = nullptr;
    const size_t periodSamples = static_cast<size_t>(m_InPeriodSamples) * channels;
    if (samples) {
        if (m_Work.size() < periodSamples) m_Work.assign(periodSamples, 0);
        std::memcpy(m_Work.data(), samples, periodSamples * sizeof(int16_t));
        period = m_Work.data();
    }
    if (m_Encoder->isVoiceCodec() && m_EchoState && period) {
        const int16_t* reference = echo;
        if (!reference) {
            m_ZeroEcho.assign(static_cast<size_t>(m_InPeriodSamples) * m_EchoChannels, 0);
            reference = m_ZeroEcho.data();
        }
        if (m_EchoOut.size() < periodSamples) m_EchoOut.assign(periodSamples, 0);
        speex_echo_cancellation(m_EchoState, period, reference, m_EchoOut.data());
        std::memcpy(period, m_EchoOut.data(), periodSamples * sizeof(int16_t));
    }

    bool stopRequested = false, mutedTalk = false;
    const bool allowed = m_Owner ? m_Owner->isVoiceSendAllowed(m_TalkState == 1, stopRequested, mutedTalk) : false;
    if ((m_TalkState == 1 && (!allowed || stopRequested)) || (m_TalkState == 2 && (allowed || !mutedTalk))) {
        m_HoldCounter = capture_constants::kHoldPeriods;
        if (m_TalkState == 1) sendPeriod(nullptr);
        m_TalkState = 0;
        if (m_Owner) m_Owner->setOwnTalkStatus(0);
        freezeAgc();
        m_VoicedPeriods = 0;
    }

    bool voiced = true;
    if (!period) {
        voiced = false;
        m_HoldCounter = capture_constants::kHoldPeriods;
    } else {
        const bool stereoEncoder = m_Encoder->getChannels() == 2 && !m_Encoder->isMonoCodec();
        if (stereoEncoder) {
            int16_t* analysis = period;
            if (m_ConversionBuffer.size() >= m_InPeriodSamples) {
                analysis = m_ConversionBuffer.data();
                if (channels == 1) {
                    std::memcpy(analysis, period, static_cast<size_t>(m_InPeriodSamples) * sizeof(int16_t));
                } else if (m_ChannelConverter) {
                    uint32_t mask = 0;
                    m_ChannelConverter->convert(period, analysis, static_cast<int32_t>(m_InPeriodSamples), &mask);
                }
            }
            spx_int32_t agc = 0, increment = 0;
            PP_CTL(SPEEX_PREPROCESS_GET_AGC, &agc);
            if (agc) {
                PP_CTL(SPEEX_PREPROCESS_GET_AGC_INCREMENT, &increment);
                if (increment != 0) {
                    spx_int32_t one = 1;
                    PP_CTL(SPEEX_PREPROCESS_SET_AGC_INCREMENT, &one);
                }
            }
            if (m_State) speex_preprocess_run(m_State, analysis);
            if (agc) {
                spx_int32_t gain = 0;
                PP_CTL(SPEEX_PREPROCESS_GET_AGC_GAIN, &gain);
                applyGain(period, m_InPeriodSamples, channels, static_cast<float>(std::exp(gain * 0.11513)));
                if (increment != 0) PP_CTL(SPEEX_PREPROCESS_SET_AGC_INCREMENT, &increment);
            }
        } else {
            CAPTURE_ASSERT(m_Encoder->getChannels() == 1, "m_Encoder->getChannels() == 1", kChannel,
                           captureHandlerId(m_Owner));
            if (channels == 2 && m_ChannelConverter && m_ConversionBuffer.size() >= m_InPeriodSamples) {
                uint32_t mask = 0;
                m_ChannelConverter->convert(period, m_ConversionBuffer.data(), static_cast<int32_t>(m_InPeriodSamples),
                                            &mask);
                period = m_ConversionBuffer.data();
                channels = 1;
            }
            if (m_State) speex_preprocess_run(m_State, period);
        }
        if (m_VAD) {
            const float level = getSpeechLevel();
            if (level > m_VoiceActivationThreshold) {
                m_HoldCounter = 0;
            } else if (m_HoldCounter < capture_constants::kHoldPeriods) {
                ++m_HoldCounter;
            } else {
                voiced = false;
                m_VoicedPeriods = 0;
            }
        }
        bool send = voiced && allowed;
        m_RecordEditor->edit(period, send);
        if (allowed) voiced = send;
        // The pre-roll is for voice activation, whose onset would otherwise
        // be cut off. Without it a talk starts after the same count of
        // periods, and the counted ones are not sent: only the period that
        // starts the talk is kept, and sent with it (a push-to-talk press
        // loses nothing, as the count was made while the key was up).
        // Holding nothing at all without voice activation would drop that
        // starting period too, since it is the newest held one and is not
        // sent again: the first period after every push-to-talk press would
        // be cut off.
        m_Held.emplace_back(period, period + static_cast<size_t>(m_InPeriodSamples) * channels);
        const uint32_t keep = m_VAD ? m_VADExtraBufferSize + m_VADExtraPeriod : 1;
        while (m_Held.size() > keep) m_Held.pop_front();
    }

    if (m_TalkState != 0 && !voiced) {
        if (m_TalkState == 1) sendPeriod(nullptr);
        freezeAgc();
        m_TalkState = 0;
        if (m_Owner) m_Owner->setOwnTalkStatus(0);
    } else if (m_TalkState == 0 && voiced) {
        if (m_VoicedPeriods < m_VADExtraBufferSize) {
            ++m_VoicedPeriods;
            m_HoldCounter = capture_constants::kHoldPeriods;
            return;
        }
        if (allowed) {
            while (!m_Held.empty()) {
                if (m_VAD || m_Held.size() == 1) sendPeriod(m_Held.front().data());
                m_Held.pop_front();
            }
            m_VoicedPeriods = 0;
            spx_int32_t inc = 12, dec = -40;
            PP_CTL(SPEEX_PREPROCESS_SET_AGC_INCREMENT, &inc);
            PP_CTL(SPEEX_PREPROCESS_SET_AGC_DECREMENT, &dec);
            m_TalkState = 1;
            if (m_Owner) m_Owner->setOwnTalkStatus(1);
        } else if (mutedTalk) {
            m_TalkState = 2;
            if (m_Owner) m_Owner->setOwnTalkStatus(2);
        }
    } else if (m_TalkState == 1 && voiced) {
        sendPeriod(period);
    }
}
