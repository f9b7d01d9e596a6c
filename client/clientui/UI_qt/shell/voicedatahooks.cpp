/*
 * Passes seven library events on to the activated plug-ins: each function wraps its arguments in a
 * lambda, and `PluginSupport::sharedWalk` applies it to the plug-in functions of one export type.
 * Buffers and answer pointers go through as they came, so a plug-in works on the library's own
 * memory and on what earlier plug-ins left there. The mixed playback and captured voice hooks then
 * load the recorder from one atomic pointer and give it the same buffer, so the walk has to come
 * first.
 */
#include "shell/voicedatahooks.h"

#include "pluginsupport.h"
#include "shell/stopwatch.h"

#include <atomic>

namespace voicedatahooks {
namespace {

// Atomic because the audio threads load it while another thread stores it. Null means no recorder
// is installed. The object is not owned here and has to outlive each hook that may still load it.
std::atomic<VoiceHookRecorder*> g_recorder{nullptr};

// A pass on the playback paths longer than this is worth a log line.
constexpr int kPlaybackPassLimitMs = 10;

// Edit flag bit the capture hook hands on to the recorder.
constexpr int kCaptureEditedBit = 2;

}  // namespace

// Swaps the pointer only. It does not wait for a hook that has already loaded the old one.
void setRecorder(VoiceHookRecorder* recorder) { g_recorder.store(recorder); }

void onSoundDeviceListChangedEvent(const char* modeID, int playOrCap) {
    PluginSupport::sharedWalk<PluginExport_onSoundDeviceListChangedEvent>(
        [&](auto call) { call(modeID, playOrCap); });
}

void onEditPlaybackVoiceDataEvent(uint64 serverConnectionHandlerID, anyID clientID, short* samples, int sampleCount,
                                  int channels) {
    // Declared before the walk, so the time spent waiting for the plug-in lock counts too.
    Stopwatch watch("onEditPlaybackVoiceDataEvent", kPlaybackPassLimitMs);
    PluginSupport::sharedWalk<PluginExport_onEditPlaybackVoiceDataEvent>(
        [&](auto call) { call(serverConnectionHandlerID, clientID, samples, sampleCount, channels); });
}

void onEditPostProcessVoiceDataEvent(uint64 serverConnectionHandlerID, anyID clientID, short* samples,
                                     int sampleCount, int channels, const unsigned int* channelSpeakerArray,
                                     unsigned int* channelFillMask) {
    Stopwatch watch("onEditPostProcessVoiceDataEvent", kPlaybackPassLimitMs);
    PluginSupport::sharedWalk<PluginExport_onEditPostProcessVoiceDataEvent>([&](auto call) {
        call(serverConnectionHandlerID, clientID, samples, sampleCount, channels, channelSpeakerArray,
             channelFillMask);
    });
}

void onEditMixedPlaybackVoiceDataEvent(uint64 serverConnectionHandlerID, short* samples, int sampleCount,
                                       int channels, const unsigned int* channelSpeakerArray,
                                       unsigned int* channelFillMask) {
    {
        // The inner block ends this watch before the recorder's starts, so a slow pass is charged
        // to one side by name.
        Stopwatch watch("onEditMixedPlaybackVoiceDataEvent (plugin)", kPlaybackPassLimitMs);
        PluginSupport::sharedWalk<PluginExport_onEditMixedPlaybackVoiceDataEvent>([&](auto call) {
            call(serverConnectionHandlerID, samples, sampleCount, channels, channelSpeakerArray, channelFillMask);
        });
    }
    // The recorder gets the mix as the plug-ins left it, outside the lock.
    Stopwatch watch("onEditMixedPlaybackVoiceDataEvent (recorder)", kPlaybackPassLimitMs);
    // One load serves both the test and the call, so a store in between cannot turn the tested
    // pointer into null.
    if (VoiceHookRecorder* recorder = g_recorder.load())
        recorder->storePlaybackData(serverConnectionHandlerID, samples, sampleCount, channels, channelSpeakerArray,
                                    channelFillMask);
}

void onCustom3dRolloffCalculationClientEvent(uint64 serverConnectionHandlerID, anyID clientID, float distance,
                                             float* volume) {
    PluginSupport::sharedWalk<PluginExport_onCustom3dRolloffCalculationClientEvent>(
        [&](auto call) { call(serverConnectionHandlerID, clientID, distance, volume); });
}

void onCustom3dRolloffCalculationWaveEvent(uint64 serverConnectionHandlerID, uint64 waveHandle, float distance,
                                           float* volume) {
    PluginSupport::sharedWalk<PluginExport_onCustom3dRolloffCalculationWaveEvent>(
        [&](auto call) { call(serverConnectionHandlerID, waveHandle, distance, volume); });
}

void onEditCapturedVoiceDataEvent(uint64 serverConnectionHandlerID, short* samples, int sampleCount, int channels,
                                  int* edited) {
    PluginSupport::sharedWalk<PluginExport_onEditCapturedVoiceDataEvent>(
        [&](auto call) { call(serverConnectionHandlerID, samples, sampleCount, channels, edited); });
    // The flag is read after the walk, so it includes what plug-ins wrote. A value of 3 has the
    // bit (3 & 2 is 2) and gives true, 1 gives false, and a null pointer counts as not edited.
    if (VoiceHookRecorder* recorder = g_recorder.load())
        recorder->storeCaptureData(serverConnectionHandlerID, samples, sampleCount, channels,
                                   edited != nullptr && (*edited & kCaptureEditedBit) != 0);
}

}  // namespace voicedatahooks
