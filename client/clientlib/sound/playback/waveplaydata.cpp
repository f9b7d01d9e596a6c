#include "client/clientlib/sound/playback/waveplaydata.h"

#include <speex/speex_resampler.h>

#include <cstring>
#include <string>

#include "client/clientlib/sound/playback/playbackconstants.h"
#include "client/clientlib/sound/playback/playbackservices.h"
#include "client/clientlib/sound/playback/sendercontext.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"
#include "common/genericringbuffer.h"

namespace {
const char* const kWord = "GenericPlayback";
}

WavePlayData::WavePlayData(std::unique_ptr<WaveReaderBase> reader, const std::shared_ptr<SenderContext>& record,
                           uint64_t waveHandle, RolloffCallback rolloff, bool loop)
    : m_Record(record),
      m_Reader(std::move(reader)),
      m_WaveHandle(waveHandle),
      m_Loop(loop),
      m_RolloffCallback(std::move(rolloff)) {
    std::lock_guard<std::recursive_mutex> guard(m_Record->m_Lock);
    m_MonoSpeakerDestination = m_Record->m_OrdinaryVoiceMixer.getMonoSpeakerDestination();
}

WavePlayData::~WavePlayData() {
    {
        // Detach first: an audio thread may be inside fill() until the channel
        // leaves the mixer, and fill() uses the converter and the ring buffer.
        std::lock_guard<std::recursive_mutex> guard(m_Record->m_Lock);
        if (m_Channel) m_Record->m_WaveMixer.removeChannel(m_Channel.get());
        m_Channel.reset();
        m_Converter.reset();
    }
    m_Reader.reset();
    m_RingBuffer.reset();
    if (m_Resampler) speex_resampler_destroy(m_Resampler);
}

uint32_t WavePlayData::start() {
    std::weak_ptr<WavePlayData> self = weak_from_this();
    return m_Reader->init([self](uint32_t error) {
        if (auto wave = self.lock()) wave->initCallback(error);
    });
}

uint64_t WavePlayData::readPosition() {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_ReadPosition;
}

bool WavePlayData::isReading() {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_IsReading;
}

uint32_t WavePlayData::requestRead(uint32_t firstFrame, uint32_t frames, bool firstRead) {
    std::weak_ptr<WavePlayData> self = weak_from_this();
    return m_Reader->readSamples(firstFrame, frames,
                                 [self, firstRead](uint32_t error, std::shared_ptr<IAsyncBuffer> buffer, int32_t read) {
                                     if (auto wave = self.lock())
                                         wave->bufferReadCallback(error, std::move(buffer), read, firstRead);
                                 });
}

void WavePlayData::initCallback(uint32_t error) {
    if (error != 0) {
        pbsvc::log("WavePlayData::initCallback recieved error " + std::to_string(error), pbsvc::ERROR, kWord, 0);
        m_Finished = true;
        return;
    }
    const uint32_t channels = m_Reader->getChannels();
    const uint32_t rate = m_Reader->getSampleRate();
    const uint32_t frames = m_Reader->getFrames();
    if (channels == 0 || rate == 0 || channels > 32 || rate > playback_constants::kMaxWaveSampleRate) {
        // A header without channels or rate cannot be played (and would divide by zero below).
        pbsvc::log("WavePlayData::initCallback recieved error " + std::to_string(playback_error::invalid_wave_file),
                   pbsvc::ERROR, kWord, 0);
        m_Finished = true;
        return;
    }
    uint32_t mask = m_Reader->getSpeakerMask();
    if (SpeakerChannelInfo::speakerMaskChannelCount(mask) != static_cast<int32_t>(channels)) {
        // Files without a usable mask: mono is SPEAKER_MONO, two channels are stereo.
        mask = channels == 1 ? SPEAKER_MONO : (channels == 2 ? (SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT) : 0);
    }
    std::lock_guard<std::recursive_mutex> recordGuard(m_Record->m_Lock);
    m_FileChannels = channels;
    m_FileRate = rate;
    m_FileFrames = frames;
    m_FileMask = mask;
    m_TargetRate = m_Record->m_WaveMixer.getSampleRate();
    if (rate != m_TargetRate) {
        int err = 0;
        m_Resampler = speex_resampler_init(channels, rate, m_TargetRate, 3, &err);
        if (err != 0 || !m_Resampler) {
            pbsvc::log("speex_resampler_init in WavePlayData::initCallback failed with " + std::to_string(err),
                       pbsvc::ERROR, kWord, 0);
            if (m_Resampler) speex_resampler_destroy(m_Resampler);
            m_Resampler = nullptr;
            m_Finished = true;
            return;
        }
    }
    int32_t capacity;
    uint32_t firstRead;
    if (frames / rate < 4) {
        const float bytes = static_cast<float>(frames + 20) * (static_cast<float>(m_TargetRate) / static_cast<float>(rate)) *
                            static_cast<float>(channels) * 2.0f;
        // A header with an absurd rate would ask for more than any sound needs.
        if (!(bytes > 0.0f) || bytes > 268435456.0f) {
            pbsvc::log("WavePlayData::initCallback recieved error " + std::to_string(playback_error::invalid_wave_file),
                       pbsvc::ERROR, kWord, 0);
            m_Finished = true;
            return;
        }
        capacity = static_cast<int32_t>(bytes);
        firstRead = frames;
    } else {
        capacity = static_cast<int32_t>(m_TargetRate * channels * 8);
        firstRead = rate * 4;
    }
    if (capacity <= 0) capacity = static_cast<int32_t>(channels * 2);
    m_RingBuffer = std::make_unique<GenericRingBuffer>(capacity);
    std::lock_guard<std::recursive_mutex> own(m_Lock);
    m_IsReading = true;
    const uint32_t result = requestRead(static_cast<uint32_t>(m_ReadPosition), firstRead, true);
    if (result != 0) {
        m_IsReading = false;
        pbsvc::log("readSamples in WavePlayData::initCallback failed with " + std::to_string(result), pbsvc::ERROR,
                   kWord, 0);
        m_Finished = true;
    }
}

void WavePlayData::bufferReadCallback(uint32_t error, std::shared_ptr<IAsyncBuffer> buffer, int32_t framesRead,
                                      bool firstRead) {
    {
        std::lock_guard<std::recursive_mutex> own(m_Lock);
        PB_ASSERT(m_IsReading, kWord);
        if (error != 0) {
            pbsvc::log("WavePlayData::bufferReadCallback recieved error " + std::to_string(error), pbsvc::ERROR,
                       kWord, 0);
            m_Finished = true;
            m_IsReading = false;
            return;
        }
    }
    const uint32_t frameBytes = m_FileChannels * 2;
    uint32_t inFrames = 0;
    const int16_t* input = nullptr;
    if (buffer && buffer->data()) {
        inFrames = static_cast<uint32_t>(buffer->size() / frameBytes);
        if (framesRead >= 0 && static_cast<uint32_t>(framesRead) < inFrames) inFrames = static_cast<uint32_t>(framesRead);
        input = reinterpret_cast<const int16_t*>(buffer->data());
    }
    {
        std::lock_guard<std::recursive_mutex> recordGuard(m_Record->m_Lock);
        if (inFrames) {
            uint8_t* r1;
            uint8_t* r2;
            int32_t l1, l2;
            m_RingBuffer->beginWrite(r1, l1, r2, l2);
            if (!m_Resampler) {
                // Never write more than fits; a short buffer drops the excess.
                const uint32_t room = static_cast<uint32_t>(l1 + l2) / frameBytes;
                const uint32_t n = inFrames < room ? inFrames : room;
                m_RingBuffer->write(input, static_cast<int32_t>(n * frameBytes));
            } else {
                uint32_t left = inFrames;
                const int16_t* pos = input;
                uint8_t* regions[2] = {r1, r2};
                int32_t lengths[2] = {l1, l2};
                for (int k = 0; k < 2 && left > 0; ++k) {
                    spx_uint32_t outFrames = static_cast<spx_uint32_t>(lengths[k]) / frameBytes;
                    if (outFrames == 0) continue;
                    spx_uint32_t inUsed = left;
                    int r;
                    if (m_FileChannels == 1) {
                        r = speex_resampler_process_int(m_Resampler, 0, pos, &inUsed,
                                                        reinterpret_cast<spx_int16_t*>(regions[k]), &outFrames);
                        if (r != 0)
                            pbsvc::log("Error during speex_resampler_process_int in ::WavePlayData::bufferReadCallback",
                                       pbsvc::CRITICAL, kWord, 0);
                    } else {
                        r = speex_resampler_process_interleaved_int(m_Resampler, pos, &inUsed,
                                                                    reinterpret_cast<spx_int16_t*>(regions[k]),
                                                                    &outFrames);
                        if (r != 0)
                            pbsvc::log(
                                "Error during speex_resampler_process_interleaved_int in ::WavePlayData::bufferReadCallback",
                                pbsvc::CRITICAL, kWord, 0);
                    }
                    left -= inUsed;
                    m_RingBuffer->endWrite(static_cast<int32_t>(outFrames * frameBytes));
                    pos += static_cast<size_t>(inUsed) * m_FileChannels;
                }
                // The buffer is sized for what a read produces (the first read
                // by the file's length, later ones only with a second free).
                PB_ASSERT_TEXT(left == 0, "reSampleCount == 0", kWord);
            }
        }
        if (firstRead) {
            if (m_Loop && m_RingBuffer->capacity() < static_cast<int32_t>(m_TargetRate * m_FileChannels * 8)) {
                m_RingBuffer->reset();
            }
            if (!m_Closed) {
                WavePlayData* raw = this;
                m_Channel = std::make_unique<GenericComplexSoundChannelContent>(
                    [raw](int16_t* b, int32_t f, int32_t c, const uint32_t* s, uint32_t* m, const SoundRender3DInfo* l,
                          const SpeakerChannelInfo& layout) { raw->fill(b, f, c, s, m, l, layout); },
                    m_TargetRate, playback_constants::kFadeTimeMs);
                if (m_RolloffCallback) m_Channel->setRolloffCallback(m_RolloffCallback);
                m_Record->m_WaveMixer.addChannel(m_Channel.get());
                m_Channel->set3DPosition(m_PendingPosition);
                m_Channel->setActive(true);
            }
        }
    }
    {
        std::lock_guard<std::recursive_mutex> own(m_Lock);
        m_IsReading = false;
        m_ReadPosition += framesRead > 0 ? static_cast<uint64_t>(framesRead) : 0;
    }
    scheduleReadData();
}

void WavePlayData::scheduleReadData() {
    int32_t capacity, dataSize;
    bool writable;
    {
        std::lock_guard<std::recursive_mutex> recordGuard(m_Record->m_Lock);
        if (!m_RingBuffer || m_Closed) return;
        capacity = m_RingBuffer->capacity();
        dataSize = m_RingBuffer->dataSize();
        writable = m_RingBuffer->isWritable();
    }
    std::lock_guard<std::recursive_mutex> own(m_Lock);
    if (!writable || m_IsReading || m_EndOfData || m_Finished) return;
    if (m_ReadPosition >= m_FileFrames) {
        if (!m_Loop) {
            m_EndOfData = true;
            return;
        }
        m_ReadPosition = 0;
    }
    if (capacity - dataSize >= static_cast<int32_t>(m_TargetRate * m_FileChannels * 2 + 512)) {
        const uint64_t left = m_FileFrames - m_ReadPosition;
        const uint32_t count = static_cast<uint32_t>(left < m_FileRate ? left : m_FileRate);
        m_IsReading = true;
        const uint32_t result = requestRead(static_cast<uint32_t>(m_ReadPosition), count, false);
        if (result != 0) {
            m_IsReading = false;
            pbsvc::log("readSamples in WavePlayData::scheduleReadData failed with " + std::to_string(result),
                       pbsvc::ERROR, kWord, 0);
            m_Finished = true;
        }
    }
}

void WavePlayData::fill(int16_t* buffer, int32_t frames, int32_t channels, const uint32_t*, uint32_t* fillMask,
                        const SoundRender3DInfo*, const SpeakerChannelInfo& layout) {
    if (!m_Converter || m_Converter->outputMask() != layout.m_ChannelMask) {
        const uint32_t destination = m_MonoSpeakerDestination == 1 ? 1 : (m_MonoSpeakerDestination == 2 ? 2 : 3);
        m_Converter = GenericChannelConverter::create(m_FileMask, layout.m_ChannelMask, destination);
    }
    if (!m_Converter || !m_RingBuffer || frames <= 0) {
        *fillMask = 0;
        return;
    }
    const int32_t frameBytes = static_cast<int32_t>(m_FileChannels * 2);
    const int32_t wanted = frames * frameBytes;
    int32_t taken = std::min(wanted, m_RingBuffer->dataSize());
    taken -= taken % frameBytes;
    const int32_t available = taken / frameBytes;
    int32_t firstFrames = 0;
    if (taken > 0) {
        uint8_t* r1;
        uint8_t* r2;
        int32_t l1, l2;
        m_RingBuffer->read(taken, r1, l1, r2, l2);
        firstFrames = l1 / frameBytes;
        m_Converter->convert(reinterpret_cast<const int16_t*>(r1), buffer, firstFrames, fillMask);
        const int32_t secondFrames = available - firstFrames;
        if (l2 > 0 && secondFrames > 0) {
            m_Converter->convert(reinterpret_cast<const int16_t*>(r2), buffer + firstFrames * channels, secondFrames,
                                 fillMask);
        }
    } else {
        *fillMask = m_Converter->writtenMask();
    }
    if (available < frames) {
        std::memset(buffer + available * channels, 0,
                    sizeof(int16_t) * static_cast<size_t>(frames - available) * static_cast<size_t>(channels));
        if (m_EndOfData) m_Finished = true;
    } else if (m_EndOfData && m_RingBuffer->dataSize() == 0) {
        m_Finished = true;
    }
}

void WavePlayData::set3DPosition(const float position[3]) {
    std::lock_guard<std::recursive_mutex> recordGuard(m_Record->m_Lock);
    if (m_Channel) {
        m_Channel->set3DPosition(position);
    } else {
        m_PendingPosition[0] = position[0];
        m_PendingPosition[1] = position[1];
        m_PendingPosition[2] = position[2];
    }
}

void WavePlayData::setPaused(bool pause) {
    std::lock_guard<std::recursive_mutex> recordGuard(m_Record->m_Lock);
    // Before the first read there is no channel yet: the pause is not kept,
    // and the wave starts playing once its data is in.
    if (m_Channel) m_Channel->setActive(!pause);
}
