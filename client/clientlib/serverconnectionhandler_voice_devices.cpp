// The sound side of one server connection: its capture and playback devices,
// the hardware flags that follow them, wave files, 3D placement, volume and
// the graceful end of its playback.
#include <cstdlib>
#include <cstring>
#include <optional>

#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/schandlerconstants.h"
#include "client/clientlib/sound/capture/capturemanager.h"
#include "client/clientlib/sound/capture/encodebase.h"
#include "client/clientlib/sound/capture/preprocessbase.h"
#include "client/clientlib/sound/capture/preprocess_speex.h"
#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/playback/playbackbase.h"
#include "client/clientlib/sound/playback/playbackmanager.h"
#include "client/clientlib/voicepathconstants.h"
#include "common/chanclients/channel.h"
#include "common/chanclients/chanclients.h"
#include "common/chanclients/client.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/properties.h"
#include "common/time/customtime.h"

namespace {

// Logged with the caller's source path and line.
void logBrokenInvariant(uint64_t handlerId, const char* condition, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE()) {
    vmxReportAssertionText(condition, file, line, LogLevel_ERROR, schandlerconstants::LOG_CHANNEL, handlerId, "");
}

// BackendDSPLock of an optional manager.
class OptionalDSPLock {
public:
    explicit OptionalDSPLock(SoundDeviceManager* manager) {
        if (manager) m_lock.emplace(manager);
    }

private:
    std::optional<SoundDeviceManager::BackendDSPLock> m_lock;
};

void toFloats(const VmxVector* v, float out[3]) {
    out[0] = v->x;
    out[1] = v->y;
    out[2] = v->z;
}

}  // namespace

// ---------------------------------------------------------------------------
// Devices

uint32_t ServerConnectionHandler::openPlaybackDevice(const std::string& mode, const std::string& deviceID) {
    if (!m_pSoundDeviceManager) return ERROR_no_playback_device_available;
    uint32_t error = ERROR_ok;
    for (int attempt = 0; attempt < voicepathconstants::DEVICE_OPEN_ATTEMPTS; ++attempt) {
        if (attempt > 0) sleepMs(voicepathconstants::DEVICE_BUSY_RETRY_MS);
        OptionalDSPLock dsp(m_pSoundDeviceManager);
        Lock sound(m_soundLock);
        // Filled during the call; the members change under the model lock
        // as well, because the receive path reads them under that lock alone.
        PlaybackBase* playback = nullptr;
        DecodeManager* decodeManager = nullptr;
        error = m_pSoundDeviceManager->openPlaybackDevice(&playback, &decodeManager, this, mode, deviceID);
        if (error == ERROR_sound_device_was_busy && attempt + 1 < voicepathconstants::DEVICE_OPEN_ATTEMPTS) continue;
        if (error != ERROR_ok) return error;

        double dimm = 0.0;
        {
            Lock model(m_modelLock);
            m_pPlayBack = playback;
            m_pDecodeManager = decodeManager;
            m_playbackShutdownTime = 0;
            m_playbackShutdownReported = false;
            uint32_t readError = ERROR_ok;
            if (m_pcurServerVariables)
                dimm = m_pcurServerVariables->getVariableAsDouble(virtualserver_priority_speaker_dimm_modificator,
                                                                  &readError);
            if (!m_pcurServerVariables || readError != ERROR_ok)
                logBrokenInvariant(m_serverConnectionHandlerID, "error == ERROR_ok");
        }
        if (!m_pPlayBack) logBrokenInvariant(m_serverConnectionHandlerID, "m_pPlayBack");
        if (!m_pDecodeManager) logBrokenInvariant(m_serverConnectionHandlerID, "m_pDecodeManager");
        if (m_pPlayBack) m_pPlayBack->setPrioritySpeakerDimmModificator(this, static_cast<float>(dimm));
        {
            Lock model(m_modelLock);
            setClientSelfVariableAsInt(client_output_hardware, 1);
        }
        break;
    }
    // Sent without any device or sound lock held.
    flushClientSelfUpdates(nullptr);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::openCaptureDevice(const std::string& mode, const std::string& deviceID) {
    if (!m_pSoundDeviceManager) return ERROR_no_capture_device_available;
    uint32_t error = ERROR_ok;
    for (int attempt = 0; attempt < voicepathconstants::DEVICE_OPEN_ATTEMPTS; ++attempt) {
        if (attempt > 0) sleepMs(voicepathconstants::DEVICE_BUSY_RETRY_MS);
        // The capture manager builds, changes and tears down a chain under its
        // own processing lock, which the capture thread holds around every
        // block; that lock is not taken here as well. A device event of the
        // sound device layer holds the DSP lock and its own lock while the
        // capture manager takes the processing lock, so holding the
        // processing lock around the sound device layer's calls would close
        // a cycle. Nor are the handler's own locks held during the open: the
        // capture thread takes them inside the processing lock.
        OptionalDSPLock dsp(m_pSoundDeviceManager);
        int codec = voicepathconstants::DEFAULT_CAPTURE_CODEC;
        int quality = voicepathconstants::DEFAULT_CAPTURE_QUALITY;
        {
            Lock model(m_modelLock);
            Client* own = m_pChanClients ? m_pChanClients->findClient(m_clientID) : nullptr;
            if (own) {
                Channel* channel = own->getChannel();
                if (!channel) {
                    logBrokenInvariant(m_serverConnectionHandlerID, "ourChannel");
                } else {
                    codec = channel->getVariableAsInt(channel_codec);
                    quality = static_cast<int>(channel->getVariableAsUInt(channel_codec_quality));
                }
            }
        }
        if (m_captureCodecReadHook) m_captureCodecReadHook();
        // A refused open must not clear the chain of a device already open.
        PreProcessBase* preProcessor = nullptr;
        EncodeBase* newEncoder = nullptr;
        error =
            m_pSoundDeviceManager->openCaptureDevice(&preProcessor, &newEncoder, this, codec, quality, mode, deviceID);
        if (error == ERROR_sound_device_was_busy && attempt + 1 < voicepathconstants::DEVICE_OPEN_ATTEMPTS) continue;
        if (error != ERROR_ok) return error;
        // The processing lock (after the DSP lock, as a device event takes
        // them): a codec change of the own channel may already have replaced
        // the encoder the chain was built with.
        std::optional<Lock> capture;
        if (m_pCaptureManager) capture.emplace(m_pCaptureManager->processMutex());
        Lock encoder(m_encoderLock);
        // The capture manager builds the speex preprocessor for every
        // connection; the encoder is kept by its base.
        m_pPreProcessor = static_cast<PreProcessSpeex*>(preProcessor);
        if (capture && m_ppCaptureEncoder) {
            // The codec was read before the chain existed: a move or an edit
            // of the own channel handled in between found no chain to switch,
            // so the chain would keep encoding the old channel's codec until
            // the next switch. The processing lock held here orders this
            // against any switch still to come.
            int codecNow = codec;
            int qualityNow = quality;
            {
                Lock model(m_modelLock);
                Client* own = m_pChanClients ? m_pChanClients->findClient(m_clientID) : nullptr;
                if (own && own->getChannel()) {
                    codecNow = own->getChannel()->getVariableAsInt(channel_codec);
                    qualityNow = static_cast<int>(own->getChannel()->getVariableAsUInt(channel_codec_quality));
                }
            }
            if ((codecNow != codec || qualityNow != quality) && m_pCaptureConnection)
                m_pCaptureManager->setCodec(m_pCaptureConnection, static_cast<uint32_t>(codecNow),
                                            static_cast<uint32_t>(qualityNow), m_ppCaptureEncoder);
            newEncoder = *m_ppCaptureEncoder;
        }
        m_pEncoder = reinterpret_cast<Encoder*>(newEncoder);
        Lock model(m_modelLock);
        setClientSelfVariableAsInt(client_input_hardware, 1);
        break;
    }
    // The server is only told once no capture or device lock is held.
    flushClientSelfUpdates(nullptr);
    return ERROR_ok;
}

void ServerConnectionHandler::setCaptureChain(CaptureConnection* connection, PreProcessBase* preprocessor,
                                              EncodeBase** encoderSlot) {
    m_pCaptureConnection = connection;
    m_pCapturePreProcessor = preprocessor;
    m_ppCaptureEncoder = encoderSlot;
}

// ---------------------------------------------------------------------------
// The capture chain's device, preprocessor and encoder
//
// These hold the capture manager's processing lock rather than the encoder
// lock: the chain (and with it the preprocessor and encoder) is torn down
// under the processing lock before closeCaptureDevice clears m_pPreProcessor
// and m_pEncoder under the encoder lock, so under the encoder lock alone a
// call in between would reach a freed preprocessor.

uint32_t ServerConnectionHandler::getCurrentCaptureDeviceName(char** name, int32_t* isDefault) {
    if (!name) return ERROR_missing_required_parameter;
    if (!m_pCaptureManager) return ERROR_no_capture_device_available;
    std::string deviceName;
    uint32_t deflt = 0;
    {
        Lock capture(m_pCaptureManager->processMutex());
        if (!m_pCaptureConnection) return ERROR_no_capture_device_available;
        const uint32_t error = m_pCaptureManager->getCurrentDeviceName(m_pCaptureConnection, deviceName, &deflt);
        if (error != ERROR_ok) return error;
    }
    char* copy = static_cast<char*>(std::malloc(deviceName.size() + 1));
    if (!copy) return ERROR_undefined_error;
    std::memcpy(copy, deviceName.c_str(), deviceName.size() + 1);
    *name = copy;
    if (isDefault) *isDefault = deflt != 0 ? 1 : 0;
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::activateCaptureDevice() {
    // The DSP lock first, as a device event of the sound device layer takes
    // it before its own lock and the capture manager's locks.
    OptionalDSPLock dsp(m_pSoundDeviceManager);
    return doActivateCaptureDevice();
}

uint32_t ServerConnectionHandler::doActivateCaptureDevice() {
    if (!m_pCaptureManager) return ERROR_no_capture_device_available;
    int32_t hardware = 0;
    if (getClientSelfVariableAsInt(client_input_hardware, hardware) == ERROR_ok && hardware != 0)
        return ERROR_ok_0003;
    CaptureConnection* connection = nullptr;
    {
        // The capture manager's processing lock is not held around the
        // pairing below, which takes the sound device layer's lock.
        Lock capture(m_pCaptureManager->processMutex());
        connection = m_pCaptureConnection;
        if (!connection) return ERROR_no_capture_device_available;
        const uint32_t error = m_pCaptureManager->activateDevice(connection);
        if (error != ERROR_ok) return error;
    }
    // With echo cancelling off the pairing is renewed without a playback
    // device, which ends one left from before.
    pairEchoDevices(m_pCaptureManager->isEchoCanceling(connection));
    setClientSelfVariableAsInt(client_input_hardware, 1);
    flushClientSelfUpdates(nullptr);
    return ERROR_ok;
}

void ServerConnectionHandler::pairEchoDevices(bool echoOn) {
    if (!m_pCaptureManager || !m_pSoundDeviceManager) return;
    std::string captureMode, captureId, playbackMode, playbackId;
    bool capturing = false;
    {
        Lock capture(m_pCaptureManager->processMutex());
        if (!m_pCaptureConnection) return;
        m_pCaptureManager->getCurrentDevice(m_pCaptureConnection, captureMode, captureId, capturing);
    }
    if (captureId.empty()) return;
    if (echoOn && m_pPlaybackManager) m_pPlaybackManager->getCurrentDevice(this, playbackMode, playbackId);
    if (playbackMode != captureMode) playbackId.clear();
    m_pSoundDeviceManager->setEchoDevice(captureMode, captureId, playbackId);
}

// The preprocessor calls below hold the capture processing lock rather than a
// lock of this handler alone: unregistering the capture device destroys the
// preprocessor under that lock, so under ours alone it could be freed in the
// middle of a call. It is also not the lock the capture thread's talk decision
// takes through isVoiceSendAllowed, so the two paths cannot block each other.
uint32_t ServerConnectionHandler::getPreProcessorInfoValueFloat(const std::string& identifier, float& value) {
    if (!m_pCaptureManager) return ERROR_preprocessor_disabled;
    Lock capture(m_pCaptureManager->processMutex());
    if (!m_pCapturePreProcessor) return ERROR_preprocessor_disabled;
    return m_pCapturePreProcessor->getInfoValueFloat(identifier, value);
}

uint32_t ServerConnectionHandler::getPreProcessorConfigValue(const std::string& identifier, std::string& value) {
    if (!m_pCaptureManager) return ERROR_preprocessor_disabled;
    Lock capture(m_pCaptureManager->processMutex());
    if (!m_pCapturePreProcessor) return ERROR_preprocessor_disabled;
    return m_pCapturePreProcessor->getConfigValue(identifier, value);
}

uint32_t ServerConnectionHandler::setPreProcessorConfigValue(const std::string& identifier, const std::string& value) {
    if (!m_pCaptureManager) return ERROR_preprocessor_disabled;
    bool echoBefore = false, echoNow = false;
    uint32_t result = ERROR_ok;
    {
        Lock capture(m_pCaptureManager->processMutex());
        if (!m_pCapturePreProcessor) return ERROR_preprocessor_disabled;
        echoBefore = m_pCapturePreProcessor->isEchoCanceling();
        result = m_pCapturePreProcessor->setConfigValue(identifier, value);
        echoNow = m_pCapturePreProcessor->isEchoCanceling();
    }
    if (identifier == "echo_canceling" && echoNow != echoBefore) {
        // The pairing takes the DSP lock and the sound device layer's lock,
        // both of which come before the capture manager's processing lock;
        // the setting itself was changed without them, so the audio threads
        // are only held up when the pairing really changes.
        OptionalDSPLock dsp(m_pSoundDeviceManager);
        pairEchoDevices(echoNow);
    }
    return result;
}

uint32_t ServerConnectionHandler::getEncodeConfigValue(const std::string& identifier, std::string& value) {
    if (!m_pCaptureManager) return ERROR_no_capture_device_available;
    // The capture processing lock, not only this handler's: a codec change
    // replaces and destroys the encoder under that lock, so read under ours
    // alone the encoder could be freed in the middle of the read.
    Lock capture(m_pCaptureManager->processMutex());
    if (!m_ppCaptureEncoder || !*m_ppCaptureEncoder) return ERROR_no_capture_device_available;
    return (*m_ppCaptureEncoder)->getConfigValue(identifier, value);
}

void ServerConnectionHandler::switchCaptureCodec(uint32_t codec, uint32_t quality, const VoiceFraming* framing) {
    // Processing lock first: the capture thread holds it while it encodes
    // and while it takes this handler's sound and model locks.
    std::optional<Lock> capture;
    if (m_pCaptureManager) capture.emplace(m_pCaptureManager->processMutex());
    Lock encoder(m_encoderLock);
    // Without a chain there is no encoder to switch; a chain built later
    // takes the own channel's codec when it is built.
    if (m_pCaptureManager && m_pCaptureConnection && m_ppCaptureEncoder &&
        m_pCaptureManager->setCodec(m_pCaptureConnection, codec, quality, m_ppCaptureEncoder)) {
        Lock model(m_modelLock);
        m_pEncoder = reinterpret_cast<Encoder*>(*m_ppCaptureEncoder);
    }
    if (framing) {
        Lock model(m_modelLock);
        m_codecLatencyFactor = framing->latencyFactor;
        m_codecIsUnencrypted = framing->unencrypted;
    }
}

void ServerConnectionHandler::closeCaptureDevice() {
    if (!m_pSoundDeviceManager) return;
    bool flush = false;
    {
        // As in openCaptureDevice: the DSP lock only; the capture manager
        // takes its processing lock itself while it tears the chain down.
        OptionalDSPLock dsp(m_pSoundDeviceManager);
        m_pSoundDeviceManager->closeCaptureDevice(this);
        Lock encoder(m_encoderLock);
        Lock model(m_modelLock);
        m_pEncoder = nullptr;
        m_pPreProcessor = nullptr;
        if (m_pOwnClientVariables && m_pOwnClientVariables->getVariableAsUInt(client_input_hardware) != 0) {
            m_pOwnClientVariables->setVariableAsUInt(client_input_hardware, 0);
            flush = true;
        }
    }
    if (flush) flushClientSelfUpdates(nullptr);
    m_pSoundDeviceManager->waitForClosedDevices();
}

void ServerConnectionHandler::closePlaybackDevice() {
    if (!m_pSoundDeviceManager) return;
    bool flush = false;
    {
        OptionalDSPLock dsp(m_pSoundDeviceManager);
        Lock sound(m_soundLock);
        {
            Lock model(m_modelLock);
            m_pDecodeManager = nullptr;
        }
        m_pSoundDeviceManager->closePlaybackDevice(this);
        Lock model(m_modelLock);
        m_pPlayBack = nullptr;
        if (m_pOwnClientVariables && m_pOwnClientVariables->getVariableAsUInt(client_output_hardware) != 0) {
            m_pOwnClientVariables->setVariableAsUInt(client_output_hardware, 0);
            flush = true;
        }
    }
    // Nobody is heard on this connection any more, whatever the playback
    // still reports about the streams it dropped.
    endAllClientTalkStatus();
    if (flush) flushClientSelfUpdates(nullptr);
    m_pSoundDeviceManager->waitForClosedDevices();
}

uint32_t ServerConnectionHandler::deactivatePlayback() {
    bool changed = false;
    {
        Lock sound(m_soundLock);
        if (m_pDecodeManager && m_pPlayBack) {
            m_pPlayBack->deactivatePlayback(this);
            Lock model(m_modelLock);
            setClientSelfVariableAsInt(client_output_hardware, 0);
            changed = true;
        }
    }
    if (changed) flushClientSelfUpdates(nullptr);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::reactivatePlayback() {
    bool changed = false;
    {
        Lock sound(m_soundLock);
        if (m_pDecodeManager && m_pPlayBack) {
            m_pPlayBack->activatePlayback(this);
            Lock model(m_modelLock);
            setClientSelfVariableAsInt(client_output_hardware, 1);
            changed = true;
        }
    }
    if (changed) flushClientSelfUpdates(nullptr);
    return ERROR_ok;
}

uint32_t ServerConnectionHandler::getCurrentPlaybackDeviceName(char** name, int32_t* isDefault) {
    if (!name) return ERROR_missing_required_parameter;
    if (!m_pPlaybackManager) return ERROR_no_playback_device_available;
    std::string deviceName;
    uint32_t deflt = 0;
    const uint32_t error = m_pPlaybackManager->getCurrentDeviceName(this, deviceName, &deflt);
    if (error != ERROR_ok) return error;
    char* copy = static_cast<char*>(std::malloc(deviceName.size() + 1));
    if (!copy) return ERROR_undefined_error;
    std::memcpy(copy, deviceName.c_str(), deviceName.size() + 1);
    *name = copy;
    if (isDefault) *isDefault = deflt != 0 ? 1 : 0;
    return ERROR_ok;
}

// ---------------------------------------------------------------------------
// Forwarding to the connection's playback

uint32_t ServerConnectionHandler::playWaveFile(const std::string& path) {
    Lock sound(m_soundLock);
    if (!m_pDecodeManager || !m_pPlayBack) return ERROR_no_playback_device_available;
    return m_pPlayBack->playWaveFile(this, path);
}

uint32_t ServerConnectionHandler::playWaveFileHandle(uint64_t handlerID, const std::string& path, int32_t loop,
                                                     uint64_t* waveHandle) {
    Lock sound(m_soundLock);
    if (!waveHandle) return ERROR_missing_required_parameter;
    {
        Lock model(m_modelLock);
        if (!m_pOwnClientVariables || m_pOwnClientVariables->getVariableAsUInt(client_output_hardware) == 0)
            return ERROR_ok;
    }
    if (!m_pDecodeManager || !m_pPlayBack) return ERROR_no_playback_device_available;
    return m_pPlayBack->playWaveFileHandle(this, path, loop != 0, waveHandle, handlerID);
}

uint32_t ServerConnectionHandler::pauseWaveFileHandle(uint64_t waveHandle, uint8_t pause) {
    Lock sound(m_soundLock);
    if (!m_pDecodeManager || !m_pPlayBack) return ERROR_no_playback_device_available;
    return m_pPlayBack->pauseWaveFileHandle(this, waveHandle, pause != 0);
}

uint32_t ServerConnectionHandler::closeWaveFileHandle(uint64_t waveHandle) {
    Lock sound(m_soundLock);
    if (!m_pDecodeManager || !m_pPlayBack) return ERROR_no_playback_device_available;
    return m_pPlayBack->closeWaveFileHandle(this, waveHandle);
}

uint32_t ServerConnectionHandler::set3DListenerAttributes(const VmxVector* position, const VmxVector* forward,
                                                          const VmxVector* up) {
    Lock sound(m_soundLock);
    if (!m_pDecodeManager || !m_pPlayBack) return ERROR_no_playback_device_available;
    float p[3], f[3], u[3];
    if (position) toFloats(position, p);
    if (forward) toFloats(forward, f);
    if (up) toFloats(up, u);
    return m_pPlayBack->set3DListenerAttributes(this, position ? p : nullptr, forward ? f : nullptr, up ? u : nullptr);
}

uint32_t ServerConnectionHandler::set3DWaveAttributes(uint64_t waveHandle, const VmxVector* position) {
    Lock sound(m_soundLock);
    if (!m_pDecodeManager || !m_pPlayBack) return ERROR_no_playback_device_available;
    float p[3];
    if (position) toFloats(position, p);
    return m_pPlayBack->set3DWaveAttributes(this, waveHandle, position ? p : nullptr);
}

uint32_t ServerConnectionHandler::set3DSettings(float distanceFactor, float rolloffScale) {
    Lock sound(m_soundLock);
    if (!m_pDecodeManager || !m_pPlayBack) return ERROR_no_playback_device_available;
    return m_pPlayBack->set3DSettings(this, distanceFactor, rolloffScale);
}

uint32_t ServerConnectionHandler::set3DClientAttributes(uint16_t clientID, const VmxVector* position) {
    Lock sound(m_soundLock);
    {
        Lock model(m_modelLock);
        if (m_connectStatus < STATUS_CONNECTION_ESTABLISHING) return ERROR_not_connected;
        if (!m_pChanClients) logBrokenInvariant(m_serverConnectionHandlerID, "m_pChanClients");
        Client* client = m_pChanClients ? m_pChanClients->findClient(clientID) : nullptr;
        if (!client) return ERROR_invalid_clientid;
        if (position) {
            float p[3];
            toFloats(position, p);
            client->set3DPosition(p);
        }
    }
    if (!m_pDecodeManager || !m_pPlayBack) return ERROR_no_playback_device_available;
    return m_pPlayBack->set3DClientAttributes(this, clientID);
}

void ServerConnectionHandler::getInfos3D(float position[3], uint16_t clientId) {
    position[0] = position[1] = position[2] = 0.0f;
    if (clientId == 0) return;
    Lock model(m_modelLock);
    if (m_connectStatus < STATUS_CONNECTION_ESTABLISHING) {
        log("Trying to get Infos3D while not connected", LogLevel_WARNING);
        return;
    }
    if (!m_pChanClients) {
        logBrokenInvariant(m_serverConnectionHandlerID, "m_pChanClients");
        return;
    }
    if (const Client* client = m_pChanClients->findClient(clientId)) client->get3DPosition(position);
}

uint32_t ServerConnectionHandler::setClientVolumeModifier(uint16_t clientID, float value) {
    const float clamped = voicepathconstants::clampVolumeModifier(value);
    Lock sound(m_soundLock);
    {
        Lock model(m_modelLock);
        if (m_connectStatus < STATUS_CONNECTION_ESTABLISHING) return ERROR_not_connected;
        if (!m_pChanClients) logBrokenInvariant(m_serverConnectionHandlerID, "m_pChanClients");
        Client* client = m_pChanClients ? m_pChanClients->findClient(clientID) : nullptr;
        if (!client) return ERROR_invalid_clientid;
        client->setVariableAsDouble(client_volume_modificator, clamped);
    }
    if (!m_pDecodeManager || !m_pPlayBack) return ERROR_ok;
    return m_pPlayBack->setClientVolumeModifier(this, clientID, clamped);
}

uint32_t ServerConnectionHandler::getPlaybackConfigValueAsFloat(const std::string& identifier, float* result) {
    Lock sound(m_soundLock);
    if (!m_pDecodeManager || !m_pPlayBack) return ERROR_no_playback_device_available;
    return m_pPlayBack->getPlaybackConfigValueAsFloat(this, identifier, result);
}

uint32_t ServerConnectionHandler::setPlaybackConfigValue(const std::string& identifier, const std::string& value) {
    Lock sound(m_soundLock);
    if (!m_pDecodeManager || !m_pPlayBack) return ERROR_no_playback_device_available;
    return m_pPlayBack->setPlaybackConfigValue(this, identifier, value);
}

void ServerConnectionHandler::setLocalTestMode(bool on) {
    Lock model(m_modelLock);
    m_localTestMode = on;
}

// ---------------------------------------------------------------------------
// Graceful playback shutdown

void ServerConnectionHandler::initiateGracefulPlaybackShutdown() {
    Lock sound(m_soundLock);
    {
        Lock model(m_modelLock);
        if (m_playbackShutdownTime != 0 || !m_pDecodeManager) return;
        if (!m_pPlayBack) logBrokenInvariant(m_serverConnectionHandlerID, "m_pPlayBack");
        uint64_t now = CustomTime::now();
        if (now == 0) now = 1;  // 0 means "no shutdown running"
        m_playbackShutdownTime = now;
    }
    if (m_pPlayBack && m_pPlayBack->isPlaybackDrained(this)) reportPlaybackShutdownComplete();
}

uint64_t ServerConnectionHandler::getPlaybackShutdownStartTime() { return m_playbackShutdownTime; }

void ServerConnectionHandler::reportPlaybackShutdownComplete() {
    Lock model(m_modelLock);
    if (m_playbackShutdownReported) return;
    m_playbackShutdownReported = true;
    if (m_pEventCallbacks && m_pEventCallbacks->onPlaybackShutdownCompleteEvent)
        m_pEventCallbacks->onPlaybackShutdownCompleteEvent(m_serverConnectionHandlerID);
}

// ---------------------------------------------------------------------------
// Values the playback reads

uint32_t ServerConnectionHandler::getClientVariableAsInt(uint16_t clientId, uint64_t flag, int* result) {
    int32_t value = 0;
    const uint32_t error = getClientVariableAsInt(clientId, flag, value);
    if (error == ERROR_ok && result) *result = value;
    return error;
}

uint32_t ServerConnectionHandler::getClientVariableAsString(uint16_t clientId, uint64_t flag, std::string* result) {
    std::string value;
    const uint32_t error = getClientVariableAsString(clientId, flag, value);
    if (error == ERROR_ok && result) *result = std::move(value);
    return error;
}

uint32_t ServerConnectionHandler::getConnectionVariableAsDouble(uint16_t clientId, uint64_t flag, double* result) {
    double value = 0.0;
    const uint32_t error = getConnectionVariableAsDouble(clientId, flag, value);
    if (result) *result = error == ERROR_ok ? value : 0.0;
    return error;
}
