/*
 * Holds the library, its function pointers and the backend's handle for the life of one backend.
 * An object is first loaded, then usable if the version matches, then initialized; device calls
 * belong between initialize and finalize. The callback table refers back to this object and is
 * given to the backend, so the object must stay at one address.
 */
#pragma once
// One loaded sound backend library: resolves its functions, checks its
// version, initialises it, forwards every call and logs its errors, and turns
// the callbacks it makes from its own threads into calls of its owner.
#include <cstdint>
#include <list>
#include <string>

#include "client/clientlib/sound/devices/soundbackendnotifyinterface.h"
#include "client/clientlib/sound/devices/sounddeviceentry.h"
#include "soundbackends/vmxsoundbackend.h"

class SoundBackendInterface {
public:
    SoundBackendInterface(const std::string& libraryPath, SoundBackendNotifyInterface* owner);
    ~SoundBackendInterface();
    // A copy would close the same library twice, and its callback table would still point at the
    // first object.
    SoundBackendInterface(const SoundBackendInterface&) = delete;
    SoundBackendInterface& operator=(const SoundBackendInterface&) = delete;

    bool isLoaded() const { return m_Loaded; }
    // Stricter than isLoaded: the function signatures are only known to fit when the library
    // reports the version this code was built with.
    bool isUsable() const { return m_Loaded && m_Info && m_Info->version == VMXSOUNDBACKEND_VERSION; }
    std::string name() const;
    int32_t priority() const;
    bool hasDefaultDeviceEntry() const;
    bool acceptsUnlistedDevices() const;
    const std::string& libraryPath() const { return m_Name; }

    bool initialize();
    // Returns the backend's result number, 0 for success, as the device calls below do.
    int32_t enumDevices(uint32_t mode, std::list<SoundDeviceEntry>& devices);
    int32_t getDefaultDevice(uint32_t mode, SoundDeviceEntry& entry);
    int32_t openDevice(uint32_t mode, const std::string& deviceId, uint32_t context, uint32_t& channels,
                       uint32_t& bitsPerSample, uint32_t& sampleRate, uint32_t& speakerMask);
    int32_t closeDevice(uint32_t mode, const std::string& deviceId, uint32_t context);
    int32_t startDevice(uint32_t mode, const std::string& deviceId, uint32_t context);
    int32_t stopDevice(uint32_t mode, const std::string& deviceId, uint32_t context);
    int32_t associateAECDevice(const std::string& captureId, const std::string& playbackId, uint32_t captureContext,
                               uint32_t& channels, uint32_t& bitsPerSample, uint32_t& sampleRate,
                               uint32_t& echoContext);
    // This call and the next two return nothing, so no failure in them passes through logResult.
    void lockDSP();
    void unlockDSP();
    void waitForClosedDevices();
    // Ends the backend (no callback after it); the library stays mapped until unload.
    void finalize();
    // Also ends the backend if finalize was not called before.
    void unload();

private:
    void loadLibrary();
    int32_t logResult(int32_t result);

    // Static because the backend takes plain C function pointers; the object or the list comes
    // back as a void pointer.
    static void onDeviceEnumerated(const SoundBackendDeviceRecord* record, void* user);
    static void cbDeviceEvent(void* context, uint32_t event, const char* deviceId, int32_t value);
    static uint32_t cbPlayback(void* context, const char* deviceId, SoundDataBlock* block);
    static void cbCapture(void* context, const char* deviceId, const SoundDataBlock* captured,
                          const SoundDataBlock* echo);
    static void cbLog(void* context, const char* text, const char* message, int32_t level);

    void* m_Library = nullptr;
    vmxsoundbackend_isSupported_t m_isSupported = nullptr;
    vmxsoundbackend_getInfo_t m_getInfo = nullptr;
    vmxsoundbackend_lockDSP_t m_lockDSP = nullptr;
    vmxsoundbackend_unlockDSP_t m_unlockDSP = nullptr;
    vmxsoundbackend_initialize_t m_initialize = nullptr;
    vmxsoundbackend_finalize_t m_finalize = nullptr;
    vmxsoundbackend_enumDevices_t m_enumDevices = nullptr;
    vmxsoundbackend_getDefaultDevice_t m_getDefaultDevice = nullptr;
    vmxsoundbackend_openDevice_t m_openDevice = nullptr;
    vmxsoundbackend_closeDevice_t m_closeDevice = nullptr;
    vmxsoundbackend_startDevice_t m_startDevice = nullptr;
    vmxsoundbackend_stopDevice_t m_stopDevice = nullptr;
    vmxsoundbackend_associateAECDevice_t m_associateAECDevice = nullptr;
    vmxsoundbackend_waitForClosedDevices_t m_waitForClosedDevices = nullptr;
    vmxsoundbackend_getErrorString_t m_getErrorString = nullptr;
    // Supplied by the library and not freed here; unload drops it along with the library.
    const SoundBackendInfo* m_Info = nullptr;
    bool m_Loaded = false;
    // Written by the backend during initialize. Being non-null is what tells finalize that there
    // is something to end.
    void* m_Handle = nullptr;
    // Not owned and used without a null test, so it must be valid and outlive the callbacks.
    SoundBackendNotifyInterface* m_Owner = nullptr;
    // The library path, not the backend's own name, which name() takes from m_Info. It also
    // prefixes the error lines.
    std::string m_Name;
    SoundBackendCallbacks m_Callbacks{};
};
