#pragma once
// What the chat input needs of the main window: the status bar and its
// character counter, the typing flag, whether the current server tab is
// connected, and the current chat tab's saved input cursor. The absent
// answers stand for "no main window"; the main window installs its own.

#include <QColor>
#include <QString>

#include <vmxclient/vmxclient_types.h>

class QLabel;
class QStatusBar;
class QWidget;

class ChatInputHost {
public:
    virtual ~ChatInputHost() = default;
    // False: no main window (no counter, no help text, no "Paste && Send").
    virtual bool hasMainWindow() const { return false; }
    virtual QStatusBar* statusBar() const { return nullptr; }
    // The counter widget of the status bar and its label; null when absent.
    virtual QWidget* charCountDisplay() const { return nullptr; }
    virtual QLabel* charCountLabel() const { return nullptr; }
    // MainWindow::m_ignoreChatTyping.
    virtual void setIgnoreChatTyping(bool /*ignore*/) {}
    // The current server view: false when there is none.
    virtual bool currentServerView(uint64* /*scHandlerID*/, int* /*connectionStatus*/) const { return false; }
    // The current chat tab's saved input cursor position; -1 without a tab.
    virtual int currentChatTabCursorPosition() const { return -1; }
    // The text colour question; an invalid colour means cancelled. The
    // default asks with the colour dialog.
    virtual QColor askColor(const QColor& initial, QWidget* parent);
    // A refused key; the default is the system beep.
    virtual void beep();

    static ChatInputHost& current();
    // Null puts the absent host back; the caller keeps ownership.
    static void install(ChatInputHost* host);
};
