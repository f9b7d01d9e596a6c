#pragma once
// One line of the client log as the buffer keeps it.

#include <QString>
#include <QtGlobal>

struct ClientLogRecord {
    QString message;
    QString channel;
    // Local "yyyy-MM-dd hh:mm:ss.zzzzzz" of the log call.
    QString timeText;
    // The fully formatted line; kept for completeness, never shown.
    QString completeLine;
    quint32 level = 0;
    // The handler id of the log call, 0 when none; never shown.
    quint64 logID = 0;
};
