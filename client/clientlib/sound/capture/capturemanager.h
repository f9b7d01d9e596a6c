#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/clientlib/sound/capture/capturedblock.h"
#include "client/clientlib/sound/capture/recordeditor.h"
#include "client/clientlib/sound/playback/devicemodeandname.h"

class CaptureConnection;
class CaptureBase;
class CaptureConverter;
class EchoConverter;
class EncodeBase;
class PreProcessBase;
class PreProcessSpeex;

// One connection's capture chain and the device it captures from.
struct CaptureItem {
    std::unique_ptr<CaptureBase> m_CaptureStage;
    std::unique_ptr<PreProcessSpeex> m_Preprocessor;
    std::unique_ptr<CaptureConverter> m_CaptureConverter;
    std::unique_ptr<EncodeBase> m_Encoder;
    uint32_t m_Codec = 0;
    std::unique_ptr<EchoConverter> m_EchoConverter;
    DeviceModeAndName m_DeviceModeAndName;
    bool m_IsDefaultDevice = false;
    bool m_DeviceLost = false;
    bool m_WasCapturing = false;
    uint32_t m_DeviceSampleRate = 0;
    uint32_t m_Channels = 0;
    CaptureConnection* m_Connection = nullptr;

    CaptureItem();
    ~CaptureItem();
    void setChannels(uint32_t channels);
};

// The library's one capture manager: per-connection capture chains, which
// connection captures from which device, and the capture thread.
//
// Locks, in the order they are taken: the processing lock (processMutex(),
// also held by the connection handler around its capture changes), the
// manager lock, the device lock. Calls into connections (the displaced
// connection's notice, the encoded frames, the talk status) are made with
// none of the manager's own locks held, only the processing lock; so a
// connection must never call into the capture manager while holding a lock
// that those calls take.
class CaptureManager {
public:
    explicit CaptureManager(RecordEditor::Hook editCapturedVoice, bool startThread = true);
    ~CaptureManager();
    CaptureManager(const CaptureManager&) = delete;
    CaptureManager& operator=(const CaptureManager&) = delete;

    uint32_t registerDevice(PreProcessBase** preprocessor, EncodeBase** encoder, CaptureConnection* connection,
                            uint32_t codec, uint32_t quality, const std::string& mode, const std::string& deviceId,
                            uint32_t deviceSampleRate, uint32_t channels, bool isDefault);
    uint32_t activateDevice(CaptureConnection* connection);
    void unregisterDevice(CaptureConnection* connection, std::string& mode, std::string& deviceId);

    void deviceLost(const std::string& mode, const std::string& deviceId, CaptureConnection*& connection);
    void deviceRestored(const std::string& mode, const std::string& deviceId, CaptureConnection*& connection);
    void changeDefaultDevice(const std::string& mode, const std::string& newDeviceId, std::string& oldDeviceId,
                             CaptureConnection*& connection, uint32_t deviceSampleRate, uint32_t channels);
    void changeDeviceFormat(const std::string& mode, const std::string& deviceId, uint32_t deviceSampleRate,
                            uint32_t channels);

    bool setCodec(CaptureConnection* connection, uint32_t codec, uint32_t quality, EncodeBase** encoder);

    CaptureConnection* isDeviceInUse(const std::string& mode, const std::string& deviceId);
    CaptureConnection* isDeviceInUseExplicitly(const std::string& mode, const std::string& deviceId);
    CaptureConnection* findDefaultDeviceUser(const std::string& mode, std::string& deviceId);
    uint32_t getCurrentDeviceName(CaptureConnection* connection, std::string& deviceId, uint32_t* isDefault = nullptr);
    uint32_t getCurrentMode(CaptureConnection* connection, std::string& mode);
    void getCurrentDevice(CaptureConnection* connection, std::string& mode, std::string& deviceId, bool& capturing);
    void getCapturingConnections(std::set<CaptureConnection*>& connections);
    CaptureConnection* getDeviceCapturer(const std::string& mode, const std::string& deviceId);
    bool isEchoCanceling(CaptureConnection* connection);

    // Called by the sound device layer from audio threads; never waits for
    // processing. Beyond the queue bound the oldest waiting block is dropped.
    void queueCapturedData(std::unique_ptr<CapturedBlock> block);

    std::recursive_mutex& processMutex() { return m_ProcessMutex; }

    // Blocks dropped because the queue was full.
    uint64_t droppedBlocks();
    size_t queuedBlocks();
    // Runs what is queued now on the calling thread (managers built without
    // their thread, in tests).
    void processQueuedForTesting();

private:
    struct Deferred;
    void captureThread();
    void processCapturedData(const CapturedBlock& block);
    void runBlocks(std::deque<std::unique_ptr<CapturedBlock>>& blocks);
    std::unique_ptr<EncodeBase> createEncoder(CaptureConnection* connection, uint32_t codec, uint32_t quality,
                                              uint32_t& error, bool& known);
    uint32_t buildStage(CaptureItem& item);
    // A new stage for a changed device format; logs when it cannot be built.
    uint32_t rebuildStage(CaptureItem& item, uint32_t deviceSampleRate, uint32_t channels);
    uint32_t activateLocked(CaptureConnection* connection, Deferred& deferred);
    static void finish(Deferred& deferred);
    // Whether some connection captures from the device now (takes the device lock).
    bool isCaptured(const DeviceModeAndName& key);

    std::map<CaptureConnection*, std::unique_ptr<CaptureItem>> m_ServerHandlerDeviceList;
    std::shared_mutex m_DeviceLock;
    std::map<DeviceModeAndName, CaptureItem*> m_CapturingItems;
    std::recursive_mutex m_Lock;
    RecordEditor::Hook m_EditCapturedVoiceCallback;

    std::thread m_CaptureThread;
    std::mutex m_QueueMutex;
    std::recursive_mutex m_ProcessMutex;
    std::deque<std::unique_ptr<CapturedBlock>> m_Queue;
    std::condition_variable m_QueueCondition;
    bool m_Stop = false;
    uint64_t m_Dropped = 0;
    bool m_Overflowing = false;
};
