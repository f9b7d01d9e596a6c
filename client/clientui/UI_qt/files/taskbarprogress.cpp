/*
 * Turns a transfer state or a percentage into a property map and broadcasts it as an Update signal
 * on the session bus. setState and setValue each build a fresh map with just the keys they want to
 * change, and both end in send, which drops a map equal to the one before. The stored percentage
 * links them: the Normal state shows whatever value setValue left last.
 */
#include "taskbarprogress.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {
const QString kPath = QStringLiteral("/com/canonical/unity/launcherentry/vmxclient");
const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
}  // namespace

QString TaskbarProgress::appUri() { return QStringLiteral("application://vmxclient.desktop"); }

void TaskbarProgress::setState(int state) {
    m_state = state;
    QVariantMap properties;
    switch (state) {
    case Normal:
        properties.insert(QStringLiteral("progress-visible"), true);
        // The percentage goes out as a fraction: a stored 40 becomes 0.4.
        properties.insert(QStringLiteral("progress"), m_value / 100.0);
        properties.insert(QStringLiteral("urgent"), false);
        break;
    case Paused:
        // The launchers have no paused look: the bar stays as it is.
        properties.insert(QStringLiteral("progress-visible"), true);
        properties.insert(QStringLiteral("urgent"), false);
        break;
    case WaitingForUser:
    case Error:
        properties.insert(QStringLiteral("urgent"), true);
        break;
    default:
        properties.insert(QStringLiteral("progress-visible"), false);
        properties.insert(QStringLiteral("urgent"), false);
        break;
    }
    send(properties);
}

void TaskbarProgress::setValue(int value) {
    m_value = value;
    QVariantMap properties;
    if (value == 0) {
        properties.insert(QStringLiteral("progress-visible"), false);
    } else {
        properties.insert(QStringLiteral("progress"), value / 100.0);
        properties.insert(QStringLiteral("progress-visible"), true);
    }
    send(properties);
}

void TaskbarProgress::send(const QVariantMap& properties) {
    if (properties == m_last) return;
    // Recorded ahead of the connection check, so lastProperties() reports the map even when no bus
    // is there.
    m_last = properties;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Update"));
    signal << appUri() << properties;
    bus.send(signal);
}
