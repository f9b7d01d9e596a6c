// Placeholder bodies of the window's tray area, so the window links while
// that area is written; the file goes away when mainwindow_tray.cpp lands.

#include "mainwindow.h"

#include <QCloseEvent>

void MainWindow::bringToTop(bool) { showNormal(); raise(); activateWindow(); }
void MainWindow::hideToTray(bool) { showMinimized(); }
void MainWindow::disconnectAllForStandby() {}
void MainWindow::startResumeTimer() {}
bool MainWindow::hasInputManager() const { return false; }
void MainWindow::rescanInputDevices() {}
void MainWindow::onUserLoggingMessageEvent(const char*, int, const char*, uint64, const char*, const char*) {}
void MainWindow::onRestoreAlwaysOnTop() {}
void MainWindow::onShowHideStatusBar(bool) {}
void MainWindow::onMasterVolumeVisible(bool) {}
void MainWindow::timerEvent(QTimerEvent* event) { QMainWindow::timerEvent(event); }
void MainWindow::closeEvent(QCloseEvent* event) { QMainWindow::closeEvent(event); }
void MainWindow::dragEnterEvent(QDragEnterEvent* event) { QMainWindow::dragEnterEvent(event); }
void MainWindow::changeEvent(QEvent* event) { QMainWindow::changeEvent(event); }
