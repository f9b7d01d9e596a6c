#ifndef VMXCLIENT_SOUND_H
#define VMXCLIENT_SOUND_H
/* Sound devices, wave files, custom devices, whisper, 3D and voice
 * processing. Conventions as in vmxclient.h: error code result, out-parameters
 * written only on success, handed-out texts and arrays released with
 * vmxclient_freeMemory (a list entry by entry, then the list itself).
 *
 * Direction of the mode and device lists: mode lists end with a null text;
 * device lists are arrays of two-entry arrays {display name, device id},
 * ending with a null pointer. */

#include "vmxclient.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- sound modes and devices (no server connection needed) */
VMXCLIENT_API unsigned int vmxclient_getPlaybackModeList(char*** result);
VMXCLIENT_API unsigned int vmxclient_getCaptureModeList(char*** result);
VMXCLIENT_API unsigned int vmxclient_getPlaybackDeviceList(const char* modeID, char**** result);
VMXCLIENT_API unsigned int vmxclient_getCaptureDeviceList(const char* modeID, char**** result);
VMXCLIENT_API unsigned int vmxclient_getDefaultPlayBackMode(char** result);
VMXCLIENT_API unsigned int vmxclient_getDefaultCaptureMode(char** result);
VMXCLIENT_API unsigned int vmxclient_getDefaultPlaybackDevice(const char* modeID, char*** result);
VMXCLIENT_API unsigned int vmxclient_getDefaultCaptureDevice(const char* modeID, char*** result);

/* ---- devices of one server connection (a null device id opens the default) */
VMXCLIENT_API unsigned int vmxclient_openPlaybackDevice(uint64 serverConnectionHandlerID, const char* modeID,
                                                        const char* playbackDevice);
VMXCLIENT_API unsigned int vmxclient_openCaptureDevice(uint64 serverConnectionHandlerID, const char* modeID,
                                                       const char* captureDevice);
VMXCLIENT_API unsigned int vmxclient_getCurrentPlaybackDeviceName(uint64 serverConnectionHandlerID, char** result,
                                                                  int* isDefault);
VMXCLIENT_API unsigned int vmxclient_getCurrentCaptureDeviceName(uint64 serverConnectionHandlerID, char** result,
                                                                 int* isDefault);
VMXCLIENT_API unsigned int vmxclient_getCurrentPlayBackMode(uint64 serverConnectionHandlerID, char** result);
VMXCLIENT_API unsigned int vmxclient_getCurrentCaptureMode(uint64 serverConnectionHandlerID, char** result);
VMXCLIENT_API unsigned int vmxclient_activateCaptureDevice(uint64 serverConnectionHandlerID);
VMXCLIENT_API unsigned int vmxclient_initiateGracefulPlaybackShutdown(uint64 serverConnectionHandlerID);
VMXCLIENT_API unsigned int vmxclient_closePlaybackDevice(uint64 serverConnectionHandlerID);
VMXCLIENT_API unsigned int vmxclient_closeCaptureDevice(uint64 serverConnectionHandlerID);

/* ---- wave files on a connection's playback */
VMXCLIENT_API unsigned int vmxclient_playWaveFile(uint64 serverConnectionHandlerID, const char* path);
VMXCLIENT_API unsigned int vmxclient_playWaveFileHandle(uint64 serverConnectionHandlerID, const char* path, int loop,
                                                        uint64* waveHandle);
VMXCLIENT_API unsigned int vmxclient_pauseWaveFileHandle(uint64 serverConnectionHandlerID, uint64 waveHandle,
                                                         int pause);
VMXCLIENT_API unsigned int vmxclient_closeWaveFileHandle(uint64 serverConnectionHandlerID, uint64 waveHandle);

/* ---- custom devices fed by the application (16-bit samples, 1 or 2 channels) */
VMXCLIENT_API unsigned int vmxclient_registerCustomDevice(const char* deviceID, const char* deviceDisplayName,
                                                          int capFrequency, int capChannels, int playFrequency,
                                                          int playChannels);
VMXCLIENT_API unsigned int vmxclient_unregisterCustomDevice(const char* deviceID);
VMXCLIENT_API unsigned int vmxclient_processCustomCaptureData(const char* deviceID, const short* buffer, int samples);
VMXCLIENT_API unsigned int vmxclient_acquireCustomPlaybackData(const char* deviceID, short* buffer, int samples);

/* ---- whisper, local test, recording mark */
VMXCLIENT_API unsigned int vmxclient_setWhisperGroupTarget(uint64 serverConnectionHandlerID,
                                                           unsigned char groupWhisperType,
                                                           unsigned char groupWhisperTargetMode, uint64 targetID);
VMXCLIENT_API unsigned int vmxclient_allowWhispersFrom(uint64 serverConnectionHandlerID, anyID clientID);
VMXCLIENT_API unsigned int vmxclient_removeFromAllowedWhispersFrom(uint64 serverConnectionHandlerID, anyID clientID);
VMXCLIENT_API unsigned int vmxclient_setLocalTestMode(uint64 serverConnectionHandlerID, int status);
VMXCLIENT_API unsigned int vmxclient_startVoiceRecording(uint64 serverConnectionHandlerID);
VMXCLIENT_API unsigned int vmxclient_stopVoiceRecording(uint64 serverConnectionHandlerID);

/* ---- 3D */
VMXCLIENT_API unsigned int vmxclient_set3DListenerAttributes(uint64 serverConnectionHandlerID,
                                                             const VmxVector* position, const VmxVector* forward,
                                                             const VmxVector* up);
VMXCLIENT_API unsigned int vmxclient_set3DWaveAttributes(uint64 serverConnectionHandlerID, uint64 waveHandle,
                                                         const VmxVector* position);
VMXCLIENT_API unsigned int vmxclient_set3DSettings(uint64 serverConnectionHandlerID, float distanceFactor,
                                                   float rolloffScale);
VMXCLIENT_API unsigned int vmxclient_set3DClientAttributes(uint64 serverConnectionHandlerID, anyID clientID,
                                                           const VmxVector* position);

/* ---- voice processing and playback values */
VMXCLIENT_API unsigned int vmxclient_getPreProcessorInfoValueFloat(uint64 serverConnectionHandlerID,
                                                                   const char* ident, float* result);
VMXCLIENT_API unsigned int vmxclient_getPreProcessorConfigValue(uint64 serverConnectionHandlerID, const char* ident,
                                                                char** result);
VMXCLIENT_API unsigned int vmxclient_setPreProcessorConfigValue(uint64 serverConnectionHandlerID, const char* ident,
                                                                const char* value);
VMXCLIENT_API unsigned int vmxclient_getEncodeConfigValue(uint64 serverConnectionHandlerID, const char* ident,
                                                          char** result);
VMXCLIENT_API unsigned int vmxclient_getPlaybackConfigValueAsFloat(uint64 serverConnectionHandlerID,
                                                                   const char* ident, float* result);
VMXCLIENT_API unsigned int vmxclient_setPlaybackConfigValue(uint64 serverConnectionHandlerID, const char* ident,
                                                            const char* value);
VMXCLIENT_API unsigned int vmxclient_setClientVolumeModifier(uint64 serverConnectionHandlerID, anyID clientID,
                                                             float value);

#ifdef __cplusplus
}
#endif

#endif
