/*
 * Turns device blocks of varying length into the fixed periods the preprocessor takes. Each block
 * is converted first, then joined to the frames left over from earlier blocks; whole periods go on
 * and the rest waits in the accumulation buffer. The echo reference takes the same path in step,
 * so that frame i of both always belongs together. One lock covers block processing, echo layout
 * changes and destruction.
 */
#include "client/clientlib/sound/capture/genericcapture.h"

#include <algorithm>
#include <cstring>

#include "client/clientlib/sound/capture/captureconnection.h"
#include "client/clientlib/sound/capture/captureconstants.h"
#include "client/clientlib/sound/capture/captureconverter.h"
#include "client/clientlib/sound/capture/echoconverter.h"
#include "client/clientlib/sound/capture/preprocess_speex.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/stringhelp.h"

namespace {
const char* const kChannel = "GenericCap";
}

GenericCapture::GenericCapture(CaptureConverter* captureConverter, EchoConverter* echoConverter,
                               PreProcessBase* preprocessor, CaptureConnection* owner, uint32_t deviceSampleRate,
                               uint32_t channels, uint32_t& error)
    : CaptureBase(owner),
      m_DeviceSampleRate(deviceSampleRate),
      m_Channels(channels),
      m_CaptureConverter(captureConverter),
      m_EchoConverter(echoConverter),
      m_Preprocessor(preprocessor) {
    if (channels != 1 && channels != 2) {
        logMessage("Invalid channel count for capture " + uintToString(channels), LogLevel_ERROR, kChannel,
                   captureHandlerId(owner));
        // The accumulation buffer stays empty on this path; the channel check in
        // processCaptureData keeps it from being written.
        error = ERROR_internal_capture;
        return;
    }
    m_Accumulation.assign(static_cast<size_t>(capture_constants::kAccumulationFrames) * channels, 0);
    error = ERROR_ok;
}

GenericCapture::~GenericCapture() {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // An empty period ends a running transmission.
    if (m_Preprocessor) m_Preprocessor->process(nullptr, nullptr);
    // The preprocessor and the echo converter are called here but not deleted, so both must
    // outlive this object.
    if (m_EchoConverter) m_EchoConverter->setEnabled(false, 0);
}

uint32_t GenericCapture::getPeriodSizeInSamples() const {
    return m_Preprocessor ? m_Preprocessor->getPeriodSizeInSamples() : 0;
}

// Converter, buffer and preprocessor change under one lock, so no block is processed with a mix of
// old and new layouts. A count of 0 turns the echo path off.
void GenericCapture::setEchoChannels(uint32_t echoChannels) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (echoChannels == m_EchoChannels) return;
    if (m_EchoConverter) m_EchoConverter->setChannels(echoChannels);
    m_EchoAccumulation.assign(static_cast<size_t>(capture_constants::kAccumulationFrames) * echoChannels, 0);
    // The new buffer holds no echo for the pending capture frames; 0 makes the next block with
    // echo fill that gap with silence.
    m_EchoPending = 0;
    auto* pps = dynamic_cast<PreProcessSpeex*>(m_Preprocessor);
    CAPTURE_ASSERT(pps, "pps", kChannel, captureHandlerId(m_Owner));
    if (pps) pps->setEchoChannels(echoChannels);
    m_EchoChannels = echoChannels;
}

// With P = 960, 300 frames pending and 2000 new ones, 660 complete the first period, 960 go
// straight from the converted block as the second, and 380 are left pending.
void GenericCapture::processCaptureData(const int16_t* capture, uint32_t frames, const int16_t* echo,
                                        uint32_t echoFrames) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const bool validChannels = m_Channels == 1 || m_Channels == 2;
    CAPTURE_ASSERT(validChannels, "m_Channels == 1 || m_Channels == 2", kChannel, captureHandlerId(m_Owner));
    // Going on after the check would hand the converter a block laid out for
    // a channel count it was not made for: it would read past the block.
    if (!validChannels || !m_Preprocessor || !m_CaptureConverter) return;
    const uint32_t P = getPeriodSizeInSamples();
    // The accumulation buffers hold two of the longest periods: a longer
    // period would be copied past their end, and a period of 0 would never
    // fill. No encoder asks for either; this keeps a wrong one from
    // corrupting memory.
    if (P == 0 || P > capture_constants::kMaxPeriodFrames) return;

    uint32_t n = 0;
    // A null capture still reaches the converter, but nothing goes to the preprocessor and the
    // pending frames stay as they are.
    m_CaptureConverter->process(capture, frames, m_Converted, n);
    if (!capture) return;
    // The converter may have been rebuilt for another channel count since this
    // stage was built; never read beyond what it produced.
    const uint32_t ch = m_Channels;
    if (m_Converted.size() < static_cast<size_t>(n) * ch) n = static_cast<uint32_t>(m_Converted.size() / ch);

    const bool echoRuns = m_Preprocessor->isEchoCanceling() && echo != nullptr && m_EchoChannels > 0;
    const uint32_t ech = m_EchoChannels;
    const int16_t* echoBlock = nullptr;
    if (echoRuns) {
        uint32_t m = 0;
        if (m_EchoConverter) m_EchoConverter->process(echo, echoFrames, m_EchoConverted, m);
        if (m_EchoConverted.size() < static_cast<size_t>(m) * ech) m = static_cast<uint32_t>(m_EchoConverted.size() / ech);
        // A short reference is aligned to the end of the block, with silence in front: for n = 480
        // and m = 300, 180 silent frames come first. Of a longer one only the first n frames are
        // used.
        if (m < n) {
            m_EchoPadded.assign(static_cast<size_t>(n) * ech, 0);
            if (m) std::memcpy(m_EchoPadded.data() + static_cast<size_t>(n - m) * ech, m_EchoConverted.data(),
                               static_cast<size_t>(m) * ech * sizeof(int16_t));
            echoBlock = m_EchoPadded.data();
        } else {
            echoBlock = m_EchoConverted.data();
        }
        // Echo was absent or changed layout while capture frames were waiting. Silence stands in
        // for the missing part, so old echo is not paired with them and both buffers go on at the
        // same offset.
        if (m_EchoPending != m_Pending) {
            std::fill_n(m_EchoAccumulation.begin(), static_cast<size_t>(m_Pending) * ech, int16_t(0));
            m_EchoPending = m_Pending;
        }
    } else {
        m_EchoPending = 0;
    }

    const int16_t* src = m_Converted.data();
    const int16_t* esrc = echoBlock;
    uint32_t remaining = n;
    while (m_Pending > 0) {
        // A change to a shorter period can leave more than P frames pending. Nothing is added
        // then, and the backlog is cut from the front: 900 frames at P = 160 give five periods and
        // leave 100.
        const uint32_t take = m_Pending >= P ? 0 : std::min(remaining, P - m_Pending);
        std::memcpy(m_Accumulation.data() + static_cast<size_t>(m_Pending) * ch, src,
                    static_cast<size_t>(take) * ch * sizeof(int16_t));
        src += static_cast<size_t>(take) * ch;
        if (echoRuns) {
            std::memcpy(m_EchoAccumulation.data() + static_cast<size_t>(m_Pending) * ech, esrc,
                        static_cast<size_t>(take) * ech * sizeof(int16_t));
            esrc += static_cast<size_t>(take) * ech;
        }
        m_Pending += take;
        remaining -= take;
        if (m_Pending >= P) {
            m_Preprocessor->process(m_Accumulation.data(), echoRuns ? m_EchoAccumulation.data() : nullptr);
            if (m_Pending == P) {
                m_Pending = 0;
            } else {
                const uint32_t rest = m_Pending - P;
                // The ranges overlap when the rest is longer than P, hence memmove.
                std::memmove(m_Accumulation.data(), m_Accumulation.data() + static_cast<size_t>(P) * ch,
                             static_cast<size_t>(rest) * ch * sizeof(int16_t));
                if (echoRuns)
                    std::memmove(m_EchoAccumulation.data(), m_EchoAccumulation.data() + static_cast<size_t>(P) * ech,
                                 static_cast<size_t>(rest) * ech * sizeof(int16_t));
                m_Pending = rest;
            }
        }
        // Without this return, a block too short to fill the period would keep the loop spinning
        // with nothing to take.
        if (remaining == 0 && m_Pending < P) {
            if (echoRuns) m_EchoPending = m_Pending;
            return;
        }
    }
    // No frames are pending here, so whole periods are passed from the converted block without a
    // copy.
    while (remaining >= P) {
        m_Preprocessor->process(src, echoRuns ? esrc : nullptr);
        src += static_cast<size_t>(P) * ch;
        if (echoRuns) esrc += static_cast<size_t>(P) * ech;
        remaining -= P;
    }
    std::memcpy(m_Accumulation.data(), src, static_cast<size_t>(remaining) * ch * sizeof(int16_t));
    if (echoRuns)
        std::memcpy(m_EchoAccumulation.data(), esrc, static_cast<size_t>(remaining) * ech * sizeof(int16_t));
    // Always below P here, so the next block starts by completing this period.
    m_Pending = remaining;
    if (echoRuns) m_EchoPending = m_Pending;
}
