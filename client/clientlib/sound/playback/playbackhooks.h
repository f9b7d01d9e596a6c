#pragma once
#include <cstdint>

// The five voice hooks of the first event callback table that the playback
// calls on the audio threads; a null pointer means the hook is not wanted.
struct PlaybackHooks {
    void (*onEditPlaybackVoiceDataEvent)(uint64_t serverConnectionHandlerID, uint16_t clientID, short* samples,
                                         int sampleCount, int channels) = nullptr;
    void (*onEditPostProcessVoiceDataEvent)(uint64_t serverConnectionHandlerID, uint16_t clientID, short* samples,
                                            int sampleCount, int channels, const unsigned int* channelSpeakerArray,
                                            unsigned int* channelFillMask) = nullptr;
    void (*onEditMixedPlaybackVoiceDataEvent)(uint64_t serverConnectionHandlerID, short* samples, int sampleCount,
                                              int channels, const unsigned int* channelSpeakerArray,
                                              unsigned int* channelFillMask) = nullptr;
    void (*onCustom3dRolloffCalculationClientEvent)(uint64_t serverConnectionHandlerID, uint16_t clientID,
                                                    float distance, float* volume) = nullptr;
    void (*onCustom3dRolloffCalculationWaveEvent)(uint64_t serverConnectionHandlerID, uint64_t waveHandle,
                                                  float distance, float* volume) = nullptr;
};
