#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>

#include "client/clientlib/sound/playback/handlercallqueue.h"
#include "client/clientlib/sound/playback/playbackbase.h"
#include "client/clientlib/sound/playback/playbackhooks.h"
#include "client/clientlib/sound/playback/wavereaderbase.h"

class DecodeManager;
class SenderContext;
class WavePlayData;

// The library's one connection playback: a record per registered connection,
// and the playback thread that retires speakers and waves every 10 ms while
// something plays or a graceful shutdown waits for its completion. With
// neither there is nothing to do, and the thread sleeps until a speaker or a
// wave is added or one is removed outside a pass.
class GenericPlayback : public PlaybackBase {
public:
    // startThread false leaves the passes to the caller (runPass), for tests.
    explicit GenericPlayback(const PlaybackHooks& hooks, bool startThread = true);
    ~GenericPlayback() override;

    void setDecodeManager(DecodeManager* decodeManager) { m_DecodeManager = decodeManager; }
    DecodeManager* decodeManager() const { return m_DecodeManager; }
    void setWaveReaderFactory(WaveReaderFactory factory);
    const PlaybackHooks& hooks() const { return m_Hooks; }
    // The thread's state, for tests: passes run so far, and whether it sleeps
    // until a speaker or a wave comes.
    int32_t passCount() const { return m_PassCount.load(); }
    bool sleepingUntilWork() const { return m_Sleeping.load(); }

    bool addSender(PlaybackConnection* handler, uint64_t handlerId, int32_t senderKey, float volumeModifierDb,
                   bool prioritySpeaker, std::shared_ptr<DecodeBase> decoder, bool unused,
                   int32_t bufferTimeMs) override;
    uint32_t getPlaybackConfigValueAsFloat(PlaybackConnection* handler, const std::string& name,
                                           float* result) override;
    uint32_t setPlaybackConfigValue(PlaybackConnection* handler, const std::string& name,
                                    const std::string& value) override;
    uint32_t setClientPrioritySpeaker(PlaybackConnection* handler, uint16_t clientId, bool on) override;
    uint32_t setClientVolumeModifier(PlaybackConnection* handler, uint16_t clientId, float dB) override;
    uint32_t setPrioritySpeakerDimmModificator(PlaybackConnection* handler, float dB) override;
    // The volume factor the other voices of the connection get while a
    // priority speaker talks; 0 when the connection has no record.
    float getPrioritySpeakerDimFactor(PlaybackConnection* handler);
    uint32_t playWaveFile(PlaybackConnection* handler, const std::string& fileNameUtf8) override;
    uint32_t playWaveFileHandle(PlaybackConnection* handler, const std::string& fileNameUtf8, bool loop,
                                uint64_t* waveHandle, uint64_t handlerId) override;
    uint32_t pauseWaveFileHandle(PlaybackConnection* handler, uint64_t waveHandle, bool pause) override;
    uint32_t closeWaveFileHandle(PlaybackConnection* handler, uint64_t waveHandle) override;
    uint32_t registerDevice(const std::shared_ptr<PlaybackConnection>& handler) override;
    uint32_t unregisterDevice(PlaybackConnection* handler) override;
    uint32_t deactivatePlayback(PlaybackConnection* handler) override;
    uint32_t activatePlayback(PlaybackConnection* handler) override;
    uint32_t fillConnectionBuffer(PlaybackConnection* handler, int16_t* buffer, int32_t frames, int32_t channels,
                                  const uint32_t* speakers, uint32_t* fillMask,
                                  const SpeakerChannelInfo& layout) override;
    bool isPlaybackDrained(PlaybackConnection* handler) override;
    uint32_t set3DClientAttributes(PlaybackConnection* handler, uint16_t clientId) override;
    uint32_t set3DWaveAttributes(PlaybackConnection* handler, uint64_t waveHandle, const float* position) override;
    uint32_t set3DListenerAttributes(PlaybackConnection* handler, const float* position, const float* forward,
                                     const float* up) override;
    uint32_t set3DSettings(PlaybackConnection* handler, float distanceFactor, float rolloffScale) override;

    // One pass of the playback thread.
    void runPass();

    static uint32_t deciBellToVolume(float dB, float* result);
    static float volumeToDeciBell(float factor);
    static float parseFloat(const std::string& text, bool* failed);

    // While one lives on a thread, the handler calls this playback queues on
    // that thread wait; they are made when it ends. Declared before the
    // caller's own locks, it makes them once those are released.
    class DeferHandlerCalls {
    public:
        explicit DeferHandlerCalls(GenericPlayback& playback);
        ~DeferHandlerCalls();
        DeferHandlerCalls(const DeferHandlerCalls&) = delete;
        DeferHandlerCalls& operator=(const DeferHandlerCalls&) = delete;

    private:
        GenericPlayback& m_Playback;
    };

    // Lookup for inspection; the caller serialises with the playback (tests).
    std::shared_ptr<SenderContext> findSenderContext(PlaybackConnection* handler);

private:
    friend class MainLockGuard;
    class MainLockGuard {
    public:
        explicit MainLockGuard(GenericPlayback& playback);
        ~MainLockGuard();
        MainLockGuard(const MainLockGuard&) = delete;
        MainLockGuard& operator=(const MainLockGuard&) = delete;
        void release();

    private:
        GenericPlayback& m_Playback;
        bool m_Held;
    };

    uint32_t startWave(PlaybackConnection* handler, const std::string& fileName, bool loop, uint64_t* handleOut,
                       bool withHandle, uint64_t handlerId);
    void playbackThreadLoop();
    // A speaker or a wave in any record: the passes have work.
    bool somethingPlays();
    // Ends the thread's sleep (a speaker or wave was added or removed, or it stops).
    void wakeThread();
    // A speaker or a wave of the connection left outside a pass; the next
    // pass asks whether its graceful shutdown has drained. Main lock held.
    void noteRemovedOutsidePass(PlaybackConnection* handler);
    // The connection is registered under this key as the same object. Main lock held.
    bool stillRegistered(PlaybackConnection* key, const std::weak_ptr<PlaybackConnection>& ref) const;
    // The passes reported this connection's shutdown complete. Takes the main lock.
    void markShutdownReported(PlaybackConnection* key, const std::weak_ptr<PlaybackConnection>& ref);
    static std::shared_ptr<WavePlayData> findWave(SenderContext& record, uint64_t waveHandle);
    void postStopped(const std::shared_ptr<SenderContext>& record, uint16_t clientId, bool whisper);

    PlaybackHooks m_Hooks;
    DecodeManager* m_DecodeManager = nullptr;
    std::recursive_mutex m_MainLock;
    int m_MainDepth = 0;  // re-entry depth of the owning thread
    std::shared_mutex m_MapLock;
    std::atomic<bool> m_Stop{false};
    uint32_t m_SampleRate;
    std::map<PlaybackConnection*, std::shared_ptr<SenderContext>> m_SenderContextMap;
    WaveReaderFactory m_WaveReaderFactory;
    HandlerCallQueue m_Calls;
    int32_t m_PassCounter = 0;
    // Graceful shutdowns the passes have seen started (main lock), true once
    // the passes reported their completion; while one is false the thread
    // keeps passing, so its drain check and its forced end can still come.
    std::map<PlaybackConnection*, bool> m_ShutdownReported;
    // Connections that lost a speaker or a wave outside a pass since the last
    // pass began (main lock).
    std::set<PlaybackConnection*> m_RemovedOutsidePass;
    std::mutex m_WakeLock;  // taken last: never held while taking another lock
    std::condition_variable m_Wake;
    bool m_WakeRequested = false;  // under m_WakeLock
    std::atomic<int32_t> m_PassCount{0};
    std::atomic<bool> m_Sleeping{false};
    std::thread m_Thread;
};
