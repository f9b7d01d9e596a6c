// Placeholder bodies of the window's chatline area, so the window links while
// that area is written; the file goes away when mainwindow_chatline.cpp lands.

#include "mainwindow.h"

#include <QCloseEvent>

void MainWindow::onChatTextTyping() {}
void MainWindow::onChatTextEntered() {}
void MainWindow::onChatHistory(int) {}
void MainWindow::onChatTabChanged(int) {}
void MainWindow::onEmoticonsButtonClicked() {}
void MainWindow::onEmoticonClicked(const QString&) {}
void MainWindow::onTextFormatButtonClicked() {}
void MainWindow::onSearchFrameActivated() {}
void MainWindow::onSearchFrameDeactivated() {}
void MainWindow::onPrintConsoleMessage(uint64, const QString&, int) {}
void MainWindow::onPrintConsoleMessageToCurrentTab(const QString&) {}
