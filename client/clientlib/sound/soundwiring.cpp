/*
 * Joins sound services that speak in different types: the device manager deals in handlers and
 * untyped slots, the capture and playback managers in connections and typed slots, and an adapter
 * translates each call between them. Captured blocks go from a backend stream through
 * CaptureAdapter into the capture manager, which reaches the handler again through a
 * HandlerCaptureConnection. Playback is pulled the other way, a stream asking PlaybackAdapter for
 * samples. CaptureAdapter owns one HandlerCaptureConnection per handler, from registration to
 * removal. Where both locks are needed, the capture manager's processing lock is taken before the
 * adapter's map lock.
 */
#include "client/clientlib/sound/soundwiring.h"

#include <list>
#include <map>
#include <mutex>
#include <set>

#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/sound/capture/captureconnection.h"
#include "client/clientlib/sound/capture/capturedblock.h"
#include "client/clientlib/sound/capture/capturemanager.h"
#include "client/clientlib/sound/capture/encodebase.h"
#include "client/clientlib/sound/capture/preprocessbase.h"
#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "client/clientlib/sound/devices/sounddeviceseams.h"
#include "client/clientlib/sound/devices/wavereader.h"
#include "client/clientlib/sound/playback/genericchannelconverter.h"
#include "client/clientlib/sound/playback/playbackhooks.h"
#include "client/clientlib/sound/playback/playbackmanager.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"
#include "common/errorcodes.h"
#include "common/properties.h"

namespace {

// The playback manager knows its users only by their base class. An entry that is null or not a
// handler fails the cast and is left out, so the list can be shorter than the set.
std::list<SoundConnection> toSoundConnections(const std::set<PlaybackConnection*>& connections) {
    std::list<SoundConnection> out;
    for (PlaybackConnection* c : connections)
        if (auto* handler = dynamic_cast<ServerConnectionHandler*>(c)) out.push_back(handler);
    return out;
}

// Takes over the table entries once, at construction. A null table yields default-constructed
// hooks, so the playback manager never has to look at the table itself.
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

// A capture device of more than two channels reaches the voice path as the
// front pair, mixed down from its whole speaker layout by the playback's
// speaker converters (a centre microphone is heard on both sides).
class SpeakerLayoutCaptureConverter : public CaptureChannelConverter {
public:
    explicit SpeakerLayoutCaptureConverter(std::unique_ptr<GenericChannelConverter> converter)
        : m_converter(std::move(converter)) {}
    void convert(const int16_t* input, int16_t* output, int32_t frames) override {
        // The converter reports through this variable, but convert() returns nothing, so the value
        // ends here.
        uint32_t written = 0;
        m_converter->convert(input, output, frames, &written);
    }

private:
    std::unique_ptr<GenericChannelConverter> m_converter;
};

// A null from create() is handed on instead of being wrapped, because
// SpeakerLayoutCaptureConverter::convert uses its converter without a check. The caller therefore
// has to expect null for a pair of masks that has no converter.
std::unique_ptr<CaptureChannelConverter> captureConverterFor(uint32_t inputMask, uint32_t outputMask, int flags) {
    auto converter = GenericChannelConverter::create(inputMask, outputMask, static_cast<uint32_t>(flags));
    if (!converter) return nullptr;
    return std::make_unique<SpeakerLayoutCaptureConverter>(std::move(converter));
}

}  // namespace

// The sound device manager's view of the playback manager.
class SoundWiring::PlaybackAdapter : public PlaybackManagerInterface {
public:
    explicit PlaybackAdapter(PlaybackManager& manager) : m_manager(manager) {}

    // Runs on the audio threads for each period. The manager takes a full SpeakerChannelInfo where
    // the device layer only has a mask, so the mask is looked up in the cache first.
    uint32_t acquirePlaybackData(const std::string& modeName, const std::string& deviceId,
                                 const DeviceSpeakerLayout& layout, int16_t* buffer, int32_t frames,
                                 uint32_t& filledChannels) override {
        // The manager counts frames unsigned, so -1 would arrive there as 4294967295. Zero or
        // negative counts succeed without touching buffer or filledChannels, so the caller must
        // have set filledChannels beforehand.
        if (frames <= 0) return ERROR_ok;
        return m_manager.acquirePlaybackData(modeName, deviceId, layoutFor(layout.speakerMask), buffer,
                                             static_cast<uint32_t>(frames), &filledChannels);
    }
    bool isDeviceInUse(const std::string& modeName, const std::string& deviceId) override {
        return m_manager.isDeviceInUse(modeName, deviceId) != nullptr;
    }
    // The two untyped pointers must really be a PlaybackBase** and a DecodeManager**, since the
    // static_casts below cannot check it. The info pointer is not used.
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
        // Collected in a local set and then assigned, so whatever the caller's list held is
        // replaced, also when the device has no users.
        std::set<PlaybackConnection*> users;
        m_manager.getDeviceConnections(modeName, deviceId, users);
        connections = toSoundConnections(users);
    }
    void getConnectionsUsingDevice(const std::string& modeName, const std::string& deviceId,
                                   std::list<SoundConnection>& connections) override {
        // For playback both questions have the same answer, so the two must stay in step.
        getConnectionsOfDevice(modeName, deviceId, connections);
    }
    int getFollowedDefaultDevice(const std::string& modeName, std::string& deviceId) override {
        // Only the fact that a user was found is passed on, as 1 or 0; deviceId goes to the
        // manager by reference.
        return m_manager.findDefaultDeviceUser(modeName, deviceId) != nullptr ? 1 : 0;
    }
    int isDeviceFixedInUse(const std::string& modeName, const std::string& deviceId) override {
        return m_manager.isDeviceInUseExplicitly(modeName, deviceId) != nullptr ? 1 : 0;
    }
    void switchDefaultDevice(const std::string& modeName, const std::string& newDeviceId,
                             const std::string&) override {
        // The old device id from the caller is ignored. The manager gets this local for its own
        // answer, and that answer is not passed back.
        std::string previous;
        m_manager.changeDefaultDevice(modeName, newDeviceId, previous);
    }

private:
    // Built once per speaker mask: the audio threads ask for every period.
    const SpeakerChannelInfo& layoutFor(uint32_t mask) {
        // Several streams can ask at once, so lookup and insertion share one lock. With masks 0x3,
        // 0x3F and 0x3 in turn, the first two calls each build an entry and the third finds the
        // first one again.
        std::lock_guard<std::mutex> guard(m_layoutLock);
        auto it = m_layouts.find(mask);
        if (it == m_layouts.end()) it = m_layouts.emplace(mask, std::make_unique<SpeakerChannelInfo>(mask)).first;
        // The reference is used after the lock is released. That holds because entries are never
        // erased or replaced; trimming this map would leave an audio thread with a dangling
        // layout.
        return *it->second;
    }

    PlaybackManager& m_manager;
    std::mutex m_layoutLock;
    std::map<uint32_t, std::unique_ptr<SpeakerChannelInfo>> m_layouts;
};

// A connection as the capture chain sees it. The capture thread calls it
// holding only the capture processing lock; it reaches nothing but its own
// handler.
class HandlerCaptureConnection : public CaptureConnection {
public:
    explicit HandlerCaptureConnection(ServerConnectionHandler* handler) : m_handler(handler) {}
    uint64_t getServerConnectionHandlerID() const override { return m_handler->getServerConnectionHandlerID(); }
    // The capture thread comes through here with the processing lock held, so the handler must not
    // wait for a thread that needs that lock.
    uint32_t sendVoiceData(const uint8_t* data, uint32_t size, uint8_t codec) override {
        return m_handler->sendVoiceData(data, size, codec);
    }
    bool isVoiceSendAllowed(bool transmitting, bool& stopRequested, bool& mutedTalk) override {
        return m_handler->isVoiceSendAllowed(transmitting, stopRequested, mutedTalk);
    }
    void setOwnTalkStatus(uint32_t status) override { m_handler->setOwnTalkStatus(status); }
    void captureDeviceDeactivated() override {
        // The capture manager calls this with only its processing lock held,
        // which comes before the handler's sound and model locks in every
        // path, so the handler may tell the server at once.
        m_handler->onCaptureDeviceReleased();
    }
    ServerConnectionHandler* handler() const { return m_handler; }

    // The chain the capture manager built for this connection; read and
    // used only under the capture manager's processing lock. A codec change
    // replaces the encoder through this slot.
    PreProcessBase* preprocessor = nullptr;
    // The address of this field is handed to the handler, so the object must stay in place for as
    // long as the chain is set. The map holds it by unique_ptr, which keeps the address fixed.
    EncodeBase* encoder = nullptr;

private:
    // Not owned and not counted: the handler must have its capture device removed before it is
    // destroyed, or the capture thread would call into freed memory.
    ServerConnectionHandler* m_handler;
};

// The sound device manager's view of the capture manager: connections are
// handlers there and capture connections here.
class SoundWiring::CaptureAdapter : public CaptureManagerInterface {
public:
    explicit CaptureAdapter(CaptureManager& manager) : m_manager(manager) {}

    // Moves the samples over instead of copying them, so the incoming block is spent afterwards.
    // The rate and channel count of the capture samples do not travel with the block; the manager
    // learns them from registerDevice and changeDeviceFormat.
    void queueCaptureBlock(std::unique_ptr<CaptureBlock> block) override {
        if (!block) return;
        auto captured = std::make_unique<CapturedBlock>();
        captured->m_Mode = std::move(block->modeName);
        captured->m_DeviceName = std::move(block->deviceId);
        captured->m_CaptureSamples = std::move(block->samples);
        captured->m_CaptureFrames = block->frameCount;
        // Without echo data the echo fields keep the values a new CapturedBlock has.
        if (block->hasEcho) {
            captured->m_EchoSamples = std::move(block->echoSamples);
            captured->m_EchoFrames = block->echoFrameCount;
            captured->m_EchoSampleRate = block->echoSampleRate;
            captured->m_EchoChannels = block->echoChannels;
        }
        m_manager.queueCapturedData(std::move(captured));
    }
    bool isDeviceInUse(const std::string& modeName, const std::string& deviceId) override {
        return m_manager.isDeviceInUse(modeName, deviceId) != nullptr;
    }
    // Registers the connection first and publishes the chain to the handler only after success.
    // The untyped pointers must be a PreProcessBase** and an EncodeBase**; the manager stores the
    // objects it builds through them.
    uint32_t addConnectionDevice(void* captureObject, void* captureObject2, SoundConnection connection,
                                 int captureSetting, int captureSetting2, const SoundDeviceManagerInfoPtr&,
                                 const std::string& modeName, const std::string& deviceId, uint32_t sampleRate,
                                 uint32_t channels, bool followsDefault) override {
        if (!connection) return ERROR_no_capture_device_available;
        // The handler reaches the chain through what setCaptureChain gives it,
        // under the processing lock; it covers the whole change, so it sees
        // either no chain or the complete one.
        std::lock_guard<std::recursive_mutex> process(m_manager.processMutex());
        // Creates the entry before registering, because the manager needs a CaptureConnection to
        // work for. A handler that already has one gets the same object back.
        CaptureConnection* capture = connectionFor(connection, true);
        const uint32_t error = m_manager.registerDevice(
            static_cast<PreProcessBase**>(captureObject), static_cast<EncodeBase**>(captureObject2), capture,
            static_cast<uint32_t>(captureSetting), static_cast<uint32_t>(captureSetting2), modeName, deviceId,
            sampleRate, channels, followsDefault);
        if (error == ERROR_ok) {
            // The cast holds because connectionFor hands out nothing but HandlerCaptureConnection
            // objects.
            auto* adapter = static_cast<HandlerCaptureConnection*>(capture);
            // Reads back what registerDevice has just stored in the caller's slot, so this must
            // follow the call. A caller that passes no slot leaves the field null.
            adapter->preprocessor = captureObject ? *static_cast<PreProcessBase**>(captureObject) : nullptr;
            adapter->encoder = captureObject2 ? *static_cast<EncodeBase**>(captureObject2) : nullptr;
            // The handler switches the encoder when its channel's codec
            // changes through this slot, and reads the encoder from it, so
            // both always name the living encoder.
            connection->setCaptureChain(adapter, adapter->preprocessor, &adapter->encoder);
        } else if (error != ERROR_serverconnectionhandler_has_a_device_registered) {
            // Drops the entry so that findDeviceEntry does not report a device that failed to
            // register. The excluded error means an earlier registration is still in force; its
            // chain points into this entry, which therefore has to stay.
            forget(connection);
        }
        return error;
    }
    void removeConnectionDevice(SoundConnection connection, std::string& modeName, std::string& deviceId) override {
        // Cleared before the lookup, so a handler without an entry gets two empty names and not
        // the caller's old contents.
        modeName.clear();
        deviceId.clear();
        // As in addConnectionDevice: nobody may find the adapter between the
        // end of its chain and its own end.
        std::lock_guard<std::recursive_mutex> process(m_manager.processMutex());
        CaptureConnection* capture = connectionFor(connection, false);
        if (!capture) return;
        // Returns once the capture thread no longer works for it.
        m_manager.unregisterDevice(capture, modeName, deviceId);
        // The order matters: the manager lets go of the adapter first, then the handler drops its
        // pointers to the adapter and its encoder slot, and only then is the adapter freed.
        // Forgetting it earlier would leave either of them with a dangling pointer.
        connection->setCaptureChain(nullptr, nullptr, nullptr);
        forget(connection);
    }
    // An entry means the handler has a capture registration, not that its device is active;
    // getCurrentDevice reports the latter separately.
    bool findDeviceEntry(SoundConnection connection) override { return connectionFor(connection, false) != nullptr; }
    void getCurrentDevice(SoundConnection connection, std::string& modeName, std::string& deviceId,
                          bool& active) override {
        modeName.clear();
        deviceId.clear();
        // With the names cleared as well, all outputs are defined even when the handler has no
        // entry.
        active = false;
        if (CaptureConnection* capture = connectionFor(connection, false))
            m_manager.getCurrentDevice(capture, modeName, deviceId, active);
    }
    SoundConnection findConnectionOfDevice(const std::string& modeName, const std::string& deviceId) override {
        return handlerOf(m_manager.isDeviceInUse(modeName, deviceId));
    }
    void deviceLost(const std::string& modeName, const std::string& deviceId, SoundConnection& connection) override {
        // Starts as null, so that connection becomes null if the manager names nobody. The
        // caller's previous value is overwritten either way.
        CaptureConnection* lost = nullptr;
        m_manager.deviceLost(modeName, deviceId, lost);
        connection = handlerOf(lost);
    }
    void deviceRestored(const std::string& modeName, const std::string& deviceId,
                        SoundConnection& connection) override {
        CaptureConnection* restored = nullptr;
        m_manager.deviceRestored(modeName, deviceId, restored);
        connection = handlerOf(restored);
    }
    void getConnections(std::list<SoundConnection>& connections) override {
        connections.clear();
        // Only the map lock is taken, so the list is a snapshot: connections may come or go as
        // soon as this returns.
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& entry : m_connections) connections.push_back(entry.first);
    }
    void setDeviceFormat(const std::string& modeName, const std::string& deviceId, uint32_t sampleRate,
                         uint32_t channels) override {
        m_manager.changeDeviceFormat(modeName, deviceId, sampleRate, channels);
    }
    int getFollowedDefaultDevice(const std::string& modeName, std::string& deviceId) override {
        return m_manager.findDefaultDeviceUser(modeName, deviceId) != nullptr ? 1 : 0;
    }
    int isDeviceFixedInUse(const std::string& modeName, const std::string& deviceId) override {
        return m_manager.isDeviceInUseExplicitly(modeName, deviceId) != nullptr ? 1 : 0;
    }
    void switchDefaultDevice(const std::string& modeName, const std::string& newDeviceId,
                             const std::string& oldDeviceId, SoundConnection& lostConnection, uint32_t sampleRate,
                             uint32_t channels) override {
        // A working copy, since the caller's id is const. Unlike the playback side, the old id is
        // passed in here; whatever the manager writes to it is not returned.
        std::string previous = oldDeviceId;
        CaptureConnection* lost = nullptr;
        m_manager.changeDefaultDevice(modeName, newDeviceId, previous, lost, sampleRate, channels);
        lostConnection = handlerOf(lost);
    }

    // Gives access to the preprocessor and encoder fields, so a caller that reads them must hold
    // the processing lock. Null when the handler has no capture entry.
    HandlerCaptureConnection* adapterOf(SoundConnection connection) {
        return static_cast<HandlerCaptureConnection*>(connectionFor(connection, false));
    }
    // The map lock covers the lookup only; the returned pointer stays valid until forget() erases
    // the entry. Registration and removal therefore hold the processing lock around their whole
    // use of it.
    CaptureConnection* connectionFor(SoundConnection connection, bool create) {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_connections.find(connection);
        if (it != m_connections.end()) return it->second.get();
        if (!create) return nullptr;
        return m_connections.emplace(connection, std::make_unique<HandlerCaptureConnection>(connection))
            .first->second.get();
    }

private:
    // Erasing destroys the HandlerCaptureConnection, so neither the capture manager nor the
    // handler may still refer to it.
    void forget(SoundConnection connection) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_connections.erase(connection);
    }
    static SoundConnection handlerOf(CaptureConnection* capture) {
        // A null pointer passes through the cast as null, so the callers can hand over a lookup
        // result without checking it first.
        auto* adapter = dynamic_cast<HandlerCaptureConnection*>(capture);
        return adapter ? adapter->handler() : nullptr;
    }

    CaptureManager& m_manager;
    // Guards m_connections alone. No manager or handler is called while it is held, which keeps it
    // the innermost lock.
    std::mutex m_lock;
    std::map<SoundConnection, std::unique_ptr<HandlerCaptureConnection>> m_connections;
};

// The library object and its connections as the sound device manager reaches them.
class SoundWiring::LibraryAdapter : public SoundDeviceClientInterface {
public:
    explicit LibraryAdapter(const EventCallbackTable* events) : m_events(events) {}

    // True only when there is a table and the client filled in this entry. The call below repeats
    // this test, so it does nothing for a client without the callback.
    bool hasSoundDeviceListChangedEvent() override { return m_events && m_events->onSoundDeviceListChangedEvent; }
    void onSoundDeviceListChangedEvent(const std::string& modeName, int modeIndex) override {
        if (hasSoundDeviceListChangedEvent()) m_events->onSoundDeviceListChangedEvent(modeName.c_str(), modeIndex);
    }
    void setClientSelfVariableAsInt(SoundConnection connection, int variable, int value) override {
        // A null connection, which handlerOf yields for a device without a user, is ignored here
        // and in the calls below.
        if (connection) connection->setClientSelfVariableAsInt(static_cast<uint64_t>(variable), value);
    }
    void flushClientSelfUpdates(SoundConnection connection) override {
        if (connection) connection->flushClientSelfUpdates(nullptr);
    }
    void doActivateCaptureDevice(SoundConnection connection) override {
        // Called from a device event, which holds the DSP lock.
        if (connection) connection->doActivateCaptureDevice();
    }
    void onPlaybackDeviceLost(SoundConnection connection) override {
        if (connection) connection->deactivatePlayback();
    }
    void onPlaybackDeviceRestored(SoundConnection connection) override {
        if (connection) connection->reactivatePlayback();
    }

private:
    const EventCallbackTable* m_events;
};

// The members are built in the order the header declares them: the adapters keep references to the
// managers, so the managers must stay declared before them.
SoundWiring::SoundWiring(const EventCallbackTable* events, const std::string& programFolder)
    : m_captureManager(std::make_unique<CaptureManager>(events ? events->onEditCapturedVoiceDataEvent : nullptr)),
      m_playbackManager(std::make_unique<PlaybackManager>(hooksOf(events))),
      m_playbackAdapter(std::make_unique<PlaybackAdapter>(*m_playbackManager)),
      m_captureAdapter(std::make_unique<CaptureAdapter>(*m_captureManager)),
      m_libraryAdapter(std::make_unique<LibraryAdapter>(events)) {
    // Runs once per file to be played, and creating the reader opens nothing yet, so a bad path
    // shows up only when the reader is initialised.
    m_playbackManager->setWaveReaderFactory(
        [](const std::string& path) -> std::unique_ptr<WaveReaderBase> { return std::make_unique<WaveReader>(path); });
    // Receives plain pointers to the adapters, so it must be created after them and destroyed
    // before them.
    m_soundDeviceManager = std::make_unique<SoundDeviceManager>(m_captureAdapter.get(), m_playbackAdapter.get(),
                                                                m_libraryAdapter.get(), programFolder);
    // Before any device opens: the streams are built with it.
    m_soundDeviceManager->setChannelConverterFactory(captureConverterFor);
}

SoundWiring::~SoundWiring() {
    // Backend streams first: they pull from the playback and push to the
    // capture; then the playback thread; the capture thread last, since the
    // streams fed its queue until they stopped.
    m_soundDeviceManager.reset();
    m_playbackManager.reset();
    m_captureManager.reset();
    // The adapters go after the managers because CaptureAdapter owns the connections that the
    // capture thread calls. Leaving this to the implicit member destruction would free the
    // adapters before both managers.
    m_libraryAdapter.reset();
    m_captureAdapter.reset();
    m_playbackAdapter.reset();
}

// Works through the handler and needs no SoundWiring instance. It has to run while the handler is
// still fully alive, because its capture entry refers to it by a plain pointer.
void SoundWiring::closeDevicesOf(ServerConnectionHandler& handler) {
    handler.closeCaptureDevice();
    handler.closePlaybackDevice();
}

// ---------------------------------------------------------------------------
// Capture side of one connection

namespace {

using CaptureLock = std::unique_lock<std::recursive_mutex>;

}  // namespace

uint32_t SoundWiring::getCurrentCaptureMode(ServerConnectionHandler& handler, std::string& mode) {
    // Held across lookup and query: removeConnectionDevice takes the same lock, so it cannot free
    // the connection between the two steps.
    CaptureLock capture(m_captureManager->processMutex());
    // Looks up without creating, so that a mere question does not leave an entry that
    // findDeviceEntry would take for a device. In that case mode is left as it was.
    CaptureConnection* connection = m_captureAdapter->connectionFor(&handler, false);
    if (!connection) return ERROR_no_capture_device_available;
    return m_captureManager->getCurrentMode(connection, mode);
}
