#pragma once
// The hotkeys of one hotkey profile in memory: (event, action) pairs in two
// groups, one per event type (0 and 1), owned by the set. Also the stored
// form of a profile: one text per profile in the settings table "Hotkeys".
// UI thread only.

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "hotkeys/event.h"
#include "shell/action.h"

class HotkeySet {
public:
    using Pair = QPair<Event*, Action*>;
    using Group = QList<Pair>;

    // Settings table and key prefix of stored profiles.
    static const QString kTable;
    static QString profileKey(const QString& name);

    HotkeySet();
    ~HotkeySet();
    HotkeySet(const HotkeySet&) = delete;
    HotkeySet& operator=(const HotkeySet&) = delete;

    void clear();
    // Takes ownership of both records, except when both types are 0 (then
    // the pair is removed if held, else left with the caller) or when the
    // event type has no group (the records are destroyed: such a pair can
    // only come from damaged stored data).
    void add(Event* event, Action* action);
    void remove(Event* event, Action* action);
    bool containsAction(const Action* action) const;
    static Event* findEventForAction(const HotkeySet* set, const Action* action);

    void loadProfile(const QString& name);
    void saveProfile(const QString& name);

    // Queries of the other windows; every search visits group 0, then
    // group 1, and answers the first match. `all` false: only hotkeys
    // whose action has "Auto" true count.
    static QString findOverlap(const HotkeySet* set, const QStringList& names, const QStringList& identifiers,
                               const QStringList& leaveOut, const QString& mode);
    Event* findHotkeysForAction(const QString& name, const QString& profile, const QString& eventMode,
                                bool all) const;
    Action* findHotkeysForActionOrWhisper(const QString& name, const QString& profile, const QString& actionMode,
                                          bool all) const;
    Event* findHotkeysByUuid(const QUuid& uuid, const QString& profile, const QString& eventMode, bool all) const;
    Action* findActionByUuid(const QUuid& uuid, const QString& profile, const QString& actionMode, bool all) const;
    static QStringList findProfilesByUuid(const QUuid& uuid);
    static void renameBookmarkInHotkeys(const QString& uuid, const QString& label);

    // Work across every stored hotkey profile (or one), each loaded into a
    // set of its own and saved only when changed.
    static bool hotkeyExists(const QString& profile, const Event& event, const Action& action, const QString& skipId);
    // The same passing over every hotkey whose identifier is listed.
    static bool hotkeyExists(const QString& profile, const Event& event, const Action& action,
                             const QStringList& skipIds);
    static void renameProfileInHotkeys(int actionType, const QString& oldName, const QString& newName);
    static void removeProfileFromHotkeys(int actionType, const QString& name);
    static bool hasOldDeviceHotkeys(const QString& profile, const QSet<int>& actionTypes);

    // Start-up repairs of every stored profile: event identifiers unique
    // across profiles, then actions of the old numbered kinds (0-8)
    // rewritten into the catalogue's groups and modes. The conversion
    // always answers false.
    static void repairEventIdentifiers();
    static bool convertOldHotkeys();

    // "Profile" lists: names joined by backslash-comma.
    static QStringList profileList(const QString& value);
    static QString joinProfileList(const QStringList& names);

    const QList<Group>& groups() const { return m_groups; }
    // Every pair, group 0 first: what the key bindings manager is given.
    QList<Pair> allPairs() const;

private:
    static void ensureEventIdentifier(Event* event);

    QList<Group> m_groups;
};
