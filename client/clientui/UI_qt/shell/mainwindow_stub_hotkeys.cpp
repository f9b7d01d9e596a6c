// Placeholder bodies of the window's hotkeys area, so the window links while
// that area is written; the file goes away when mainwindow_hotkeys.cpp lands.

#include "mainwindow.h"

#include <QCloseEvent>

void MainWindow::processAction(Action*, bool) {}
