#pragma once
// Pieces both backends share: the DSP lock, device records, the stream
// threads' stop handling and the echo reference of paired streams.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "soundbackends/vmxsoundbackend.h"

namespace backendsupport {

// Error numbers both backends give alike (each backend numbers its own from 1 to 3).
enum SharedError : int32_t {
    kErrNotOpen = 4,
    kErrAlreadyOpen = 5,
    kErrNoEcho = 6,
    kErrBadMode = 7,
};

inline void fillRecord(SoundBackendDeviceRecord* record, const std::string& id, const std::string& name) {
    std::memset(record, 0, sizeof(*record));
    const size_t idLength = std::min<size_t>(id.size(), VMXSOUNDBACKEND_MAX_ID_BYTES);
    const size_t nameLength = std::min<size_t>(name.size(), VMXSOUNDBACKEND_MAX_NAME_BYTES);
    record->idLength = uint8_t(idLength);
    record->nameLength = uint8_t(nameLength);
    std::memcpy(record->id, id.data(), idLength);
    std::memcpy(record->name, name.data(), nameLength);
}

inline uint32_t defaultSpeakerMask(uint32_t channels) {
    switch (channels) {
        case 1: return 0x40000000u;
        case 2: return 0x3u;
        case 4: return 0x33u;
        case 6: return 0x3fu;
        case 8: return 0x63fu;
        default: return channels >= 32 ? 0xFFFFFFFFu : ((1u << channels) - 1u);
    }
}

// The client takes this lock (recursively, from one thread) around its
// changes of device tables; the audio threads only ever try it, shared with
// each other, so they never wait on the client nor shut each other out.
class DspLock {
public:
    void lock() {
        std::unique_lock<std::mutex> guard(m_Mutex);
        if (m_Depth > 0 && m_Owner == std::this_thread::get_id()) {
            ++m_Depth;
            return;
        }
        ++m_WaitingWriters;
        m_Released.wait(guard, [this] { return m_Depth == 0 && m_Readers == 0; });
        --m_WaitingWriters;
        m_Owner = std::this_thread::get_id();
        m_Depth = 1;
    }
    void unlock() {
        std::lock_guard<std::mutex> guard(m_Mutex);
        if (m_Depth > 0 && --m_Depth == 0) {
            m_Owner = std::thread::id();
            m_Released.notify_all();
        }
    }
    // For the audio threads: false while the client holds (or waits for) the lock.
    bool tryLockShared() {
        std::lock_guard<std::mutex> guard(m_Mutex);
        if (m_Depth > 0 || m_WaitingWriters > 0) return false;
        ++m_Readers;
        return true;
    }
    void unlockShared() {
        std::lock_guard<std::mutex> guard(m_Mutex);
        if (--m_Readers == 0) m_Released.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Released;
    std::thread::id m_Owner;
    int m_Depth = 0;
    int m_Readers = 0;
    int m_WaitingWriters = 0;
};

inline size_t bytesPerFrame(uint32_t channels, uint32_t bits) { return size_t(channels) * (bits / 8); }

inline void fillSilence(void* buffer, size_t frames, uint32_t channels, uint32_t bits) {
    std::memset(buffer, bits == 8 ? 128 : 0, frames * bytesPerFrame(channels, bits));
}


// Both backends keep their open streams in `open` (keyed by mode and device
// id) under `lock`, and move closed ones to `closing` so their threads are
// joined later, outside the client's locks. These helpers are that table.
template <class Backend, class StreamPtr>
bool addOpenStream(Backend* backend, uint32_t mode, const StreamPtr& stream) {
    std::lock_guard<std::mutex> guard(backend->lock);
    auto key = std::make_pair(mode, stream->id);
    if (backend->open.count(key)) return false;
    backend->open[key] = stream;
    return true;
}

template <class Backend>
auto findOpenStream(Backend* backend, uint32_t mode, const char* deviceId, uint32_t context) {
    using StreamPtr = typename decltype(backend->open)::mapped_type;
    std::lock_guard<std::mutex> guard(backend->lock);
    auto it = backend->open.find(std::make_pair(mode, std::string(deviceId ? deviceId : "")));
    if (it == backend->open.end() || it->second->context != context) return StreamPtr{};
    return it->second;
}

// Stops the stream and hands it to `closing`; false when it is not open.
template <class Backend>
bool retireOpenStream(Backend* backend, uint32_t mode, const char* deviceId, uint32_t context) {
    std::lock_guard<std::mutex> guard(backend->lock);
    auto it = backend->open.find(std::make_pair(mode, std::string(deviceId ? deviceId : "")));
    if (it == backend->open.end() || it->second->context != context) return false;
    it->second->stop = true;
    backend->closing.push_back(it->second);
    backend->open.erase(it);
    return true;
}

template <class StreamPtr>
void startStreamThread(const StreamPtr& stream) {
    if (!stream->thread.joinable()) stream->thread = std::thread([stream] { stream->run(); });
}

// The stream calls of the backend interface that both backends answer the
// same way; each backend's exported function forwards here with its own type.
template <class Backend>
int32_t closeDevice(void* handle, uint32_t mode, const char* deviceId, uint32_t context) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend) return kErrBadMode;
    // Joined by waitForClosedDevices, outside the client's locks: the stream's
    // thread may be inside a callback that waits for the caller's lock.
    return retireOpenStream(backend, mode, deviceId, context) ? 0 : kErrNotOpen;
}

template <class Backend>
int32_t startDevice(void* handle, uint32_t mode, const char* deviceId, uint32_t context) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend) return kErrBadMode;
    auto stream = findOpenStream(backend, mode, deviceId, context);
    if (!stream) return kErrNotOpen;
    startStreamThread(stream);
    return 0;
}

template <class Backend>
int32_t stopDevice(void* handle, uint32_t mode, const char* deviceId, uint32_t context) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend) return kErrBadMode;
    auto stream = findOpenStream(backend, mode, deviceId, context);
    if (!stream) return kErrNotOpen;
    stream->stop = true;
    return 0;
}

// The echo reference of echo cancelling: what a playback stream handed to
// its device, kept for the capture streams paired with it. The playback
// thread appends each period it writes (only while a capture is paired);
// a paired capture thread takes the frames that cover the time of each
// block it captured. One second is kept at most: a reader that falls
// behind (a stalled capture) loses the oldest frames, not memory.
class EchoTap {
public:
    EchoTap(uint32_t rate, uint32_t channels, uint32_t bits)
        : m_Rate(rate), m_Channels(channels), m_Bits(bits), m_FrameBytes(bytesPerFrame(channels, bits)),
          m_CapacityFrames(std::max<uint32_t>(rate, 1)) {}

    uint32_t rate() const { return m_Rate; }
    uint32_t channels() const { return m_Channels; }
    uint32_t bits() const { return m_Bits; }

    void push(const void* data, size_t frames) {
        if (m_Readers.load(std::memory_order_relaxed) == 0 || m_FrameBytes == 0) return;
        const auto* bytes = static_cast<const uint8_t*>(data);
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + frames * m_FrameBytes);
        const size_t capacity = m_CapacityFrames * m_FrameBytes;
        if (m_Bytes.size() > capacity) m_Bytes.erase(m_Bytes.begin(), m_Bytes.begin() + (m_Bytes.size() - capacity));
    }
    // Fills `frames` frames into `out`, the oldest kept first; what was not
    // played yet is silence.
    void take(void* out, size_t frames) {
        auto* bytes = static_cast<uint8_t*>(out);
        size_t got = 0;
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            got = std::min(frames, m_Bytes.size() / std::max<size_t>(m_FrameBytes, 1));
            std::copy_n(m_Bytes.begin(), got * m_FrameBytes, bytes);
            m_Bytes.erase(m_Bytes.begin(), m_Bytes.begin() + got * m_FrameBytes);
        }
        fillSilence(bytes + got * m_FrameBytes, frames - got, m_Channels, m_Bits);
    }
    // A new pairing starts from what is played from now on.
    void attachReader() {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Bytes.clear();
        m_Readers.fetch_add(1);
    }
    void detachReader() { m_Readers.fetch_sub(1); }

private:
    const uint32_t m_Rate, m_Channels, m_Bits;
    const size_t m_FrameBytes;
    const size_t m_CapacityFrames;
    std::atomic<int> m_Readers{0};
    std::mutex m_Mutex;
    std::deque<uint8_t> m_Bytes;
};

// A capture stream's side of the pairing: which tap it reads and the echo
// block it hands over beside each captured block.
class EchoLink {
public:
    ~EchoLink() { set({}, 0); }

    void set(std::shared_ptr<EchoTap> tap, uint32_t context) {
        std::lock_guard<std::mutex> guard(m_Mutex);
        if (m_Tap) m_Tap->detachReader();
        m_Tap = std::move(tap);
        m_Context = context;
        m_Remainder = 0;
        if (m_Tap) m_Tap->attachReader();
    }
    // The echo block covering `frames` captured frames at `captureRate`, or
    // null while unpaired. Valid until the next call from the same thread.
    const SoundDataBlock* blockFor(size_t frames, uint32_t captureRate) {
        std::lock_guard<std::mutex> guard(m_Mutex);
        if (!m_Tap || captureRate == 0) return nullptr;
        // Whole frames of the playback rate, the rest carried to the next
        // block so that the two streams do not drift apart.
        const uint64_t scaled = uint64_t(frames) * m_Tap->rate() + m_Remainder;
        const size_t echoFrames = size_t(scaled / captureRate);
        m_Remainder = scaled % captureRate;
        m_Buffer.resize(std::max<size_t>(echoFrames * bytesPerFrame(m_Tap->channels(), m_Tap->bits()), 1));
        m_Tap->take(m_Buffer.data(), echoFrames);
        m_Block = SoundDataBlock{m_Context, 0, m_Buffer.data(), int32_t(echoFrames)};
        return &m_Block;
    }

private:
    std::mutex m_Mutex;
    std::shared_ptr<EchoTap> m_Tap;
    uint32_t m_Context = 0;
    uint64_t m_Remainder = 0;
    std::vector<uint8_t> m_Buffer;
    SoundDataBlock m_Block{};
};

// Pairs the open capture stream (capture id and context) with the open
// playback stream `playbackDeviceId` as its echo reference, or ends the
// pairing for a null playback id. The echo blocks come in the playback
// stream's own format and with its context.
template <class Backend>
int32_t associateAECDevice(void* handle, const char* captureDeviceId, const char* playbackDeviceId,
                           uint32_t captureContext, uint32_t* channels, uint32_t* bitsPerSample, uint32_t* sampleRate,
                           uint32_t* echoContext) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend) return kErrBadMode;
    auto capture = findOpenStream(backend, VMXSOUNDBACKEND_MODE_CAPTURE, captureDeviceId, captureContext);
    if (!capture) return kErrNotOpen;
    if (!playbackDeviceId) {
        capture->echo.set({}, 0);
        return 0;
    }
    std::shared_ptr<EchoTap> tap;
    uint32_t context = 0;
    {
        std::lock_guard<std::mutex> guard(backend->lock);
        auto it = backend->open.find(std::make_pair(VMXSOUNDBACKEND_MODE_PLAYBACK, std::string(playbackDeviceId)));
        if (it != backend->open.end()) {
            tap = it->second->tap;
            context = it->second->context;
        }
    }
    if (!tap) return kErrNotOpen;
    if (tap->channels() == 0 || tap->rate() == 0) return kErrNoEcho;
    if (!channels || !bitsPerSample || !sampleRate || !echoContext) return kErrBadMode;
    capture->echo.set(tap, context);
    *channels = tap->channels();
    *bitsPerSample = tap->bits();
    *sampleRate = tap->rate();
    *echoContext = context;
    return 0;
}

template <class Backend>
int32_t waitForClosedDevices(void* handle) {
    if (handle) static_cast<Backend*>(handle)->joinClosing();
    return 0;
}

}  // namespace backendsupport

// Defines, inside a backend's extern "C" block, the exports that are the same
// for every backend: the DSP lock and the stream calls above for its type.
#define VMXSOUNDBACKEND_SHARED_STREAM_EXPORTS(BackendType)                                                        \
    int32_t vmxsoundbackend_lockDSP(void* handle) {                                                                \
        if (handle) static_cast<BackendType*>(handle)->dsp.lock();                                                 \
        return 0;                                                                                                  \
    }                                                                                                              \
    int32_t vmxsoundbackend_unlockDSP(void* handle) {                                                              \
        if (handle) static_cast<BackendType*>(handle)->dsp.unlock();                                               \
        return 0;                                                                                                  \
    }                                                                                                              \
    int32_t vmxsoundbackend_closeDevice(void* handle, uint32_t mode, const char* deviceId, uint32_t context) {     \
        return backendsupport::closeDevice<BackendType>(handle, mode, deviceId, context);                          \
    }                                                                                                              \
    int32_t vmxsoundbackend_startDevice(void* handle, uint32_t mode, const char* deviceId, uint32_t context) {     \
        return backendsupport::startDevice<BackendType>(handle, mode, deviceId, context);                          \
    }                                                                                                              \
    int32_t vmxsoundbackend_stopDevice(void* handle, uint32_t mode, const char* deviceId, uint32_t context) {      \
        return backendsupport::stopDevice<BackendType>(handle, mode, deviceId, context);                           \
    }                                                                                                              \
    int32_t vmxsoundbackend_associateAECDevice(void* handle, const char* captureDeviceId,                          \
                                               const char* playbackDeviceId, uint32_t captureContext,             \
                                               uint32_t* channels, uint32_t* bitsPerSample, uint32_t* sampleRate, \
                                               uint32_t* echoContext) {                                           \
        return backendsupport::associateAECDevice<BackendType>(handle, captureDeviceId, playbackDeviceId,          \
                                                               captureContext, channels, bitsPerSample,            \
                                                               sampleRate, echoContext);                           \
    }                                                                                                              \
    int32_t vmxsoundbackend_waitForClosedDevices(void* handle) {                                                   \
        return backendsupport::waitForClosedDevices<BackendType>(handle);                                          \
    }
