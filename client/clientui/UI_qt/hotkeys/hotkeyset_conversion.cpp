// Start-up repairs of the stored hotkey profiles.

#include <QSet>
#include <QUuid>

#include "hotkeys/hotkeycatalogue.h"
#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"

namespace {

// An invalid value reads as empty text, so comparing it with a flag or mode name simply fails.
QString text(const Action* a, const char* name) { return a->getValue(QString::fromLatin1(name)).toString(); }

// Sets an invalid value rather than an empty text: saveProfile leaves invalid values out, while an
// empty text would still be written as a line.
void clearParam(Action* a, const char* name) { a->setValue(QString::fromLatin1(name), QVariant()); }

void setType(Action* a, int type) {
    // The record's type and its "Type" parameter move together.
    const QHash<QString, QVariant> values = a->values();
    // The values are copied before the reset and written back after it, so the other parameters
    // survive the change of type. They can include the old "Type", which is why that parameter is
    // set last.
    a->reset(type);
    for (auto it = values.cbegin(); it != values.cend(); ++it) a->setValue(it.key(), it.value());
    a->setValue(QStringLiteral("Type"), QString::number(type));
}

// The common ending: the catalogue's name for the (new) group and the mode.
void finish(Action* a, const QString& mode) {
    // Uses the record's current type, so setType has to come first. For a pair the catalogue does
    // not know, the description is the mode text itself.
    a->setValue(QStringLiteral("Description"), HotkeyCatalogue::actionDisplayName(a->getType(), mode));
    a->setValue(QStringLiteral("Mode"), mode);
}

// Exact, case-sensitive comparison; the first match wins and a mode without a match is returned
// unchanged. With the pair "Activate", "SetAway", "Activate" becomes "SetAway" and "Toggle" stays
// "Toggle".
QString mapped(const QString& mode, std::initializer_list<std::pair<const char*, const char*>> renames) {
    for (const auto& r : renames) {
        if (mode == QLatin1String(r.first)) return QString::fromLatin1(r.second);
    }
    return mode;
}

// Kind 1 keeps its real meaning in "Flag", so the flag picks the new group and the mode is renamed
// where that group uses other words. Flag and mode are read up front, before setType and
// clearParam touch the record.
void convertKind1(Action* a) {
    const QString flag = text(a, "Flag");
    const QString mode = text(a, "Mode");
    const std::pair<const char*, const char*> muteNames[] = {{"Activate", "Mute"}, {"Deactivate", "Unmute"}};
    int type = -1;
    QString m;
    if (flag == QLatin1String("Away")) {
        type = 80;
        m = mapped(mode, {{"Activate", "SetAway"}, {"Deactivate", "SetOnline"}});
    } else if (flag == QLatin1String("Channel Commander")) {
        type = 256;
        m = mode;
    } else if (flag == QLatin1String("Microphone (current tab)")) {
        type = 48;
        m = mode;
    } else if (flag == QLatin1String("Microphone Mute") || flag == QLatin1String("Sound") ||
               flag == QLatin1String("Speaker")) {
        // Flag "Speaker" with mode "Activate" becomes type 64, mode "Mute"; "Microphone Mute" with
        // "Deactivate" becomes type 48, mode "Unmute".
        type = flag == QLatin1String("Sound") ? 368 : flag == QLatin1String("Speaker") ? 64 : 48;
        m = mapped(mode, {muteNames[0], muteNames[1]});
    } else if (flag == QLatin1String("Push-To-Talk")) {
        // "All" is written out as the capture profiles stored at this moment; one created later is
        // not part of the list. The value is set before setType, which carries it over.
        type = 320;
        m = mode;
        if (text(a, "Profile") == QLatin1String("All")) {
            // Joined like every other "Profile" list, so the profile upkeep
            // reads it.
            a->setValue(QStringLiteral("Profile"),
                        HotkeySet::joinProfileList(HotkeyProfileNames::namesOfKind(QStringLiteral("Capture"))));
        }
    }
    // A flag that matched no branch keeps its type and its "Flag"; mode and description are
    // emptied.
    if (type < 0) {
        finish(a, QString());
        return;
    }
    setType(a, type);
    clearParam(a, "Flag");
    finish(a, m);
}

// Kind 7 is a mixed group told apart by flag, plugin or mode, whichever identifies the action. The
// tests run in order and the first match wins, so a record with flag "Plugins" keeps its mode even
// if its "Plugin" is "Command". Each match only fills in a line; the record is changed at the end,
// except for plugin commands, which also move a parameter.
void convertKind7(Action* a) {
    const QString flag = text(a, "Flag");
    const QString mode = text(a, "Mode");
    struct Line {
        int type;
        QString m;
        bool clearFlag;
    };
    Line line{-1, QString(), false};
    if (flag == QLatin1String("Send To Back")) line = {560, QStringLiteral("Send2Back"), true};
    else if (flag == QLatin1String("Bring To Front")) line = {544, QStringLiteral("Bring2Front"), true};
    else if (flag == QLatin1String("Capture Profile")) line = {272, mode, true};
    else if (flag == QLatin1String("Playback Profile")) line = {288, mode, true};
    else if (flag == QLatin1String("Hotkey Profile")) line = {304, mode, true};
    else if (flag == QLatin1String("Filebrowser")) line = {464, QStringLiteral("Filebrowser"), true};
    else if (flag == QLatin1String("Master Volume"))
        line = {480, mapped(mode, {{"Tune Up", "Increase"}, {"Tune Down", "Decrease"}}), true};
    else if (flag == QLatin1String("Plugins")) line = {496, mode, true};
    else if (text(a, "Plugin") == QLatin1String("Command")) {
        // The command text moves from "Target" to "PluginCommand" and the mode becomes "Run". It
        // can be read after setType because that keeps the parameters.
        setType(a, 496);
        a->setValue(QStringLiteral("PluginCommand"), text(a, "Target"));
        clearParam(a, "Target");
        clearParam(a, "Plugin");
        finish(a, QStringLiteral("Run"));
        return;
    } else if (flag == QLatin1String("VocameshUser") && mode == QLatin1String("Rename")) line = {416, mode, true};
    else if (mode == QLatin1String("Reload Theme")) line = {528, QStringLiteral("SkinReload"), false};
    else if (flag == QLatin1String("Soundpack")) line = {368, QStringLiteral("Activate"), true};
    // The talk-power group knows only its three modes; this old action
    // granted talk power to the next requester.
    else if (mode == QLatin1String("Grant Next Talk Power")) line = {432, QStringLiteral("GrantNextTalkPower"), false};
    // Without a match the type stays and finish gets an empty mode. The flag is cleared only where
    // the table line says so, which the lines found by mode alone do not.
    if (line.type >= 0) setType(a, line.type);
    if (line.clearFlag) clearParam(a, "Flag");
    finish(a, line.m);
}

// Rewrites one action in place according to its old kind. Every type assigned here or in the two
// helpers is above 8, the smallest being 9, so a converted action falls outside the range
// convertOldHotkeys picks up and is not converted twice.
void convert(Action* a, int kind) {
    const QString mode = text(a, "Mode");
    switch (kind) {
    case 0:
        setType(a, 9);
        return;
    case 1:
        convertKind1(a);
        return;
    case 2: {
        // The mode the description names, so the dispatcher acts on it.
        const bool current = mode == QLatin1String("Server(current tab)");
        setType(a, 16);
        a->setValue(QStringLiteral("Mode"), current ? QStringLiteral("Server (current tab)") : QStringLiteral("Server (new tab)"));
        a->setValue(QStringLiteral("Description"), current ? QStringLiteral("Connect to Server on Current Tab")
                                                           : QStringLiteral("Connect to Server in a New Tab"));
        return;
    }
    case 3:
        if (mode == QLatin1String("Channel") || mode == QLatin1String("Next Channel") ||
            mode == QLatin1String("Previous Channel")) {
            setType(a, 336);
            finish(a, mapped(mode, {{"Channel", "Strict Channel"}}));
        } else if (mode == QLatin1String("Server") || mode == QLatin1String("Next Server") ||
                   mode == QLatin1String("Previous Server")) {
            setType(a, 352);
            finish(a, mapped(mode, {{"Server", "Strict Server"}}));
        } else {
            // Other modes stay in kind 3 with their mode; only the description is looked up again.
            finish(a, mode);
        }
        return;
    case 4:
        setType(a, 512);
        // The mode needs no renaming here and came through setType, so only the description is
        // set.
        a->setValue(QStringLiteral("Description"), HotkeyCatalogue::actionDisplayName(512, mode));
        return;
    case 5: {
        QString m = mode;
        if (text(a, "Flag") == QLatin1String("Reply")) {
            // The reply flag is folded into the mode: "Activate" becomes "ActivateReply" and any
            // other mode "DeactivateReply". Without the flag the mode is kept.
            m = m == QLatin1String("Activate") ? QStringLiteral("ActivateReply") : QStringLiteral("DeactivateReply");
            clearParam(a, "Flag");
        }
        setType(a, 384);
        finish(a, m);
        return;
    }
    case 6:
        setType(a, 448);
        finish(a, mapped(mode, {{"Start", "Activate"}, {"Stop", "Deactivate"}}));
        return;
    case 7:
        convertKind7(a);
        return;
    case 8: {
        // Here the flag, not the old mode, decides: anything but "All Servers" disconnects from
        // the current server.
        const bool all = text(a, "Flag") == QLatin1String("All Servers");
        setType(a, 32);
        a->setValue(QStringLiteral("Mode"), all ? QStringLiteral("All Servers") : QStringLiteral("Current Server"));
        a->setValue(QStringLiteral("Description"),
                    all ? QStringLiteral("Disconnect from All Servers") : QStringLiteral("Disconnect from Current Server"));
        return;
    }
    default:
        return;
    }
}

}  // namespace

// The identifiers seen are collected across all profiles, not per profile. Names come default
// first, so the default profile keeps its identifiers and a later profile holding the same one
// gets a new one. If "{a}" is in the default and in a second profile, only the second is changed
// and saved.
void HotkeySet::repairEventIdentifiers() {
    QSet<QString> seen;
    HotkeySet set;
    for (const QString& name : HotkeyProfileNames::names()) {
        set.clear();
        set.loadProfile(name);
        bool changed = false;
        for (const Pair& p : set.allPairs()) {
            QString id = p.first->getValue(QStringLiteral("EventIdentifier")).toString();
            if (id.isEmpty() || seen.contains(id)) {
                id = QUuid::createUuid().toString(QUuid::WithBraces);
                p.first->setValue(QStringLiteral("EventIdentifier"), id);
                changed = true;
            }
            seen.insert(id);
        }
        if (changed) set.saveProfile(name);
    }
}

// One set is reused for all profiles, so it is cleared before each load; otherwise the hotkeys of
// one profile would be saved into the next. The pairs are changed through their pointers, which is
// why saving the set afterwards stores the converted actions.
bool HotkeySet::convertOldHotkeys() {
    HotkeySet set;
    for (const QString& name : HotkeyProfileNames::names()) {
        set.clear();
        set.loadProfile(name);
        bool changed = false;
        for (const Pair& p : set.allPairs()) {
            // Takes hotkeys with event type 0 out of the searches that count only actions with
            // "Auto" true. This applies whatever the action's kind is, so it comes before the kind
            // test.
            if (p.first->getType() == 0) p.second->setValue(QStringLiteral("Auto"), false);
            bool ok = false;
            const int kind = p.second->getValue(QStringLiteral("Type")).toString().toInt(&ok);
            // A missing or non-numeric "Type" must not pass as kind 0, hence the ok flag: toInt
            // answers 0 on failure. Type 48 is skipped as already new.
            if (!ok || kind < 0 || kind > 8) continue;
            convert(p.second, kind);
            changed = true;
        }
        if (changed) set.saveProfile(name);
    }
    return false;
}
