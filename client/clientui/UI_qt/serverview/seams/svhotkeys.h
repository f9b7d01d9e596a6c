#pragma once
// The hotkeys of one hotkey profile. Absent: an empty set.

#include <QString>

class SvHotkeySet {
public:
    virtual ~SvHotkeySet() = default;
    virtual void loadProfile(const QString& name) { m_profile = name; }
    virtual void clear() { m_profile.clear(); }
    QString profile() const { return m_profile; }

private:
    QString m_profile;
};

class SvHotkeys {
public:
    virtual ~SvHotkeys() = default;
    virtual SvHotkeySet* makeHotkeySet() { return new SvHotkeySet; }
};
