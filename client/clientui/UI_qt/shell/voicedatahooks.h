#pragma once
// The seven library events that carry audio buffers to edit in place, or
// values to answer, before the library goes on. They run on the library's
// audio and device threads: each one walks the activated plug-ins under the
// plug-in lock held shared (so no plug-in is called once its deactivation
// began), then, for the mixed playback and the captured voice, feeds the
// voice recorder outside the lock. They never touch a widget.

#include <vmxclient/vmxclient.h>

#include <QString>

// The recorder's two taps (the voice recorder installs itself here).
class VoiceHookRecorder {
public:
    virtual ~VoiceHookRecorder() = default;
    virtual void storePlaybackData(uint64 serverConnectionHandlerID, const short* samples, int sampleCount,
                                   int channels, const unsigned int* channelSpeakerArray,
                                   unsigned int* channelFillMask) = 0;
    virtual void storeCaptureData(uint64 serverConnectionHandlerID, const short* samples, int sampleCount,
                                  int channels, bool edited) = 0;
};

namespace voicedatahooks {

// May be null; set on the UI thread before the library can call, and
// cleared only after the library is gone.
void setRecorder(VoiceHookRecorder* recorder);

// The plug-ins' side only: the main window emits its own signal for a
// changed device list before it calls this (mainwindow_voicehooks.cpp).
void onSoundDeviceListChangedEvent(const char* modeID, int playOrCap);
void onEditPlaybackVoiceDataEvent(uint64 serverConnectionHandlerID, anyID clientID, short* samples, int sampleCount,
                                  int channels);
void onEditPostProcessVoiceDataEvent(uint64 serverConnectionHandlerID, anyID clientID, short* samples,
                                     int sampleCount, int channels, const unsigned int* channelSpeakerArray,
                                     unsigned int* channelFillMask);
void onEditMixedPlaybackVoiceDataEvent(uint64 serverConnectionHandlerID, short* samples, int sampleCount,
                                       int channels, const unsigned int* channelSpeakerArray,
                                       unsigned int* channelFillMask);
void onCustom3dRolloffCalculationClientEvent(uint64 serverConnectionHandlerID, anyID clientID, float distance,
                                             float* volume);
void onCustom3dRolloffCalculationWaveEvent(uint64 serverConnectionHandlerID, uint64 waveHandle, float distance,
                                           float* volume);
void onEditCapturedVoiceDataEvent(uint64 serverConnectionHandlerID, short* samples, int sampleCount, int channels,
                                  int* edited);

}  // namespace voicedatahooks
