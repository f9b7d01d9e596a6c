#include "client/clientlib/sound/soundwiring.h"

#include <list>
#include <map>
#include <mutex>
#include <set>

#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "client/clientlib/sound/devices/sounddeviceseams.h"
#include "client/clientlib/sound/devices/wavereader.h"
#include "client/clientlib/sound/playback/playbackhooks.h"
#include "client/clientlib/sound/playback/playbackmanager.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"
#include "common/errorcodes.h"

namespace {

std::list<SoundConnection> toSoundConnections(const std::set<PlaybackConnection*>& connections) {
    std::list<SoundConnection> out;
    for (PlaybackConnection* c : connections)
        if (auto* handler = dynamic_cast<ServerConnectionHandler*>(c)) out.push_back(handler);
    return out;
}

PlaybackHooks hooksOf(const EventCallbackTable* events) {
    PlaybackHooks hooks;
    if (!events) return hooks;
    hooks.onEditPlaybackVoiceDataEvent = events->onEditPlaybackVoiceDataEvent;
    hooks.onEditPostProcessVoiceDataEvent = events->onEditPostProcessVoiceDataEvent;
    hooks.onEditMixedPlaybackVoiceDataEvent = events->onEditMixedPlaybackVoiceDataEvent;
    hooks.onCustom3dRolloffCalculationClientEvent = events->onCustom3dRolloffCalculationClientEvent;
    hooks.onCustom3dRolloffCalculationWaveEvent = events->onCustom3dRolloffCalculationWaveEvent;
    return hooks;
}

}  // namespace

// The sound device manager's view of the playback manager.
class SoundWiring::PlaybackAdapter : public PlaybackManagerInterface {
public:
    explicit PlaybackAdapter(PlaybackManager& manager) : m_manager(manager) {}

    uint32_t acquirePlaybackData(const std::string& modeName, const std::string& deviceId,
                                 const DeviceSpeakerLayout& layout, int16_t* buffer, int32_t frames,
                                 uint32_t& filledChannels) override {
        if (frames <= 0) return ERROR_ok;
        return m_manager.acquirePlaybackData(modeName, deviceId, layoutFor(layout.speakerMask), buffer,
                                             static_cast<uint32_t>(frames), &filledChannels);
    }
    bool isDeviceInUse(const std::string& modeName, const std::string& deviceId) override {
        return m_manager.isDeviceInUse(modeName, deviceId) != nullptr;
    }
    uint32_t addConnectionDevice(void* playbackObject, void* playbackSlot, SoundConnection connection,
                                 const SoundDeviceManagerInfoPtr&, const std::string& modeName,
                                 const std::string& deviceId, bool followsDefault) override {
        // The playback keeps the connection by a weak reference and calls it
        // from its own thread; a handler already on its way out gets none.
        std::shared_ptr<ServerConnectionHandler> handler = connection ? connection->weak_from_this().lock() : nullptr;
        if (!handler) return ERROR_no_playback_device_available;
        return m_manager.registerDevice(static_cast<PlaybackBase**>(playbackObject),
                                        static_cast<DecodeManager**>(playbackSlot), handler, modeName, deviceId,
                                        followsDefault);
    }
    void removeConnectionDevice(SoundConnection connection, std::string& modeName, std::string& deviceId) override {
        m_manager.unregisterDevice(connection, &modeName, &deviceId);
    }
    void getCurrentDevice(SoundConnection connection, std::string& modeName, std::string& deviceId) override {
        m_manager.getCurrentDevice(connection, modeName, deviceId);
    }
    void getConnectionsOfDevice(const std::string& modeName, const std::string& deviceId,
                                std::list<SoundConnection>& connections) override {
        std::set<PlaybackConnection*> users;
        m_manager.getDeviceConnections(modeName, deviceId, users);
        connections = toSoundConnections(users);
    }
    void getConnectionsUsingDevice(const std::string& modeName, const std::string& deviceId,
                                   std::list<SoundConnection>& connections) override {
        getConnectionsOfDevice(modeName, deviceId, connections);
    }
    int getFollowedDefaultDevice(const std::string& modeName, std::string& deviceId) override {
        return m_manager.findDefaultDeviceUser(modeName, deviceId) != nullptr ? 1 : 0;
    }
    int isDeviceFixedInUse(const std::string& modeName, const std::string& deviceId) override {
        return m_manager.isDeviceInUseExplicitly(modeName, deviceId) != nullptr ? 1 : 0;
    }
    void switchDefaultDevice(const std::string& modeName, const std::string& newDeviceId,
                             const std::string&) override {
        std::string previous;
        m_manager.changeDefaultDevice(modeName, newDeviceId, previous);
    }

private:
    // Built once per speaker mask: the audio threads ask for every period.
    const SpeakerChannelInfo& layoutFor(uint32_t mask) {
        std::lock_guard<std::mutex> guard(m_layoutLock);
        auto it = m_layouts.find(mask);
        if (it == m_layouts.end()) it = m_layouts.emplace(mask, std::make_unique<SpeakerChannelInfo>(mask)).first;
        return *it->second;
    }

    PlaybackManager& m_manager;
    std::mutex m_layoutLock;
    std::map<uint32_t, std::unique_ptr<SpeakerChannelInfo>> m_layouts;
};

// Stands in for the capture manager while the library has no capture chain:
// no connection can take a capture device.
class SoundWiring::CaptureAdapter : public CaptureManagerInterface {
public:
    void queueCaptureBlock(std::unique_ptr<CaptureBlock>) override {}
    bool isDeviceInUse(const std::string&, const std::string&) override { return false; }
    uint32_t addConnectionDevice(void*, void*, SoundConnection, int, int, const SoundDeviceManagerInfoPtr&,
                                 const std::string&, const std::string&, uint32_t, uint32_t, bool) override {
        return ERROR_no_capture_device_available;
    }
    void removeConnectionDevice(SoundConnection, std::string& modeName, std::string& deviceId) override {
        modeName.clear();
        deviceId.clear();
    }
    bool findDeviceEntry(SoundConnection) override { return false; }
    void getCurrentDevice(SoundConnection, std::string& modeName, std::string& deviceId, bool& active) override {
        modeName.clear();
        deviceId.clear();
        active = false;
    }
    SoundConnection findConnectionOfDevice(const std::string&, const std::string&) override { return nullptr; }
    void getConnectionOfDevice(const std::string&, const std::string&, SoundConnection& connection) override {
        connection = nullptr;
    }
    void getConnections(std::list<SoundConnection>& connections) override { connections.clear(); }
    void setDeviceFormat(const std::string&, const std::string&, uint32_t, uint32_t) override {}
    int getFollowedDefaultDevice(const std::string&, std::string&) override { return 0; }
    int isDeviceFixedInUse(const std::string&, const std::string&) override { return 0; }
    void switchDefaultDevice(const std::string&, const std::string&, const std::string&, SoundConnection& lost,
                             uint32_t, uint32_t) override {
        lost = nullptr;
    }
};

// The library object and its connections as the sound device manager reaches them.
class SoundWiring::LibraryAdapter : public SoundDeviceClientInterface {
public:
    explicit LibraryAdapter(const EventCallbackTable* events) : m_events(events) {}

    bool hasSoundDeviceListChangedEvent() override { return m_events && m_events->onSoundDeviceListChangedEvent; }
    void onSoundDeviceListChangedEvent(const std::string& modeName, int modeIndex) override {
        if (hasSoundDeviceListChangedEvent()) m_events->onSoundDeviceListChangedEvent(modeName.c_str(), modeIndex);
    }
    void setClientSelfVariableAsInt(SoundConnection connection, int variable, int value) override {
        if (connection) connection->setClientSelfVariableAsInt(static_cast<uint64_t>(variable), value);
    }
    void flushClientSelfUpdates(SoundConnection connection) override {
        if (connection) connection->flushClientSelfUpdates(nullptr);
    }
    void doActivateCaptureDevice(SoundConnection) override {}
    void onPlaybackDeviceLost(SoundConnection connection) override {
        if (connection) connection->deactivatePlayback();
    }
    void onPlaybackDeviceRestored(SoundConnection connection) override {
        if (connection) connection->reactivatePlayback();
    }

private:
    const EventCallbackTable* m_events;
};

SoundWiring::SoundWiring(const EventCallbackTable* events, const std::string& programFolder)
    : m_playbackManager(std::make_unique<PlaybackManager>(hooksOf(events))),
      m_playbackAdapter(std::make_unique<PlaybackAdapter>(*m_playbackManager)),
      m_captureAdapter(std::make_unique<CaptureAdapter>()),
      m_libraryAdapter(std::make_unique<LibraryAdapter>(events)) {
    m_playbackManager->setWaveReaderFactory(
        [](const std::string& path) -> std::unique_ptr<WaveReaderBase> { return std::make_unique<WaveReader>(path); });
    m_soundDeviceManager = std::make_unique<SoundDeviceManager>(m_captureAdapter.get(), m_playbackAdapter.get(),
                                                                m_libraryAdapter.get(), programFolder);
}

SoundWiring::~SoundWiring() {
    // Backend streams first: they pull from the playback and push to the capture.
    m_soundDeviceManager.reset();
    m_playbackManager.reset();
    m_captureAdapter.reset();
    m_playbackAdapter.reset();
    m_libraryAdapter.reset();
}

void SoundWiring::closeDevicesOf(ServerConnectionHandler& handler) {
    handler.closeCaptureDevice();
    handler.closePlaybackDevice();
}
