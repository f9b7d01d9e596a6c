#pragma once
// The one object through which the client library reaches sound devices:
// loads every backend of the "soundbackends" folder below the program
// folder, keeps the device tables of every sound mode, opens and closes
// devices for server connections, follows devices that come and go, and
// moves audio between the backends' audio threads and the voice path.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/clientlib/sound/devices/soundbackendinterface.h"
#include "client/clientlib/sound/devices/soundbackendnotifyinterface.h"
#include "client/clientlib/sound/devices/sounddeviceentry.h"
#include "client/clientlib/sound/devices/sounddevicemanagerinfo.h"
#include "client/clientlib/sound/devices/sounddeviceseams.h"

class SoundDeviceManager : public SoundBackendNotifyInterface {
public:
    static constexpr int MODE_PLAYBACK = 0;
    static constexpr int MODE_CAPTURE = 1;

    // baseFolder is the program folder with a trailing "/" (see programFolder());
    // an empty folder loads no backend.
    SoundDeviceManager(CaptureManagerInterface* captureManager, PlaybackManagerInterface* playbackManager,
                       SoundDeviceClientInterface* library, const std::string& baseFolder);
    ~SoundDeviceManager() override;
    SoundDeviceManager(const SoundDeviceManager&) = delete;
    SoundDeviceManager& operator=(const SoundDeviceManager&) = delete;

    // The folder that holds the running executable's "soundbackends", with
    // a trailing "/" (see backendBaseFolder).
    static std::string programFolder();
    // Beside the executable's folder `folder` first, then the installed
    // layout's <prefix>/lib/vmxclient/ for <prefix>/bin/; `folder` itself
    // when neither holds the backends.
    static std::string backendBaseFolder(std::string folder);

    // Replaces the down-mix used for capture streams with more than two
    // channels (the default keeps front left and front right).
    void setChannelConverterFactory(ChannelConverterFactory factory);

    // Queries.
    std::list<SoundDeviceEntry> getDeviceList(int playOrCap, const std::string& modeName);
    std::list<std::string> getModeList(int playOrCap);
    SoundDeviceEntry getDefaultDevice(int playOrCap, const std::string& modeName);
    std::string getDefaultModeLocked(int playOrCap);  // takes the shared lock
    std::string getDefaultMode(int playOrCap);        // caller holds the lock
    SoundDeviceEntry findDefaultDevice(int playOrCap, const std::string& modeName);  // caller holds the lock

    // Devices of server connections.
    uint32_t openPlaybackDevice(void* playbackObject, void* playbackSlot, SoundConnection connection,
                                const std::string& modeName, const std::string& deviceId);
    uint32_t openCaptureDevice(void* captureObject, void* captureObject2, SoundConnection connection,
                               int captureSetting, int captureSetting2, const std::string& modeName,
                               const std::string& deviceId);
    uint32_t closePlaybackDevice(SoundConnection connection);
    uint32_t closeCaptureDevice(SoundConnection connection);
    uint32_t setEchoDevice(const std::string& modeName, const std::string& captureDeviceId,
                           const std::string& playbackDeviceId);
    uint32_t waitForClosedDevices();

    // Custom devices fed by the application.
    uint32_t registerCustomDevice(const std::string& deviceId, const std::string& displayName, uint32_t captureRate,
                                  uint32_t captureMask, uint32_t playbackRate, uint32_t playbackMask);
    uint32_t unregisterCustomDevice(const std::string& deviceId);
    uint32_t processCustomCaptureData(const std::string& deviceId, const int16_t* samples, int32_t frames);
    uint32_t acquireCustomPlaybackData(const std::string& deviceId, int16_t* buffer, int32_t frames);

    // Backend callbacks.
    void onDeviceEvent(const std::string& backendName, uint32_t event, const std::string& deviceId,
                       int32_t value) override;
    uint32_t onPlaybackData(const std::string& backendName, const std::string& deviceId,
                            SoundDataBlock* block) override;
    void onCaptureData(const std::string& backendName, const std::string& deviceId, const SoundDataBlock* captured,
                       const SoundDataBlock* echo) override;
    void onBackendLogMessage(const std::string& backendName, const std::string& text, const std::string& message,
                             int32_t level) override;

    // Holds the DSP lock of every backend: taken before the manager's own lock.
    class BackendDSPLock {
    public:
        explicit BackendDSPLock(SoundDeviceManager* manager);
        ~BackendDSPLock();
        BackendDSPLock(const BackendDSPLock&) = delete;
        BackendDSPLock& operator=(const BackendDSPLock&) = delete;

    private:
        SoundDeviceManager* m_Manager;
    };

    // Lower-level operations, public for the library object and for tests.
    void loadBackends(const std::string& baseFolder);
    void registerBackend(const std::string& path);
    bool addDevice(const std::string& modeName, const std::string& deviceId, const std::string& displayName,
                   int playOrCap, bool isDefault, bool hidden);
    uint32_t getUniqueContext();
    void releaseContext(uint32_t context);
    std::string resolveDeviceId(int playOrCap, const std::string& modeName, const std::string& deviceId);
    uint32_t startDevice(const std::string& modeName, const std::string& deviceId, int playOrCap, uint32_t context,
                         bool rePair);
    // Caller holds the exclusive lock.
    uint32_t openDevice(const std::string& modeName, const std::string& deviceId, int playOrCap, uint32_t& context,
                        const SoundDeviceManagerInfoPtr& record);
    uint32_t closeDevice(const std::string& modeName, const std::string& deviceId, int playOrCap,
                         const SoundDeviceManagerInfoPtr& record);
    uint32_t associateEchoDevice(const std::string& modeName, const std::string& captureDeviceId,
                                 const std::string& playbackDeviceId, const SoundDeviceManagerInfoPtr& captureRecord);
    // The device record of (mode, ID), or null; for tests and the library object.
    SoundDeviceManagerInfoPtr findRecord(const std::string& modeName, const std::string& deviceId);

    // Test hook: the next value getUniqueContext tries.
    void setNextContextForTest(uint32_t next) { m_NextContext = next; }

private:
    using Notifications = std::vector<std::function<void()>>;
    using DeviceTable = std::map<std::string, SoundDeviceManagerInfoPtr>;

    SoundDeviceManagerInfoPtr findRecordLocked(const std::string& modeName, const std::string& deviceId);
    void collectNotification(Notifications& notifications, const std::string& modeName, int playOrCap);
    void onDeviceAdded(const std::string& backendName, const std::string& deviceId, Notifications& notifications);
    void onDeviceRemoved(const std::string& backendName, const std::string& deviceId, Notifications& notifications);
    uint32_t onDefaultDeviceChanged(const std::string& backendName, const std::string& deviceId, int playOrCap,
                                    Notifications& notifications);
    uint32_t reopenDevice(const std::string& modeName, const std::string& deviceId, bool onlyOpen);
    bool removeDevice(const std::string& modeName, const std::string& deviceId, bool& offeredPlayback,
                      bool& offeredCapture);
    uint32_t onDeviceLost(const std::string& modeName, const std::string& deviceId, int playOrCap);
    uint32_t onDeviceRestored(const std::string& modeName, const std::string& deviceId, int playOrCap);
    void lockAllDSP();
    void unlockAllDSP();
    bool checkModeIndex(int playOrCap);

    // Device events still running; the destructor waits for them before any
    // backend is finalised, so no event reaches a backend that is gone. An
    // event that a backend's thread sends while the constructor is still
    // loading backends waits until the loading is done: the backend list that
    // the DSP locks walk is only complete (and unchanging) from then on.
    std::mutex m_EventLock;
    std::condition_variable m_EventsIdle;
    int m_EventsRunning = 0;
    bool m_BackendsLoaded = false;
    bool m_ShuttingDown = false;
    std::thread::id m_LoadingThread;

    mutable std::shared_mutex m_Lock;
    std::map<std::string, DeviceTable> m_SoundDeviceModes;
    std::map<std::string, std::unique_ptr<SoundBackendInterface>> m_Backends;
    CaptureManagerInterface* m_CaptureManager;
    PlaybackManagerInterface* m_PlaybackManager;
    SoundDeviceClientInterface* m_Library;
    std::map<std::string, int32_t> m_ModePriority[2];
    std::set<uint32_t> m_UsedContexts;
    uint32_t m_NextContext = 1;
    std::vector<SoundBackendInterface*> m_BackendOrder;
    ChannelConverterFactory m_ChannelConverterFactory;
};
