/*
 * Each override only records its call: standby and resume raise a counter, while lock changes are
 * appended, so their order can be checked too.
 */
#pragma once
// A PlatformEventTarget that counts what reached it.

#include "shell/platform/platformeventtarget.h"

#include <QList>

class RecordingTarget : public PlatformEventTarget {
public:
    int standbyDisconnects = 0;
    int resumeTimers = 0;
    QList<bool> locks;

    void disconnectAllForStandby() override { ++standbyDisconnects; }
    void startReconnectTimer() override { ++resumeTimers; }
    void onSessionLockChanged(bool locked) override { locks.append(locked); }
};
