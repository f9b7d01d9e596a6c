// Settings and information values of the speech preprocessor, by text ident.
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <cmath>
#include <sstream>

#include "client/clientlib/sound/capture/captureconnection.h"
#include "client/clientlib/sound/capture/captureconstants.h"
#include "client/clientlib/sound/capture/preprocess_speex.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/stringhelp.h"

#define PP_CTL(req, ptr) ctl(req, ptr, #req)

namespace {
const char* const kConvertChannel = "StringHelpers";

// Reads a number the way a text stream does: leading blanks skipped, the
// longest number at the start taken, the rest ignored. 0 when none.
template <typename T>
T fromString(const std::string& text, const char* typeName) {
    std::istringstream in(text);
    T value{};
    in >> value;
    if (in.fail()) {
        // User input: logged at ERROR so a bad text never ends the process.
        logMessage("Failed to convert string \"" + text + "\" to " + typeName, LogLevel_ERROR, kConvertChannel, 0);
        return T{};
    }
    return value;
}

// An unsigned stream read takes "-1" as 4294967295 without failing; stored as
// the count of voiced periods that must come before a talk starts, voice
// activation would then never send anything again. A negative text (and one
// beyond 32 bits) therefore counts as no number and leaves the value as it is.
bool fromStringChecked(const std::string& text, uint32_t& value) {
    std::istringstream in(text);
    long long v = 0;
    in >> v;
    if (in.fail() || v < 0 || v > 0xFFFFFFFFLL) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

const char* boolText(bool v) { return v ? "true" : "false"; }
}  // namespace

uint32_t PreProcessSpeex::getConfigValue(const std::string& ident, std::string& value) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    spx_int32_t i = 0;
    float f = 0;
    if (ident == "name") {
        value = "Speex preprocessor";
    } else if (ident == "denoise") {
        PP_CTL(SPEEX_PREPROCESS_GET_DENOISE, &i);
        value = boolText(i != 0);
    } else if (ident == "agc") {
        PP_CTL(SPEEX_PREPROCESS_GET_AGC, &i);
        value = boolText(i != 0);
    } else if (ident == "agc_level") {
        PP_CTL(SPEEX_PREPROCESS_GET_AGC_LEVEL, &f);
        value = floatToString(f);
    } else if (ident == "agc_increment") {
        PP_CTL(SPEEX_PREPROCESS_GET_AGC_INCREMENT, &i);
        value = intToString(i);
    } else if (ident == "agc_decrement") {
        PP_CTL(SPEEX_PREPROCESS_GET_AGC_DECREMENT, &i);
        value = intToString(i);
    } else if (ident == "agc_max_gain") {
        PP_CTL(SPEEX_PREPROCESS_GET_AGC_MAX_GAIN, &i);
        value = intToString(i);
    } else if (ident == "vad") {
        value = boolText(m_VAD);
    } else if (ident == "vad_extrabuffersize") {
        value = uintToString(m_VADExtraBufferSize);
    } else if (ident == "dereverb") {
        PP_CTL(SPEEX_PREPROCESS_GET_DEREVERB, &i);
        value = boolText(i != 0);
    } else if (ident == "dereverb_level") {
        // Debian's libspeexdsp accepts the level and decay but writes nothing
        // back: the values start at 0 and are shown as read.
        spx_int32_t level = 0;
        PP_CTL(SPEEX_PREPROCESS_GET_DEREVERB_LEVEL, &level);
        value = intToString(level);
    } else if (ident == "dereverb_decay") {
        float decay = 0.0f;
        PP_CTL(SPEEX_PREPROCESS_GET_DEREVERB_DECAY, &decay);
        value = floatToString(decay);
    } else if (ident == "voiceactivation_level") {
        value = floatToString(levelToDecibel(m_VoiceActivationThreshold));
    } else if (ident == "echo_canceling") {
        value = boolText(m_EchoCanceling);
    } else {
        return ERROR_internal_preprocessor;
    }
    return ERROR_ok;
}

uint32_t PreProcessSpeex::setConfigValue(const std::string& ident, const std::string& value) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const bool flag = value == "true";
    spx_int32_t i = flag ? 1 : 0;
    if (ident == "denoise") {
        PP_CTL(SPEEX_PREPROCESS_SET_DENOISE, &i);
    } else if (ident == "agc") {
        PP_CTL(SPEEX_PREPROCESS_SET_AGC, &i);
    } else if (ident == "agc_level") {
        float f = fromString<float>(value, "float");
        PP_CTL(SPEEX_PREPROCESS_SET_AGC_LEVEL, &f);
    } else if (ident == "agc_max_gain") {
        spx_int32_t g = fromString<int>(value, "int");
        PP_CTL(SPEEX_PREPROCESS_SET_AGC_MAX_GAIN, &g);
    } else if (ident == "vad") {
        m_VAD = flag;
    } else if (ident == "vad_extrabuffersize") {
        uint32_t n = 0;
        if (fromStringChecked(value, n)) {
            if (n < 2) {
                m_VADExtraBufferSize = 1;
                m_VADExtraPeriod = 0;
            } else {
                m_VADExtraBufferSize = n;
                m_VADExtraPeriod = 1;
            }
        }
    } else if (ident == "dereverb") {
        PP_CTL(SPEEX_PREPROCESS_SET_DEREVERB, &i);
    } else if (ident == "dereverb_level") {
        float level = fromString<float>(value, "float");
        PP_CTL(SPEEX_PREPROCESS_SET_DEREVERB_LEVEL, &level);
    } else if (ident == "dereverb_decay") {
        float decay = fromString<float>(value, "float");
        PP_CTL(SPEEX_PREPROCESS_SET_DEREVERB_DECAY, &decay);
    } else if (ident == "voiceactivation_level") {
        const float d = fromString<float>(value, "float");
        m_VoiceActivationThreshold = std::pow(10.0f, d / 10.0f) * capture_constants::kLevelReference;
    } else if (ident == "echo_canceling") {
        if (flag == m_EchoCanceling) return ERROR_ok;
        m_EchoCanceling = flag;
        if (!flag) {
            destroyEchoCanceller();
        } else if (!m_EchoState && m_EchoChannels != 0 && m_CaptureChannels != 0) {
            createEchoCanceller();
        }
    } else {
        return ERROR_internal_preprocessor;
    }
    return ERROR_ok;
}

uint32_t PreProcessSpeex::getInfoValueFloat(const std::string& ident, float& value) {
    if (ident == "decibel_last_period") {
        value = levelToDecibel(getSpeechLevel());
        return ERROR_ok;
    }
    if (ident == "canceled_amount") return ERROR_not_implemented;
    return ERROR_internal_preprocessor;
}
