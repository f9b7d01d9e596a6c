// Placeholder bodies of the window's status area, so the window links while
// that area is written; the file goes away when mainwindow_status.cpp lands.

#include "mainwindow.h"

#include <QCloseEvent>

// Nearly all of these slots are empty and leave the window's state untouched. The rest convert
// between overloads of one name, either supplying a default argument or dropping the one they got.
void MainWindow::activeServerChanged(ServerView*) {}
void MainWindow::updateSelfActionIcons(ServerView*) {}
void MainWindow::sessionLockChanged(bool) {}
void MainWindow::onActivateCurrentInputRequest(uint64) {}
// Stands in 0 for the ID, so the uint64 overload sees 0 when the caller named none.
void MainWindow::onActivateCurrentInputRequest() { onActivateCurrentInputRequest(0); }
void MainWindow::onToggleAway() {}
void MainWindow::onSetAway() {}
void MainWindow::onSetAwayRequest() {}
void MainWindow::onSetAwayGlobally() {}
void MainWindow::onSetAwayRequestGlobally() {}
void MainWindow::onTakeAway() {}
void MainWindow::onTakeAwayGlobally() {}
void MainWindow::onAwayMenuTriggered(QAction*) {}
void MainWindow::onMuteCurrentInputRequest() {}
void MainWindow::onMuteCurrentOutputRequest() {}
void MainWindow::onMuteGlobalOutputRequest() {}
// The index is not used: a change to 0 or to 3 ends in the same argument-less call.
void MainWindow::onActiveServerChanged(int) { onActiveServerChanged(); }
void MainWindow::onStartRecording(bool) {}
// A start without an argument is the same as onStartRecording(false).
void MainWindow::onStartRecording() { onStartRecording(false); }
void MainWindow::onStopRecording() {}
void MainWindow::onUpdateSelfMenu() {}
void MainWindow::onToggleBlockWhisper() {}
void MainWindow::onAllowWhisperModeChanged(int, int) {}
