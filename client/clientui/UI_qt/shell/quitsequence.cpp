/*
 * Routes the client library's log lines, decides whether a quit may go ahead while transfers run,
 * and puts a time limit on the quit's waits. The three parts share no state with each other: the
 * relay keeps its hooks behind one mutex and its once-per-run mark in an atomic, the quit answer
 * is a plain flag, and each wait owns its timer. Log lines split by level: level 0 goes to the
 * reporter and nowhere else, other levels go to the client log and then to the sink or the
 * plug-ins.
 */
#include "shell/quitsequence.h"

#include "foundation/configlocation.h"
#include "foundation/uilog.h"
#include "pluginsupport.h"
#include "shell/crashhandler.h"
#include "shell/seams/mainwindowseams.h"

#include <QMutex>
#include <QProcess>

#include <atomic>

namespace {

// Guards the three hooks below, which a setter may replace while a logging thread copies them; the
// two flags are outside it.
QMutex s_hooksLock;
UserLoggingRelay::Starter s_starter;
UserLoggingRelay::LogSink s_sink;
std::shared_ptr<ClientLogSeam> s_clientLog;
std::atomic<bool> s_reporterStarted{false};
// Neither atomic nor locked, so the QuitConfirmation functions belong on one thread.
bool s_quitConfirmed = false;

constexpr int kCriticalLevel = 0;

}  // namespace

QString UserLoggingRelay::reporterProgram() {
    // No separator is added between the two parts, so the folder path has to end with one.
    return ConfigLocation::applicationDirPath() + QLatin1String(crashhandler::kReporterFileName);
}

void UserLoggingRelay::setStarter(Starter starter) {
    QMutexLocker locker(&s_hooksLock);
    s_starter = std::move(starter);
}

void UserLoggingRelay::setLogSink(LogSink sink) {
    QMutexLocker locker(&s_hooksLock);
    s_sink = std::move(sink);
}

void UserLoggingRelay::setClientLog(std::shared_ptr<ClientLogSeam> clientLog) {
    QMutexLocker locker(&s_hooksLock);
    s_clientLog = std::move(clientLog);
}

void UserLoggingRelay::resetForTesting() { s_reporterStarted = false; }

void UserLoggingRelay::onUserLoggingMessageEvent(const char* logMessage, int logLevel, const char* logChannel,
                                                 std::uint64_t logID, const char* logTime,
                                                 const char* completeLogString) {
    if (logLevel == kCriticalLevel) {
        // One report per run: the lines of one failing moment come in a
        // burst, and each would open another reporter on the same incident.
        if (s_reporterStarted.exchange(true)) return;
        Starter starter;
        {
            // The hook is copied under the lock and called after it is released: QMutex is not
            // recursive, so a starter that called a setter would otherwise deadlock.
            QMutexLocker locker(&s_hooksLock);
            starter = s_starter;
        }
        const QStringList arguments{QStringLiteral("1"), QString::fromUtf8(logMessage != nullptr ? logMessage : "")};
        if (starter)
            starter(reporterProgram(), arguments);
        else
            // In the program's folder, where the reporter lies.
            QProcess::startDetached(reporterProgram(), arguments, ConfigLocation::applicationDirPath());
        return;
    }
    LogSink sink;
    // The copied pointer keeps the log alive through append() even if setClientLog() replaces it
    // meanwhile.
    std::shared_ptr<ClientLogSeam> clientLog;
    {
        QMutexLocker locker(&s_hooksLock);
        sink = s_sink;
        clientLog = s_clientLog;
    }
    if (clientLog) {
        auto text = [](const char* s) { return QString::fromUtf8(s != nullptr ? s : ""); };
        ClientLogEntry entry;
        entry.message = text(logMessage);
        entry.channel = text(logChannel);
        entry.time = text(logTime);
        entry.completeText = text(completeLogString);
        entry.level = logLevel;
        entry.logID = logID;
        clientLog->append(entry);
    }
    // These receivers get the library's raw pointers, nulls included, unlike the entry above.
    if (sink)
        sink(logMessage, logLevel, logChannel, logID, logTime, completeLogString);
    else
        PluginSupport::userLoggingMessageEvent(logMessage, logLevel, logChannel, logID, logTime, completeLogString);
}

bool QuitConfirmation::confirmQuit(const Transfers& transfers, const Ask& ask) {
    if (transfers.closeOpenQuestions) transfers.closeOpenQuestions();
    if (s_quitConfirmed) return true;
    const int active = transfers.activeCount ? transfers.activeCount() : 0;
    // The flag stays unset here, so a later call asks if transfers have started since.
    if (active == 0) return true;
    const Answer answer = ask(active);
    if (answer == Answer::No) {
        s_quitConfirmed = false;
        if (transfers.quitRefused) transfers.quitRefused();
        return false;
    }
    if (answer == Answer::Save) {
        // Marks and store must come before stopAll(), which clears the waiting marks.
        if (transfers.markWaitingForUser) transfers.markWaitingForUser();
        if (transfers.saveForResume) transfers.saveForResume();
    }
    // Set before stopAll(), so a confirmQuit() entered from there returns true without asking
    // again.
    s_quitConfirmed = true;
    if (transfers.stopAll) transfers.stopAll();
    return true;
}

bool QuitConfirmation::confirmed() { return s_quitConfirmed; }

void QuitConfirmation::resetForTesting() { s_quitConfirmed = false; }

BoundedCloseWait::BoundedCloseWait(std::function<void()> proceed, int boundMs, QObject* parent)
    : QObject(parent), m_proceed(std::move(proceed)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(true); });
    m_timer.start(boundMs);
}

void BoundedCloseWait::signalled() { finish(false); }

void BoundedCloseWait::finish(bool timedOut) {
    if (m_finished) return;
    // Set before proceed runs, so a late signal, a timeout or a nested call cannot run it twice.
    m_finished = true;
    m_timedOut = timedOut;
    m_timer.stop();
    if (timedOut) uilog::warning(QStringLiteral("Quit goes on without waiting any longer"));
    if (m_proceed) m_proceed();
}
