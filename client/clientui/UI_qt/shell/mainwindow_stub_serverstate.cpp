// Placeholder bodies of the window's serverstate area, so the window links while
// that area is written; the file goes away when mainwindow_serverstate.cpp lands.

#include "mainwindow.h"

#include <QCloseEvent>

void MainWindow::loadSubscribeModes() {}
void MainWindow::saveSubscribeModes() {}
void MainWindow::loadResolvedAddresses() {}
void MainWindow::saveResolvedAddresses() {}
