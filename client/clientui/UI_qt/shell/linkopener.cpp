#include "shell/linkopener.h"

#include "foundation/guardedmodal.h"
#include "foundation/uilog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>

namespace {

bool askInMessageBox(const QUrl& url) {
    // The active window may be one that closes by itself (a lost connection
    // closes a server's windows) while the box runs: the box lives on the
    // heap and goes with it, which is a No.
    GuardedModal<QMessageBox> box(QMessageBox::Question, QApplication::translate("LinkOpener", "Open link"),
                                  QApplication::translate("LinkOpener", "Do you want to open this link?\n%1")
                                      .arg(url.toDisplayString()),
                                  QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box->setDefaultButton(QMessageBox::No);
    const std::optional<int> answer = box.exec();
    return answer.has_value() && box->standardButton(box->clickedButton()) == QMessageBox::Yes;
}

bool openOnDesktop(const QUrl& url) { return QDesktopServices::openUrl(url); }

LinkOpener::ServerLinkHandler& serverLinkHandler() {
    static LinkOpener::ServerLinkHandler handler;
    return handler;
}

LinkOpener::Prompt& prompt() {
    static LinkOpener::Prompt p = askInMessageBox;
    return p;
}

LinkOpener::DesktopOpener& desktopOpener() {
    static LinkOpener::DesktopOpener o = openOnDesktop;
    return o;
}

// The scheme as written before the first ":", lower case; empty when the
// text starts with none. Read from the text itself, because QUrl drops every
// part of a link it cannot parse (a server link with port 70000, say).
QString schemeOf(const QString& link) {
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return QString();
    const QString scheme = link.left(colon).toLower();
    if (!(scheme.at(0) >= u'a' && scheme.at(0) <= u'z'))
        return QString();
    for (QChar c : scheme) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!ok)
            return QString();
    }
    return scheme;
}

}  // namespace

LinkOpener::Result LinkOpener::open(const QString& link) {
    const QUrl url(link.trimmed());
    const QString scheme = schemeOf(link.trimmed());
    if (scheme == u"http" || scheme == u"https") {
        desktopOpener()(url);
        return Result::OpenedInBrowser;
    }
    if (scheme == serverLinkScheme()) {
        if (!serverLinkHandler()) {
            uilog::warning(QStringLiteral("Server link ignored: nothing takes server links yet"));
            return Result::NoHandler;
        }
        serverLinkHandler()(link);
        return Result::QueuedServerLink;
    }
    if (scheme.isEmpty() || scheme == u"javascript" || scheme == u"data" || scheme == u"file") {
        uilog::warning(QStringLiteral("Link refused, scheme \"%1\" is never opened").arg(scheme));
        return Result::Refused;
    }
    if (!prompt() || !prompt()(url))
        return Result::Declined;
    desktopOpener()(url);
    return Result::OpenedAfterAsking;
}

void LinkOpener::setServerLinkHandler(ServerLinkHandler handler) { serverLinkHandler() = std::move(handler); }

void LinkOpener::setPrompt(Prompt p) { prompt() = std::move(p); }

void LinkOpener::setDesktopOpener(DesktopOpener opener) { desktopOpener() = std::move(opener); }

void LinkOpener::resetToDefaults() {
    serverLinkHandler() = nullptr;
    prompt() = askInMessageBox;
    desktopOpener() = openOnDesktop;
}

LinkOpener::Handlers LinkOpener::current() { return {serverLinkHandler(), prompt(), desktopOpener()}; }

void LinkOpener::restore(Handlers handlers) {
    serverLinkHandler() = std::move(handlers.serverLinks);
    prompt() = std::move(handlers.prompt);
    desktopOpener() = std::move(handlers.desktop);
}
