#pragma once
// Where the desktop's power, session and device events go: the main window
// implements it (through its server tabs and input manager); tests record.

class PlatformEventTarget {
public:
    virtual ~PlatformEventTarget() = default;
    // The machine is about to sleep: every tab that is not disconnected
    // disconnects, marked as caused by standby.
    virtual void disconnectAllForStandby() = 0;
    // The machine woke up: the resume timer starts (reconnects follow).
    virtual void startResumeTimer() = 0;
    // The session was locked or unlocked.
    virtual void sessionLockChanged(bool locked) = 0;
    // Input devices came or went: the input manager enumerates them again.
    // Only called while hasInputManager() holds.
    virtual bool hasInputManager() const = 0;
    virtual void rescanInputDevices() = 0;
};
