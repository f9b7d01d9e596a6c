#include "client/clientlib/sound/playback/playbackmanager.h"

#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/playback/genericplayback.h"
#include "client/clientlib/sound/playback/playbackconnection.h"
#include "client/clientlib/sound/playback/playbackconstants.h"
#include "client/clientlib/sound/playback/playbackservices.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"

namespace {
const char* const kWord = "PlaybackMgr";
using namespace playback_error;
}  // namespace

PlaybackManager::PlaybackItem::PlaybackItem(PlaybackManager* manager,
                                            const std::shared_ptr<PlaybackConnection>& connection,
                                            const DeviceModeAndName& device, bool isDefault)
    : m_DeviceModeAndName(device),
      m_IsDefaultDevice(isDefault),
      m_Content(
          [manager, c = connection.get()](int16_t* buffer, int32_t frames, int32_t channels, const uint32_t* speakers,
                                          uint32_t* fillMask, const SoundRender3DInfo*,
                                          const SpeakerChannelInfo& layout) {
              manager->fillConnection(c, buffer, frames, channels, speakers, fillMask, layout);
          },
          playback_constants::kSampleRate, playback_constants::kFadeTimeMs),
      m_Connection(connection.get()),
      m_ConnectionRef(connection),
      m_MixerDevice(device) {}

PlaybackManager::DeviceMixerInfo::DeviceMixerInfo()
    : m_Mixer(playback_constants::kSampleRate, playback_constants::kFadeTimeMs, false) {}

PlaybackManager::PlaybackManager(const PlaybackHooks& hooks, bool startPlaybackThread) {
    m_Playback = std::make_unique<GenericPlayback>(hooks, startPlaybackThread);
    m_DecodeManager = std::make_unique<DecodeManager>(m_Playback.get(), false, true);
    m_Playback->setDecodeManager(m_DecodeManager.get());
}

PlaybackManager::~PlaybackManager() {
    {
        GenericPlayback::DeferHandlerCalls defer(*m_Playback);
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        std::lock_guard<std::mutex> device(m_DeviceLock);
        for (auto& entry : m_DeviceMixer) {
            PB_ASSERT_TEXT(!entry.second->m_Busy, "!i->second->m_Busy", kWord);
            entry.second->m_Deferred.clear();
        }
        m_DeviceMixer.clear();
        // Normally none is left (connections close their devices first). One
        // that is left is taken out of the playback as well: the playback's
        // own teardown reports records still registered as a broken
        // invariant at CRITICAL, which would end the process on the way out.
        for (auto& entry : m_PlaybackItems) {
            m_Playback->unregisterDevice(entry.first);
            delete entry.second;
        }
        m_PlaybackItems.clear();
    }
    m_Playback.reset();
    m_DecodeManager.reset();
}

void PlaybackManager::setWaveReaderFactory(WaveReaderFactory factory) {
    m_Playback->setWaveReaderFactory(std::move(factory));
}

size_t PlaybackManager::deviceMixerCount() {
    std::lock_guard<std::mutex> device(m_DeviceLock);
    return m_DeviceMixer.size();
}

void PlaybackManager::addContent(DeviceMixerInfo& info, GenericComplexSoundChannelContent* content) {
    if (info.m_Busy) {
        info.m_Deferred.push_back([this, content](DeviceMixerInfo& i) { addContent(i, content); });
        return;
    }
    info.m_Mixer.addChannel(content);
    content->setActive(true);
}

void PlaybackManager::removeContent(DeviceMixerInfo& info, GenericComplexSoundChannelContent* content) {
    if (info.m_Busy) {
        info.m_Deferred.push_back([this, content](DeviceMixerInfo& i) { removeContent(i, content); });
        return;
    }
    info.m_Mixer.removeChannel(content);
}

void PlaybackManager::destroyItem(DeviceMixerInfo& info, PlaybackItem* item) {
    if (info.m_Busy) {
        info.m_Deferred.push_back([this, item](DeviceMixerInfo& i) { destroyItem(i, item); });
        return;
    }
    delete item;
}

PlaybackManager::DeviceMixerInfo& PlaybackManager::mixerFor(const DeviceModeAndName& device) {
    auto it = m_DeviceMixer.find(device);
    if (it == m_DeviceMixer.end()) it = m_DeviceMixer.emplace(device, std::make_unique<DeviceMixerInfo>()).first;
    return *it->second;
}

void PlaybackManager::moveContent(PlaybackItem* item, const DeviceModeAndName& to, const DeviceMixerInfo* draining) {
    auto m = m_DeviceMixer.find(item->m_MixerDevice);
    if (m != m_DeviceMixer.end()) {
        DeviceMixerInfo& from = *m->second;
        if (from.m_Busy) {
            // Behind whatever this content still waits for on that mixer;
            // where it then sits is only known when the entry runs.
            from.m_Deferred.push_back([this, item, to](DeviceMixerInfo& i) { moveContent(item, to, &i); });
            return;
        }
        const DeviceModeAndName fromDevice = m->first;
        removeContent(from, &item->m_Content);
        // The mixer whose deferred list runs this is removed by the mix that
        // drains it, not here: that mix still walks the list.
        if (&from != draining && fromDevice != to && !from.m_Mixer.hasChannels()) dropEmptyMixer(fromDevice);
    }
    item->m_MixerDevice = to;
    addContent(mixerFor(to), &item->m_Content);
}

void PlaybackManager::retireItem(PlaybackItem* item, const DeviceMixerInfo* draining) {
    auto m = m_DeviceMixer.find(item->m_MixerDevice);
    if (m == m_DeviceMixer.end()) {
        delete item;
        return;
    }
    DeviceMixerInfo& info = *m->second;
    const DeviceModeAndName device = m->first;
    if (info.m_Busy) {
        info.m_Deferred.push_back([this, item](DeviceMixerInfo& i) { retireItem(item, &i); });
    } else {
        removeContent(info, &item->m_Content);
        destroyItem(info, item);
    }
    if (&info != draining && !info.m_Mixer.hasChannels()) dropEmptyMixer(device);
}

void PlaybackManager::dropEmptyMixer(const DeviceModeAndName& device) {
    auto it = m_DeviceMixer.find(device);
    if (it == m_DeviceMixer.end() || it->second->m_Mixer.hasChannels()) return;
    // The running mix removes it when it ends. Reported at ERROR, not as a
    // CRITICAL assertion: a connection that closes while the device's audio
    // thread is mixing lands here as a matter of course, and a CRITICAL line
    // would end the process on an ordinary disconnect.
    if (it->second->m_Busy) {
        pbsvc::check("!i2->second->m_Busy", kWord, __FILE__, __LINE__);
        return;
    }
    m_DeviceMixer.erase(it);
}

uint32_t PlaybackManager::registerDevice(PlaybackBase** playback, DecodeManager** decodeManager,
                                         const std::shared_ptr<PlaybackConnection>& connection,
                                         const std::string& mode, const std::string& deviceId, bool isDefaultDevice) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (playback) *playback = nullptr;
    if (decodeManager) *decodeManager = nullptr;
    if (!m_Playback || !connection) return could_not_open_playback_device;
    if (m_PlaybackItems.count(connection.get())) {
        // Refused without ending the process: a second open is a caller's
        // mistake, so the assertion's line is written at ERROR.
        pbsvc::check("false", kWord, __FILE__, __LINE__);
        return handler_has_device;
    }
    if (m_Playback->registerDevice(connection) != ok) return could_not_open_playback_device;
    const DeviceModeAndName device{mode, deviceId};
    auto* item = new PlaybackItem(this, connection, device, isDefaultDevice);
    if (playback) *playback = m_Playback.get();
    m_PlaybackItems[connection.get()] = item;
    if (decodeManager) *decodeManager = m_DecodeManager.get();
    std::lock_guard<std::mutex> deviceLock(m_DeviceLock);
    addContent(mixerFor(device), &item->m_Content);
    return ok;
}

void PlaybackManager::unregisterDevice(PlaybackConnection* connection, std::string* mode, std::string* deviceId) {
    // The stop reports of the connection's speakers reach its handler only
    // after the manager lock is released.
    GenericPlayback::DeferHandlerCalls defer(*m_Playback);
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto it = m_PlaybackItems.find(connection);
    if (it == m_PlaybackItems.end()) return;
    PlaybackItem* item = it->second;
    m_Playback->unregisterDevice(connection);
    if (mode) *mode = item->m_DeviceModeAndName.m_Mode;
    if (deviceId) *deviceId = item->m_DeviceModeAndName.m_DeviceName;
    {
        // Removed and destroyed through the mixer that holds its content or
        // still carries its move, which after a default-device change during
        // a running mix is not the mixer of the device the item names:
        // looking that one up destroyed the item at once (or failed to take
        // the content out of a mixer it was not in yet), while the running
        // mix and the move queued behind it still used the content.
        std::lock_guard<std::mutex> deviceLock(m_DeviceLock);
        retireItem(item, nullptr);
    }
    m_PlaybackItems.erase(it);
}

void PlaybackManager::changeDefaultDevice(const std::string& mode, const std::string& newDeviceId,
                                          std::string& oldDeviceId) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (auto& entry : m_PlaybackItems) {
        PlaybackItem* item = entry.second;
        if (item->m_DeviceModeAndName.m_Mode != mode || !item->m_IsDefaultDevice) continue;
        if (!oldDeviceId.empty()) {
            // At ERROR: two connections that opened the default device on
            // either side of a change the backend had not yet announced sit on
            // different devices here, and a CRITICAL line would end the
            // process on that ordinary device event. Both follow the change.
            if (oldDeviceId != item->m_DeviceModeAndName.m_DeviceName) {
                pbsvc::check("oldDeviceName == it->second->m_DeviceModeAndName.m_DeviceName", kWord, __FILE__,
                             __LINE__);
            }
        } else {
            oldDeviceId = item->m_DeviceModeAndName.m_DeviceName;
        }
        std::lock_guard<std::mutex> deviceLock(m_DeviceLock);
        const DeviceModeAndName newDevice{mode, newDeviceId};
        if (item->m_DeviceModeAndName == newDevice) continue;
        // The item names its new device at once; its content joins the new
        // mixer only once a running mix of the old one has let it go, so the
        // move (removal and addition) waits on the old mixer's list and the
        // item remembers that mixer until the move has run.
        moveContent(item, newDevice, nullptr);
        item->m_DeviceModeAndName = newDevice;
    }
}

void PlaybackManager::deviceLost(const std::string& mode, const std::string& deviceId,
                                 std::vector<std::shared_ptr<PlaybackConnection>>& connections) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const DeviceModeAndName device{mode, deviceId};
    for (auto& entry : m_PlaybackItems) {
        if (entry.second->m_DeviceModeAndName == device && !entry.second->m_DeviceLost) {
            entry.second->m_DeviceLost = true;
            if (auto c = entry.second->m_ConnectionRef.lock()) connections.push_back(c);
        }
    }
}

void PlaybackManager::deviceRestored(const std::string& mode, const std::string& deviceId,
                                     std::vector<std::shared_ptr<PlaybackConnection>>& connections) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const DeviceModeAndName device{mode, deviceId};
    for (auto& entry : m_PlaybackItems) {
        if (entry.second->m_DeviceModeAndName == device && entry.second->m_DeviceLost) {
            entry.second->m_DeviceLost = false;
            if (auto c = entry.second->m_ConnectionRef.lock()) connections.push_back(c);
        }
    }
}

uint32_t PlaybackManager::acquirePlaybackData(const std::string& mode, const std::string& deviceId,
                                              const SpeakerChannelInfo& layout, int16_t* buffer, uint32_t frames,
                                              uint32_t* fillMask) {
    const DeviceModeAndName device{mode, deviceId};
    DeviceMixerInfo* info;
    {
        std::lock_guard<std::mutex> deviceLock(m_DeviceLock);
        auto it = m_DeviceMixer.find(device);
        if (it == m_DeviceMixer.end()) return no_playback_device;
        info = it->second.get();
        ++info->m_Busy;
    }
    uint32_t mask = 0;
    {
        // Overlapping pulls of one device render one after the other: the
        // mixer's work buffers and its children's fades are shared, and two
        // fills at once would write over each other's samples.
        std::lock_guard<std::mutex> fill(info->m_FillLock);
        info->m_Mixer.fill(buffer, static_cast<int32_t>(frames), nullptr, layout, &mask, true);
    }
    if (fillMask) *fillMask = mask;
    std::lock_guard<std::mutex> deviceLock(m_DeviceLock);
    if (--info->m_Busy != 0) return ok;
    while (!info->m_Deferred.empty()) {
        auto op = std::move(info->m_Deferred.front());
        info->m_Deferred.pop_front();
        op(*info);
    }
    if (info->m_Mixer.hasChannels()) return mask != 0 ? ok : no_sound_data;
    auto it = m_DeviceMixer.find(device);
    if (it != m_DeviceMixer.end() && it->second.get() == info) {
        m_DeviceMixer.erase(it);
    } else {
        // Only the mix that ends takes out a mixer it kept busy.
        PB_ASSERT_TEXT(false, "i != m_DeviceMixer.end()", kWord);
    }
    return mask != 0 ? ok : no_sound_data;
}

void PlaybackManager::fillConnection(PlaybackConnection* connection, int16_t* buffer, int32_t frames,
                                     int32_t channels, const uint32_t* speakers, uint32_t* fillMask,
                                     const SpeakerChannelInfo& layout) {
    if (m_Playback->fillConnectionBuffer(connection, buffer, frames, channels, speakers, fillMask, layout) != ok)
        *fillMask = 0;
}

PlaybackConnection* PlaybackManager::isDeviceInUse(const std::string& mode, const std::string& deviceId) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const DeviceModeAndName device{mode, deviceId};
    for (auto& entry : m_PlaybackItems)
        if (entry.second->m_DeviceModeAndName == device) return entry.first;
    return nullptr;
}

PlaybackConnection* PlaybackManager::isDeviceInUseExplicitly(const std::string& mode, const std::string& deviceId) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const DeviceModeAndName device{mode, deviceId};
    for (auto& entry : m_PlaybackItems)
        if (entry.second->m_DeviceModeAndName == device && !entry.second->m_IsDefaultDevice) return entry.first;
    return nullptr;
}

PlaybackConnection* PlaybackManager::findDefaultDeviceUser(const std::string& mode, std::string& deviceId) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (auto& entry : m_PlaybackItems) {
        if (entry.second->m_DeviceModeAndName.m_Mode == mode && entry.second->m_IsDefaultDevice) {
            deviceId = entry.second->m_DeviceModeAndName.m_DeviceName;
            return entry.first;
        }
    }
    return nullptr;
}

uint32_t PlaybackManager::getCurrentDeviceName(PlaybackConnection* connection, std::string& deviceId,
                                               uint32_t* isDefault) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto it = m_PlaybackItems.find(connection);
    if (it == m_PlaybackItems.end()) return no_playback_device;
    deviceId = it->second->m_DeviceModeAndName.m_DeviceName;
    if (isDefault) *isDefault = it->second->m_IsDefaultDevice ? 1 : 0;
    return ok;
}

uint32_t PlaybackManager::getCurrentMode(PlaybackConnection* connection, std::string& mode) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto it = m_PlaybackItems.find(connection);
    if (it == m_PlaybackItems.end()) return no_playback_device;
    mode = it->second->m_DeviceModeAndName.m_Mode;
    return ok;
}

void PlaybackManager::getCurrentDevice(PlaybackConnection* connection, std::string& mode, std::string& deviceId) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    auto it = m_PlaybackItems.find(connection);
    if (it == m_PlaybackItems.end()) {
        mode.clear();
        deviceId.clear();
        return;
    }
    mode = it->second->m_DeviceModeAndName.m_Mode;
    deviceId = it->second->m_DeviceModeAndName.m_DeviceName;
}

void PlaybackManager::getDeviceConnections(const std::string& mode, const std::string& deviceId,
                                           std::set<PlaybackConnection*>& connections) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    const DeviceModeAndName device{mode, deviceId};
    for (auto& entry : m_PlaybackItems)
        if (entry.second->m_DeviceModeAndName == device) connections.insert(entry.first);
}
