#pragma once
// The overall transfer progress on the program's launcher entry: the
// desktop's docks and task managers (KDE Plasma, Ubuntu Dock, Dash to Dock)
// listen on the session bus for the launcher-entry signal of the program's
// desktop file and draw a bar on its button. Without a session bus nothing
// is sent.

#include <QString>
#include <QVariantMap>

class TaskbarProgress {
public:
    // States as the manager computes them.
    enum State { NoProgress = 0, WaitingForUser = 1, Normal = 2, Error = 4, Paused = 32 };

    // The desktop file the signal names.
    static QString appUri();

    void setState(int state);
    void setValue(int value);

    // The properties the last signal carried (tests, and to send nothing
    // twice).
    QVariantMap lastProperties() const { return m_last; }

private:
    void send(const QVariantMap& properties);

    int m_state = NoProgress;
    int m_value = 0;
    QVariantMap m_last;
};
