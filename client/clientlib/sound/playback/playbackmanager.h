#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "client/clientlib/sound/playback/devicemodeandname.h"
#include "client/clientlib/sound/playback/genericcomplexsoundchannelcontent.h"
#include "client/clientlib/sound/playback/genericsoundchannelmixer.h"
#include "client/clientlib/sound/playback/playbackhooks.h"
#include "client/clientlib/sound/playback/wavereaderbase.h"

class PlaybackBase;
class PlaybackConnection;
class GenericPlayback;
class DecodeManager;
class SpeakerChannelInfo;

// Owns the one playback and the one decode manager and mixes the connections
// of every playback device for the sound device layer.
class PlaybackManager {
public:
    struct PlaybackItem;
    struct DeviceMixerInfo;

    explicit PlaybackManager(const PlaybackHooks& hooks, bool startPlaybackThread = true);
    ~PlaybackManager();
    PlaybackManager(const PlaybackManager&) = delete;
    PlaybackManager& operator=(const PlaybackManager&) = delete;

    uint32_t registerDevice(PlaybackBase** playback, DecodeManager** decodeManager,
                            const std::shared_ptr<PlaybackConnection>& connection, const std::string& mode,
                            const std::string& deviceId, bool isDefaultDevice);
    void unregisterDevice(PlaybackConnection* connection, std::string* mode, std::string* deviceId);
    void changeDefaultDevice(const std::string& mode, const std::string& newDeviceId, std::string& oldDeviceId);
    void deviceLost(const std::string& mode, const std::string& deviceId,
                    std::vector<std::shared_ptr<PlaybackConnection>>& connections);
    void deviceRestored(const std::string& mode, const std::string& deviceId,
                        std::vector<std::shared_ptr<PlaybackConnection>>& connections);
    // Audio thread: 0 data written, 0x905 no mixer for the device, 0x917 silence.
    uint32_t acquirePlaybackData(const std::string& mode, const std::string& deviceId,
                                 const SpeakerChannelInfo& layout, int16_t* buffer, uint32_t frames,
                                 uint32_t* fillMask);

    PlaybackConnection* isDeviceInUse(const std::string& mode, const std::string& deviceId);
    PlaybackConnection* isDeviceInUseExplicitly(const std::string& mode, const std::string& deviceId);
    PlaybackConnection* findDefaultDeviceUser(const std::string& mode, std::string& deviceId);
    uint32_t getCurrentDeviceName(PlaybackConnection* connection, std::string& deviceId,
                                  uint32_t* isDefault = nullptr);
    uint32_t getCurrentMode(PlaybackConnection* connection, std::string& mode);
    void getCurrentDevice(PlaybackConnection* connection, std::string& mode, std::string& deviceId);
    void getDeviceConnections(const std::string& mode, const std::string& deviceId,
                              std::set<PlaybackConnection*>& connections);

    // The sound device layer installs how wave files are read.
    void setWaveReaderFactory(WaveReaderFactory factory);
    GenericPlayback* getPlayback() const { return m_Playback.get(); }
    DecodeManager* getDecodeManager() const { return m_DecodeManager.get(); }
    size_t deviceMixerCount();

private:
    void addContent(DeviceMixerInfo& info, GenericComplexSoundChannelContent* content);
    void removeContent(DeviceMixerInfo& info, GenericComplexSoundChannelContent* content);
    void destroyItem(DeviceMixerInfo& info, PlaybackItem* item);
    // Both run with m_DeviceLock held and act on the mixer in the item's
    // m_MixerDevice, or wait on its deferred list while a mix of it runs;
    // `draining` is the mixer whose deferred list is running them, if any.
    void moveContent(PlaybackItem* item, const DeviceModeAndName& to, const DeviceMixerInfo* draining);
    void retireItem(PlaybackItem* item, const DeviceMixerInfo* draining);
    void fillConnection(PlaybackConnection* connection, int16_t* buffer, int32_t frames, int32_t channels,
                        const uint32_t* speakers, uint32_t* fillMask, const SpeakerChannelInfo& layout);
    DeviceMixerInfo& mixerFor(const DeviceModeAndName& device);
    void dropEmptyMixer(const DeviceModeAndName& device);

    std::recursive_mutex m_Lock;
    std::map<PlaybackConnection*, PlaybackItem*> m_PlaybackItems;
    std::mutex m_DeviceLock;
    std::map<DeviceModeAndName, std::unique_ptr<DeviceMixerInfo>> m_DeviceMixer;
    std::unique_ptr<GenericPlayback> m_Playback;
    std::unique_ptr<DecodeManager> m_DecodeManager;
};

struct PlaybackManager::PlaybackItem {
    PlaybackItem(PlaybackManager* manager, const std::shared_ptr<PlaybackConnection>& connection,
                 const DeviceModeAndName& device, bool isDefault);
    DeviceModeAndName m_DeviceModeAndName;
    bool m_IsDefaultDevice;
    GenericComplexSoundChannelContent m_Content;
    bool m_DeviceLost = false;
    PlaybackConnection* m_Connection;
    std::weak_ptr<PlaybackConnection> m_ConnectionRef;
    // The device whose mixer holds the content, or whose mixer's deferred
    // list carries the content's next step. It differs from
    // m_DeviceModeAndName only while a default-device move waits for a
    // running mix of the old device; guarded by m_DeviceLock.
    DeviceModeAndName m_MixerDevice;
};

struct PlaybackManager::DeviceMixerInfo {
    DeviceMixerInfo();
    GenericSoundChannelMixer m_Mixer;
    uint32_t m_Busy = 0;
    std::list<std::function<void(DeviceMixerInfo&)>> m_Deferred;
    // Serialises the fills of this mixer: two overlapping pulls of one device
    // must not render the same tree (and its work buffers) at once.
    std::mutex m_FillLock;
};
