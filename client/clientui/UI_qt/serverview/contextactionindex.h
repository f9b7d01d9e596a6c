#pragma once
// Places of the view's context actions in its action array, in the order of
// the action table (the two further actions, "Server Groups Dialog" and
// "Create &Spacer", are members of their own).

#include "serverview.h"

namespace contextaction {
enum : int {
    A_ClientInfo = 0, A_ServerInfo, A_Switch, A_Subscribe, A_SubscribeAll, A_Unsubscribe, A_UnsubscribeAll,
    A_SubscribeFamily, A_UnsubscribeFamily, A_CreateChannel, A_CreateSubChannel, A_EditChannel, A_DeleteChannel,
    A_OpenChat, A_KickChannel, A_KickServer, A_Poke, A_ExpandAll, A_CollapseAll, A_ExpandSub, A_CollapseSub,
    A_ChangeNickname, A_JoinChannelOfClient, A_MoveToOwnChannel, A_FindClient, A_FileBrowser, A_Setup3D,
    A_SetAvatar, A_DeleteAvatar, A_DeleteUsersAvatar, A_Mute, A_Unmute, A_PermOverview, A_AddFriend, A_AddFoe,
    A_RemoveContact, A_EditContact, A_RequestTalkPower, A_CancelTalkRequest, A_ClientPermissions,
    A_ChannelPermissions, A_ChannelClientPermissions, A_Complaint, A_Ban, A_Description, A_PrioritySpeaker,
    A_Volume, A_EditVirtualServer, A_GrantTalkPower, A_GrantNext, A_RevokeTalkPower, A_RevokeAllGrantNext,
    A_ViewIcons, A_ChannelGroupsOfClient, A_ChannelCommander, A_AddTempPassword, A_TempPasswords,
};
static_assert(A_TempPasswords == ServerView::kContextActionCount - 1);
}  // namespace contextaction
