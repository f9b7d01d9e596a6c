#pragma once
// Where the desktop's power and session events go: the main window
// implements it (through its server tabs); tests record.

class PlatformEventTarget {
public:
    virtual ~PlatformEventTarget() = default;
    // The machine is about to sleep: every tab that is not disconnected
    // disconnects, marked as caused by standby.
    virtual void disconnectAllForStandby() = 0;
    // The machine woke up: the resume timer starts (reconnects follow).
    virtual void startReconnectTimer() = 0;
    // The session was locked or unlocked.
    virtual void onSessionLockChanged(bool locked) = 0;
};
