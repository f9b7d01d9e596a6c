#pragma once
// Reads files in pieces without blocking the caller: every read names an
// offset, a byte count, a buffer held by a shared pointer and a callback, and
// its outcome reaches the callback on the one worker thread of the process.
// A file has at most one read outstanding; files are opened read-only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// IAsyncBuffer (read-only view of a completed read) is shared with the wave
// playback; the reader fills buffers through AsyncBufferBase.
#include "client/clientlib/sound/playback/wavereaderbase.h"

class AsyncBufferBase : public IAsyncBuffer {
public:
    virtual uint8_t* writableData() = 0;
    uint64_t bufferSize() const { return size(); }
};
using AsyncBufferPtr = std::shared_ptr<AsyncBufferBase>;

template <uint64_t N>
class AsyncBuffer : public AsyncBufferBase {
public:
    const uint8_t* data() const override { return m_Data; }
    uint8_t* writableData() override { return m_Data; }
    size_t size() const override { return N; }

private:
    uint8_t m_Data[N] = {};
};

class AsyncBufferAlloc : public AsyncBufferBase {
public:
    explicit AsyncBufferAlloc(uint64_t size) : m_Data(size ? new uint8_t[size] : nullptr), m_Size(size) {}
    ~AsyncBufferAlloc() override { delete[] m_Data; }
    AsyncBufferAlloc(const AsyncBufferAlloc&) = delete;
    AsyncBufferAlloc& operator=(const AsyncBufferAlloc&) = delete;
    const uint8_t* data() const override { return m_Data; }
    uint8_t* writableData() override { return m_Data; }
    size_t size() const override { return m_Size; }

private:
    uint8_t* m_Data;
    uint64_t m_Size;
};

struct AsyncFilePrivData;

class AsyncFile {
public:
    enum IoResult : uint32_t { IO_OK = 0, IO_WASBUSY = 1, IO_ERROR = 2 };
    // success, bytes transferred, the buffer passed to the read
    using ReadCallback = std::function<void(bool, uint32_t, AsyncBufferPtr)>;

    // mode is accepted for the callers' sake and has no meaning on this platform.
    AsyncFile(const std::string& path, uint32_t mode);
    ~AsyncFile();
    AsyncFile(const AsyncFile&) = delete;
    AsyncFile& operator=(const AsyncFile&) = delete;

    bool isOpen() const { return m_PrivData != nullptr; }
    IoResult read(uint64_t offset, uint32_t bytes, AsyncBufferPtr dest, ReadCallback callback);

    AsyncFilePrivData* m_PrivData = nullptr;
};
