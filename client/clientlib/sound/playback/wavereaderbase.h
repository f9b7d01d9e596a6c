#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The buffer of one completed wave read.
class IAsyncBuffer {
public:
    virtual ~IAsyncBuffer() = default;
    virtual const uint8_t* data() const = 0;
    virtual size_t size() const = 0;
};

// Asynchronous reader of one RIFF/WAVE file, provided by the sound device layer.
// Contract the playback relies on:
//  - init/readSamples return 0 when their completion will be called exactly once
//    (from the reader's own thread), non-zero when it will not be called;
//  - at most one read is outstanding;
//  - a completion is never called while the reader holds a lock that init,
//    readSamples or the destructor take;
//  - the destructor may run on any thread, also inside one of its own
//    completions (so a completion is moved out of the reader before it is
//    called). On another thread it waits until a completion in progress has
//    returned, so it must not be called under a lock that a completion takes. No
//    completion arrives after the destructor has returned.
class WaveReaderBase {
public:
    using InitCallback = std::function<void(uint32_t error)>;
    using ReadCallback = std::function<void(uint32_t error, std::shared_ptr<IAsyncBuffer> buffer, int32_t framesRead)>;

    virtual ~WaveReaderBase() = default;
    virtual uint32_t init(InitCallback done) = 0;
    // Interleaved signed 16-bit samples of frames [firstFrame, firstFrame + frames).
    virtual uint32_t readSamples(uint32_t firstFrame, uint32_t frames, ReadCallback done) = 0;
    // Valid after a successful header read.
    virtual uint32_t getChannels() const = 0;
    virtual uint32_t getFrames() const = 0;
    virtual uint32_t getSampleRate() const = 0;
    virtual uint32_t getSpeakerMask() const = 0;
};

// Builds a reader for a UTF-8 file name; opens nothing yet.
using WaveReaderFactory = std::function<std::unique_ptr<WaveReaderBase>(const std::string& fileNameUtf8)>;
