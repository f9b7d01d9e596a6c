#pragma once
// The item data roles of the hotkey dialog's action tree. The numbers are
// fixed: the tree's builder, its filter and delegate and the dialog's OK all
// read them.

#include <QString>
#include <Qt>

namespace hotkeytree {

enum Role {
    ActionCodeRole = Qt::UserRole,  // 32: action type; 0/absent: cannot be chosen
    ModeRole = 33,
    FlagRole = 34,
    ProfileRole = 35,
    UuidRole = 36,
    TargetRole = 37,
    SoundPackRole = 38,
    PluginIdRole = 39,
    AllProfilesMarkerRole = 43,  // also a plug-in hotkey's description
    PluginCommandRole = 44,
    AdvancedRole = 45,
    FixedDirectionRole = 47,
    SeparatorRole = 48,
    AwayMessagePlaceholderRole = 49,
};

// Where the tree's failed checks say they come from.
inline constexpr char kSourceFile[] = "client/clientui/UI_qt/setup/hotkeydialog";

}  // namespace hotkeytree
