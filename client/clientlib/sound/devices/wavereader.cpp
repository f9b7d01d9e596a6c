#include "client/clientlib/sound/devices/wavereader.h"

#include <cstring>
#include <mutex>

#include "client/clientlib/sound/devices/sounddeviceconstants.h"
#include "client/clientlib/sound/devices/soundbufferconverter.h"
#include "client/clientlib/sound/devices/soundlog.h"

namespace {
const std::string kChannel = "WaveReader";
// Failed checks name the reader by the unit path the log readers know,
// not by the file that holds it here.
const char* const kSourcePath = "client/clientlib/sound/wavereader";

constexpr uint32_t fourcc(const char* s) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The largest format record read whole; real ones are 16 to 40 bytes, and a
// chunk claiming more is not a format record this reader can use. Read whole
// at any size, a file claiming a format chunk of nearly 4 GiB would have the
// reader allocate that much before reading it.
constexpr uint32_t kMaxFormatChunk = 4096;

const uint8_t kSubtypePcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
const uint8_t kSubtypeFloat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
}  // namespace

// Everything a completion touches lives here, held by the completions
// themselves, so the reader object can go while one of them runs.
struct WaveReader::Impl : std::enable_shared_from_this<WaveReader::Impl> {
    Header h;
    InitCallback m_InitCallback;
    BufferReadCallback m_BufferReadCallback;
    std::mutex m_FileLock;  // over m_File only; never held while a callback runs
    std::unique_ptr<AsyncFile> m_File;

    AsyncFile::IoResult read(uint64_t offset, uint32_t bytes, AsyncBufferPtr buffer, AsyncFile::ReadCallback cb) {
        std::lock_guard<std::mutex> guard(m_FileLock);
        if (!m_File) return AsyncFile::IO_ERROR;
        return m_File->read(offset, bytes, std::move(buffer), std::move(cb));
    }

    void reportHeader(uint32_t error) {
        InitCallback callback = std::move(m_InitCallback);
        m_InitCallback = nullptr;
        if (callback) callback(error);
    }

    void onHeaderRead(bool success, uint32_t bytes, const AsyncBufferPtr& buffer) {
        if (!success || bytes != 20) return reportHeader(sounderr::WAVE_READ);
        const uint8_t* p = buffer->data();
        if (uint32_t result = WaveReader::parseRiffHeader(p)) return reportHeader(result);
        h.m_DataOffset = 20;
        uint32_t result = parseChunkHeader(p + 12);
        if (result != sounderr::NEED_MORE_DATA) reportHeader(result);
    }

    uint32_t parseChunkHeader(const uint8_t* header) {
        const uint32_t id = le32(header);
        const uint32_t size = le32(header + 4);
        if (id == fourcc("data")) {
            if (!h.m_FormatOk) return sounderr::INVALID_WAVE;
            const uint32_t frameSize = h.m_BytesPerSample * h.m_Channels;
            h.m_FrameCount = frameSize ? size / frameSize : 0;
            h.m_Ok = true;
            return 0;
        }
        // RIFF pads an odd-sized payload to an even length; the next header
        // follows the pad byte.
        const uint64_t padded = uint64_t(size) + (size & 1u);
        const uint64_t nextPayload = uint64_t(h.m_DataOffset) + padded + 8;
        // Offsets in this container are 32-bit: a size that carries past that is no valid file.
        if (nextPayload > 0xFFFFFFFFull) return sounderr::INVALID_WAVE;
        const uint32_t offset = h.m_DataOffset;
        h.m_DataOffset = uint32_t(nextPayload);
        uint64_t readOffset;
        uint32_t readBytes;
        if (id == fourcc("fmt ")) {
            if (size > kMaxFormatChunk) return sounderr::WAVE_NOT_SUPPORTED;
            readOffset = offset;  // the format payload and the next chunk header in one read
            readBytes = uint32_t(padded + 8);
        } else {
            // A skipped chunk's payload is never needed: only the next header is
            // read, so a size from the file never sizes an allocation.
            readOffset = uint64_t(offset) + padded;
            readBytes = 8;
        }
        auto buffer = std::make_shared<AsyncBufferAlloc>(readBytes);
        auto self = shared_from_this();
        auto result = read(readOffset, readBytes, buffer,
                           [self, id, readBytes, size](bool success, uint32_t bytes, AsyncBufferPtr b) {
                               self->onChunkRead(success, bytes, b, id, readBytes, size);
                           });
        if (result == AsyncFile::IO_OK) return sounderr::NEED_MORE_DATA;
        if (result == AsyncFile::IO_ERROR) return sounderr::WAVE_READ;
        soundlog::assertFailed("iores != AsyncFile::IO_WASBUSY", kSourcePath, __LINE__, kChannel);
        return sounderr::NEED_MORE_DATA;
    }

    void onChunkRead(bool success, uint32_t bytes, const AsyncBufferPtr& buffer, uint32_t id, uint32_t expected,
                     uint32_t payloadBytes) {
        if (!success || bytes != expected) return reportHeader(sounderr::WAVE_READ);
        const uint8_t* p = buffer->data();
        if (id == fourcc("fmt ")) {
            uint32_t result = WaveReader::parseFormat(h, p, payloadBytes);
            if (result != 0) return reportHeader(result);
        }
        uint32_t result = parseChunkHeader(p + expected - 8);
        if (result != sounderr::NEED_MORE_DATA) reportHeader(result);
    }

    void onBufferRead(bool success, uint32_t bytes, const AsyncBufferPtr& buffer) {
        BufferReadCallback callback = std::move(m_BufferReadCallback);
        m_BufferReadCallback = nullptr;
        if (!callback) return;
        if (!success || bytes != buffer->bufferSize()) return callback(sounderr::WAVE_READ, buffer, 0);
        const uint32_t frameSize = h.m_BytesPerSample * h.m_Channels;
        const uint32_t frames = uint32_t(buffer->bufferSize() / frameSize);
        if (h.m_BytesPerSample == 2) return callback(0, buffer, int32_t(frames));
        const uint64_t samples = uint64_t(frames) * h.m_Channels;
        auto converted = std::make_shared<AsyncBufferAlloc>(samples * 2);
        const uint8_t* in = buffer->data();
        uint8_t* out = converted->writableData();
        for (uint64_t i = 0; i < samples; ++i, in += h.m_BytesPerSample) {
            int32_t v;
            if (h.m_BytesPerSample == 1) v = soundconvert::read8(in);
            else if (h.m_BytesPerSample == 3) v = soundconvert::read24(in);
            else v = WaveReader::convert32To16(in, h.m_IsFloat);
            const uint16_t s = uint16_t(int16_t(v));
            out[2 * i] = uint8_t(s);
            out[2 * i + 1] = uint8_t(s >> 8);
        }
        callback(0, converted, int32_t(frames));
    }
};

WaveReader::WaveReader(const std::string& path) : m_Impl(std::make_shared<Impl>()) {
    m_Impl->m_File = std::make_unique<AsyncFile>(path, 0);
}

WaveReader::~WaveReader() {
    // Closing the file drops an outstanding read without its callback; a
    // callback that is running keeps the shared state until it returns.
    std::unique_ptr<AsyncFile> file;
    {
        std::lock_guard<std::mutex> guard(m_Impl->m_FileLock);
        file = std::move(m_Impl->m_File);
    }
    file.reset();
}

const WaveReader::Header& WaveReader::header() const { return m_Impl->h; }
uint32_t WaveReader::getChannels() const { return m_Impl->h.m_Channels; }
uint32_t WaveReader::getFrames() const { return m_Impl->h.m_FrameCount; }
uint32_t WaveReader::getSampleRate() const { return m_Impl->h.m_SampleRate; }
uint32_t WaveReader::getSpeakerMask() const { return m_Impl->h.m_ChannelMask; }

uint32_t WaveReader::init(InitCallback callback) {
    Impl& impl = *m_Impl;
    if (impl.h.m_Init) soundlog::assertFailed("m_Init == false", kSourcePath, __LINE__, kChannel);
    impl.h.m_Init = true;
    {
        std::lock_guard<std::mutex> guard(impl.m_FileLock);
        if (!impl.m_File || !impl.m_File->isOpen()) return sounderr::WAVE_OPEN;
    }
    impl.m_InitCallback = std::move(callback);
    auto buffer = std::make_shared<AsyncBuffer<20>>();
    auto self = m_Impl;
    auto result = impl.read(0, 20, buffer, [self](bool success, uint32_t bytes, AsyncBufferPtr b) {
        self->onHeaderRead(success, bytes, b);
    });
    if (result != AsyncFile::IO_OK) {
        impl.m_InitCallback = nullptr;
        return sounderr::WAVE_OPEN;
    }
    return 0;
}

uint32_t WaveReader::parseRiffHeader(const uint8_t* header) {
    if (le32(header) != fourcc("RIFF")) return sounderr::INVALID_WAVE;
    // Bytes 4 to 7, the container's size, are not needed: the chunks are walked to "data".
    if (le32(header + 8) != fourcc("WAVE")) return sounderr::WAVE_NOT_SUPPORTED;
    return 0;
}

uint32_t WaveReader::parseFormat(Header& h, const uint8_t* payload, uint32_t length) {
    if (length < 2) return sounderr::WAVE_NOT_SUPPORTED;
    const uint16_t tag = le16(payload);
    h.m_IsFloat = false;
    h.m_IsExtensible = false;
    if (tag == 3) h.m_IsFloat = true;
    else if (tag == 0xFFFE) h.m_IsExtensible = true;
    else if (tag != 1) return sounderr::WAVE_NOT_SUPPORTED;
    if (length < (h.m_IsExtensible ? 40u : 16u)) return sounderr::WAVE_NOT_SUPPORTED;
    h.m_Channels = le16(payload + 2);
    if (h.m_IsExtensible ? (h.m_Channels < 1 || h.m_Channels > 31) : (h.m_Channels < 1 || h.m_Channels > 2))
        return sounderr::WAVE_NOT_SUPPORTED;
    if (!h.m_IsExtensible) h.m_ChannelMask = h.m_Channels == 1 ? 0x40000000u : 0x3u;
    h.m_SampleRate = le32(payload + 4);
    const uint32_t byteRate = le32(payload + 8);
    const uint16_t blockAlign = le16(payload + 12);
    const uint16_t bits = le16(payload + 14);
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return sounderr::WAVE_NOT_SUPPORTED;
    h.m_BytesPerSample = bits / 8u;
    if (h.m_IsExtensible) {
        if (le16(payload + 16) != 22) return sounderr::WAVE_NOT_SUPPORTED;
        if (le16(payload + 18) > bits) return sounderr::WAVE_NOT_SUPPORTED;
        const uint32_t mask = le32(payload + 20);
        if (uint32_t(__builtin_popcount(mask)) != h.m_Channels) return sounderr::WAVE_NOT_SUPPORTED;
        h.m_ChannelMask = mask;
        if (std::memcmp(payload + 24, kSubtypeFloat, 16) == 0) h.m_IsFloat = true;
        else if (std::memcmp(payload + 24, kSubtypePcm, 16) != 0) return sounderr::WAVE_NOT_SUPPORTED;
    }
    if (h.m_IsFloat && bits != 32) return sounderr::WAVE_NOT_SUPPORTED;
    if (byteRate != h.m_SampleRate * h.m_BytesPerSample * h.m_Channels ||
        blockAlign != h.m_BytesPerSample * h.m_Channels)
        return sounderr::INVALID_WAVE;
    // A rate of 0 that the byte rate agrees with would be accepted, but the
    // wave playback divides by the rate (a division by zero): such a file is
    // refused as not supported. A byte rate that disagrees is caught above.
    if (h.m_SampleRate == 0) return sounderr::WAVE_NOT_SUPPORTED;
    h.m_FormatOk = true;
    return 0;
}

uint32_t WaveReader::readSamples(uint32_t firstFrame, uint32_t frameCount, BufferReadCallback callback) {
    Impl& impl = *m_Impl;
    if (impl.m_BufferReadCallback) soundlog::assertFailed("!m_BufferReadCallback", kSourcePath, __LINE__, kChannel);
    if (!impl.h.m_Ok) soundlog::assertFailed("m_Ok", kSourcePath, __LINE__, kChannel);
    const uint64_t frameSize = uint64_t(impl.h.m_BytesPerSample) * impl.h.m_Channels;
    // Before the header is accepted the frame size is 0 and the data offset
    // unknown: the read would start at an arbitrary place, and its completion
    // would divide by the frame size. It is refused instead.
    if (!impl.h.m_Ok || frameSize == 0) return sounderr::WAVE_READ;
    const uint64_t byteCount = frameSize * frameCount;
    const uint64_t offset = frameSize * firstFrame + impl.h.m_DataOffset;
    // Sizes and offsets of this container are 32-bit; a range beyond them cannot be in the file.
    if (byteCount > 0xFFFFFFFFull || offset + byteCount > 0xFFFFFFFFull) return sounderr::WAVE_READ;
    impl.m_BufferReadCallback = std::move(callback);
    auto buffer = std::make_shared<AsyncBufferAlloc>(byteCount);
    auto self = m_Impl;
    auto result = impl.read(offset, uint32_t(byteCount), buffer, [self](bool success, uint32_t bytes, AsyncBufferPtr b) {
        self->onBufferRead(success, bytes, b);
    });
    if (result == AsyncFile::IO_OK) return 0;
    if (result == AsyncFile::IO_ERROR) {
        impl.m_BufferReadCallback = nullptr;
        return sounderr::WAVE_READ;
    }
    soundlog::assertFailed("iores != AsyncFile::IO_WASBUSY", kSourcePath, __LINE__, kChannel);
    return 0;
}

int32_t WaveReader::convert32To16(const uint8_t* sample, bool isFloat) {
    if (isFloat) return soundconvert::read32(sample);
    return int16_t(uint16_t(sample[2]) | uint16_t(sample[3]) << 8);
}
