#pragma once
// The hotkeys of one hotkey profile. Absent: an empty set.

#include <QList>
#include <QString>

class SvHotkeySet {
public:
    virtual ~SvHotkeySet() = default;
    virtual void loadProfile(const QString& name) { m_profile = name; }
    virtual void clear() { m_profile.clear(); }
    QString profile() const { return m_profile; }
    // The set holds this very action record (address and serial).
    virtual bool holdsAction(const void* /*action*/, unsigned long long /*serial*/) const { return false; }

private:
    QString m_profile;
};

class SvHotkeys {
public:
    virtual ~SvHotkeys() = default;
    virtual SvHotkeySet* makeHotkeySet() { return new SvHotkeySet; }
    // Every tab's hotkey set, in the tabs' order: the window's key bindings
    // are rebuilt from their pairs. Absent: nothing to bind.
    virtual void setKeyBindings(const QList<const SvHotkeySet*>& /*sets*/) {}
    // The stored hotkey profiles: actions of this type that name the old
    // profile name the new one. Absent: nothing is stored.
    virtual void renameProfileInHotkeys(int /*actionType*/, const QString& /*oldName*/, const QString& /*newName*/) {}
};
