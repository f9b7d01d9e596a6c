#pragma once
// The one way the interface opens a link from outside text (news, host
// messages, pokes): web links go to the desktop, server links to the
// application's link queue, anything else only after the user said yes.
// Links that run code or read local files are refused without asking.

#include <QString>
#include <QUrl>

#include <functional>

class LinkOpener {
public:
    enum class Result {
        OpenedInBrowser,    // http, https: handed to the desktop
        QueuedServerLink,   // the program's own server links
        OpenedAfterAsking,  // another scheme, and the user agreed
        Declined,           // another scheme, and the user said no
        Refused,            // javascript:, data:, file: or no scheme
        NoHandler,          // a server link while nobody takes them
    };

    // Opens `link` by the rules above. UI thread only. Server links reach
    // the handler as the text given here: a round trip through QUrl could
    // re-encode the "\&" escapes of their query.
    static Result open(const QString& link);
    static Result open(const QUrl& url) { return open(url.toString()); }

    // Where server links go: the application's queue (the full link text).
    using ServerLinkHandler = std::function<void(const QString& link)>;
    static void setServerLinkHandler(ServerLinkHandler handler);

    // Asks whether a link of another scheme may be opened; the answer
    // defaults to no. The default asks through a message box.
    using Prompt = std::function<bool(const QUrl& url)>;
    static void setPrompt(Prompt prompt);

    // Hands a link to the desktop; the default is QDesktopServices::openUrl.
    // Tests put a recorder here.
    using DesktopOpener = std::function<bool(const QUrl& url)>;
    static void setDesktopOpener(DesktopOpener opener);

    // Restores the three defaults (no server-link handler).
    static void resetToDefaults();

    // The three as they are set now, and putting them back: a test that
    // sets its own in a running program restores the program's (its
    // server-link handler among them) instead of the defaults.
    struct Handlers {
        ServerLinkHandler serverLinks;
        Prompt prompt;
        DesktopOpener desktop;
    };
    static Handlers current();
    static void restore(Handlers handlers);

    // The scheme of the program's own server links.
    static QString serverLinkScheme() { return QStringLiteral("vmxserver"); }
};
