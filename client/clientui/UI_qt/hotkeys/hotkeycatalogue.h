#pragma once
// What a hotkey can do: the action groups (an action's type code), the modes
// of each group (its "Mode"), English display names, which actions are
// advanced, the dialog's order, short names of the push-to-talk style
// actions and the press/release opposites. Constant tables, read-only after
// static initialisation; safe on every thread.
//
// The hotkey dialog and the Hotkeys page expose these lookups under their
// own names and forward here.

#include <QList>
#include <QPair>
#include <QString>

struct HotkeyActionEntry {
    HotkeyActionEntry(bool advanced, int group, const QString& mode, const QString& displayName)
        : advanced(advanced), group(group), mode(mode), displayName(displayName) {}
    bool advanced;
    int group;
    QString mode;
    QString displayName;
};

struct HotkeyGroupEntry {
    int id;
    const char* name;  // empty: listed by the display name of its first action
};

namespace HotkeyCatalogue {

// Translation context of every group and action name.
inline constexpr const char* kContext = "HotkeyDialog";
// Answer of oppositeMode for a text without a partner.
inline constexpr const char* kUnknownOpposite = "<unknown>";

const QList<HotkeyGroupEntry>& groupTable();
const QList<HotkeyActionEntry>& actionTable();
const QList<QPair<QString, QString>>& descriptionTable();
const QList<QPair<QString, QString>>& oppositeModeTable();

// The display name of (group, mode), else the mode itself.
QString actionDisplayName(int group, const QString& mode);
// The untranslated display name of the group's first action (its
// translation goes to `translated`); a null text, `translated` untouched,
// for a group without entries.
QString groupDisplayName(int group, QString& translated);
bool isAdvancedAction(int group, const QString& mode);
// The short name of a display name, else `fallback` (a null text when the
// fallback is empty).
QString shortDescription(const QString& displayName, const QString& fallback = QString());
// The partner of a direction or mode, else "<unknown>".
QString oppositeMode(const QString& text);

}  // namespace HotkeyCatalogue
