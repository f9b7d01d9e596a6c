// The view's context actions: the one fixed set the tree's menus, the main
// window's menus and the toolbar share, and the rules that decide which of
// them are enabled.

#include "serverview.h"
#include "contextactionindex.h"

#include <QAction>
#include <QMenu>

#include <initializer_list>
#include <iterator>

#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "seams/serverviewseams.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"
#include "treeitem.h"
#include "treeview.h"

using namespace contextaction;

namespace {

// Where an action lives: its place in the array, or one of the two members.
constexpr int kServerGroupsDialogSlot = -1;
// Both slot values are negative and differ from each other, since createContextActions() tells an
// array index from a member by the sign alone. A further action kept in a member needs its own
// negative value, and its own branch there too.
constexpr int kCreateSpacerSlot = -2;

// One row per action, holding only constants, so the whole table is built at compile time.
// createContextActions() is the reader that turns a row into a QAction, its connection and its
// place in the view.
struct ActionSpec {
    // The position in m_contextActions, independent of the row's position in the table: the row
    // with index 55 directly follows the one with 47. Renumbering a row moves the action away from
    // the index that updateContextActions() and contextAction() callers use.
    int index;
    // Untranslated source text. QT_TRANSLATE_NOOP only marks it for extraction, and tr() looks it
    // up when the action is created, so the context in the macro must stay "ServerView" for the
    // lookup to match.
    const char* text;
    const char* tip;
    const char* icon;
    bool sized;       // icon made of the 16x16_ and 24x24_ variants
    // Resolved at run time through the meta-object, so a misspelled name still compiles and just
    // fails the lookup. Two rows may name the same slot, as requesting and cancelling talk power
    // do with onRequestClientTalkPower().
    const char* slot; // the view's slot, by its normalized signature
    // The code under which the action is entered in m_actionsByCode. Codes must differ from row to
    // row, or two actions would compete for one entry.
    int key;          // 0: not offered to the toolbar customization
    bool bold;
    // Also selects the signal form: a checkable row is connected through triggered(bool), so its
    // slot is written with a bool parameter, as in onChannelCommander(bool).
    bool checkable;
};

// In creation order; texts and tips are translated in the view's context.
constexpr ActionSpec kActions[] = {
    {0, QT_TRANSLATE_NOOP("ServerView", "&Client Connection Info"), QT_TRANSLATE_NOOP("ServerView", "Retrieve client connection information"), "info.png", true, "onClientConnectionInfoRequest()", 0x3070022, false, false},
    {1, QT_TRANSLATE_NOOP("ServerView", "&Server Connection Info"), QT_TRANSLATE_NOOP("ServerView", "Retrieve server connection infomation"), "info.png", true, "onServerConnectionInfoRequest()", 0x3080023, false, false},
    {2, QT_TRANSLATE_NOOP("ServerView", "&Switch to Channel"), QT_TRANSLATE_NOOP("ServerView", "Switch into the selected channel"), "16x16_channel_switch.png", false, "onSwitchChannelRequest()", 0, true, false},
    {3, QT_TRANSLATE_NOOP("ServerView", "S&ubscribe to Channel"), QT_TRANSLATE_NOOP("ServerView", "Display the occupants of this channel"), "subscribe_to_channel.png", true, "onSubscribeChannelRequest()", 0x3060024, false, false},
    {4, QT_TRANSLATE_NOOP("ServerView", "S&ubscribe to All Channels"), QT_TRANSLATE_NOOP("ServerView", "Display the occupants of all channels on this server"), "subscribe_to_all_channels.png", true, "onSubscribeAllChannelRequest()", 0x3060025, false, false},
    {5, QT_TRANSLATE_NOOP("ServerView", "U&nsubscribe from Channel"), QT_TRANSLATE_NOOP("ServerView", "Discontinue displaying the occupants of this channel"), "unsubscribe_from_channel.png", true, "onUnsubscribeChannelRequest()", 0x3060026, false, false},
    {6, QT_TRANSLATE_NOOP("ServerView", "U&nsubscribe from All Channels"), QT_TRANSLATE_NOOP("ServerView", "Discontinue displaying the occupants of all channels on this server"), "unsubscribe_from_all_channels.png", true, "onUnsubscribeAllChannelRequest()", 0x3060027, false, false},
    {7, QT_TRANSLATE_NOOP("ServerView", "S&ubscribe to Channel Family"), QT_TRANSLATE_NOOP("ServerView", "Display the occupants of this channel and all subchannels"), "subscribe_to_all_channels.png", true, "onSubscribeChannelFamilyRequest()", 0x3060028, false, false},
    {8, QT_TRANSLATE_NOOP("ServerView", "U&nsubscribe from Channel Family"), QT_TRANSLATE_NOOP("ServerView", "Discontinue displaying the occupants of this channel and all subchannels"), "unsubscribe_from_all_channels.png", true, "onUnsubscribeChannelFamilyRequest()", 0x3060029, false, false},
    {9, QT_TRANSLATE_NOOP("ServerView", "&Create Channel"), QT_TRANSLATE_NOOP("ServerView", "Create a new channel"), "channel_create.png", true, "onCreateChannelRequest()", 0x306002A, false, false},
    {10, QT_TRANSLATE_NOOP("ServerView", "C&reate Sub-Channel"), QT_TRANSLATE_NOOP("ServerView", "Create a new subchannel"), "channel_create_sub.png", true, "onCreateSubChannelRequest()", 0x306002B, false, false},
    {11, QT_TRANSLATE_NOOP("ServerView", "&Edit Channel"), QT_TRANSLATE_NOOP("ServerView", "Change the properties of this channel"), "channel_edit.png", true, "onEditChannelRequest()", 0x3060021, false, false},
    {12, QT_TRANSLATE_NOOP("ServerView", "&Delete Channel"), QT_TRANSLATE_NOOP("ServerView", "Delete the selected channel"), "channel_delete.png", true, "onDeleteChannelRequest()", 0x306002C, false, false},
    {13, QT_TRANSLATE_NOOP("ServerView", "&Open Text Chat"), QT_TRANSLATE_NOOP("ServerView", "Open a new chat tab for this client"), "16x16_player_chat.png", false, "onOpenChatRequest()", 0, true, false},
    {14, QT_TRANSLATE_NOOP("ServerView", "&Kick Client from Channel"), QT_TRANSLATE_NOOP("ServerView", "Kick the selected client from this channel"), "kick_from_channel.png", true, "onKickClientFromChannelRequest()", 0x307002D, false, false},
    {15, QT_TRANSLATE_NOOP("ServerView", "&Kick Client from Server"), QT_TRANSLATE_NOOP("ServerView", "Kick the selected client from this server"), "kick_from_server.png", true, "onKickClientFromServerRequest()", 0x307002E, false, false},
    {16, QT_TRANSLATE_NOOP("ServerView", "&Poke Client"), QT_TRANSLATE_NOOP("ServerView", "Get the attention of the selected client"), "poke.png", true, "onClientPokeRequest()", 0x307002F, false, false},
    {17, QT_TRANSLATE_NOOP("ServerView", "Expand All"), QT_TRANSLATE_NOOP("ServerView", "Expand all channels"), "channel_expand_all.png", true, "onExpandAll()", 0x3090030, false, false},
    {18, QT_TRANSLATE_NOOP("ServerView", "Collapse All"), QT_TRANSLATE_NOOP("ServerView", "Collapse all channels"), "channel_collapse_all.png", true, "onCollapseAll()", 0x3090031, false, false},
    {19, QT_TRANSLATE_NOOP("ServerView", "Expand Subchannels"), QT_TRANSLATE_NOOP("ServerView", "Expand all subchannels"), "channel_expand_all.png", true, "onExpandSubchannels()", 0x3090033, false, false},
    {20, QT_TRANSLATE_NOOP("ServerView", "Collapse Subchannels"), QT_TRANSLATE_NOOP("ServerView", "Collapse all subchannels"), "channel_collapse_all.png", true, "onCollapseSubchannels()", 0x3090032, false, false},
    {21, QT_TRANSLATE_NOOP("ServerView", "&Change Nickname"), QT_TRANSLATE_NOOP("ServerView", "Change your nickname on this server"), "16x16_change_nickname.png", false, "onClientRenameRequest()", 0, false, false},
    {22, QT_TRANSLATE_NOOP("ServerView", "&Join Channel of Client"), QT_TRANSLATE_NOOP("ServerView", "Join the channel of this client"), "16x16_channel_switch.png", false, "onJoinClientChannelRequest()", 0, false, false},
    {23, QT_TRANSLATE_NOOP("ServerView", "&Move Client to own Channel"), QT_TRANSLATE_NOOP("ServerView", "Move this client to your own channel"), "16x16_check_update.png", false, "onMoveClientToOwnChannelRequest()", 0, false, false},
    {24, QT_TRANSLATE_NOOP("ServerView", "&Find Client in Channel Tree"), QT_TRANSLATE_NOOP("ServerView", "Find and select this client in the channel tree"), "16x16_channel_switch.png", false, "onScrollToThisClient()", 0, false, false},
    {25, QT_TRANSLATE_NOOP("ServerView", "Open File Browser"), QT_TRANSLATE_NOOP("ServerView", "Open the File Browser for this channel to share files"), "filetransfer.png", true, "onFileBrowserRequest()", 0x3060034, false, false},
    {26, QT_TRANSLATE_NOOP("ServerView", "Setup 3D Sound"), QT_TRANSLATE_NOOP("ServerView", "Configure 3D sound for this channel"), "3d_sound.png", true, "onSetup3DSound()", 0x3060035, false, false},
    {27, QT_TRANSLATE_NOOP("ServerView", "Set Avatar"), QT_TRANSLATE_NOOP("ServerView", "Select and upload your avatar"), "16x16_upload_avatar.png", false, "onSelectAvatar()", 0x307004F, false, false},
    {28, QT_TRANSLATE_NOOP("ServerView", "Delete Avatar"), QT_TRANSLATE_NOOP("ServerView", "Delete own avatar"), "16x16_delete_avatar.png", false, "onDeleteAvatar()", 0x3070050, false, false},
    {29, QT_TRANSLATE_NOOP("ServerView", "Delete Users Avatar"), QT_TRANSLATE_NOOP("ServerView", "Delete users avatar"), "16x16_delete_avatar.png", false, "onDeleteAvatarOther()", 0x3070051, false, false},
    {30, QT_TRANSLATE_NOOP("ServerView", "Mute Client"), QT_TRANSLATE_NOOP("ServerView", "Mute this client"), "input_muted_local.png", true, "onMuteClient()", 0x3070036, false, false},
    {31, QT_TRANSLATE_NOOP("ServerView", "Unmute Client"), QT_TRANSLATE_NOOP("ServerView", "Unmute this client"), "input_muted_local.png", true, "onUnmuteClient()", 0x3070037, false, false},
    {32, QT_TRANSLATE_NOOP("ServerView", "Permissions Overview"), QT_TRANSLATE_NOOP("ServerView", "Display permissions overview"), "permission_overview.png", true, "onPermissionOverviewRequest()", 0x3070038, false, false},
    {33, QT_TRANSLATE_NOOP("ServerView", "Add as Friend"), QT_TRANSLATE_NOOP("ServerView", "Add this client to the Contact Manager as Friend"), "16x16_add_friend.png", false, "onAddToFriendList()", 0x3070049, false, false},
    {34, QT_TRANSLATE_NOOP("ServerView", "Add as Blocked"), QT_TRANSLATE_NOOP("ServerView", "Add this client to the Contact Manager as Blocked"), "16x16_add_foe.png", false, "onAddToFoeList()", 0x307004A, false, false},
    {35, QT_TRANSLATE_NOOP("ServerView", "Remove from Contacts"), QT_TRANSLATE_NOOP("ServerView", "Remove this client from the Contacts List"), "16x16_remove_friend.png", false, "onRemoveFromFriendFoeList()", 0x307004B, false, false},
    {36, QT_TRANSLATE_NOOP("ServerView", "Edit in Contacts"), QT_TRANSLATE_NOOP("ServerView", "Open the Contact Manager and edit this client"), "16x16_edit_friend_foe_status.png", false, "onEditInFriendFoeList()", 0, false, false},
    {37, QT_TRANSLATE_NOOP("ServerView", "Request Talk Power"), QT_TRANSLATE_NOOP("ServerView", "Request talk power"), "request_talk_power.png", true, "onRequestClientTalkPower()", 0x3070039, false, false},
    {38, QT_TRANSLATE_NOOP("ServerView", "Cancel Talk Power Request"), QT_TRANSLATE_NOOP("ServerView", "Cancel talk power request"), "request_talk_power_cancel.png", true, "onRequestClientTalkPower()", 0x307003A, false, false},
    {39, QT_TRANSLATE_NOOP("ServerView", "Client Permissions"), QT_TRANSLATE_NOOP("ServerView", "Modify client permissions"), "16x16_permissions_clients.png", false, "onClientPermissions()", 0, false, false},
    {40, QT_TRANSLATE_NOOP("ServerView", "Channel Permissions"), QT_TRANSLATE_NOOP("ServerView", "Modify channel permissions"), "16x16_permissions_channels.png", false, "onChannelPermissions()", 0, false, false},
    {41, QT_TRANSLATE_NOOP("ServerView", "Channel Client Permissions"), QT_TRANSLATE_NOOP("ServerView", "Modify channel client permissions"), "16x16_permissions_channel_client.png", false, "onChannelClientPermissions()", 0, false, false},
    {42, QT_TRANSLATE_NOOP("ServerView", "Make a Complaint"), QT_TRANSLATE_NOOP("ServerView", "Make a complaint about this client to the server admin"), "send_complaint.png", true, "onRequestComplain()", 0x307003B, false, false},
    {43, QT_TRANSLATE_NOOP("ServerView", "&Ban Client"), QT_TRANSLATE_NOOP("ServerView", "Ban the selected client"), "ban_client.png", true, "onClientBanRequest()", 0x307003C, false, false},
    {44, QT_TRANSLATE_NOOP("ServerView", "&Change Description"), QT_TRANSLATE_NOOP("ServerView", "Edit this clients description"), "edit.png", true, "onClientDescriptionRequest()", 0x307003D, false, false},
    {45, QT_TRANSLATE_NOOP("ServerView", "&Priority Speaker"), QT_TRANSLATE_NOOP("ServerView", "Assign or remove Priority Speaker permissions to this client in this channel"), "capture.png", true, "onSetPrioritySpeakerRequest(bool)", 0x307003E, false, true},
    {46, QT_TRANSLATE_NOOP("ServerView", "Change &Volume"), QT_TRANSLATE_NOOP("ServerView", "Adjust voice volume of this client"), "volume.png", true, "onSetClientVolumeRequest()", 0x307003F, false, false},
    {47, QT_TRANSLATE_NOOP("ServerView", "Edit Virtual Server"), QT_TRANSLATE_NOOP("ServerView", "Edit virtual server settings"), "virtualserver_edit.png", true, "onEditVirtualServer()", 0x3080040, false, false},
    {55, QT_TRANSLATE_NOOP("ServerView", "Add Temporary Password"), QT_TRANSLATE_NOOP("ServerView", "Add temporary server password"), "16x16_temp_server_password_add.png", false, "onAddTempPassword()", 0, false, false},
    {56, QT_TRANSLATE_NOOP("ServerView", "Temporary Passwords"), QT_TRANSLATE_NOOP("ServerView", "Manage temporary server passwords"), "16x16_temp_server_password.png", false, "onTempPasswords()", 0, false, false},
    // Granting and revoking act once; they carry no check mark.
    {48, QT_TRANSLATE_NOOP("ServerView", "Grant Talk Power"), QT_TRANSLATE_NOOP("ServerView", "Grant talk power to this client"), "is_talker.png", true, "onGrantTalkPower()", 0x3070041, false, false},
    {50, QT_TRANSLATE_NOOP("ServerView", "Revoke Talk Power"), QT_TRANSLATE_NOOP("ServerView", "Revoke talk power from this client"), "revoke_talker.png", true, "onRevokeTalkPower()", 0x3070043, false, false},
    {49, QT_TRANSLATE_NOOP("ServerView", "Grant Next Requested Talk Power"), QT_TRANSLATE_NOOP("ServerView", "Grant talk power to the next requesting client in your current channel"), "is_talker.png", true, "onGrantNextTalkPower()", 0x3060042, false, false},
    {51, QT_TRANSLATE_NOOP("ServerView", "Revoke All and Grant Next Requested Talk Power"), QT_TRANSLATE_NOOP("ServerView", "Revokes talk power from everyone and grants it to the next requesting client in your current channel"), "is_talker.png", true, "onRevokeAllAndGrantNextTalkPower()", 0x3060053, false, false},
    {52, QT_TRANSLATE_NOOP("ServerView", "View Icons"), QT_TRANSLATE_NOOP("ServerView", "View servergroup and channelgroup icons of this virtual server"), "group_300.png", false, "onViewIcons()", 0, false, false},
    {kServerGroupsDialogSlot, QT_TRANSLATE_NOOP("ServerView", "Server Groups Dialog"), QT_TRANSLATE_NOOP("ServerView", "Handle servergroups for current client"), "16x16_permissions_server_groups.png", false, "onOpenServerGroupDialog()", 0, false, false},
    {53, QT_TRANSLATE_NOOP("ServerView", "Channel Groups of Client"), QT_TRANSLATE_NOOP("ServerView", "Display channel groups of specified client"), "16x16_permissions_channel_groups.png", false, "onShowChannelGroupsOfClient()", 0, false, false},
    {54, QT_TRANSLATE_NOOP("ServerView", "&Channel Commander"), QT_TRANSLATE_NOOP("ServerView", "Assign or remove Channel Commander status to this client"), "channel_commander.png", true, "onChannelCommander(bool)", 0x307004D, false, true},
    {kCreateSpacerSlot, QT_TRANSLATE_NOOP("ServerView", "Create &Spacer"), QT_TRANSLATE_NOOP("ServerView", "Create a new spacer"), "channel_create.png", true, "onCreateSpacer()", 0x3060045, false, false},
};
// The two extra rows are the actions kept in members: 59 rows stand for 57 array entries plus 2.
// The check counts rows only, so when adding one, raise kContextActionCount and give the row an
// unused index; a repeated index would overwrite one entry and leave another unfilled.
static_assert(std::size(kActions) == ServerView::kContextActionCount + 2);


// Servers from this build on want a permission for talk-power requests.
constexpr quint64 kTalkRequestPermissionBuild = 1331196697;

// Creating a channel takes at least one permission from this list and at least one from
// kCreateCodecs; hasCreatePermissions() tests the two lists separately.
const char* const kCreateKinds[] = {"b_channel_create_temporary", "b_channel_create_semi_permanent",
                                    "b_channel_create_permanent"};
const char* const kCreateCodecs[] = {
    "b_channel_create_modify_with_codec_speex8",    "b_channel_create_modify_with_codec_speex16",
    "b_channel_create_modify_with_codec_speex32",   "b_channel_create_modify_with_codec_celtmono48",
    "b_channel_create_modify_with_codec_opusvoice", "b_channel_create_modify_with_codec_opusmusic"};

}  // namespace

// Bounds-checked access for callers outside the table's own code. An index below 0 or from
// kContextActionCount up gives nullptr, so the two actions kept in members can't be reached this
// way, not even by their negative slot values.
QAction* ServerView::contextAction(int index) const
{
    return index >= 0 && index < kContextActionCount ? m_contextActions[index] : nullptr;
}

// Connects by signature text and reports whether it worked, so the caller can try another form.
// Both ends are looked up first, which turns a missing slot or signal into a quiet false instead
// of a runtime warning from QObject::connect.
bool ServerView::connectByName(QObject* sender, const char* signal, const char* slot)
{
    // Lookup in the meta-object compares exact text, so spacing and const-reference spelling have
    // to be brought to Qt's normalized form first. The prefixes "2" and "1" added below are what
    // the SIGNAL and SLOT macros would put in front.
    const QByteArray slotSig = QMetaObject::normalizedSignature(slot);
    if (metaObject()->indexOfSlot(slotSig.constData()) < 0) return false;
    const QByteArray signalSig = QMetaObject::normalizedSignature(signal);
    if (sender->metaObject()->indexOfSignal(signalSig.constData()) < 0) return false;
    // The string form checks that the arguments fit.
    return static_cast<bool>(
        QObject::connect(sender, ("2" + signalSig).constData(), this, ("1" + slotSig).constData()));
}

// Builds the whole set in one pass, and has to run before updateContextActions() can do anything.
// It is meant for one run per view: another would create a second set and replace the stored
// pointers, while menus still holding the first set would no longer follow the enabling rules.
void ServerView::createContextActions()
{
    for (const ActionSpec& spec : kActions) {
        const QString iconName = QString::fromLatin1(spec.icon);
        const QIcon icon = spec.sized ? IconManager::getSizedIcon(iconName) : IconManager::getIcon(iconName);
        // The view is the parent and so owns the action; menus and toolbars that show it only
        // borrow it, and it is deleted with the view.
        auto* action = new QAction(icon, tr(spec.text), this);
        action->setStatusTip(tr(spec.tip));
        if (spec.bold) setActionFontStyle(action, true, false);
        if (spec.checkable) action->setCheckable(true);

        // A slot the view does not have (yet) leaves the action unconnected;
        // a slot taking the checked state gets it.
        const QByteArray slot(spec.slot);
        // Attempts run from the exact form to looser ones, and each later one is guarded by
        // !connected. Without that guard an action could end up with two connections and run its
        // slot twice per click.
        bool connected = spec.checkable ? connectByName(action, "triggered(bool)", spec.slot)
                                        : connectByName(action, "triggered()", spec.slot);
        // Second attempt, for a slot declared with a bool although the table lists it without one.
        // The closing bracket is cut off and "bool)" appended: "onExpandAll()" has 13 characters,
        // the first 12 are "onExpandAll(", and the result is "onExpandAll(bool)". Signatures that
        // already have a parameter don't end in "()" and skip this.
        if (!connected && slot.endsWith("()")) {
            const QByteArray withBool = slot.left(slot.size() - 1) + "bool)";
            connected = connectByName(action, "triggered(bool)", withBool.constData());
        }
        // Last attempt for the two talk power slots, which take an argument that triggered cannot
        // supply. The lambda passes 0 instead. With the view as context object, Qt drops the
        // connection when the view is destroyed.
        if (!connected && slot == "onGrantTalkPower()")
            connect(action, &QAction::triggered, this, [this] { onGrantTalkPower(0); });
        if (!connected && slot == "onRevokeTalkPower()")
            connect(action, &QAction::triggered, this, [this] { onRevokeTalkPower(0); });

        // The final else takes every negative value other than kServerGroupsDialogSlot, so a new
        // negative slot without its own branch would overwrite m_pCreateSpacerAction.
        if (spec.index >= 0)
            m_contextActions[spec.index] = action;
        else if (spec.index == kServerGroupsDialogSlot)
            m_pServerGroupsDialogAction = action;
        else
            m_pCreateSpacerAction = action;
        // Rows with key 0 stay out of the map, so looking up a code can't lead to them; they
        // remain reachable through the array or their member.
        if (spec.key != 0) m_actionsByCode.insert(spec.key, action);
    }
}

// Walks the menu tree depth first and appends to the caller's list without clearing it. An action
// that opens a submenu comes right before that submenu's contents. Separators are actions too and
// are included, and an action placed in two menus appears twice.
void ServerView::collectMenuActions(QList<QAction*>& actions, QWidget* widget)
{
    // A null widget adds nothing, so callers may pass a menu that does not exist.
    if (widget == nullptr) return;
    const QList<QAction*> own = widget->actions();
    for (QAction* action : own) {
        actions.append(action);
        if (QMenu* sub = action->menu()) collectMenuActions(actions, sub);
    }
}

// True when at least one channel kind and at least one codec are permitted. With
// b_channel_create_permanent granted but none of the six codec permissions, the result is false,
// because no channel could be given a codec.
bool ServerView::hasCreatePermissions() const
{
    // Without a permissions manager nothing counts as granted, the same answer that perm() gives
    // in updateContextActions().
    if (m_pPermissionsManager == nullptr) return false;
    // The parameter is a reference to keep the array type: the lists have 3 and 6 entries, and
    // passed by value they would decay to pointers that a range-based for cannot walk.
    auto anyOf = [this](const auto& names) {
        for (const char* name : names)
            if (m_pPermissionsManager->getNeededPermission(QString::fromLatin1(name)) != 0) return true;
        return false;
    };
    return anyOf(kCreateKinds) && anyOf(kCreateCodecs);
}

// Recomputes the enabled state of the actions from the connection, the selected tree item and the
// permissions. Nothing is carried over from the previous run, so it must be called again whenever
// one of these inputs changes.
void ServerView::updateContextActions()
{
    // The first entry stands for the whole set, as createContextActions() fills index 0 first and
    // the rest in the same loop. Before that there is nothing to enable, and the unchecked
    // accesses below would hit null pointers.
    if (m_contextActions[0] == nullptr) return;
    // Any nonzero value counts as granted, including negative ones. Permissions where the size of
    // the number matters, such as the avatar size and ban time, are therefore read directly
    // further down.
    auto perm = [this](const char* name) {
        return m_pPermissionsManager != nullptr &&
               m_pPermissionsManager->getNeededPermission(QString::fromLatin1(name)) != 0;
    };
    // The indices are used unchecked, so pass only the A_ constants, whose values must agree with
    // the index column of kActions.
    auto set = [this](std::initializer_list<int> indices, bool on) {
        for (int i : indices) m_contextActions[i]->setEnabled(on);
    };

    // Null when nothing is selected. Each flag below tests for that before touching the item, so
    // chan, anyCli, cli or own being true also guarantees an item; later uses of item rely on
    // this.
    TreeItem* item = getSelectedTreeItem();
    // Every status other than STATUS_DISCONNECTED counts as connected here, including those on the
    // way to a full connection.
    const bool conn = m_connectStatus != STATUS_DISCONNECTED;
    const bool chan = conn && item != nullptr && item->getType() == Channel;
    const bool anyCli = conn && item != nullptr && item->getType() == Client;
    // Server-query clients are left out, so for them the client actions stay disabled; opening a
    // chat is the exception, as it tests anyCli instead.
    const bool cli = anyCli && !item->isQueryClient();
    // Compares the ID without looking at the item's type, so a client whose ID happens to equal
    // the channel's would match as well. Use it together with chan, as the 3D sound rule does.
    const bool ownChan = conn && item != nullptr && item->getID() == m_currentChannelID;
    // For the own client, the description and permission overview rules accept either the
    // permission limited to oneself or the general one; for other clients only the general one
    // counts.
    const bool own = cli && item->getID() == m_clientID;
    const bool mayCreate = hasCreatePermissions();
    const bool talker = hasTalkerPermission();

    set({A_CreateChannel}, conn && mayCreate);
    set({A_EditVirtualServer}, conn);
    set({A_AddTempPassword, A_TempPasswords},
        conn && (perm("b_virtualserver_modify_temporary_passwords") ||
                 perm("b_virtualserver_modify_temporary_passwords_own")));
    set({A_ViewIcons}, conn && perm("b_icon_manage"));
    set({A_SubscribeAll, A_UnsubscribeAll, A_ExpandAll, A_CollapseAll, A_ServerInfo}, conn);
    // The permanent permission already satisfies the channel kind half of mayCreate, so what
    // mayCreate adds here is the demand for at least one permitted codec.
    m_pCreateSpacerAction->setEnabled(conn && perm("b_channel_create_permanent") && mayCreate);
    set({A_Switch, A_FileBrowser}, chan);
    set({A_Setup3D}, chan && ownChan);
    set({A_Subscribe, A_Unsubscribe, A_SubscribeFamily, A_UnsubscribeFamily, A_EditChannel}, chan);
    set({A_ChannelPermissions}, chan && perm("b_virtualserver_channel_permission_list"));
    // Each channel kind has its own delete permission, and temporary is what remains if neither
    // test below matches. For a permanent channel only b_channel_delete_permanent is asked, so
    // holding just the temporary permission leaves the action disabled. The name has no effect
    // when no channel is selected, because chan is tested first.
    const char* deleteName = "b_channel_delete_temporary";
    if (chan && item->isSemiPermanent())
        deleteName = "b_channel_delete_semi_permanent";
    else if (chan && item->isPermanent())
        deleteName = "b_channel_delete_permanent";
    set({A_DeleteChannel}, chan && perm(deleteName));
    set({A_ExpandSub, A_CollapseSub}, chan);
    set({A_CreateSubChannel}, chan && perm("b_channel_create_child") && mayCreate);
    // These follow the talker permission alone, even while disconnected.
    set({A_GrantNext, A_RevokeAllGrantNext}, talker);
    set({A_ChangeNickname}, conn);
    // This action has more conditions than the others and depends on the own client rather than
    // the selection, so its rule sits in a separate method that can also be run by itself.
    updateRequestTalkPowerAction();
    set({A_CancelTalkRequest}, conn);
    // Starts as false so that the action stays disabled without a permissions manager. Size and
    // flag are both needed: with the flag set, -1 or 1 enables the action, while 0 or -2 does not.
    bool avatarKnown = false;
    const int avatarSize = m_pPermissionsManager != nullptr
                               ? m_pPermissionsManager->getNeededPermission(
                                     QStringLiteral("i_client_max_avatar_filesize"), &avatarKnown)
                               : 0;
    set({A_SetAvatar}, conn && avatarKnown && (avatarSize == -1 || avatarSize >= 1));
    set({A_DeleteAvatar}, conn);
    set({A_DeleteUsersAvatar}, cli && perm("b_client_avatar_delete_other"));
    set({A_OpenChat}, anyCli);
    set({A_Poke, A_Complaint, A_Volume}, cli);
    set({A_Description}, cli && (own ? perm("b_client_modify_own_description") || perm("b_client_modify_description")
                                     : perm("b_client_modify_description")));
    set({A_PrioritySpeaker}, cli);
    set({A_GrantTalkPower, A_RevokeTalkPower}, cli && talker);
    set({A_ChannelCommander}, conn && perm("b_client_use_channel_commander"));
    set({A_EditContact}, cli);
    m_pServerGroupsDialogAction->setEnabled(cli && perm("i_group_member_add_power"));
    set({A_PermOverview}, cli && (own ? perm("b_client_permissionoverview_own") || perm("b_client_permissionoverview_view")
                                      : perm("b_client_permissionoverview_view")));
    set({A_ClientPermissions}, cli && perm("b_virtualserver_client_permission_list"));
    set({A_ChannelClientPermissions}, cli && perm("b_virtualserver_channelclient_permission_list"));
    set({A_ChannelGroupsOfClient}, cli && perm("b_virtualserver_channelgroup_client_list"));
    set({A_KickChannel, A_KickServer}, cli);
    // Read as a number because its value decides: -1 and everything from 1 up enable banning, 0
    // disables it. A missing permissions manager gives 0 and so disables it too.
    const int banTime = m_pPermissionsManager != nullptr
                            ? m_pPermissionsManager->getNeededPermission(QStringLiteral("i_client_ban_max_bantime"))
                            : 0;
    set({A_Ban}, cli && (banTime == -1 || banTime >= 1));
    set({A_Mute, A_Unmute, A_ClientInfo}, cli);

    // Contacts: only a client that is not a server-query client can be one.
    const QString friendIcon = QStringLiteral("16x16_remove_friend.png");
    // Kept in a variable because both its icon and its state depend on the contact. Each path
    // below sets both, so an icon from the previously selected client can't linger.
    QAction* remove = m_contextActions[A_RemoveContact];
    if (cli) {
        SvIdentities* contacts = svSeams().identities.get();
        const QString uid = item->getUniqueIdentifier();
        // A client already in the contacts, as friend or as blocked, can be removed but not added
        // again. If the contacts service is null, the client is treated as unknown: adding is
        // enabled and removing disabled.
        if (contacts != nullptr && contacts->hasContact(uid)) {
            set({A_AddFriend, A_AddFoe}, false);
            // Status 0 shows the friend icon; every other status of a known contact shows the foe
            // icon.
            remove->setIcon(IconManager::getIcon(contacts->contactStatus(uid) == 0
                                                     ? friendIcon
                                                     : QStringLiteral("16x16_remove_foe.png")));
            remove->setEnabled(true);
        } else {
            set({A_AddFriend, A_AddFoe}, true);
            remove->setIcon(IconManager::getIcon(friendIcon));
            remove->setEnabled(false);
        }
    } else {
        set({A_AddFriend, A_AddFoe, A_RemoveContact}, false);
        remove->setIcon(IconManager::getIcon(friendIcon));
    }
}

// Enables the request only if every condition holds. Each step can only turn the result off, and
// later steps are skipped once it is off, so the server and client queries are not made while
// disconnected.
void ServerView::updateRequestTalkPowerAction()
{
    QAction* request = m_contextActions[A_RequestTalkPower];
    // The method can be called before createContextActions() has run, independently of the check
    // in updateContextActions().
    if (request == nullptr) return;
    bool on = m_connectStatus != STATUS_DISCONNECTED;
    if (on) {
        // The boundary build itself counts as new: 1331196696 passes without the permission, while
        // 1331196697 needs b_client_request_talker. On a new server a missing permissions manager
        // therefore disables the action.
        const bool oldServer = static_cast<quint64>(getServerBuildNumber(m_scHandlerID)) < kTalkRequestPermissionBuild;
        on = oldServer || (m_pPermissionsManager != nullptr &&
                           m_pPermissionsManager->getNeededPermission(QStringLiteral("b_client_request_talker")) != 0);
    }
    // There is nothing to ask for when the own talk power is already sufficient for talking.
    if (on) on = isTalkPowerTooLow();
    if (on) {
        int talker = 0;
        // A return value of 0 means the query succeeded. If it fails, the action is disabled
        // rather than trusting the initial 0 in talker; if it succeeds, a client that is already a
        // talker has no need to request.
        on = vmxclient_getClientSelfVariableAsInt(m_scHandlerID, client_is_talker, &talker) == 0 && talker == 0;
    }
    request->setEnabled(on);
}
