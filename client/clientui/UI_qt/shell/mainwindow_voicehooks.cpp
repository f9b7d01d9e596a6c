// The window's voice-data hooks: handed to the library bridge, run on the
// library's audio and device threads. The plug-in walks and the recorder
// taps live in voicedatahooks; the window only adds its own signal for a
// changed sound-device list.

#include "shell/mainwindow.h"

#include "shell/voicedatahooks.h"

// Hands library callbacks on to the voicedatahooks functions of the same names, with the arguments
// unchanged and in the same order. Only a changed device list takes a second path: the running
// window, if there is one, first emits its own signal, and the hook is called afterwards in either
// case. With no running window, only the signal is skipped. The hooks keep no state here, and
// sample buffers and result pointers go through as they came, so whatever voicedatahooks writes
// lands in the caller's memory.
void MainWindow::onSoundDeviceListChangedEvent(const char* modeID, int playOrCap) {
    if (MainWindow* window = MainWindow::running()) window->emitSoundDeviceListChanged(modeID, playOrCap);
    voicedatahooks::onSoundDeviceListChangedEvent(modeID, playOrCap);
}

// The QString holds its own copy of the bytes, so a queued slot can still read it once the buffer
// behind modeID is gone. A null modeID arrives as an empty string.
void MainWindow::emitSoundDeviceListChanged(const char* modeID, int playOrCap) {
    // Emitted on the library's thread; Qt queues it to the window's thread.
    emit soundDeviceListChangedEvent(QString::fromUtf8(modeID != nullptr ? modeID : ""), playOrCap);
}

void MainWindow::onEditPlaybackVoiceDataEvent(uint64 serverConnectionHandlerID, anyID clientID, short* samples,
                                              int sampleCount, int channels) {
    voicedatahooks::onEditPlaybackVoiceDataEvent(serverConnectionHandlerID, clientID, samples, sampleCount, channels);
}

// The speaker array is const and can only be read through this pointer; the fill mask is writable,
// so a change to it reaches the caller along with the samples.
void MainWindow::onEditPostProcessVoiceDataEvent(uint64 serverConnectionHandlerID, anyID clientID, short* samples,
                                                 int sampleCount, int channels,
                                                 const unsigned int* channelSpeakerArray,
                                                 unsigned int* channelFillMask) {
    voicedatahooks::onEditPostProcessVoiceDataEvent(serverConnectionHandlerID, clientID, samples, sampleCount,
                                                    channels, channelSpeakerArray, channelFillMask);
}

// Carries no clientID, unlike the two hooks above.
void MainWindow::onEditMixedPlaybackVoiceDataEvent(uint64 serverConnectionHandlerID, short* samples,
                                                   int sampleCount, int channels,
                                                   const unsigned int* channelSpeakerArray,
                                                   unsigned int* channelFillMask) {
    voicedatahooks::onEditMixedPlaybackVoiceDataEvent(serverConnectionHandlerID, samples, sampleCount, channels,
                                                      channelSpeakerArray, channelFillMask);
}

// The result travels through the volume pointer, as the function returns nothing.
void MainWindow::onCustom3dRolloffCalculationClientEvent(uint64 serverConnectionHandlerID, anyID clientID,
                                                         float distance, float* volume) {
    voicedatahooks::onCustom3dRolloffCalculationClientEvent(serverConnectionHandlerID, clientID, distance, volume);
}

// Both IDs are uint64, so swapping them would still compile; keep their order.
void MainWindow::onCustom3dRolloffCalculationWaveEvent(uint64 serverConnectionHandlerID, uint64 waveHandle,
                                                       float distance, float* volume) {
    voicedatahooks::onCustom3dRolloffCalculationWaveEvent(serverConnectionHandlerID, waveHandle, distance, volume);
}

void MainWindow::onEditCapturedVoiceDataEvent(uint64 serverConnectionHandlerID, short* samples, int sampleCount,
                                              int channels, int* edited) {
    voicedatahooks::onEditCapturedVoiceDataEvent(serverConnectionHandlerID, samples, sampleCount, channels, edited);
}
