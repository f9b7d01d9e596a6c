#pragma once
// A PlatformEventTarget that counts what reached it.

#include "shell/platform/platformeventtarget.h"

#include <QList>

class RecordingTarget : public PlatformEventTarget {
public:
    int standbyDisconnects = 0;
    int resumeTimers = 0;
    int rescans = 0;
    bool inputManager = true;
    QList<bool> locks;

    void disconnectAllForStandby() override { ++standbyDisconnects; }
    void startResumeTimer() override { ++resumeTimers; }
    void sessionLockChanged(bool locked) override { locks.append(locked); }
    bool hasInputManager() const override { return inputManager; }
    void rescanInputDevices() override { ++rescans; }
};
