#pragma once
// Pieces of the main window's close and quit handling that stand alone:
// the user-logging callback (a critical log line starts the crash-report
// program), the question about running file transfers, and the bounded
// waits of the quit sequence.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class ClientLogSeam;

class UserLoggingRelay {
public:
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;
    using LogSink = std::function<void(const char* message, int level, const char* channel, std::uint64_t id,
                                       const char* time, const char* completeLine)>;

    // The crash-report program beside the program file, started with the
    // arguments ("1", message) as a list: no shell sees the message.
    static QString reporterProgram();

    // Tests and start-up: who starts the reporter (default: a detached
    // QProcess) and who else hears the other lines (default: the activated
    // plug-ins). Set before the library runs.
    static void setStarter(Starter starter);
    static void setLogSink(LogSink sink);
    // The client log every non-critical line is appended to first; the main
    // window sets it while it exists.
    static void setClientLog(std::shared_ptr<ClientLogSeam> clientLog);
    // Allows the next critical line to start the reporter again.
    static void resetForTesting();

    // The library's user-logging callback; any thread. A critical line
    // starts the reporter once per run, later ones start nothing; every
    // other line is appended to the client log, then goes to the log sink.
    static void onUserLoggingMessageEvent(const char* logMessage, int logLevel, const char* logChannel,
                                          std::uint64_t logID, const char* logTime, const char* completeLogString);
};

// The question about running transfers before the program quits; asked at
// most once per quit.
class QuitConfirmation {
public:
    enum class Answer { Yes, No, Save };

    struct Transfers {
        std::function<int()> activeCount;        // unfinished batches, uploads and downloads
        std::function<void()> markWaitingForUser;
        std::function<void()> saveForResume;
        std::function<void()> stopAll;           // also clears the waiting marks
        // The open existing-file questions are closed before the quit asks
        // (they are application-modal and would hold its box back); told
        // when the quit is refused, so that they are asked again.
        std::function<void()> closeOpenQuestions;
        std::function<void()> quitRefused;
    };
    using Ask = std::function<Answer(int activeTransfers)>;

    static bool confirmQuit(const Transfers& transfers, const Ask& ask);
    static bool confirmed();
    static void resetForTesting();
};

// A wait of the quit sequence (for the disconnects, for the playback
// devices to close): `proceed` runs once, when the awaited signal came or
// when the bound elapsed, whichever is first. A server that never answers
// or a device that never reports its close cannot keep the program open.
class BoundedCloseWait : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultBoundMs = 5000;

    BoundedCloseWait(std::function<void()> proceed, int boundMs = kDefaultBoundMs, QObject* parent = nullptr);

    bool finished() const { return m_finished; }
    bool timedOut() const { return m_timedOut; }

public slots:
    void signalled();

private:
    void finish(bool timedOut);

    std::function<void()> m_proceed;
    QTimer m_timer;
    bool m_finished = false;
    bool m_timedOut = false;
};
