/*
 * Turns D-Bus signals about sleep and locking into calls on the event target. While started and
 * awake it tries to hold a logind delay lock; the sleep signal makes the target disconnect, and
 * the lock is let go a little later so that the requests can leave first. Waking starts the
 * reconnect timer and asks for a new lock. Replies arrive asynchronously, so their handlers check
 * m_started, and for the lock also m_sleeping, before they act. Lock reports from the session and
 * the screen saver meet in reportLock().
 */
#include "shell/platform/sessionwatcher.h"

#include "foundation/uilog.h"
#include "shell/platform/platformeventtarget.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <unistd.h>

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

}  // namespace

SessionWatcher::SessionWatcher(PlatformEventTarget* target, const QDBusConnection& systemBus,
                               const QDBusConnection& sessionBus, QObject* parent)
    : QObject(parent), m_target(target), m_system(systemBus), m_session(sessionBus) {}

SessionWatcher::SessionWatcher(PlatformEventTarget* target, QObject* parent)
    : SessionWatcher(target, QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent) {}

SessionWatcher::~SessionWatcher() { stop(); }

void SessionWatcher::start() {
    if (m_started)
        return;
    // Set before the calls go out, because their reply handlers drop the result while this is
    // false.
    m_started = true;
    if (m_system.isConnected()) {
        m_system.connect(kLogin, kLoginPath, kManager, QStringLiteral("PrepareForSleep"), this,
                         SLOT(onPrepareForSleep(bool)));
        takeSleepInhibitor();
        watchOwnSession();
    } else {
        uilog::info(QStringLiteral("No system bus: standby and session lock are not watched"));
    }
    // Independent of the system bus: without logind, the screen saver can still report a lock.
    if (m_session.isConnected())
        m_session.connect(kScreenSaver, kScreenSaverPath, kScreenSaver, QStringLiteral("ActiveChanged"), this,
                          SLOT(onScreenSaverActiveChanged(bool)));
}

void SessionWatcher::stop() {
    if (!m_started)
        return;
    m_started = false;
    m_system.disconnect(kLogin, kLoginPath, kManager, QStringLiteral("PrepareForSleep"), this,
                        SLOT(onPrepareForSleep(bool)));
    // The path stays empty until GetSessionByPID has answered; before that there are no Lock and
    // Unlock connections to undo.
    if (!m_sessionPath.isEmpty()) {
        m_system.disconnect(kLogin, m_sessionPath, kSession, QStringLiteral("Lock"), this, SLOT(onSessionLock()));
        m_system.disconnect(kLogin, m_sessionPath, kSession, QStringLiteral("Unlock"), this, SLOT(onSessionUnlock()));
    }
    m_session.disconnect(kScreenSaver, kScreenSaverPath, kScreenSaver, QStringLiteral("ActiveChanged"), this,
                         SLOT(onScreenSaverActiveChanged(bool)));
    releaseSleepInhibitor();
}

void SessionWatcher::takeSleepInhibitor() {
    if (m_inhibitor.isValid())
        return;
    // Inhibit takes what, who, why and mode. In "delay" mode logind holds the sleep back until the
    // returned descriptor is closed or its own time limit runs out.
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin, kLoginPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Vocamesh 3 Client")
         << QStringLiteral("Disconnecting from voice servers") << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call), this);
    // With this object as the context, the handler no longer runs once the object is destroyed.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (reply.isError()) {
            uilog::info(QStringLiteral("No sleep delay: ") + reply.error().message());
            return;
        }
        if (!m_started || m_sleeping)
            return;  // stopped or asleep meanwhile: let the lock go at once
        m_inhibitor = reply.value();
        emit sleepInhibitorChanged(true);
    });
}

void SessionWatcher::releaseSleepInhibitor() {
    // Returning early here keeps sleepInhibitorChanged(false) to real releases, so stop() and the
    // wake-up path may call this without checking first.
    if (!m_inhibitor.isValid())
        return;
    // Closing our copy of the descriptor ends the delay.
    m_inhibitor = QDBusUnixFileDescriptor();
    emit sleepInhibitorChanged(false);
}

void SessionWatcher::watchOwnSession() {
    // Lock and Unlock go to our session's object; other sessions on the
    // same machine are not ours to react to.
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin, kLoginPath, kManager, QStringLiteral("GetSessionByPID"));
    // The D-Bus method takes an unsigned 32-bit number; a plain int would be sent with another
    // signature.
    call << quint32(::getpid());
    auto* watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // On an error the session path stays unset, and locking is then known from the screen
        // saver alone.
        if (reply.isError() || !m_started)
            return;
        m_sessionPath = reply.value().path();
        m_system.connect(kLogin, m_sessionPath, kSession, QStringLiteral("Lock"), this, SLOT(onSessionLock()));
        m_system.connect(kLogin, m_sessionPath, kSession, QStringLiteral("Unlock"), this, SLOT(onSessionUnlock()));
        emit sessionWatched();
    });
}

void SessionWatcher::onPrepareForSleep(bool start) {
    if (start) {
        m_sleeping = true;
        if (m_target)
            m_target->disconnectAllForStandby();
        // The check covers a wake-up before the timer fires. If sleep is called off after 400 ms,
        // a new lock may be held by 1000 ms, and this timer must not release it.
        QTimer::singleShot(kStandbyReleaseDelayMs, this, [this] {
            if (m_sleeping)
                releaseSleepInhibitor();
        });
        return;
    }
    // Cleared before the new request, whose reply would be thrown away while m_sleeping is true.
    // The old lock has to go first as well, since takeSleepInhibitor() does nothing while one is
    // held; after a full sleep the timer has usually released it already.
    m_sleeping = false;
    releaseSleepInhibitor();
    if (m_target)
        m_target->startReconnectTimer();
    if (m_started)
        takeSleepInhibitor();
}

void SessionWatcher::onSessionLock() { reportLock(true); }

void SessionWatcher::onSessionUnlock() { reportLock(false); }

void SessionWatcher::onScreenSaverActiveChanged(bool active) { reportLock(active); }

// The latest report wins, whichever source it came from. Lock followed by ActiveChanged(true)
// gives one call with true; an unlock before the first lock gives none, because m_locked starts as
// false.
void SessionWatcher::reportLock(bool locked) {
    // logind and the screen saver both report one lock; the main window
    // hears it once.
    if (locked == m_locked)
        return;
    m_locked = locked;
    if (m_target)
        m_target->onSessionLockChanged(locked);
}
