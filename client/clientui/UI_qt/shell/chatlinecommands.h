#pragma once
// What happens to a line entered in the main window's chat line: refused
// when too long, run as a built-in or plug-in command, or sent as BBCode to
// the current chat tab's server, channel or private chat. The window
// provides the chat tab, the chat line and the sends through ChatLineHost;
// the decisions live here.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdint>

// Chat tab modes.
enum ChatTabMode : int { kPrivateChat = 1, kChannelChat = 2, kServerChat = 3, kNoChatTab = 4 };

// Longest plain text (UTF-16 units) that is sent.
inline constexpr int kChatMessageLimit = 1024;

class ChatLineHost {
public:
    virtual ~ChatLineHost() = default;
    // The current chat tab: false when there is none.
    virtual bool hasCurrentTab() const = 0;
    virtual std::uint64_t currentTabHandlerID() const = 0;
    virtual int currentTabMode() const = 0;
    virtual std::uint64_t currentTabTargetID() const = 0;
    virtual bool currentTabCutOff() const = 0;  // flag 2: its connection or partner is gone
    virtual void addCurrentInputToHistory() = 0;
    virtual void appendToCurrentTab(const QString& html) = 0;
    virtual void clearCurrentTab() = 0;
    virtual void closeCurrentTab() = 0;
    virtual void closeWindow() = 0;
    virtual void clearChatLine() = 0;
    virtual bool processPluginCommand(std::uint64_t handlerID, const QString& command) = 0;
    // The BBCode of the chat line as it is to be sent (links made, no-break
    // spaces plain); `offline` for a cut-off tab.
    virtual void sendToCurrentTab(const QString& bbcode, bool offline) = 0;
};

class ChatLineCommands {
    Q_DECLARE_TR_FUNCTIONS(ChatLineCommands)

public:
    enum class Kind { Chat, Command };

    // A line is a command when it starts with "/" and its second character
    // is a letter: "/", "/ x" and "/1" are chat text.
    static Kind kindOf(const QString& plainText);

    // The whole handling of Return. `bbcode` is the chat line's text as
    // BBCode (step of the window: HTML to BBCode, plain text when empty).
    static void enter(ChatLineHost& host, const QString& plainText, const QString& bbcode);

    // Runs every ";"-separated part as a plug-in command, in order, also
    // after one failed; the error line to show (empty when all were handled).
    static QString runPluginCommands(ChatLineHost& host, std::uint64_t handlerID, const QString& line);

    // Texts shown in the chat tab.
    static QString limitExceededHtml();
    static QString helpHtml();
    // The entered line is quoted as text: it is the user's own typing and
    // no markup of it is rendered.
    static QString invalidCommandHtml(const QString& line);
    // Console messages of plug-ins: BBCode rendered, HTML shown as text.
    static QString consoleMessageHtml(const QString& message);
};
