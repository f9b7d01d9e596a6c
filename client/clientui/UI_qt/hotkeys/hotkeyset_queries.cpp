// The questions other windows ask a hotkey set: overlaps with a recorded
// combination, the quick-setup hotkeys, hotkeys by the uuid they refer to,
// and the bookmark label kept on connect hotkeys.

#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"

namespace {

// Without the all flag, only actions whose Auto value is set take part in a search.
bool considered(const Action* action, bool all) { return all || action->getValue(QStringLiteral("Auto")).toBool(); }

QString text(const QVariant& v) { return v.toString(); }

// A missing or malformed text yields the null uuid, so a search for a null uuid matches actions
// that carry none.
QUuid uuidOf(const Action* action) { return QUuid::fromString(action->getValue(QStringLiteral("Uuid")).toString()); }

const QString kMode = QStringLiteral("Mode");
const QString kProfile = QStringLiteral("Profile");

}  // namespace

// Returns a null string when nothing overlaps, otherwise a display text built from names. Names
// are for showing and identifiers for comparing; hotkeys whose event identifier is in leaveOut are
// ignored, and an empty mode accepts hotkeys of every mode.
QString HotkeySet::findOverlap(const HotkeySet* set, const QStringList& names, const QStringList& identifiers,
                               const QStringList& leaveOut, const QString& mode) {
    // This also guards the names.first() calls below, which need at least one entry.
    if (!set || names.isEmpty()) return QString();
    for (const Group& group : set->m_groups) {
        for (const Pair& p : group) {
            if (!leaveOut.isEmpty() && leaveOut.contains(text(p.first->getValue(QStringLiteral("EventIdentifier"))))) {
                continue;
            }
            if (!mode.isEmpty() && mode != text(p.first->getValue(kMode))) continue;
            const QStringList existing = Event::getKeyIdentifiers(*p.first);
            // A single key overlaps with any combination that contains it, in either direction: a
            // stored A clashes with a recorded Ctrl+A, and a recorded A with a stored Ctrl+A. Two
            // longer combinations clash only if they hold the same keys in the same order, so
            // Ctrl+A and Ctrl+B can coexist.
            if (existing.size() == 1 && identifiers.contains(existing.first())) return names.first();
            if (identifiers.size() == 1 && existing.contains(identifiers.first())) return names.first();
            if (existing == identifiers) return names.join(QStringLiteral(" + "));
        }
    }
    return QString();
}

// Returns the event of the first match in group order, or null. The pointer is the one the set
// holds, not a copy. The eventMode argument is compared with the Mode of the event, not with that
// of the action.
Event* HotkeySet::findHotkeysForAction(const QString& name, const QString& profile, const QString& eventMode,
                                       bool all) const {
    for (const Group& group : m_groups) {
        for (const Pair& p : group) {
            const Action* a = p.second;
            if (!considered(a, all)) continue;
            const QString evMode = text(p.first->getValue(kMode));
            bool match;
            if (name == QLatin1String("Push-To-Talk")) {
                match = a->getType() == 320 && evMode == eventMode && text(a->getValue(kProfile)) == profile;
            } else {
                // For type 384 the action's own Mode has to equal the name, and eventMode plays no
                // part. Types 64 and 48 are tied to fixed names and do depend on eventMode.
                match = (a->getType() == 384 && text(a->getValue(kMode)) == name) ||
                        (a->getType() == 64 && name == QLatin1String("Speaker") && evMode == eventMode) ||
                        (a->getType() == 48 && name == QLatin1String("Microphone") && evMode == eventMode);
            }
            if (match) return p.first;
        }
    }
    return nullptr;
}

// Counterpart of findHotkeysForAction that returns the action and compares the action's Mode
// instead of the event's. Here type 384 is found under the name "Whisper", with its mode passed
// separately. A name outside the four tested below matches nothing and gives null.
Action* HotkeySet::findHotkeysForActionOrWhisper(const QString& name, const QString& profile,
                                                 const QString& actionMode, bool all) const {
    for (const Group& group : m_groups) {
        for (const Pair& p : group) {
            Action* a = p.second;
            if (!considered(a, all)) continue;
            const bool sameMode = text(a->getValue(kMode)) == actionMode;
            bool match = false;
            if (name == QLatin1String("Push-To-Talk")) {
                match = a->getType() == 320 && sameMode && text(a->getValue(kProfile)) == profile;
            } else if (name == QLatin1String("Whisper")) {
                match = a->getType() == 384 && sameMode;
            } else if (name == QLatin1String("Speaker")) {
                match = a->getType() == 64 && sameMode;
            } else if (name == QLatin1String("Microphone")) {
                match = a->getType() == 48 && sameMode;
            }
            if (match) return a;
        }
    }
    return nullptr;
}

// An empty eventMode accepts the first hotkey with this uuid. Otherwise the search goes on past
// hotkeys whose event has another mode.
Event* HotkeySet::findHotkeysByUuid(const QUuid& uuid, const QString&, const QString& eventMode, bool all) const {
    for (const Group& group : m_groups) {
        for (const Pair& p : group) {
            if (!considered(p.second, all) || uuidOf(p.second) != uuid) continue;
            if (eventMode.isEmpty() || eventMode == text(p.first->getValue(kMode))) return p.first;
        }
    }
    return nullptr;
}

// Works like findHotkeysByUuid, but tests the action's Mode and returns the action.
Action* HotkeySet::findActionByUuid(const QUuid& uuid, const QString&, const QString& actionMode, bool all) const {
    for (const Group& group : m_groups) {
        for (const Pair& p : group) {
            if (!considered(p.second, all) || uuidOf(p.second) != uuid) continue;
            if (actionMode.isEmpty() || actionMode == text(p.second->getValue(kMode))) return p.second;
        }
    }
    return nullptr;
}

// Reads the stored profiles rather than an open set and ignores the Auto value. A profile is
// listed once even if several of its hotkeys refer to the uuid.
QStringList HotkeySet::findProfilesByUuid(const QUuid& uuid) {
    QStringList out;
    HotkeySet set;
    for (const QString& name : HotkeyProfileNames::names()) {
        set.clear();
        set.loadProfile(name);
        for (const Pair& p : set.allPairs()) {
            if (uuidOf(p.second) == uuid && !out.contains(name)) out.append(name);
        }
    }
    return out;
}

// Writes the new label into Flag of matching actions and saves only the profiles that changed.
void HotkeySet::renameBookmarkInHotkeys(const QString& uuid, const QString& label) {
    HotkeySet set;
    for (const QString& name : HotkeyProfileNames::names()) {
        set.clear();
        set.loadProfile(name);
        bool changed = false;
        for (const Pair& p : set.allPairs()) {
            Action* a = p.second;
            // The uuid is compared as text here, not parsed as in uuidOf, so the argument has to
            // be spelled as it is stored, including braces and letter case.
            if (a->getValue(QStringLiteral("Type")).toInt() == 16 && text(a->getValue(QStringLiteral("Uuid"))) == uuid) {
                a->setValue(QStringLiteral("Flag"), label);
                changed = true;
            }
        }
        if (changed) set.saveProfile(name);
    }
}
