/*
 * Converts echo reference audio to the output rate through a CaptureConverter that exists only
 * while conversion is enabled. The setters record the rates and channel count and build, retune or
 * drop that converter, and process() runs it. One lock covers them all, so process() cannot meet a
 * converter halfway through being replaced.
 */
#include "client/clientlib/sound/capture/echoconverter.h"

#include "client/clientlib/sound/capture/captureconstants.h"
#include "client/clientlib/sound/capture/captureconverter.h"
#include "common/errorcodes.h"

EchoConverter::EchoConverter(uint32_t outputRate) : m_OutputRate(outputRate) {}

EchoConverter::~EchoConverter() = default;

std::unique_ptr<CaptureConverter> EchoConverter::makeConverter(uint32_t channels) {
    uint32_t error = 0;
    auto converter = std::make_unique<CaptureConverter>(m_OutputRate, error, channels);
    CAPTURE_ASSERT(error == ERROR_ok, "error == ERROR_ok", "", 0);
    return converter;
}

void EchoConverter::setEnabled(bool enable, uint32_t inputRate) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (enable != m_Enabled) {
        if (!enable) {
            m_Converter.reset();
            m_InputRate = 0;
        } else {
            // Channel or output rate changes made while disabled were only remembered; they take
            // effect here.
            m_Converter = makeConverter(m_Channels);
            m_Converter->setInputRate(inputRate);
            m_InputRate = inputRate;
        }
        m_Enabled = enable;
    } else if (m_Enabled && inputRate != m_InputRate) {
        // Already enabled, so a new input rate retunes the existing converter instead of
        // rebuilding it.
        if (m_Converter) m_Converter->setInputRate(inputRate);
        m_InputRate = inputRate;
    }
}

void EchoConverter::setChannels(uint32_t channels) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (channels == m_Channels) return;
    m_Channels = channels;
    if (m_Enabled) {
        // The channel count is passed at construction, so a change means a new converter, which
        // must be given the remembered input rate again.
        m_Converter = makeConverter(channels);
        m_Converter->setInputRate(m_InputRate);
    }
}

void EchoConverter::setOutputRate(uint32_t rate) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (rate == m_OutputRate) return;
    m_OutputRate = rate;
    if (m_Converter) m_Converter->setOutputRate(rate);
}

void EchoConverter::process(const int16_t* input, uint32_t inputFrames, std::vector<int16_t>& output,
                            uint32_t& outputFrames) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Converter && input && inputFrames) {
        m_Converter->process(input, inputFrames, output, outputFrames);
        return;
    }
    // While disabled, or on null or empty input, the caller's buffer is emptied so no samples from
    // an earlier call remain.
    output.clear();
    outputFrames = 0;
}
