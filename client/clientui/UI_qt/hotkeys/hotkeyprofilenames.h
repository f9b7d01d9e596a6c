#pragma once
// The names of the stored hotkey profiles, default first, read the way the
// profile list stores them (table "Hotkeys": "Hotkeys/" + name per profile,
// "DefaultHotkeysProfile" naming the default). The profile list
// (widgets/profilemanager) reads them; these forward to it, and add what
// only the hotkey kind has.

#include <QString>
#include <QStringList>

namespace HotkeyProfileNames {

QString defaultProfile();
// The recorded default of a kind ("Hotkeys", "Capture", "Playback").
QString defaultOf(const QString& kind);
// Sorted without regard to letter case, the default first; empty when the
// default is not among the stored profiles.
QStringList names();
// The same for another kind of profile ("Capture", "Playback"), stored in
// table "Profiles" under kind + "/" + name, default "Default" + kind + "Profile".
QStringList namesOfKind(const QString& kind);

// A new hotkey profile starts without hotkeys: stores the empty profile
// text under the name unless a profile of that name is stored already,
// which keeps its text. True when it was stored. The Hotkeys page's
// onCreateProfileWithDefaultSettings forwards here.
bool createEmptyProfile(const QString& name);

// What the hotkey kind adds to the profile list's copy: every copied event
// gets an identifier of its own (two profiles sharing one would act on each
// other's hotkeys). Installed once by the program; idempotent.
void installProfileHooks();
// The stored text of a copied profile: each event identifier replaced by a
// new braced one.
QString withNewEventIdentifiers(const QString& storedValue);

}  // namespace HotkeyProfileNames
