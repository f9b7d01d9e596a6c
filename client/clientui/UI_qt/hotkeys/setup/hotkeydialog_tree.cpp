// The hotkey dialog's action tree: one row per catalogue group, its actions
// below, and below an action that needs a target one row per possible
// target. Every row that can be chosen carries what OK needs in its data.

#include <QStandardItemModel>
#include <QUuid>

#include <algorithm>

#include "hotkeys/hotkeycatalogue.h"
#include "hotkeys/hotkeyset.h"
#include "pluginsupport.h"
#include "pluginsupport_plugininfo.h"
#include "hotkeys/setup/hotkeydialog.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeytreeroles.h"
#include "widgets/profilemanager.h"
#include "shell/action.h"

using namespace hotkeytree;

namespace {

QStandardItem* fixedRow(const QString& text) {
    auto* row = new QStandardItem(text);
    row->setEditable(false);
    return row;
}

QStandardItem* leafRow(const QString& text, int code, const QString& mode) {
    QStandardItem* row = fixedRow(text);
    row->setData(code, ActionCodeRole);
    row->setData(mode, ModeRole);
    return row;
}

void setItalic(QStandardItem* row) {
    QFont font = row->font();
    font.setItalic(true);
    row->setFont(font);
}

// An editable leaf: the stored text when editing, else the placeholder, in
// italics while adding; `role` keeps the placeholder for OK's comparison.
QStandardItem* editableLeaf(const QString& stored, const QString& placeholder, int role, int code,
                            const QString& mode, bool adding) {
    // Built directly and not through fixedRow(), because the user types into this row and it must
    // keep Qt's default editable flag.
    auto* row = new QStandardItem(stored.isEmpty() ? placeholder : stored);
    row->setData(code, ActionCodeRole);
    row->setData(mode, ModeRole);
    // The role receives the placeholder even when stored text is shown: with a stored "brb" the
    // row reads "brb" while its role holds "<Message>".
    row->setData(placeholder, role);
    if (adding) setItalic(row);
    return row;
}

QString value(const Action* action, const char* name) {
    return action ? action->getValue(QString::fromLatin1(name)).toString() : QString();
}

}  // namespace

// Hands a finished leaf to matchItem() together with the match found so far and keeps the answer
// in m_matchedItem. Call it after the row's roles are set; one added later cannot influence the
// match. While adding, or without an action, it does nothing.
void HotkeyDialog::leafMade(QStandardItem* row) {
    if (!m_editing || !m_action) return;
    // A plug-in hotkey row only stands for hotkeys of its own plug-in.
    if (!row->data(PluginCommandRole).toString().isEmpty() && row->data(PluginIdRole).isValid() &&
        row->data(PluginIdRole).toString() != value(m_action, "Plugin"))
        return;
    // The plug-in test above needs both roles: the "Run" row has a command but no plug-in id, and
    // rows that name just a plug-in have no command, so these still reach matchItem().
    m_matchedItem = matchItem(row, m_matchedItem, *m_action);
}

// Adds one leaf per capture profile under `parent`, plus a last one for all profiles when there
// are two or more. No profile gives no row, one gives a single row, two give three. extraRoles and
// extraValues are paired by index, so extraValues must be at least as long.
void HotkeyDialog::addCaptureProfileRows(QStandardItem* parent, int code, const QString& mode, bool listForAll,
                                         const QList<int>& extraRoles, const QList<QVariant>& extraValues) {
    const QStringList names = ProfileManager::getProfileNames(QStringLiteral("Capture"));
    QStringList entries = names;
    QString marker;
    if (names.size() >= 2) {
        // A fresh UUID stands in the entry list for the all-profiles row, so a profile whose name
        // equals that row's visible text is still treated as a normal profile.
        marker = QUuid::createUuid().toString();
        entries.append(marker);
    }
    for (const QString& entry : entries) {
        QStandardItem* row;
        if (!marker.isEmpty() && entry == marker) {
            row = leafRow(tr("for all Capture Profiles"), code, mode);
            setItalic(row);
            row->setData(marker, AllProfilesMarkerRole);
            // The row's profile is either the list of names, say {"Desk", "Headset"}, or the plain
            // text "All"; the whisper lists use the text, the local mute and group 320 rows the
            // list.
            row->setData(listForAll ? QVariant(names) : QVariant(QStringLiteral("All")), ProfileRole);
        } else {
            row = leafRow(entry, code, mode);
            row->setData(entry, ProfileRole);
        }
        for (int i = 0; i < extraRoles.size(); ++i) row->setData(extraValues.at(i), extraRoles.at(i));
        parent->appendRow(row);
        leafMade(row);
    }
}

// Fills m_model from the catalogue, group by group, and in the same pass looks for the row of the
// hotkey being edited through leafMade(). It appends without emptying the model, so it expects an
// empty one. Named groups get their rows from their actions; groups with an empty name take their
// text from groupDisplayName() and have no action rows.
void HotkeyDialog::buildTree() {
    const hotkeyenv::BookmarkList bookmarks = hotkeyenv::bookmarkList();
    const QStringList channelPaths = hotkeyenv::currentChannelPaths();
    const QList<PluginInfo*> plugins = g_pluginSupport ? g_pluginSupport->plugins() : QList<PluginInfo*>();
    const hotkeyenv::WhisperListEntries whisperLists = hotkeyenv::whisperLists();
    const hotkeyenv::SoundPackList soundPacks = hotkeyenv::soundPacks();

    for (const HotkeyGroupEntry& group : HotkeyCatalogue::groupTable()) {
        const int code = group.id;
        const QString groupName = QString::fromLatin1(group.name);
        QStandardItem* groupRow = fixedRow(groupName.isEmpty() ? QString() : tr(group.name));
        // Groups above 80 start as advanced: 80 does not, 256 does. Case 320 takes the mark back.
        groupRow->setData(code > 80, AdvancedRole);
        // Stays true as long as the group's code has a case below; a default branch clears it, and
        // the group's text is then struck out at the end.
        bool ruled = true;

        if (!groupName.isEmpty()) {
            for (const HotkeyActionEntry& entry : HotkeyCatalogue::actionTable()) {
                if (entry.group != code) continue;
                const QString& mode = entry.mode;
                // Group 320 builds its rows from the "Activate" entry alone; another mode would
                // append a second set of profile rows to the same group row.
                if (code == 320 && mode != QLatin1String("Activate")) continue;
                // No branch of case 384 handles these two modes, so without the skip each would
                // leave an action row with neither a code nor a target below it.
                if (code == 384 && (mode == QLatin1String("DeactivatePushToWhisper") ||
                                    mode == QLatin1String("DeactivateReplyPushToWhisper")))
                    continue;
                const QString actionText = tr(entry.displayName.toLatin1().constData());
                // Stays null for group 320, whose rows hang from the group itself. makeActionLeaf
                // and childLeaf both dereference it, so case 320 must not call them.
                QStandardItem* actionRow = nullptr;
                if (code != 320) {
                    actionRow = fixedRow(actionText);
                    actionRow->setData(entry.advanced, AdvancedRole);
                    groupRow->appendRow(actionRow);
                }
                auto makeActionLeaf = [&] {
                    actionRow->setData(code, ActionCodeRole);
                    actionRow->setData(mode, ModeRole);
                    leafMade(actionRow);
                };
                // The target rows need the action's code and mode to copy.
                auto childLeaf = [&](const QString& text) {
                    // leafMade() is left to the caller, since the target roles are set after this
                    // returns and the match needs them.
                    QStandardItem* row = leafRow(text, code, mode);
                    actionRow->appendRow(row);
                    return row;
                };
                switch (code) {
                case 16:
                    for (const auto& bookmark : bookmarks) {
                        QStandardItem* row = childLeaf(bookmark.first);
                        row->setData(bookmark.first, FlagRole);
                        row->setData(bookmark.second.toString(), UuidRole);
                        leafMade(row);
                    }
                    break;
                case 32: case 64: case 256: case 432: case 448: case 480: case 592:
                    makeActionLeaf();
                    break;
                case 48:
                    if (mode == QLatin1String("ActivateLocalMute") || mode == QLatin1String("DeactivateLocalMute") ||
                        mode == QLatin1String("ToggleLocalMute")) {
                        addCaptureProfileRows(actionRow, code, mode, true, {}, {});
                    } else {
                        makeActionLeaf();
                    }
                    break;
                case 80:
                    if (mode == QLatin1String("Toggle With Message")) {
                        // While editing, the leaf opens with the stored message; if that is empty
                        // it shows the placeholder upright, as only adding sets italics.
                        QStandardItem* row =
                            editableLeaf(m_editing ? value(m_action, "AwayMessage") : QString(), tr("<Message>"),
                                         AwayMessagePlaceholderRole, code, mode, !m_editing);
                        actionRow->appendRow(row);
                        leafMade(row);
                    } else {
                        makeActionLeaf();
                    }
                    break;
                case 272: case 288: case 304: {
                    const QString kind = code == 272   ? QStringLiteral("Capture")
                                         : code == 288 ? QStringLiteral("Playback")
                                                       : QStringLiteral("Hotkeys");
                    for (const QString& name : ProfileManager::getProfileNames(kind)) {
                        QStandardItem* row = childLeaf(name);
                        row->setData(name, ProfileRole);
                        leafMade(row);
                    }
                    break;
                }
                case 320: {
                    addCaptureProfileRows(groupRow, code, mode, true, {FixedDirectionRole}, {true});
                    groupRow->setData(false, AdvancedRole);
                    break;
                }
                case 336:
                case 352:
                    if (code == 336 && mode == QLatin1String("Strict Channel")) {
                        for (const QString& path : channelPaths) {
                            // Only the visible text loses its backslashes: the path
                            // "Lobby\/Bar/Desk" is shown as "Lobby/Bar/Desk". The leaves below
                            // keep the escaped path in FlagRole, where a channel boundary can
                            // still be told from a slash within a name.
                            QStandardItem* listRow = fixedRow(QString(path).remove(QLatin1Char('\\')));
                            actionRow->appendRow(listRow);
                            QStandardItem* current = leafRow(tr("on Current Server"), code, mode);
                            current->setData(tr("Current Server"), TargetRole);
                            current->setData(path, FlagRole);
                            listRow->appendRow(current);
                            leafMade(current);
                            for (const auto& bookmark : bookmarks) {
                                QStandardItem* row = leafRow(tr("on ") + bookmark.first, code, mode);
                                // FlagRole holds the channel path for this action, so the server's
                                // name goes to TargetRole; "Strict Server" below has no path and
                                // puts the bookmark name in FlagRole.
                                row->setData(bookmark.first, TargetRole);
                                row->setData(bookmark.second.toString(), UuidRole);
                                row->setData(path, FlagRole);
                                listRow->appendRow(row);
                                leafMade(row);
                            }
                        }
                    } else if (code == 352 && mode == QLatin1String("Strict Server")) {
                        for (const auto& bookmark : bookmarks) {
                            QStandardItem* row = childLeaf(bookmark.first);
                            row->setData(bookmark.first, FlagRole);
                            row->setData(bookmark.second.toString(), UuidRole);
                            leafMade(row);
                        }
                    } else {
                        makeActionLeaf();
                    }
                    break;
                case 368:
                    if (mode == QLatin1String("Activate")) {
                        for (const auto& pack : soundPacks) {
                            QStandardItem* row = childLeaf(pack.second);
                            row->setData(pack.first, SoundPackRole);
                            leafMade(row);
                        }
                    } else {
                        makeActionLeaf();
                    }
                    break;
                case 384:
                    if (mode == QLatin1String("ActivateReplyPushToWhisper") || mode == QLatin1String("ActivateReply") ||
                        mode == QLatin1String("DeactivateReply")) {
                        // The reply actions offer no choice of profile and carry "All". Both roles
                        // go in before makeActionLeaf(), which already runs the match.
                        actionRow->setData(QStringLiteral("All"), ProfileRole);
                        actionRow->setData(mode == QLatin1String("ActivateReplyPushToWhisper"), FixedDirectionRole);
                        makeActionLeaf();
                    } else if (mode == QLatin1String("ActivateBlock") || mode == QLatin1String("DeactivateBlock") ||
                               mode == QLatin1String("ToggleBlock")) {
                        makeActionLeaf();
                    } else if (mode == QLatin1String("ActivatePushToWhisper") || mode == QLatin1String("Activate") ||
                               mode == QLatin1String("Deactivate")) {
                        // One row per list; below it the capture profiles
                        // the list whispers with.
                        const bool held = mode == QLatin1String("ActivatePushToWhisper");
                        for (const auto& list : whisperLists) {
                            const QString id = list.first.toString();
                            QStandardItem* listRow = fixedRow(list.second);
                            listRow->setData(id, UuidRole);
                            actionRow->appendRow(listRow);
                            // The list row carries only its id, no code or mode, so without any
                            // capture profile the whisper list is shown but has no leaf. The extra
                            // roles copy its name and id to each profile row.
                            addCaptureProfileRows(listRow, code, mode, false,
                                                  {FlagRole, UuidRole, FixedDirectionRole}, {list.second, id, held});
                        }
                    }
                    break;
                case 496:
                    if (mode == QLatin1String("Hotkey")) {
                        for (PluginInfo* plugin : plugins) {
                            if (!plugin || plugin->m_hotkeys.isEmpty()) continue;
                            const QString id = plugin->pluginID();
                            QStandardItem* listRow = fixedRow(id);
                            actionRow->appendRow(listRow);
                            QStringList keywords = plugin->m_hotkeys.keys();
                            // Sorted by keyword, not by the description the user sees, so the rows
                            // keep one order however keys() returns them.
                            std::sort(keywords.begin(), keywords.end());
                            for (const QString& keyword : keywords) {
                                const QString description = plugin->m_hotkeys.value(keyword);
                                QStandardItem* row = leafRow(description, code, mode);
                                row->setData(id, PluginIdRole);
                                row->setData(keyword, PluginCommandRole);
                                // Reuses the role that holds the all-profiles marker on capture
                                // profile rows; here it is the description, so read it together
                                // with the action's group.
                                row->setData(description, AllProfilesMarkerRole);
                                listRow->appendRow(row);
                                leafMade(row);
                            }
                        }
                    } else if (mode == QLatin1String("Run")) {
                        // PluginCommandRole holds the placeholder here, where a "Hotkey" row holds
                        // its keyword. No PluginIdRole is set, which keeps leafMade() from
                        // comparing plug-ins for this row.
                        QStandardItem* row =
                            editableLeaf(m_editing ? value(m_action, "PluginCommand") : QString(), tr("<Command>"),
                                         PluginCommandRole, code, mode, !m_editing);
                        actionRow->appendRow(row);
                        leafMade(row);
                    } else {
                        for (PluginInfo* plugin : plugins) {
                            if (!plugin) continue;
                            QStandardItem* row = childLeaf(plugin->pluginID());
                            row->setData(plugin->pluginID(), PluginIdRole);
                            leafMade(row);
                        }
                    }
                    break;
                default:
                    ruled = false;
                    break;
                }
            }
        } else {
            QString display;
            const QString first = groupDisplayName(code, display);
            QString firstMode;
            // These groups have no action rows, so the first catalogue entry of the group supplies
            // the mode; it stays empty when there is none.
            for (const HotkeyActionEntry& entry : HotkeyCatalogue::actionTable()) {
                if (entry.group == code) {
                    firstMode = entry.mode;
                    break;
                }
            }
            groupRow->setText(display);
            switch (code) {
            case 65520: case 65521: case 65522:
                groupRow->setData(true, SeparatorRole);
                break;
            case 464: {
                QStringList paths = channelPaths;
                const QString target = m_editing ? value(m_action, "Target") : QString();
                // The edited hotkey may name a channel that the current server lacks. Its path is
                // put first so that a row exists to match: {"A", "B"} with the target "C" gives
                // "C", "A", "B".
                if (!target.isEmpty() && !paths.contains(target)) paths.prepend(target);
                for (const QString& path : paths) {
                    QStandardItem* row = leafRow(path, code, firstMode);
                    row->setData(path, TargetRole);
                    groupRow->appendRow(row);
                    leafMade(row);
                }
                break;
            }
            case 416:
            case 576: {
                const QString defaultText = code == 416 ? tr("<VocameshUser>") : QStringLiteral("background: red;");
                const QString target = m_editing ? value(m_action, "Target") : QString();
                QStandardItem* row = editableLeaf(target, defaultText, TargetRole, code, firstMode, !m_editing);
                // When editing, the row's target is the stored text, not the
                // default: the match below compares it with the hotkey's
                // "Target", and a nickname edited too short falls back to it.
                // With the default there the edited hotkey had no row (OK
                // stayed disabled) and a short edit stored "<VocameshUser>".
                if (!target.isEmpty()) row->setData(target, TargetRole);
                if (code == 576) row->setData(true, FixedDirectionRole);
                groupRow->appendRow(row);
                leafMade(row);
                break;
            }
            case 512: case 528: case 544: case 560:
                groupRow->setData(code, ActionCodeRole);
                groupRow->setData(firstMode, ModeRole);
                leafMade(groupRow);
                break;
            default:
                ruled = false;
                break;
            }
            Q_UNUSED(first);
        }
        // Strikes out a group whose code met a default branch; none of its rows got a code or went
        // through leafMade().
        if (!ruled) {
            QFont font = groupRow->font();
            font.setStrikeOut(true);
            groupRow->setFont(font);
        }
        // The group joins the model only now, so during the leafMade() calls above its items had
        // no model and their index() was invalid; work with item pointers there. From here on the
        // model owns the whole branch.
        m_model->appendRow(groupRow);
    }
}
