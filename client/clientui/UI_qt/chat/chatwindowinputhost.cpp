/*
 * Answers the chat input by calling the functions the window handed over, with null, false or no
 * action for one left empty; the cursor position alone comes from the watched tab widget's current
 * tab.
 */
#include "chatwindowinputhost.h"

#include "chattab.h"
#include "chattabwidget.h"

ChatWindowInputHost::ChatWindowInputHost(ChatTabsSeam::InputWindow services, ChatTabWidget* tabs)
    : m_services(std::move(services)), m_tabs(tabs) {}

QStatusBar* ChatWindowInputHost::statusBar() const { return m_services.statusBar ? m_services.statusBar() : nullptr; }

QWidget* ChatWindowInputHost::charCountDisplay() const {
    return m_services.charCountDisplay ? m_services.charCountDisplay() : nullptr;
}

QLabel* ChatWindowInputHost::charCountLabel() const {
    return m_services.charCountLabel ? m_services.charCountLabel() : nullptr;
}

void ChatWindowInputHost::setIgnoreChatTyping(bool ignore) {
    if (m_services.setIgnoreTyping) m_services.setIgnoreTyping(ignore);
}

bool ChatWindowInputHost::currentServerView(uint64* scHandlerID, int* connectionStatus) const {
    // Without the window's function the result is false and neither output is written.
    return m_services.currentServerView && m_services.currentServerView(scHandlerID, connectionStatus);
}

int ChatWindowInputHost::currentChatTabCursorPosition() const {
    ChatTab* tab = m_tabs ? m_tabs->currentChatTab() : nullptr;
    // -1 stands for no current tab.
    return tab ? tab->inputCursorPos() : -1;
}
