// Public functions of the sound side: modes and devices, a connection's
// devices and wave files, custom devices, whisper, 3D and voice values.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>

#include "client/clientlib/clientlib_frame.h"
#include "client/clientlib/include/vmxclient/vmxclient_sound.h"
#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "client/clientlib/sound/playback/playbackmanager.h"
#include "client/clientlib/sound/soundwiring.h"
#include "common/errorcodes.h"

namespace {

constexpr int PLAYBACK = SoundDeviceManager::MODE_PLAYBACK;
constexpr int CAPTURE = SoundDeviceManager::MODE_CAPTURE;

// Speaker masks of the custom devices' channel counts.
constexpr uint32_t MONO_SPEAKER_MASK = 0x40000000u;
constexpr uint32_t STEREO_SPEAKER_MASK = 0x3u;

// A NaN or infinite coordinate handed in by a plug-in used to travel down to the
// 3D renderer, whose float-to-int conversion is undefined for such values. The
// public 3D functions refuse it here as an invalid parameter; a null vector
// keeps its meaning ("leave as it is").
bool isFiniteOrNull(const VmxVector* v) {
    return !v || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}

std::string textOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

// {display name, device id}, both new copies; null when out of memory.
char** newDevicePair(const SoundDeviceEntry& entry) {
    char** pair = static_cast<char**>(std::calloc(2, sizeof(char*)));
    if (!pair) return nullptr;
    pair[0] = clientlib::allocateText(entry.displayName);
    pair[1] = clientlib::allocateText(entry.deviceId);
    if (!pair[0] || !pair[1]) {
        std::free(pair[0]);
        std::free(pair[1]);
        std::free(pair);
        return nullptr;
    }
    return pair;
}

uint32_t modeList(int direction, char*** result) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    if (!result) return ERROR_invalid_parameter;
    SoundDeviceManager* devices = smile->soundDeviceManager();
    std::list<std::string> modes;
    if (devices) modes = devices->getModeList(direction);
    char** list = static_cast<char**>(std::calloc(modes.size() + 1, sizeof(char*)));
    if (!list) return ERROR_undefined_error;
    size_t i = 0;
    for (const std::string& mode : modes) list[i++] = clientlib::allocateText(mode);
    *result = list;
    return ERROR_ok;
}

uint32_t deviceList(int direction, const char* modeID, char**** result) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    if (!result) return ERROR_invalid_parameter;
    SoundDeviceManager* devices = smile->soundDeviceManager();
    std::list<SoundDeviceEntry> entries;
    if (devices) entries = devices->getDeviceList(direction, textOrEmpty(modeID));
    char*** list = static_cast<char***>(std::calloc(entries.size() + 1, sizeof(char**)));
    if (!list) return ERROR_undefined_error;
    size_t i = 0;
    for (const SoundDeviceEntry& entry : entries) {
        char** pair = newDevicePair(entry);
        if (pair) list[i++] = pair;
    }
    *result = list;
    return ERROR_ok;
}

uint32_t defaultMode(int direction, char** result) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    if (!result) return ERROR_invalid_parameter;
    SoundDeviceManager* devices = smile->soundDeviceManager();
    char* text = clientlib::allocateText(devices ? devices->getDefaultModeLocked(direction) : std::string());
    if (!text) return ERROR_undefined_error;
    *result = text;
    return ERROR_ok;
}

uint32_t defaultDevice(int direction, const char* modeID, char*** result) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    if (!result) return ERROR_invalid_parameter;
    SoundDeviceManager* devices = smile->soundDeviceManager();
    const SoundDeviceEntry entry = devices ? devices->getDefaultDevice(direction, textOrEmpty(modeID))
                                           : SoundDeviceEntry{};
    char** pair = newDevicePair(entry);
    if (!pair) return ERROR_undefined_error;
    *result = pair;
    return ERROR_ok;
}

bool validCustomChannelCount(int channels) { return channels == 1 || channels == 2; }
uint32_t customSpeakerMask(int channels) { return channels == 1 ? MONO_SPEAKER_MASK : STEREO_SPEAKER_MASK; }

}  // namespace

extern "C" {

// ---- modes and devices

unsigned int vmxclient_getPlaybackModeList(char*** result) { return modeList(PLAYBACK, result); }
unsigned int vmxclient_getCaptureModeList(char*** result) { return modeList(CAPTURE, result); }
unsigned int vmxclient_getPlaybackDeviceList(const char* modeID, char**** result) {
    return deviceList(PLAYBACK, modeID, result);
}
unsigned int vmxclient_getCaptureDeviceList(const char* modeID, char**** result) {
    return deviceList(CAPTURE, modeID, result);
}
unsigned int vmxclient_getDefaultPlayBackMode(char** result) { return defaultMode(PLAYBACK, result); }
unsigned int vmxclient_getDefaultCaptureMode(char** result) { return defaultMode(CAPTURE, result); }
unsigned int vmxclient_getDefaultPlaybackDevice(const char* modeID, char*** result) {
    return defaultDevice(PLAYBACK, modeID, result);
}
unsigned int vmxclient_getDefaultCaptureDevice(const char* modeID, char*** result) {
    return defaultDevice(CAPTURE, modeID, result);
}

// ---- a connection's devices

unsigned int vmxclient_openPlaybackDevice(uint64 id, const char* modeID, const char* playbackDevice) {
    CLIENTLIB_FRAME(id, h);
    return h->openPlaybackDevice(textOrEmpty(modeID), textOrEmpty(playbackDevice));
}

unsigned int vmxclient_openCaptureDevice(uint64 id, const char* modeID, const char* captureDevice) {
    CLIENTLIB_FRAME(id, h);
    return h->openCaptureDevice(textOrEmpty(modeID), textOrEmpty(captureDevice));
}

unsigned int vmxclient_getCurrentPlaybackDeviceName(uint64 id, char** result, int* isDefault) {
    CLIENTLIB_FRAME(id, h);
    return h->getCurrentPlaybackDeviceName(result, isDefault);
}

unsigned int vmxclient_getCurrentCaptureDeviceName(uint64 id, char** result, int* isDefault) {
    CLIENTLIB_FRAME(id, h);
    return h->getCurrentCaptureDeviceName(result, isDefault);
}

unsigned int vmxclient_getCurrentPlayBackMode(uint64 id, char** result) {
    CLIENTLIB_FRAME(id, h);
    if (!result) return ERROR_invalid_parameter;
    PlaybackManager* playback = smile->playbackManager();
    if (!playback) return ERROR_no_playback_device_available;
    std::string mode;
    const uint32_t error = playback->getCurrentMode(h.get(), mode);
    if (error != ERROR_ok) return error;
    return clientlib::handOutText(mode, result);
}

unsigned int vmxclient_getCurrentCaptureMode(uint64 id, char** result) {
    CLIENTLIB_FRAME(id, h);
    if (!result) return ERROR_invalid_parameter;
    SoundWiring* sound = smile->soundWiring();
    if (!sound) return ERROR_no_capture_device_available;
    std::string mode;
    const uint32_t error = sound->getCurrentCaptureMode(*h, mode);
    if (error != ERROR_ok) return error;
    return clientlib::handOutText(mode, result);
}

unsigned int vmxclient_activateCaptureDevice(uint64 id) {
    CLIENTLIB_FRAME(id, h);
    return h->activateCaptureDevice();
}

unsigned int vmxclient_initiateGracefulPlaybackShutdown(uint64 id) {
    CLIENTLIB_FRAME(id, h);
    h->initiateGracefulPlaybackShutdown();
    return ERROR_ok;
}

unsigned int vmxclient_closePlaybackDevice(uint64 id) {
    CLIENTLIB_FRAME(id, h);
    h->closePlaybackDevice();
    return ERROR_ok;
}

unsigned int vmxclient_closeCaptureDevice(uint64 id) {
    CLIENTLIB_FRAME(id, h);
    h->closeCaptureDevice();
    return ERROR_ok;
}

// ---- wave files

unsigned int vmxclient_playWaveFile(uint64 id, const char* path) {
    CLIENTLIB_FRAME(id, h);
    CLIENTLIB_REQUIRE_TEXT(path);
    return h->playWaveFile(path);
}

unsigned int vmxclient_playWaveFileHandle(uint64 id, const char* path, int loop, uint64* waveHandle) {
    CLIENTLIB_FRAME(id, h);
    CLIENTLIB_REQUIRE_TEXT(path);
    return h->playWaveFileHandle(id, path, loop, waveHandle);
}

unsigned int vmxclient_pauseWaveFileHandle(uint64 id, uint64 waveHandle, int pause) {
    CLIENTLIB_FRAME(id, h);
    return h->pauseWaveFileHandle(waveHandle, pause != 0 ? 1 : 0);
}

unsigned int vmxclient_closeWaveFileHandle(uint64 id, uint64 waveHandle) {
    CLIENTLIB_FRAME(id, h);
    return h->closeWaveFileHandle(waveHandle);
}

// ---- custom devices

unsigned int vmxclient_registerCustomDevice(const char* deviceID, const char* deviceDisplayName, int capFrequency,
                                            int capChannels, int playFrequency, int playChannels) {
    if (!validCustomChannelCount(capChannels) || !validCustomChannelCount(playChannels))
        return ERROR_invalid_channel_count;
    CLIENTLIB_REQUIRE_LIBRARY(0);
    CLIENTLIB_REQUIRE_TEXT(deviceID);
    SoundDeviceManager* devices = smile->soundDeviceManager();
    if (!devices) return ERROR_no_capture_device_available;
    SoundDeviceManager::BackendDSPLock dsp(devices);
    return devices->registerCustomDevice(deviceID, textOrEmpty(deviceDisplayName), static_cast<uint32_t>(capFrequency),
                                         customSpeakerMask(capChannels), static_cast<uint32_t>(playFrequency),
                                         customSpeakerMask(playChannels));
}

unsigned int vmxclient_unregisterCustomDevice(const char* deviceID) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    CLIENTLIB_REQUIRE_TEXT(deviceID);
    SoundDeviceManager* devices = smile->soundDeviceManager();
    if (!devices) return ERROR_no_capture_device_available;
    SoundDeviceManager::BackendDSPLock dsp(devices);
    return devices->unregisterCustomDevice(deviceID);
}

unsigned int vmxclient_processCustomCaptureData(const char* deviceID, const short* buffer, int samples) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    CLIENTLIB_REQUIRE_TEXT(deviceID);
    SoundDeviceManager* devices = smile->soundDeviceManager();
    if (!devices) return ERROR_no_capture_device_available;
    return devices->processCustomCaptureData(deviceID, buffer, samples);
}

unsigned int vmxclient_acquireCustomPlaybackData(const char* deviceID, short* buffer, int samples) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    CLIENTLIB_REQUIRE_TEXT(deviceID);
    SoundDeviceManager* devices = smile->soundDeviceManager();
    if (!devices) return ERROR_no_playback_device_available;
    return devices->acquireCustomPlaybackData(deviceID, buffer, samples);
}

// ---- whisper, local test, recording mark

unsigned int vmxclient_setWhisperGroupTarget(uint64 id, unsigned char groupWhisperType,
                                             unsigned char groupWhisperTargetMode, uint64 targetID) {
    CLIENTLIB_FRAME(id, h);
    return h->setWhisperGroupTarget(groupWhisperType, groupWhisperTargetMode, targetID);
}

unsigned int vmxclient_allowWhispersFrom(uint64 id, anyID clientID) {
    CLIENTLIB_FRAME(id, h);
    return h->allowWhispersFrom(clientID);
}

unsigned int vmxclient_removeFromAllowedWhispersFrom(uint64 id, anyID clientID) {
    CLIENTLIB_FRAME(id, h);
    return h->removeFromAllowedWhispersFrom(clientID);
}

unsigned int vmxclient_setLocalTestMode(uint64 id, int status) {
    CLIENTLIB_FRAME(id, h);
    h->setLocalTestMode(status != 0);
    return ERROR_ok;
}

unsigned int vmxclient_startVoiceRecording(uint64 id) {
    CLIENTLIB_FRAME(id, h);
    h->setRecordingStatus(true);
    return ERROR_ok;
}

unsigned int vmxclient_stopVoiceRecording(uint64 id) {
    CLIENTLIB_FRAME(id, h);
    h->setRecordingStatus(false);
    return ERROR_ok;
}

// ---- 3D

unsigned int vmxclient_set3DListenerAttributes(uint64 id, const VmxVector* position, const VmxVector* forward,
                                               const VmxVector* up) {
    CLIENTLIB_FRAME(id, h);
    if (!isFiniteOrNull(position) || !isFiniteOrNull(forward) || !isFiniteOrNull(up)) return ERROR_invalid_parameter;
    return h->set3DListenerAttributes(position, forward, up);
}

unsigned int vmxclient_set3DWaveAttributes(uint64 id, uint64 waveHandle, const VmxVector* position) {
    CLIENTLIB_FRAME(id, h);
    if (!isFiniteOrNull(position)) return ERROR_invalid_parameter;
    return h->set3DWaveAttributes(waveHandle, position);
}

unsigned int vmxclient_set3DSettings(uint64 id, float distanceFactor, float rolloffScale) {
    CLIENTLIB_FRAME(id, h);
    return h->set3DSettings(distanceFactor, rolloffScale);
}

unsigned int vmxclient_set3DClientAttributes(uint64 id, anyID clientID, const VmxVector* position) {
    CLIENTLIB_FRAME(id, h);
    if (!isFiniteOrNull(position)) return ERROR_invalid_parameter;
    return h->set3DClientAttributes(clientID, position);
}

// ---- voice processing and playback values

unsigned int vmxclient_getPreProcessorInfoValueFloat(uint64 id, const char* ident, float* result) {
    CLIENTLIB_FRAME(id, h);
    CLIENTLIB_REQUIRE_TEXT(ident);
    if (!result) return ERROR_invalid_parameter;
    float value = 0.0f;
    const uint32_t error = h->getPreProcessorInfoValueFloat(ident, value);
    if (error == ERROR_ok) *result = value;
    return error;
}

unsigned int vmxclient_getPreProcessorConfigValue(uint64 id, const char* ident, char** result) {
    CLIENTLIB_FRAME(id, h);
    CLIENTLIB_REQUIRE_TEXT(ident);
    if (!result) return ERROR_invalid_parameter;
    std::string value;
    const uint32_t error = h->getPreProcessorConfigValue(ident, value);
    if (error != ERROR_ok) return error;
    return clientlib::handOutText(value, result);
}

unsigned int vmxclient_setPreProcessorConfigValue(uint64 id, const char* ident, const char* value) {
    CLIENTLIB_FRAME(id, h);
    CLIENTLIB_REQUIRE_TEXT(ident);
    CLIENTLIB_REQUIRE_TEXT(value);
    return h->setPreProcessorConfigValue(ident, value);
}

unsigned int vmxclient_getEncodeConfigValue(uint64 id, const char* ident, char** result) {
    CLIENTLIB_FRAME(id, h);
    CLIENTLIB_REQUIRE_TEXT(ident);
    if (!result) return ERROR_invalid_parameter;
    std::string value;
    const uint32_t error = h->getEncodeConfigValue(ident, value);
    if (error != ERROR_ok) return error;
    return clientlib::handOutText(value, result);
}

unsigned int vmxclient_getPlaybackConfigValueAsFloat(uint64 id, const char* ident, float* result) {
    CLIENTLIB_FRAME(id, h);
    CLIENTLIB_REQUIRE_TEXT(ident);
    if (!result) return ERROR_invalid_parameter;
    return h->getPlaybackConfigValueAsFloat(ident, result);
}

unsigned int vmxclient_setPlaybackConfigValue(uint64 id, const char* ident, const char* value) {
    CLIENTLIB_FRAME(id, h);
    CLIENTLIB_REQUIRE_TEXT(ident);
    CLIENTLIB_REQUIRE_TEXT(value);
    return h->setPlaybackConfigValue(ident, value);
}

unsigned int vmxclient_setClientVolumeModifier(uint64 id, anyID clientID, float value) {
    CLIENTLIB_FRAME(id, h);
    return h->setClientVolumeModifier(clientID, value);
}

}  // extern "C"
