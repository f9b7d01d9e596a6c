/*
 * Collects the client library's user log messages in one list: the library calls onLog, which
 * appends under the same mutex that lines() and clear() take. Nothing arrives before start() has
 * registered that callback.
 */
#include "logcapture.h"

#include <vmxclient/vmxclient.h>

#include <QMutex>
#include <QTest>

namespace logcapture {
namespace {

QMutex g_mutex;
QStringList g_lines;

void onLog(const char* message, int, const char*, uint64, const char*, const char*) {
    QMutexLocker lock(&g_mutex);
    g_lines.append(QString::fromUtf8(message));
}

}  // namespace

bool start() {
    static EventCallbackTable events{};
    static ExtraEventCallbackTable extra{};
    events.onUserLoggingMessageEvent = onLog;
    return vmxclient_initClientLib(&events, &extra, LogType_USERLOGGING, nullptr, "") == 0;
}

void stop() { vmxclient_destroyClientLib(); }

QStringList lines() {
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

void clear() {
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}

bool waitForLineContaining(const QString& text) {
    const auto found = [&text] {
        // lines() returns a copy, so the mutex is free during the search and onLog can add lines
        // between tries.
        for (const QString& line : lines())
            if (line.contains(text))
                return true;
        return false;
    };
    return QTest::qWaitFor(found, 10000);
}

}  // namespace logcapture
