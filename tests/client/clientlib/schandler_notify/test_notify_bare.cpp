// Every notification sent as its bare name: each either ends the connection
// with the error it names or does only what an empty list allows, and none
// crashes.

#include "notifytesthelpers.h"

using namespace notifytest;

namespace {

// A suite of its own keeps the cases instantiated below from running with the tests of the other
// tables.
class BareNotifications : public NotificationTable {};

// Expected where the bare name lacks a parameter that the notification cannot do without. Both
// constants stand before the table because it copies them, and objects of one source file are
// initialized in the order of their definition.
const std::string kMissing = endedWith(0x0603);
// The bare upload, download and transfer status notifications end with this error instead of the
// one for a missing parameter.
const std::string kNoEngine = endedWith(0x0001);

// An empty event list means that nothing is reported and the connection stays. Not all list-like
// notifications agree on an empty list: a bare notifychannelsubscribed raises not even its
// finished event, while a bare notifychannelgrouplist raises just that one. The case name is the
// notification without its "notify" prefix; it becomes part of the test name, so it must be unique
// and consist of letters, digits or underscores.
const NotificationCase kBareCases[] = {
    {"clientmoved", "notifyclientmoved", {}},
    {"cliententerview", "notifycliententerview", {}},
    {"clientleftview", "notifyclientleftview", {}},
    {"clientupdated", "notifyclientupdated", {kMissing}},
    {"clientids", "notifyclientids", {kMissing}},
    {"textmessage", "notifytextmessage", {kMissing}},
    {"clientpoke", "notifyclientpoke", {kMissing}},
    {"mutedclientdisconnected", "notifymutedclientdisconnected", {kMissing}},
    {"clientchannelgroupchanged", "notifyclientchannelgroupchanged", {kMissing}},
    {"channelcreated", "notifychannelcreated", {kMissing}},
    {"channeledited", "notifychanneledited", {kMissing}},
    {"channeldeleted", "notifychanneldeleted", {}},
    {"channelmoved", "notifychannelmoved", {kMissing}},
    {"channeldescriptionchanged", "notifychanneldescriptionchanged", {kMissing}},
    {"channelpasswordchanged", "notifychannelpasswordchanged", {kMissing}},
    {"channelsubscribed", "notifychannelsubscribed", {}},
    {"channelunsubscribed", "notifychannelunsubscribed", {}},
    {"channelprivatecreated", "notifychannelprivatecreated", {kMissing}},
    {"serveredited", "notifyserveredited", {kMissing}},
    {"serverupdated", "notifyserverupdated", {"onServerUpdatedEvent 1"}},
    {"serverconnectioninfo", "notifyserverconnectioninfo", {"onServerConnectionInfoEvent 1"}},
    {"connectioninfo", "notifyconnectioninfo", {kMissing}},
    {"connectioninforequest", "notifyconnectioninforequest", {}},
    {"startupload", "notifystartupload", {kNoEngine}},
    {"startdownload", "notifystartdownload", {kNoEngine}},
    {"statusfiletransfer", "notifystatusfiletransfer", {kNoEngine}},
    {"filelist", "notifyfilelist", {kMissing}},
    {"filelistfinished", "notifyfilelistfinished", {kMissing}},
    {"fileinfo", "notifyfileinfo", {kMissing}},
    {"plugincmd", "notifyplugincmd", {kMissing}},
    {"clientchatcomposing", "notifyclientchatcomposing", {kMissing}},
    {"message", "notifymessage", {kMissing}},
    {"messagelist", "notifymessagelist", {kMissing}},
    {"servergrouplist", "notifyservergrouplist", {kMissing}},
    {"servergroupsbyclientid", "notifyservergroupsbyclientid", {kMissing}},
    {"servergrouppermlist", "notifyservergrouppermlist", {kMissing}},
    {"servergroupclientlist", "notifyservergroupclientlist", {kMissing}},
    {"channelgrouplist", "notifychannelgrouplist", {"onChannelGroupListFinishedEvent 1"}},
    {"channelgroupclientlist", "notifychannelgroupclientlist", {"onChannelGroupClientListFinishedEvent 1"}},
    {"channelgrouppermlist", "notifychannelgrouppermlist", {kMissing}},
    {"channelpermlist", "notifychannelpermlist", {kMissing}},
    {"clientpermlist", "notifyclientpermlist", {kMissing}},
    {"channelclientpermlist", "notifychannelclientpermlist", {kMissing}},
    {"permissionlist", "notifypermissionlist", {kMissing}},
    {"permoverview", "notifypermoverview", {kMissing}},
    {"servergroupclientadded", "notifyservergroupclientadded", {kMissing}},
    {"servergroupclientdeleted", "notifyservergroupclientdeleted", {kMissing}},
    {"clientneededpermissions", "notifyclientneededpermissions", {kMissing}},
    {"clientchatclosed", "notifyclientchatclosed", {kMissing}},
    {"serverlog", "notifyserverlog", {kMissing}},
    {"clientdbidfromuid", "notifyclientdbidfromuid", {kMissing}},
    {"clientnamefromuid", "notifyclientnamefromuid", {kMissing}},
    {"clientnamefromdbid", "notifyclientnamefromdbid", {kMissing}},
    {"clientuidfromclid", "notifyclientuidfromclid", {kMissing}},
    {"banlist", "notifybanlist", {kMissing}},
    {"complainlist", "notifycomplainlist", {kMissing}},
    {"clientserverqueryloginpassword", "notifyclientserverqueryloginpassword", {kMissing}},
    {"tokenadd", "notifytokenadd", {kMissing}},
    {"tokenlist", "notifytokenlist", {kMissing}},
    {"clientdblist", "notifyclientdblist", {kMissing}},
    {"clientdbfind", "notifyclientdbfind", {kMissing}},
    {"servertemppasswordlist", "notifyservertemppasswordlist", {kMissing}},
};

// A client is in view first, so the bare texts meet a model that has something to lose.
TEST_P(BareNotifications, EndCleanly) {
    enter(7, 1, "A");
    expectReportedAsSent();
    // The check for an empty list comes first because back() on an empty vector is undefined.
    // rfind with position 0 tests for a prefix: "status 1 0 1539" counts as an end,
    // "onServerUpdatedEvent 1" does not.
    const bool ends = !GetParam().events.empty() && GetParam().events.back().rfind("status 1 0 ", 0) == 0;
    // The handler is asked for its status as well, so a status line without a real disconnect
    // fails, and so does a disconnect that was not reported.
    EXPECT_EQ(connected(), !ends);
}

// The generated names read like Bare/BareNotifications.EndCleanly/clientmoved, which lets a single
// notification be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Bare, BareNotifications, ::testing::ValuesIn(kBareCases), CaseName());

}  // namespace
