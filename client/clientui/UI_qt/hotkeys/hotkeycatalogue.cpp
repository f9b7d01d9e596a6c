/*
 * Holds the fixed tables of hotkey actions and answers lookups on them by group number, mode or
 * display text. `kActions` is the source of the action rows, which `actionTable` turns into
 * QString entries once; the other tables are written out in their own functions. Each lookup walks
 * its table from the top and returns the first match, so row order matters wherever a key can
 * repeat. The display texts are kept untranslated, since they serve both as translation keys and
 * as lookup keys; only `groupDisplayName` translates, and it hands back both forms.
 */
#include "hotkeys/hotkeycatalogue.h"

#include <QCoreApplication>

namespace {

// One action as plain literals. Because the table is constexpr, it is ready before any static
// object is built, so `actionTable` can be called at any time during start-up. Group and mode
// together identify a row; a mode alone does not, as "Toggle" occurs in many groups.
struct RawAction {
    bool advanced;
    // The same numbers as in `groupTable`. Both tables now cover the same set of groups, so a new
    // group needs its rows in both.
    int group;
    // Compared letter for letter and never translated; changing one breaks the lookups that pass
    // the old text, and its row in `oppositeModeTable` if it has one.
    const char* mode;
    // Marked with QT_TRANSLATE_NOOP, which only lets the translation tools collect the text; the
    // pointer still leads to the English source.
    const char* displayName;
};

// In the dialog's order; the rows of one group are adjacent.
constexpr RawAction kActions[] = {
    {false, 65520, "Spacer", QT_TRANSLATE_NOOP("HotkeyDialog", "----- Server -----")},
    {false, 16, "Server (current tab)", QT_TRANSLATE_NOOP("HotkeyDialog", "Connect to Server on Current Tab")},
    {false, 16, "Server (new tab)", QT_TRANSLATE_NOOP("HotkeyDialog", "Connect to Server in a New Tab")},
    {false, 32, "Current Server", QT_TRANSLATE_NOOP("HotkeyDialog", "Disconnect from Current Server")},
    {false, 32, "All Servers", QT_TRANSLATE_NOOP("HotkeyDialog", "Disconnect from All Servers")},
    {true, 48, "Activate", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Microphone (current tab)")},
    {true, 48, "Mute", QT_TRANSLATE_NOOP("HotkeyDialog", "Mute Microphone")},
    {true, 48, "Unmute", QT_TRANSLATE_NOOP("HotkeyDialog", "Unmute Microphone")},
    {false, 48, "Toggle", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle Microphone Mute")},
    {true, 48, "ActivateLocalMute", QT_TRANSLATE_NOOP("HotkeyDialog", "Disable Local Mic Mute")},
    {true, 48, "DeactivateLocalMute", QT_TRANSLATE_NOOP("HotkeyDialog", "Enable Local Mic Mute")},
    {true, 48, "ToggleLocalMute", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle Local Mic Mute")},
    {true, 64, "Mute", QT_TRANSLATE_NOOP("HotkeyDialog", "Mute Speaker")},
    {true, 64, "Unmute", QT_TRANSLATE_NOOP("HotkeyDialog", "Unmute Speaker")},
    {false, 64, "Toggle", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle Speaker Mute")},
    {true, 80, "SetAway", QT_TRANSLATE_NOOP("HotkeyDialog", "Set Away")},
    {true, 80, "SetOnline", QT_TRANSLATE_NOOP("HotkeyDialog", "Set Online")},
    {false, 80, "Toggle", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle Away Status")},
    {true, 80, "Toggle With Message", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle Away Status with Message")},
    {true, 256, "Activate", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Channel Commander")},
    {true, 256, "Deactivate", QT_TRANSLATE_NOOP("HotkeyDialog", "Deactivate Channel Commander")},
    {true, 256, "Toggle", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle Channel Commander")},
    {false, 65521, "Spacer", QT_TRANSLATE_NOOP("HotkeyDialog", "----- Self -----")},
    {true, 272, "Activate", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Capture Profile")},
    {true, 272, "Deactivate", QT_TRANSLATE_NOOP("HotkeyDialog", "Deactivate Capture Profile")},
    {true, 272, "Toggle", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle Capture Profile")},
    {true, 288, "Activate", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Playback Profile")},
    {true, 288, "Deactivate", QT_TRANSLATE_NOOP("HotkeyDialog", "Deactivate Playback Profile")},
    {true, 288, "Toggle", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle Playback Profile")},
    {true, 304, "Activate", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Hotkey Profile")},
    {true, 304, "Deactivate", QT_TRANSLATE_NOOP("HotkeyDialog", "Deactivate Hotkey Profile")},
    {false, 320, "Activate", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Push-to-Talk")},
    {true, 320, "Deactivate", QT_TRANSLATE_NOOP("HotkeyDialog", "Deactivate Push-to-Talk")},
    {true, 320, "Toggle", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle Push-to-Talk")},
    {true, 336, "Strict Channel", QT_TRANSLATE_NOOP("HotkeyDialog", "Switch to Channel")},
    {true, 336, "Next Channel", QT_TRANSLATE_NOOP("HotkeyDialog", "Switch to Next Channel (Global)")},
    {true, 336, "Previous Channel", QT_TRANSLATE_NOOP("HotkeyDialog", "Switch to Previous Channel (Global)")},
    {true, 336, "Last Visited Channel", QT_TRANSLATE_NOOP("HotkeyDialog", "Switch to Last Visited Channel")},
    {true, 336, "Next Channel Family", QT_TRANSLATE_NOOP("HotkeyDialog", "Switch to Next Channel (Channel Family)")},
    {true, 336, "Previous Channel Family", QT_TRANSLATE_NOOP("HotkeyDialog", "Switch to Previous Channel (Channel Family)")},
    {true, 336, "Next Channel Level", QT_TRANSLATE_NOOP("HotkeyDialog", "Switch to Next Channel (Same Level)")},
    {true, 336, "Previous Channel Level", QT_TRANSLATE_NOOP("HotkeyDialog", "Switch to Previous Channel (Same Level)")},
    {true, 352, "Strict Server", QT_TRANSLATE_NOOP("HotkeyDialog", "Select Server Tab")},
    {true, 352, "Next Server", QT_TRANSLATE_NOOP("HotkeyDialog", "Select Next Server Tab")},
    {true, 352, "Previous Server", QT_TRANSLATE_NOOP("HotkeyDialog", "Select Previous Server Tab")},
    {true, 368, "Activate", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Soundpack")},
    {true, 368, "Mute", QT_TRANSLATE_NOOP("HotkeyDialog", "Mute Sounds")},
    {true, 368, "Unmute", QT_TRANSLATE_NOOP("HotkeyDialog", "Unmute Sounds")},
    {true, 368, "Toggle", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle Sound Mute")},
    {true, 384, "ActivatePushToWhisper", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Push-To-Whisper")},
    {true, 384, "DeactivatePushToWhisper", QT_TRANSLATE_NOOP("HotkeyDialog", "Deactivate Push-To-Whisper")},
    {true, 384, "ActivateReplyPushToWhisper", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Push-To-Reply to a Whisper")},
    {true, 384, "DeactivateReplyPushToWhisper", QT_TRANSLATE_NOOP("HotkeyDialog", "Deactivate Push-To-Reply to a Whisper")},
    {true, 384, "Activate", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Whisperlist")},
    {true, 384, "Deactivate", QT_TRANSLATE_NOOP("HotkeyDialog", "Deactivate Whisperlist")},
    {true, 384, "ActivateReply", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Reply to a Whisper")},
    {true, 384, "DeactivateReply", QT_TRANSLATE_NOOP("HotkeyDialog", "Deactivate Reply to a Whisper")},
    {true, 384, "ActivateBlock", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Block Incoming Whispers")},
    {true, 384, "DeactivateBlock", QT_TRANSLATE_NOOP("HotkeyDialog", "Deactivate Block Incoming Whispers")},
    {true, 384, "ToggleBlock", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle Block Incoming Whispers")},
    {true, 448, "Activate", QT_TRANSLATE_NOOP("HotkeyDialog", "Start Recording")},
    {true, 448, "Deactivate", QT_TRANSLATE_NOOP("HotkeyDialog", "Stop Recording")},
    {true, 480, "Increase", QT_TRANSLATE_NOOP("HotkeyDialog", "Increase Master Volume")},
    {true, 480, "Decrease", QT_TRANSLATE_NOOP("HotkeyDialog", "Decrease Master Volume")},
    {true, 496, "Activate", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate Plugin")},
    {true, 496, "Deactivate", QT_TRANSLATE_NOOP("HotkeyDialog", "Deactivate Plugin")},
    {true, 496, "Toggle", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle Plugin")},
    {true, 496, "Run", QT_TRANSLATE_NOOP("HotkeyDialog", "Run Plugin Command")},
    {true, 496, "Hotkey", QT_TRANSLATE_NOOP("HotkeyDialog", "Plugin Hotkey")},
    {true, 576, "Activate", QT_TRANSLATE_NOOP("HotkeyDialog", "Stylesheet Helper")},
    {true, 576, "Deactivate", QT_TRANSLATE_NOOP("HotkeyDialog", "Stylesheet Helper")},
    {true, 592, "Activate", QT_TRANSLATE_NOOP("HotkeyDialog", "Activate 3D Sound")},
    {true, 592, "Deactivate", QT_TRANSLATE_NOOP("HotkeyDialog", "Deactivate 3D Sound")},
    {true, 592, "Toggle", QT_TRANSLATE_NOOP("HotkeyDialog", "Toggle 3D Sound")},
    {true, 416, "Rename", QT_TRANSLATE_NOOP("HotkeyDialog", "Change Nickname")},
    {false, 65522, "Spacer", QT_TRANSLATE_NOOP("HotkeyDialog", "----- Misc -----")},
    {true, 432, "GrantNextTalkPower", QT_TRANSLATE_NOOP("HotkeyDialog", "Grant Next User Talk Power")},
    {true, 432, "RequestTalkPower", QT_TRANSLATE_NOOP("HotkeyDialog", "Request Talk Power")},
    {true, 432, "RevokeAllAndGrantNext", QT_TRANSLATE_NOOP("HotkeyDialog", "Revoke All And Grant Next User Talk Power")},
    {true, 464, "Filebrowser", QT_TRANSLATE_NOOP("HotkeyDialog", "Open Filebrowser on Channel")},
    {true, 512, "Autoconnect", QT_TRANSLATE_NOOP("HotkeyDialog", "Disable Autoconnect")},
    {true, 528, "SkinReload", QT_TRANSLATE_NOOP("HotkeyDialog", "Reload Skin")},
    {true, 544, "Bring2Front", QT_TRANSLATE_NOOP("HotkeyDialog", "Bring Client to Front")},
    {true, 560, "Send2Back", QT_TRANSLATE_NOOP("HotkeyDialog", "Send Client to Background")},
};

}  // namespace

namespace HotkeyCatalogue {

// The order here is its own and differs from that of `kActions`: group 352 follows 32 here, but
// comes after 336 there. The names are untranslated source texts, so whoever shows them has to
// translate them. `groupDisplayName` does not read this table.
const QList<HotkeyGroupEntry>& groupTable() {
    static const QList<HotkeyGroupEntry> table = {
        {65520, ""},
        {16, QT_TRANSLATE_NOOP("HotkeyDialog", "Connect to Server")},
        {32, QT_TRANSLATE_NOOP("HotkeyDialog", "Disconnect from Server")},
        {352, QT_TRANSLATE_NOOP("HotkeyDialog", "Select Server Tab")},
        {368, QT_TRANSLATE_NOOP("HotkeyDialog", "Sounds")},
        {480, QT_TRANSLATE_NOOP("HotkeyDialog", "Master Volume")},
        {336, QT_TRANSLATE_NOOP("HotkeyDialog", "Switch to Channel")},
        {464, ""},
        {496, QT_TRANSLATE_NOOP("HotkeyDialog", "Plugins")},
        {65521, ""},
        {272, QT_TRANSLATE_NOOP("HotkeyDialog", "Capture Profile")},
        {288, QT_TRANSLATE_NOOP("HotkeyDialog", "Playback Profile")},
        {304, QT_TRANSLATE_NOOP("HotkeyDialog", "Hotkey Profile")},
        {48, QT_TRANSLATE_NOOP("HotkeyDialog", "Microphone")},
        {64, QT_TRANSLATE_NOOP("HotkeyDialog", "Speaker")},
        {80, QT_TRANSLATE_NOOP("HotkeyDialog", "Away Status")},
        {256, QT_TRANSLATE_NOOP("HotkeyDialog", "Channel Commander")},
        {320, QT_TRANSLATE_NOOP("HotkeyDialog", "Push-to-Talk")},
        {384, QT_TRANSLATE_NOOP("HotkeyDialog", "Whisper")},
        {416, ""},
        {448, QT_TRANSLATE_NOOP("HotkeyDialog", "Recording")},
        {592, QT_TRANSLATE_NOOP("HotkeyDialog", "3D Sound")},
        {65522, ""},
        {432, QT_TRANSLATE_NOOP("HotkeyDialog", "Talk Power")},
        {512, ""},
        {528, ""},
        {544, ""},
        {560, ""},
        {576, ""},
    };
    return table;
}

// The entries keep the row order of `kActions`, on which `groupDisplayName` depends. The returned
// reference stays valid until the program's statics are destroyed, so callers can hold on to it.
const QList<HotkeyActionEntry>& actionTable() {
    // The lambda runs once, on the first call, and the language guarantees that a second thread
    // arriving meanwhile waits for the finished list.
    static const QList<HotkeyActionEntry> table = [] {
        QList<HotkeyActionEntry> t;
        // The texts are read as Latin-1, so a mode or display text in `kActions` must not hold
        // characters outside it.
        for (const RawAction& a : kActions) {
            t.append(HotkeyActionEntry(a.advanced, a.group, QString::fromLatin1(a.mode),
                                       QString::fromLatin1(a.displayName)));
        }
        return t;
    }();
    return table;
}

// The first column repeats display texts of `kActions` and must be changed along with them, or
// `shortDescription` silently falls back. Capitals count: the whisper rows spell "Push-To-", the
// talk row "Push-to-".
const QList<QPair<QString, QString>>& descriptionTable() {
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("Activate Push-To-Whisper"), QStringLiteral("Push-To-Whisper")},
        {QStringLiteral("Activate Push-To-Reply to a Whisper"), QStringLiteral("Push-To-Whisper-Reply")},
        {QStringLiteral("Activate Push-to-Talk"), QStringLiteral("Push-to-Talk")},
    };
    return table;
}

// Each pair stands here twice, once in each direction, because `oppositeMode` searches only the
// first column. A new pair therefore needs two rows; with one, the way back would give
// `kUnknownOpposite`. "Up" and "Down" are the directions of a key trigger, the others mostly modes
// of `kActions`.
const QList<QPair<QString, QString>>& oppositeModeTable() {
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("Up"), QStringLiteral("Down")},
        {QStringLiteral("Down"), QStringLiteral("Up")},
        {QStringLiteral("Activate"), QStringLiteral("Deactivate")},
        {QStringLiteral("Deactivate"), QStringLiteral("Activate")},
        {QStringLiteral("ActivateReply"), QStringLiteral("DeactivateReply")},
        {QStringLiteral("DeactivateReply"), QStringLiteral("ActivateReply")},
        {QStringLiteral("ActivateLocalMute"), QStringLiteral("DeactivateLocalMute")},
        {QStringLiteral("DeactivateLocalMute"), QStringLiteral("ActivateLocalMute")},
        {QStringLiteral("ActivateReplyPushToWhisper"), QStringLiteral("DeactivateReplyPushToWhisper")},
        {QStringLiteral("DeactivateReplyPushToWhisper"), QStringLiteral("ActivateReplyPushToWhisper")},
        {QStringLiteral("ActivatePushToWhisper"), QStringLiteral("DeactivatePushToWhisper")},
        {QStringLiteral("DeactivatePushToWhisper"), QStringLiteral("ActivatePushToWhisper")},
        {QStringLiteral("Stylesheet Helper"), QStringLiteral("Stylesheet Helper")},
    };
    return table;
}

namespace {
// The four tables are built before the program's entry function runs, in
// this order, and never change afterwards. Each is a function-local static
// rather than a plain static: the order in which files build their statics
// is not fixed, and another file's object built before main that read a
// plain table of this file could find it not yet built.
const struct BuiltBeforeMain {
    // The calls are made only for their side effect of building the tables. Code that runs even
    // earlier can still call the functions, as the first call builds the table whoever makes it.
    BuiltBeforeMain() {
        (void)groupTable();
        (void)actionTable();
        (void)descriptionTable();
        (void)oppositeModeTable();
    }
} g_builtBeforeMain;
}  // namespace

// Both parts are needed: "Activate" is "Activate Microphone (current tab)" in group 48 but
// "Activate Push-to-Talk" in group 320. A pair that is not in the table gives back the mode
// itself, so the caller gets some text to show for a mode it does not know. The result is the
// untranslated source text, as `shortDescription` expects it.
QString actionDisplayName(int group, const QString& mode) {
    for (const HotkeyActionEntry& e : actionTable()) {
        if (e.group == group && e.mode == mode) return e.displayName;
    }
    return mode;
}

// Takes the text of the group's first action row, not the name in `groupTable`: group 64 gives
// "Mute Speaker", while `groupTable` says "Speaker". Moving another row to the front of a group in
// `kActions` therefore changes the result. For an unknown group the return value is empty and
// `translated` keeps its old content, so callers should test the return value first.
QString groupDisplayName(int group, QString& translated) {
    for (const HotkeyActionEntry& e : actionTable()) {
        if (e.group == group) {
            // The lookup needs the same bytes as the literal in `kActions`; the trip through
            // QString and back to Latin-1 restores them. If no translation is loaded, Qt returns
            // the source text, so `translated` then equals the return value.
            translated = QCoreApplication::translate(kContext, e.displayName.toLatin1().constData());
            return e.displayName;
        }
    }
    return QString();
}

// Group 48 with "Mute" is advanced, with "Toggle" it is not. A pair without a row counts as not
// advanced, as does an unset action with group 0 or no mode, for which the search is skipped.
bool isAdvancedAction(int group, const QString& mode) {
    if (group == 0 || mode.isEmpty()) return false;
    for (const HotkeyActionEntry& e : actionTable()) {
        if (e.group == group && e.mode == mode) return e.advanced;
    }
    return false;
}

// Expects the untranslated display text; a translated one matches no row and ends in the fallback.
// "Activate Push-to-Talk" becomes "Push-to-Talk", while "Mute Speaker" has no row and yields the
// fallback.
QString shortDescription(const QString& displayName, const QString& fallback) {
    for (const auto& row : descriptionTable()) {
        if (row.first == displayName) return row.second;
    }
    // An empty fallback is returned as a null QString, even if the one passed in was empty but not
    // null.
    return fallback.isEmpty() ? QString() : fallback;
}

// The comparison is exact, capitals included: "ActivateReply" gives "DeactivateReply". Modes
// without a row, such as "Toggle" or "Increase", give the text of `kUnknownOpposite` and not an
// empty string, so a caller has to compare with that constant to notice that there is no opposite.
QString oppositeMode(const QString& text) {
    for (const auto& row : oppositeModeTable()) {
        if (row.first == text) return row.second;
    }
    return QString::fromLatin1(kUnknownOpposite);
}

}  // namespace HotkeyCatalogue
