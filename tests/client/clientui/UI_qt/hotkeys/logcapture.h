/*
 * Hooks the log observer for as long as a LogCapture lives and stores the lines it is handed under
 * a mutex, so they may arrive from another thread.
 */
#pragma once
// Collects the interface's log lines for the duration of a test.

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include "foundation/uilog.h"

struct LogLine {
    int level;
    QString text;
    QString channel;
};

class LogCapture {
public:
    LogCapture() {
        uilog::setObserverForTesting([this](int level, const QString& text, const QString& channel) {
            QMutexLocker locker(&m_mutex);
            m_lines.append({level, text, channel});
        });
    }
    // The observer holds this object's address, so it is unhooked before the members go.
    ~LogCapture() { uilog::setObserverForTesting({}); }
    // Returns a copy, so count() searches it without holding the lock.
    QList<LogLine> lines() const {
        QMutexLocker locker(&m_mutex);
        return m_lines;
    }
    int count(const QString& part) const {
        int n = 0;
        for (const LogLine& l : lines()) n += l.text.contains(part) ? 1 : 0;
        return n;
    }

private:
    mutable QMutex m_mutex;
    QList<LogLine> m_lines;
};
