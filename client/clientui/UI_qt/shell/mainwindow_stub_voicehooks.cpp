// Placeholder bodies of the window's voicehooks area, so the window links while
// that area is written; the file goes away when mainwindow_voicehooks.cpp lands.

#include "mainwindow.h"

#include <QCloseEvent>

void MainWindow::onSoundDeviceListChangedEvent(const char*, int) {}
void MainWindow::onEditPlaybackVoiceDataEvent(uint64, anyID, short*, int, int) {}
void MainWindow::onEditPostProcessVoiceDataEvent(uint64, anyID, short*, int, int, const unsigned int*, unsigned int*) {}
void MainWindow::onEditMixedPlaybackVoiceDataEvent(uint64, short*, int, int, const unsigned int*, unsigned int*) {}
void MainWindow::onCustom3dRolloffCalculationClientEvent(uint64, anyID, float, float*) {}
void MainWindow::onCustom3dRolloffCalculationWaveEvent(uint64, uint64, float, float*) {}
void MainWindow::onEditCapturedVoiceDataEvent(uint64, short*, int, int, int*) {}
