// Chat line and console messages. The chat tabs and the chat line come
// with the chat subsystem (the window holds plain stand-ins until then);
// what Return does with a line is ChatLineCommands', and it is wired here
// once the chat tab widget exists. Console messages of plug-ins find no
// chat tab yet and say so in the log.

#include "shell/mainwindow.h"

#include "foundation/uilog.h"
#include "shell/chatlinecommands.h"

void MainWindow::onChatTextTyping() {}
void MainWindow::onChatTextEntered() {}
void MainWindow::onChatHistory(int) {}
void MainWindow::onChatTabChanged(int) {}
void MainWindow::onEmoticonsButtonClicked() {}
void MainWindow::onEmoticonClicked(const QString&) {}
void MainWindow::onTextFormatButtonClicked() {}
void MainWindow::onSearchFrameActivated() {}
void MainWindow::onSearchFrameDeactivated() {}

void MainWindow::onPrintConsoleMessage(uint64, const QString&, int target) {
    if (target != kChannelChat && target != kServerChat) {
        uilog::warning(QStringLiteral("Invalid target mode in printConsoleMessage: ") + QString::number(target));
        return;
    }
    // No chat tab exists before the chat subsystem runs here.
    uilog::warning(QStringLiteral("Failed to find chat tab in printConsoleMessage"));
}

void MainWindow::onPrintConsoleMessageToCurrentTab(const QString&) {
    uilog::warning(QStringLiteral("Failed to find current chat tab in printConsoleMessageToCurrentTab"));
}
