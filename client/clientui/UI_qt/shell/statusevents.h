#pragma once
// Decisions of the main window's status and event slots that stand apart
// from widgets: what a file-transfer status event does, whether the hoster
// button's address may be opened, whether the daily update check is due,
// and the status bar's error and warning counters.

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

// Status codes of the library that the transfer handling tells apart.
inline constexpr unsigned int kTransferComplete = 0x0811;
inline constexpr unsigned int kTransferCanceled = 0x0812;
inline constexpr unsigned int kTransferFileExists = 0x0802;
// The server refused the start for a wrong channel password. The request's
// own answer callback deals with it (a download asks for the password and is
// requested again); the refused transfer's status is no failure to report.
inline constexpr unsigned int kTransferInvalidChannelPassword = 0x030D;

struct FileTransferStatusEvent {
    unsigned int status = 0;
    QString statusMessage;
    std::uint64_t handlerID = 0;
    QString fileName;
    bool sender = false;         // the local side uploads
    bool hasRecord = false;      // the transfer manager knows the transfer
    bool recordQueued = false;
    bool avatarTransfer = false; // a download the avatar manager claims
    bool hasTab = false;         // the connection's tab exists
    bool notifyInChat = false;   // the completion notification has a text location
};

struct FileTransferStatusOutcome {
    // Changes to the transfer record.
    bool setDone = false;
    bool setStopped = false;
    bool clearStoppedAndQueued = false;
    QString errorText;            // set with setDone for other statuses
    // Signals and lines.
    bool uploadFinished = false;
    bool transferCompleted = false;
    bool transferFailed = false;
    bool fileExists = false;
    bool logNoHandler = false;
    QString serverMessage;        // printed into the server's chat when not empty
};

class StatusEvents {
    Q_DECLARE_TR_FUNCTIONS(StatusEvents)

public:
    // `askHandled` emits transferFailed and returns whether a receiver
    // handled it; called at most once.
    static FileTransferStatusOutcome fileTransferStatus(const FileTransferStatusEvent& event,
                                                        const std::function<bool()>& askHandled);

    // The hoster button's web address: the URL to open, or an invalid URL
    // when it must not be opened (logged). Without a scheme "http://" goes
    // in front; only http and https are opened.
    static QUrl hosterButtonUrl(const QString& text);

    // True when at least one calendar day lies between the last check and
    // now, or when there was none.
    static bool updateCheckDue(const QDateTime& lastCheck, const QDateTime& now);
};

// Library log levels the status bar counts.
class LogIndicatorCounts {
public:
    // True when the level is counted (ERROR 1, WARNING 2).
    bool add(int level);
    int errors() const { return m_errors; }
    int warnings() const { return m_warnings; }

private:
    int m_errors = 0;
    int m_warnings = 0;
};
