// Upkeep across the stored hotkey profiles: duplicates, renamed and
// deleted capture, playback and hotkey profiles, and hotkeys still bound to
// the old device-less joystick button names.

#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"

#include <QRegularExpression>

namespace {

// The separator is a backslash followed by a comma, so a plain comma inside a profile name doesn't
// split it.
const QString kProfileSeparator = QStringLiteral("\\,");

// Values are compared as texts: a loaded value is a text, a value set by a
// dialog may be a number or a bool, and they are equal when they read the
// same.
QString text(const QVariant& v) { return v.toString(); }

}  // namespace

// Empty parts are dropped, so an empty value gives an empty list, and a value without a separator
// gives a list of one name.
QStringList HotkeySet::profileList(const QString& value) {
    return value.split(kProfileSeparator, Qt::SkipEmptyParts);
}

QString HotkeySet::joinProfileList(const QStringList& names) { return names.join(kProfileSeparator); }

// An empty skipId becomes an empty list rather than a list holding an empty string, which would
// skip stored hotkeys that have no identifier.
bool HotkeySet::hotkeyExists(const QString& profile, const Event& event, const Action& action, const QString& skipId) {
    return hotkeyExists(profile, event, action, skipId.isEmpty() ? QStringList() : QStringList{skipId});
}

// Loads the stored profile into a set of its own and looks for a hotkey with the same trigger and
// the same effect. Unsaved changes in another set are therefore not seen. Hotkeys named in skipIds
// are passed over, as is the stored copy of the event itself, so an edited hotkey doesn't clash
// with its own earlier state.
bool HotkeySet::hotkeyExists(const QString& profile, const Event& event, const Action& action,
                             const QStringList& skipIds) {
    HotkeySet set;
    set.loadProfile(profile);
    const QString ownId = text(event.getValue(QStringLiteral("EventIdentifier")));
    const QStringList ownKeys = event.getKeyList();
    static const char* const compared[] = {"Mode", "Profile", "Flag", "Soundpack", "PluginCommand", "AwayMessage",
                                           "DeviceUID"};
    for (const Pair& p : set.allPairs()) {
        const QString id = text(p.first->getValue(QStringLiteral("EventIdentifier")));
        if (id == ownId) continue;
        if (skipIds.contains(id)) continue;
        // Key lists are compared as they stand, so the same keys in another order count as a
        // different trigger.
        if (p.first == &event || p.first->getType() != event.getType() || p.first->getKeyList() != ownKeys ||
            text(p.first->getValue(QStringLiteral("Mode"))) != text(event.getValue(QStringLiteral("Mode")))) {
            continue;
        }
        if (p.second->getType() != action.getType()) continue;
        bool same = true;
        for (const char* name : compared) {
            const QString key = QString::fromLatin1(name);
            if (text(p.second->getValue(key)) != text(action.getValue(key))) {
                same = false;
                break;
            }
        }
        if (!same) continue;
        // Target is compared if the new action has one, otherwise Plugin if it has one, otherwise
        // the fields already compared suffice. With a Target set, a differing Plugin doesn't
        // prevent a match. A mismatch here only moves the search on to the next pair.
        const QString target = text(action.getValue(QStringLiteral("Target")));
        const QString plugin = text(action.getValue(QStringLiteral("Plugin")));
        if (!target.isEmpty()) {
            if (text(p.second->getValue(QStringLiteral("Target"))) == target) return true;
        } else if (!plugin.isEmpty()) {
            if (text(p.second->getValue(QStringLiteral("Plugin"))) == plugin) return true;
        } else {
            return true;
        }
    }
    return false;
}

void HotkeySet::renameProfileInHotkeys(int actionType, const QString& oldName, const QString& newName) {
    HotkeySet set;
    for (const QString& name : HotkeyProfileNames::names()) {
        // One set serves all profiles in turn. It is emptied before each load, since pairs left
        // from the previous profile must not be saved under this name.
        set.clear();
        set.loadProfile(name);
        bool changed = false;
        for (const Pair& p : set.allPairs()) {
            Action* a = p.second;
            if (a->getType() != actionType) continue;
            const QString profile = text(a->getValue(QStringLiteral("Profile")));
            // Type 320 stores a list of names in Profile, while the types in the other branch
            // store a single name that is compared whole. Actions of other types are left
            // unchanged.
            if (actionType == 320) {
                QStringList list = profileList(profile);
                if (!list.contains(oldName)) continue;
                // The anchors limit the replacement to whole entries: renaming "Raid" leaves "Raid
                // 2" alone. Escaping makes characters such as a dot or a bracket in the old name
                // match literally.
                list.replaceInStrings(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(oldName) +
                                                         QStringLiteral("$")),
                                      newName);
                a->setValue(QStringLiteral("Profile"), joinProfileList(list));
                changed = true;
            } else if (actionType == 48 || actionType == 272 || actionType == 288 || actionType == 304 ||
                       actionType == 384) {
                if (profile == oldName) {
                    a->setValue(QStringLiteral("Profile"), newName);
                    changed = true;
                }
            }
        }
        // Profiles in which nothing matched are not written back.
        if (changed) set.saveProfile(name);
    }
}

// Takes the name out of the Profile value of every action of the given type. Removing A from
// "A\,B" leaves "B" and keeps the hotkey; removing it from "A" leaves nothing to act on, so the
// whole hotkey goes.
void HotkeySet::removeProfileFromHotkeys(int actionType, const QString& profileName) {
    HotkeySet set;
    for (const QString& name : HotkeyProfileNames::names()) {
        set.clear();
        set.loadProfile(name);
        bool changed = false;
        for (const Pair& p : set.allPairs()) {
            Action* a = p.second;
            if (a->getType() != actionType) continue;
            QStringList list = profileList(text(a->getValue(QStringLiteral("Profile"))));
            if (!list.contains(profileName)) continue;
            list.removeAll(profileName);
            changed = true;
            if (list.isEmpty()) {
                // Saving drops a hotkey whose two records are both empty.
                p.first->reset(0);
                a->reset(0);
            } else {
                a->setValue(QStringLiteral("Profile"), joinProfileList(list));
            }
        }
        if (changed) set.saveProfile(name);
    }
}

// An empty profile name means all stored profiles, and an empty type set means all action types.
// The search ends at the first hit.
bool HotkeySet::hasOldDeviceHotkeys(const QString& profile, const QSet<int>& actionTypes) {
    const QStringList names = profile.isEmpty() ? HotkeyProfileNames::names() : QStringList{profile};
    HotkeySet set;
    for (const QString& name : names) {
        set.clear();
        set.loadProfile(name);
        for (const Pair& p : set.allPairs()) {
            if (!actionTypes.isEmpty() && !actionTypes.contains(p.second->getType())) continue;
            // A device name or UID on the action is enough to rule the hotkey out, whatever its
            // keys are called.
            if (!text(p.second->getValue(QStringLiteral("DeviceName"))).isEmpty() ||
                !text(p.second->getValue(QStringLiteral("DeviceUID"))).isEmpty()) {
                continue;
            }
            for (const QString& key : p.first->getKeyList()) {
                if (key.startsWith(QLatin1String("GAMEPAD BUTTON")) || key.startsWith(QLatin1String("JOYSTICK BUTTON"))) {
                    return true;
                }
            }
        }
    }
    return false;
}
