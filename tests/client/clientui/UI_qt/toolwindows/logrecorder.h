/*
 * The installed observer captures this object's address, so a recorder must not be copied or
 * moved, and its destructor removes the observer before the list goes.
 */
#pragma once
// Records the interface's log lines (level, text, channel) while it lives.

#include <QList>
#include <QString>

#include "foundation/uilog.h"

struct LogLine {
    int level = 0;
    QString text;
    QString channel;
};

class LogRecorder {
public:
    LogRecorder() {
        uilog::setObserverForTesting(
            [this](int level, const QString& text, const QString& channel) { lines.append({level, text, channel}); });
    }
    ~LogRecorder() { uilog::setObserverForTesting({}); }
    // Level and whole text must match exactly; the channel is ignored.
    bool has(int level, const QString& text) const {
        for (const LogLine& l : lines)
            if (l.level == level && l.text == text) return true;
        return false;
    }
    QList<LogLine> lines;
};
