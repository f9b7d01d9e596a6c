#pragma once
// Pieces both backends share: the DSP lock, device records and the stream
// threads' stop handling.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "soundbackends/vmxsoundbackend.h"

namespace backendsupport {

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

// The client takes this lock around its changes of device tables; the audio
// threads only ever try it, so they never wait on the client.
class DspLock {
public:
    void lock() { m_Mutex.lock(); }
    void unlock() { m_Mutex.unlock(); }
    bool tryLock() { return m_Mutex.try_lock(); }

private:
    std::recursive_mutex m_Mutex;
};

inline size_t bytesPerFrame(uint32_t channels, uint32_t bits) { return size_t(channels) * (bits / 8); }

inline void fillSilence(void* buffer, size_t frames, uint32_t channels, uint32_t bits) {
    std::memset(buffer, bits == 8 ? 128 : 0, frames * bytesPerFrame(channels, bits));
}

}  // namespace backendsupport
