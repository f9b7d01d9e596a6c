#pragma once
// The chat input's host in the main window: the status bar, its character
// counter, the typing switch and the current server tab come from the
// window's services, the saved cursor of the current chat tab from the tab
// widget.

#include <QPointer>

#include "chatinputhost.h"
#include "shell/seams/mainwindowseams.h"

class ChatTabWidget;

class ChatWindowInputHost : public ChatInputHost {
public:
    ChatWindowInputHost(ChatTabsSeam::InputWindow services, ChatTabWidget* tabs);

    bool hasMainWindow() const override { return true; }
    QStatusBar* statusBar() const override;
    QWidget* charCountDisplay() const override;
    QLabel* charCountLabel() const override;
    void setIgnoreChatTyping(bool ignore) override;
    bool currentServerView(uint64* scHandlerID, int* connectionStatus) const override;
    int currentChatTabCursorPosition() const override;

private:
    ChatTabsSeam::InputWindow m_services;
    QPointer<ChatTabWidget> m_tabs;
};
