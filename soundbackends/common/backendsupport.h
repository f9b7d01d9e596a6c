#pragma once
// Pieces both backends share: the DSP lock, device records and the stream
// threads' stop handling.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>
#include <cstring>
#include <mutex>
#include <string>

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

// Neither backend has an echo reference: only a capture without one is accepted.
inline int32_t associateAECDevice(void* handle, const char* playbackDeviceId) {
    if (!handle) return kErrBadMode;
    return playbackDeviceId ? kErrNoEcho : 0;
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
    int32_t vmxsoundbackend_associateAECDevice(void* handle, const char*, const char* playbackDeviceId, uint32_t, \
                                               uint32_t*, uint32_t*, uint32_t*, uint32_t*) {                      \
        return backendsupport::associateAECDevice(handle, playbackDeviceId);                                       \
    }                                                                                                              \
    int32_t vmxsoundbackend_waitForClosedDevices(void* handle) {                                                   \
        return backendsupport::waitForClosedDevices<BackendType>(handle);                                          \
    }
