/*
 * Decides what becomes of an entered chat line and builds the HTML shown in reply. enter() checks
 * the length, then separates commands from chat, and acts only through the host. Commands that are
 * not built in go to runPluginCommands, whose returned error line is appended to the tab.
 */
#include "shell/chatlinecommands.h"

#include "foundation/bbcodetext.h"

ChatLineCommands::Kind ChatLineCommands::kindOf(const QString& plainText) {
    // The size test comes first, so at(1) is not read for a lone "/".
    if (plainText.size() > 1 && plainText.at(0) == QLatin1Char('/') && plainText.at(1).isLetter())
        return Kind::Command;
    return Kind::Chat;
}

QString ChatLineCommands::limitExceededHtml() {
    return tr("<p style=\"color:red;\">Your message has not been sent. Message limit has been exceeded.</p>");
}

QString ChatLineCommands::helpHtml() {
    return tr("<p style=\"color:blue;\">Built-in commands: /close, /clear, /exit<br>Plugin commands: "
              "/&lt;plugin-command-keyword&gt; &lt;plugin-command&gt;</p>");
}

QString ChatLineCommands::invalidCommandHtml(const QString& line) {
    // The line is escaped before it goes into the red line: unescaped, a
    // command holding "<" opened a tag and the rest of the quoted line
    // vanished from the chat (or "<b>" turned the line bold).
    return tr("<span style=\"color:red;\">Invalid command or missing parameters: %1</span>").arg(escapeHtml(line));
}

QString ChatLineCommands::consoleMessageHtml(const QString& message) {
    // Escaping must come first: the tags added by the two later steps would otherwise be shown as
    // text.
    return QStringLiteral("<span style=\"font-family:'MS LineDraw';color:darkBlue;\">") +
           bbcodeToHtml(newlinesToBr(escapeHtml(message))) + QStringLiteral("</span>");
}

QString ChatLineCommands::runPluginCommands(ChatLineHost& host, std::uint64_t handlerID, const QString& line) {
    bool allHandled = true;
    // Empty parts are passed on too: "/a x;" makes two calls, with "/a x" and with "".
    for (const QString& part : line.split(QLatin1Char(';'), Qt::KeepEmptyParts, Qt::CaseSensitive)) {
        if (!host.processPluginCommand(handlerID, part.trimmed())) allHandled = false;
    }
    return allHandled ? QString() : invalidCommandHtml(line);
}

void ChatLineCommands::enter(ChatLineHost& host, const QString& plainText, const QString& bbcode) {
    if (plainText.isEmpty()) return;
    // Leaving here skips both the history and the clearing, so the typed line stays where it is.
    if (!host.hasCurrentTab() || host.currentTabHandlerID() == 0) return;
    // Every entered line is kept, also one refused or run as a command.
    host.addCurrentInputToHistory();
    // The plain text is measured, not the BBCode: 1024 units pass, 1025 are refused. Commands are
    // held to the same limit because this comes before kindOf.
    if (plainText.size() > kChatMessageLimit) {
        host.appendToCurrentTab(limitExceededHtml());
        host.clearChatLine();
        return;
    }
    if (kindOf(plainText) == Kind::Command) {
        // Built-ins must match the whole line exactly; "/clear " with a trailing space or "/Clear"
        // goes to the plug-ins.
        if (plainText == QLatin1String("/help")) {
            host.appendToCurrentTab(helpHtml());
        } else if (plainText == QLatin1String("/close")) {
            // A server tab stays open, yet the line is still cleared below.
            if (host.currentTabMode() != kServerChat) host.closeCurrentTab();
        } else if (plainText == QLatin1String("/clear")) {
            host.clearCurrentTab();
        } else if (plainText == QLatin1String("/exit")) {
            host.closeWindow();
        } else {
            const QString error = runPluginCommands(host, host.currentTabHandlerID(), plainText);
            if (!error.isEmpty()) host.appendToCurrentTab(error);
        }
        host.clearChatLine();
        return;
    }
    const QString text = bbcode.isEmpty() ? plainText : bbcode;
    if (host.currentTabCutOff())
        host.sendToCurrentTab(autoLinkUrls(text), true);
    else
        host.sendToCurrentTab(autoLinkUrls(nbspToSpace(text)), false);
    host.clearChatLine();
}
