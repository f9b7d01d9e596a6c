// Group and permission lists, membership changes, closed chats and server
// log lines, driven through the dispatcher.

#include "notifytesthelpers.h"

using namespace notifytest;

namespace {

// Sends group, permission and log notifications through the connection handler and compares the
// resulting callback lines in order. Most cases are plain rows of kGroupCases, run by this
// fixture. The permission catalogue is too long to write out, so catalogue() builds its text and
// groupEndEvents() the matching start of the expected lines; the two must number group ends alike.
// Those tests cover numbering, short names and incomplete catalogues. The last test looks at the
// channel model and the connection instead of the events.
class GroupNotifications : public NotificationTable {};

// An empty list is not treated alike everywhere: the channel group list still reports its finish,
// while the server group list ends in 0x0603. A sortid requires a namemode, and the three n_
// powers must come together; left out entirely, they are reported as 0. Permissions given by
// permsid are reported with id 0, except that the server group list refuses them. An invoker id of
// 0 empties the invoker's uid. A return code in a later record of the permission overview applies
// to the first record too. Permission id 70000 exceeds 16 bits and gives 0x0604.
const NotificationCase kGroupCases[] = {
    {"ServerGroupList",
     "notifyservergrouplist sgid=6 name=Server\\sAdmin type=1 iconid=300 savedb=1 sortid=5 namemode=2 n_modifyp=75 "
     "n_member_addp=70 n_member_removep=65|sgid=7 name=Guest type=1 iconid=0 savedb=0",
     {"onServerGroupListEvent 1 6 Server Admin 1 300 1 5 2 75 70 65",
      "onServerGroupListEvent 1 7 Guest 1 0 0 0 0 0 0 0", "onServerGroupListFinishedEvent 1"}},
    {"ServerGroupSortWithoutNameMode",
     "notifyservergrouplist sgid=6 name=A type=1 iconid=0 savedb=0 sortid=5",
     {endedWith(0x0603)}},
    {"ServerGroupPowersIncomplete",
     "notifyservergrouplist sgid=6 name=A type=1 iconid=0 savedb=0 n_modifyp=5 "
     "n_member_addp=4",
     {endedWith(0x0603)}},
    {"ServerGroupListWithoutRecord", "notifyservergrouplist", {endedWith(0x0603)}},
    {"ChannelGroupList",
     "notifychannelgrouplist cgid=5 name=Op type=1 iconid=100 savedb=1 sortid=1 namemode=0",
     {"onChannelGroupListEvent 1 5 Op 1 100 1 1 0 0 0 0", "onChannelGroupListFinishedEvent 1"}},
    {"ChannelGroupListWithoutRecord", "notifychannelgrouplist", {"onChannelGroupListFinishedEvent 1"}},
    {"ServerGroupsByClient",
     "notifyservergroupsbyclientid name=Admin sgid=6 cldbid=9|name=Guest sgid=8 cldbid=9",
     {"onServerGroupByClientIDEvent 1 Admin 6 9", "onServerGroupByClientIDEvent 1 Guest 8 9"}},
    {"ServerGroupPermList",
     "notifyservergrouppermlist sgid=6 permid=12 permvalue=75 permnegated=0 permskip=1|permid=13 permvalue=-1 "
     "permnegated=1 permskip=0",
     {"onServerGroupPermListEvent 1 6 12 75 0 1", "onServerGroupPermListEvent 1 6 13 -1 1 0",
      "onServerGroupPermListFinishedEvent 1 6"}},
    {"ServerGroupPermListEmpty", "notifyservergrouppermlist sgid=6", {"onServerGroupPermListFinishedEvent 1 6"}},
    {"ServerGroupPermListByNameRefused",
     "notifyservergrouppermlist sgid=6 permsid=i_x permvalue=1 permnegated=0 permskip=0",
     {endedWith(0x0603)}},
    {"ServerGroupPermListBadFlag",
     "notifyservergrouppermlist sgid=6 permid=1 permvalue=1 permnegated=maybe permskip=0",
     {endedWith(0x0604)}},
    {"ChannelGroupPermListByName",
     "notifychannelgrouppermlist cgid=5 permsid=i_x permvalue=3 permnegated=1 permskip=1"
     "|permid=4 permvalue=2 permnegated=0 permskip=0",
     {"onChannelGroupPermListEvent 1 5 0 3 1 1", "onChannelGroupPermListEvent 1 5 4 2 0 0",
      "onChannelGroupPermListFinishedEvent 1 5"}},
    {"ChannelGroupPermListNeitherIdNorName",
     "notifychannelgrouppermlist cgid=5 permvalue=3 permnegated=1 permskip=1",
     {endedWith(0x0603)}},
    {"ChannelPermList",
     "notifychannelpermlist cid=2 permid=1 permvalue=2 permnegated=1 permskip=1",
     {"onChannelPermListEvent 1 2 1 2 1 1", "onChannelPermListFinishedEvent 1 2"}},
    {"ChannelPermListEmpty", "notifychannelpermlist cid=2", {"onChannelPermListFinishedEvent 1 2"}},
    {"ClientPermListByName",
     "notifyclientpermlist cldbid=9 permsid=b_x permvalue=1 permnegated=0 permskip=0",
     {"onClientPermListEvent 1 9 0 1 0 0", "onClientPermListFinishedEvent 1 9"}},
    {"ChannelClientPermList",
     "notifychannelclientpermlist cid=2 cldbid=9 permid=3 permvalue=4 permnegated=0 permskip=1",
     {"onChannelClientPermListEvent 1 2 9 3 4 0 1", "onChannelClientPermListFinishedEvent 1 2 9"}},
    {"ChannelClientPermListEmpty",
     "notifychannelclientpermlist cid=2 cldbid=9",
     {"onChannelClientPermListFinishedEvent 1 2 9"}},
    {"ChannelClientPermListWithoutClient", "notifychannelclientpermlist cid=2", {endedWith(0x0603)}},
    {"ServerGroupClientList",
     "notifyservergroupclientlist sgid=6 cldbid=1 client_nickname=A client_unique_identifier=ua|cldbid=2 "
     "client_unique_identifier=ub",
     {"onServerGroupClientListEvent 1 6 1 A ua", "onServerGroupClientListEvent 1 6 2  "}},
    {"ServerGroupClientListEmpty", "notifyservergroupclientlist sgid=6", {}},
    {"ChannelGroupClientList",
     "notifychannelgroupclientlist cid=2 cldbid=9 cgid=5|cid=3 cldbid=10 cgid=5",
     {"onChannelGroupClientListEvent 1 2 9 5", "onChannelGroupClientListEvent 1 3 10 5",
      "onChannelGroupClientListFinishedEvent 1"}},
    {"ChannelGroupClientListWithoutRecord",
     "notifychannelgroupclientlist",
     {"onChannelGroupClientListFinishedEvent 1"}},
    {"PermissionListNumbered",
     "notifypermissionlist permid=1 permname=a permdesc=A|permid=5 permname=b_x permdesc=B",
     {"onPermissionListEvent 1 1 a A", "onPermissionListEvent 1 5 b_x B", "onPermissionListFinishedEvent 1"}},
    {"PermissionListWithoutRecord", "notifypermissionlist", {endedWith(0x0603)}},
    {"PermOverview",
     "notifypermoverview cldbid=9 cid=2 return_code=rc t=0 id1=6 id2=0 p=12 v=75 n=0 s=1|t=1 id1=5 id2=2 p=13 v=1 n=1 "
     "s=0",
     {"onPermissionOverviewEvent 1 9 2 0 6 0 12 75 0 1 rc", "onPermissionOverviewEvent 1 9 2 1 5 2 13 1 1 0 rc",
      "onPermissionOverviewFinishedEvent 1"}},
    {"PermOverviewWithoutReturnCode",
     "notifypermoverview cldbid=9 cid=2 t=0 id1=6 id2=0 p=12 v=75 n=0 s=1",
     {"onPermissionOverviewEvent 1 9 2 0 6 0 12 75 0 1 ", "onPermissionOverviewFinishedEvent 1"}},
    {"PermOverviewReturnCodeInLaterRecord",
     "notifypermoverview cldbid=9 cid=2 t=0 id1=6 id2=0 p=12 v=75 n=0 s=1|t=1 id1=5 id2=2 p=13 v=1 n=1 s=0 "
     "return_code=1:a",
     {"onPermissionOverviewEvent 1 9 2 0 6 0 12 75 0 1 1:a", "onPermissionOverviewEvent 1 9 2 1 5 2 13 1 1 0 1:a",
      "onPermissionOverviewFinishedEvent 1"}},
    {"PermOverviewEmpty", "notifypermoverview cldbid=9 cid=2", {"onPermissionOverviewFinishedEvent 1"}},
    {"PermOverviewPermissionIdBeyond16Bit",
     "notifypermoverview cldbid=9 cid=2 t=0 id1=6 id2=0 p=70000 v=1 n=0 s=0",
     {endedWith(0x0604)}},
    {"ServerGroupClientAdded",
     "notifyservergroupclientadded invokerid=8 invokername=Bob invokeruid=u8 sgid=6 clid=7 name=A cluid=ua",
     {"onServerGroupClientAddedEvent 1 7 A ua 6 8 Bob u8"}},
    {"ServerGroupClientAddedByServer",
     "notifyservergroupclientadded invokerid=0 invokername=Srv invokeruid=x sgid=6 clid=7 name=A cluid=ua",
     {"onServerGroupClientAddedEvent 1 7 A ua 6 0 Srv "}},
    {"ServerGroupClientDeletedTwo",
     "notifyservergroupclientdeleted invokerid=8 invokername=Bob invokeruid=u8 sgid=6 clid=7 name=A cluid=ua|sgid=6 "
     "clid=9 name=C cluid=uc",
     {"onServerGroupClientDeletedEvent 1 7 A ua 6 8 Bob u8", "onServerGroupClientDeletedEvent 1 9 C uc 6 8 Bob u8"}},
    {"ServerGroupClientAddedWithoutInvoker",
     "notifyservergroupclientadded sgid=6 clid=7 name=A cluid=ua",
     {endedWith(0x0603)}},
    {"NeededPermissions",
     "notifyclientneededpermissions permid=1 permvalue=75|permid=2 permvalue=1",
     {"onClientNeededPermissionsEvent 1 1 75", "onClientNeededPermissionsEvent 1 2 1",
      "onClientNeededPermissionsFinishedEvent 1"}},
    {"NeededPermissionsWithoutRecord", "notifyclientneededpermissions", {endedWith(0x0603)}},
    {"ChatClosed",
     "notifyclientchatclosed clid=7 cluid=u7|clid=8|clid=9 cluid",
     {"onClientChatClosedEvent 1 7 u7", "onClientChatClosedEvent 1 8 (null)", "onClientChatClosedEvent 1 9 (null)"}},
    {"ServerLog",
     "notifyserverlog last_pos=100 file_size=2000 l=line\\sone|l=two|l=three",
     {"onServerLogEvent 1 line one", "onServerLogEvent 1 two", "onServerLogEvent 1 three",
      "onServerLogFinishedEvent 1 100 2000"}},
    {"ServerLogWithoutFileSize", "notifyserverlog last_pos=100 l=x", {endedWith(0x0603)}},
    {"ServerLogRecordWithoutLine",
     "notifyserverlog last_pos=1 file_size=2 l=x|y=1",
     {"onServerLogEvent 1 x", endedWith(0x0603)}},
};

// The rows include lists that expect no line at all, such as ServerGroupClientListEmpty, so
// silence is checked too.
TEST_P(GroupNotifications, ReportAsSent) {
    expectReportedAsSent();
}

// Row names become part of the test names, so a duplicate would be rejected by googletest.
INSTANTIATE_TEST_SUITE_P(Groups, GroupNotifications, ::testing::ValuesIn(kGroupCases), CaseName());

// The catalogue form: 26 group end records, then permissions by name only.
std::string catalogue(int groupEnds, const std::vector<std::string>& names) {
    std::string text = "notifypermissionlist";
    // The first record follows the command after a space and the others after a pipe: 3 gives
    // group_id_end values 100, 101 and 102.
    for (int i = 0; i < groupEnds; ++i)
        text += (i ? "|" : " ") + std::string("group_id_end=") + std::to_string(100 + i);
    // Every permission starts with a pipe, so at least one group end must come before it for the
    // text to be well formed.
    for (const std::string& n : names) text += "|permname=" + n + " permdesc=d_" + n;
    return text;
}

// Expected lines for the group ends of catalogue(). The 100 + i must stay the same in both, or all
// catalogue tests fail together.
Lines groupEndEvents(int count) {
    Lines out;
    for (int i = 0; i < count; ++i) out.push_back("onPermissionListGroupEndIDEvent 1 " + std::to_string(100 + i));
    return out;
}

// Catalogue permissions carry no id, so they are numbered from 1 in the order sent. Each is
// followed by a companion with 32768 added to its number: 1 gives 32769 and 2 gives 32770.
TEST_F(NotifyTest, PermissionCatalogueNumbersPermissionsAndAddsModifyPowerCompanions) {
    Lines expected = groupEndEvents(26);
    // The companion's name swaps the first two characters for a fixed prefix, so b_x becomes
    // i_needed_modify_power_x. Its description is empty, hence the trailing space.
    expected.insert(expected.end(),
                    {"onPermissionListEvent 1 1 i_client_talk_power d_i_client_talk_power",
                     "onPermissionListEvent 1 32769 i_needed_modify_power_client_talk_power ",
                     "onPermissionListEvent 1 2 b_x d_b_x", "onPermissionListEvent 1 32770 i_needed_modify_power_x ",
                     "onPermissionListFinishedEvent 1"});
    EXPECT_EQ(run(catalogue(26, {"i_client_talk_power", "b_x"})), expected);
}

// Three characters are the shortest name that works, since two are cut off to build the companion:
// abc leaves c, while ab leaves nothing.
TEST_F(NotifyTest, PermissionCatalogueShortNameEndsAfterItsOwnEvent) {
    Lines expected = groupEndEvents(26);
    // The error comes between the two events of "ab": its own is reported as number 3, its
    // companion is not. "never" is not reached and no finished event follows.
    expected.insert(expected.end(),
                    {"onPermissionListEvent 1 1 abc d_abc", "onPermissionListEvent 1 32769 i_needed_modify_power_c ",
                     "onPermissionListEvent 1 2 bcd d_bcd", "onPermissionListEvent 1 32770 i_needed_modify_power_d ",
                     "onPermissionListEvent 1 3 ab d_ab", endedWith(0x0605)});
    EXPECT_EQ(run(catalogue(26, {"abc", "bcd", "ab", "never"})), expected);
}

// Group ends alone do not make a catalogue. All 26 are reported before the lack of permissions is
// found, so the events stand and only the finished event is withheld.
TEST_F(NotifyTest, PermissionCatalogueWithoutPermissionsIsIncomplete) {
    Lines expected = groupEndEvents(26);
    expected.push_back(endedWith(0x0603));
    EXPECT_EQ(run(catalogue(26, {})), expected);
    fixture.reset();
}

// Group ends are reported as they are read, so the three present ones appear although the
// notification then fails.
TEST_F(NotifyTest, PermissionCatalogueWithTooFewGroupEnds) {
    Lines expected = groupEndEvents(3);
    expected.push_back(endedWith(0x0603));
    EXPECT_EQ(run(catalogue(3, {})), expected);
}

// With no one listening for permissions, the names are read but no companions are built, so names
// that would otherwise give 0x0605 pass.
TEST_F(NotifyTest, PermissionCatalogueWithoutListSlotIsOnlyRead) {
    // Must be cleared before run(), as the slot is looked at while the notification is handled.
    // The other slots stay in place, so group ends and the finish are still recorded.
    recorder.events2.onPermissionListEvent = nullptr;
    Lines expected = groupEndEvents(26);
    expected.push_back("onPermissionListFinishedEvent 1");
    // Short names are only checked for the events they would produce.
    EXPECT_EQ(run(catalogue(26, {"ab", "x"})), expected);
}

// These lists are only passed on to the callbacks. They name groups and a channel, yet must not
// alter what the client holds about them.
TEST_F(NotifyTest, GroupListsLeaveModelAndConnectionAlone) {
    run("notifyservergrouplist sgid=6 name=A type=1 iconid=0 savedb=0");
    // Uses channel 2 because that channel is looked up afterwards.
    run("notifychannelgroupclientlist cid=2 cldbid=9 cgid=5");
    // A notification that failed would show up here, while the channel check catches a list that
    // removed the channel it mentions.
    EXPECT_TRUE(connected());
    EXPECT_NE(channel(2), nullptr);
}

}  // namespace
