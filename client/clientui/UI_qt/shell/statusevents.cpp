#include "shell/statusevents.h"

#include "foundation/uilog.h"

FileTransferStatusOutcome StatusEvents::fileTransferStatus(const FileTransferStatusEvent& event,
                                                           const std::function<bool()>& askHandled) {
    FileTransferStatusOutcome out;
    bool handled = false;
    if (event.hasRecord) {
        // Left to the retry after the password question, as the poll leaves
        // such a record unfinished: neither done nor reported.
        if (event.status == kTransferInvalidChannelPassword && !event.sender) return out;
        if (event.status == kTransferComplete) {
            out.clearStoppedAndQueued = true;
            out.setDone = true;
            out.uploadFinished = event.sender;
        } else if (event.status == kTransferCanceled) {
            out.setStopped = !event.recordQueued;
        } else {
            out.setDone = true;
            out.errorText = event.statusMessage;
        }
    } else {
        if (event.status == kTransferComplete) {
            out.transferCompleted = true;
            return out;
        }
        out.transferFailed = true;
        handled = askHandled ? askHandled() : false;
        if (!event.sender && event.avatarTransfer) return out;
    }
    if (event.handlerID == 0) {
        out.logNoHandler = true;
        return out;
    }
    if (event.status == kTransferFileExists) {
        out.fileExists = true;
        return out;
    }
    // A refusal for the channel password without a record is the old request
    // of a download already asked again, or another requester's, which gets
    // the server's answer itself: not reported here.
    const bool passwordRefusalElsewhere = event.status == kTransferInvalidChannelPassword && !event.hasRecord;
    if (!handled && event.status != kTransferComplete && event.status != kTransferCanceled && event.hasTab &&
        event.notifyInChat && !passwordRefusalElsewhere) {
        out.serverMessage = event.fileName.isEmpty()
                                ? event.statusMessage
                                : tr("Transfer \"%1\" reports: (%2)").arg(event.fileName, event.statusMessage);
    }
    return out;
}

QUrl StatusEvents::hosterButtonUrl(const QString& text) {
    QUrl url(text);
    if (text.isEmpty() || !url.isValid()) {
        uilog::info(QStringLiteral("Invalid hoster button url: ") + text);
        return {};
    }
    if (url.scheme().isEmpty()) {
        url = QUrl(QStringLiteral("http://") + text);
        uilog::info(QStringLiteral("Opening URL has no scheme, suggesting http://"));
        if (!url.isValid()) {
            uilog::info(QStringLiteral("Invalid hoster button url: ") + text);
            return {};
        }
    }
    // The address comes from the server: only web pages are opened, no
    // local files, no other handlers.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        uilog::warning(QStringLiteral("Opening URL prevented because of wrong scheme: \"") + url.scheme() +
                       QLatin1Char('"'));
        return {};
    }
    return url;
}

bool StatusEvents::updateCheckDue(const QDateTime& lastCheck, const QDateTime& now) {
    if (!lastCheck.isValid()) return true;
    return lastCheck.date().daysTo(now.date()) >= 1;
}

bool LogIndicatorCounts::add(int level) {
    if (level == 1) {
        ++m_errors;
        return true;
    }
    if (level == 2) {
        ++m_warnings;
        return true;
    }
    return false;
}
