#pragma once
// Reads a RIFF/WAVE file for playback through the asynchronous file reader:
// init parses the header as a chain of reads and reports once; readSamples
// delivers frame ranges as signed 16-bit samples. Every callback runs on the
// reader's worker thread. The reader may be destroyed on any thread, also
// inside its own callback. Destroyed on another thread while a callback runs,
// it waits until that callback has returned; once destroyed, it calls no
// callback any more (an outstanding read is dropped without one).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/clientlib/asio/asyncfile.h"
#include "client/clientlib/sound/playback/wavereaderbase.h"

class WaveReader : public WaveReaderBase {
public:
    using BufferReadCallback = WaveReaderBase::ReadCallback;

    // What the header gave; valid once init reported 0.
    struct Header {
        uint32_t m_Channels = 0;
        uint32_t m_FrameCount = 0;
        uint32_t m_SampleRate = 0;
        uint32_t m_BytesPerSample = 0;
        uint32_t m_DataOffset = 0;
        uint32_t m_ChannelMask = 0;
        bool m_IsFloat = false;
        bool m_IsExtensible = false;
        bool m_FormatOk = false;
        bool m_Ok = false;
        bool m_Init = false;
    };

    explicit WaveReader(const std::string& path);
    ~WaveReader() override;
    WaveReader(const WaveReader&) = delete;
    WaveReader& operator=(const WaveReader&) = delete;

    uint32_t init(InitCallback callback) override;
    uint32_t readSamples(uint32_t firstFrame, uint32_t frameCount, BufferReadCallback callback) override;
    uint32_t getChannels() const override;
    uint32_t getFrames() const override;
    uint32_t getSampleRate() const override;
    uint32_t getSpeakerMask() const override;
    const Header& header() const;

    // The first 12 bytes of the file: "RIFF", its size, "WAVE". 0 or the error to report.
    static uint32_t parseRiffHeader(const uint8_t* header);
    // The format-record rules, on bytes in memory.
    static uint32_t parseFormat(Header& header, const uint8_t* payload, uint32_t length);
    static int32_t convert32To16(const uint8_t* sample, bool isFloat);

    struct Impl;

private:
    std::shared_ptr<Impl> m_Impl;
};
