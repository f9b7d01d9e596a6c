#pragma once
// Power and session events of the desktop, from D-Bus: logind's
// PrepareForSleep (with a "delay" sleep inhibitor, so the disconnects leave
// before the machine sleeps), the session's Lock/Unlock and the screen
// saver's ActiveChanged. Nothing here blocks: every call is asynchronous.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

class PlatformEventTarget;
class QDBusPendingCallWatcher;

class SessionWatcher : public QObject {
    Q_OBJECT

public:
    // How long the sleep waits after the disconnect requests: they leave on
    // the library's network thread, and logind allows a delay lock at most
    // a few seconds (InhibitDelayMaxSec, 5 s by default).
    static constexpr int kStandbyReleaseDelayMs = 1000;

    // Watches logind on `systemBus` and the screen saver on `sessionBus`.
    SessionWatcher(PlatformEventTarget* target, const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                   QObject* parent = nullptr);
    // The machine's buses.
    explicit SessionWatcher(PlatformEventTarget* target, QObject* parent = nullptr);
    ~SessionWatcher() override;

    // Starts and stops the watchers (the session notification registration).
    void start();
    void stop();

    bool holdsSleepInhibitor() const { return m_inhibitor.isValid(); }
    QString sessionPath() const { return m_sessionPath; }

signals:
    // For tests: the inhibitor was taken or let go.
    void sleepInhibitorChanged(bool held);
    // For tests: the session's object path is known and watched.
    void sessionWatched();

private slots:
    void onPrepareForSleep(bool start);
    void onSessionLock();
    void onSessionUnlock();
    void onScreenSaverActiveChanged(bool active);

private:
    void takeSleepInhibitor();
    void releaseSleepInhibitor();
    void watchOwnSession();
    void reportLock(bool locked);

    PlatformEventTarget* m_target = nullptr;
    QDBusConnection m_system;
    QDBusConnection m_session;
    QDBusUnixFileDescriptor m_inhibitor;
    QString m_sessionPath;
    bool m_started = false;
    bool m_locked = false;
    bool m_sleeping = false;
};
