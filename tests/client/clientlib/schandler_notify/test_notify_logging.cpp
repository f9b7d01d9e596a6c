// The log lines by which the handler explains a refused notification, and
// that no server data reaches the process-ending CRITICAL level.

#include <algorithm>
#include <mutex>

#include "common/log/log.h"
#include "common/log/loguser.h"
#include "notifytesthelpers.h"

using namespace notifytest;

namespace {

std::mutex g_logLock;
Lines g_log;

void captureLine(const char* message, int level, const char* channel, uint64_t, const char*, const char*) {
    std::lock_guard<std::mutex> lock(g_logLock);
    g_log.push_back(logLevelToString(level) + "|" + channel + "|" + message);
}

struct LogCase {
    const char* name;
    std::string text;
    std::string line;  // level|channel|message
};

class NotificationLogLines : public NotifyTest, public ::testing::WithParamInterface<LogCase> {
protected:
    void SetUp() override {
        NotifyTest::SetUp();
        enter(7, 1, "Anna");
        enter(8, 3, "Bob");
        std::lock_guard<std::mutex> lock(g_logLock);
        g_log.clear();
    }
    LogUser m_sink{&captureLine};
};

const LogCase kLogCases[] = {
    {"MoveOfUnknownClient", "notifyclientmoved ctid=1 reasonid=0 clid=70",
     "ERROR|SCHandler|Unknown Client moving clientID: 70, from channelID: 4294967295, to channelID: 1"},
    {"LeaveOfUnknownClient", "notifyclientleftview cfid=2 ctid=0 reasonid=8 reasonmsg=x clid=70",
     "ERROR|SCHandler|Unknown Client moving clientID: 70, from channelID: 2, to channelID: 0"},
    {"EnterOfKnownClient", "notifycliententerview cfid=0 ctid=2 reasonid=0 clid=7",
     "ERROR|SCHandler|Already known Client entering"},
    {"UnknownFromChannel", "notifycliententerview cfid=99 ctid=2 reasonid=0 clid=9",
     "ERROR|SCHandler|Unknown \"from\"-channel in client move"},
    {"UnknownToChannel", "notifyclientmoved ctid=99 reasonid=0 clid=7",
     "ERROR|SCHandler|Unknown \"to\"-channel in Client move"},
    {"MoveIntoCurrentChannel", "notifyclientmoved ctid=1 reasonid=0 clid=7",
     "ERROR|SCHandler|Invalid Client moving: already member of channel"},
    {"EnterWithTakenNickname", "notifycliententerview cfid=0 ctid=2 reasonid=0 clid=9 client_nickname=Anna",
     "ERROR|SCHandler|Invalid Client entering: nickname is already in use"},
    {"InvalidReason", "notifycliententerview cfid=0 ctid=2 reasonid=12 reasonmsg=x clid=9",
     "ERROR|SCHandler|Invalid client move"},
    {"LeaveFromOtherChannelThanModel", "notifyclientleftview cfid=2 ctid=0 reasonid=8 reasonmsg=x clid=7",
     "ERROR|SCHandler|Unexpected server data: \"visibility == RETAIN_VISIBILITY || old_cID == "
     "pClient->getClientChannelID()\" does not hold"},
    {"SubscriptionReasonOnMove", "notifyclientmoved ctid=2 reasonid=2 clid=7",
     "ERROR|SCHandler|Unexpected server data: \"visibility == ENTER_VISIBILITY\" does not hold"},
    {"LeavingServerIntoChannel", "notifyclientmoved ctid=2 reasonid=8 reasonmsg=x clid=7",
     "ERROR|SCHandler|Unexpected server data: \"new_cID == 0\" does not hold"},
    {"ServerStopForOtherClient", "notifyclientleftview cfid=1 ctid=0 reasonid=11 reasonmsg=x clid=7",
     "ERROR|SCHandler|Unexpected server data: \"clID == m_clientID\" does not hold"},
    {"RefusedClientUpdate", "notifyclientupdated clid=7 client_nickname=Bob",
     "ERROR|SCHandler|Error during processClientUpdate"},
    {"RefusedChannelMove", "notifychannelmoved cid=3 cpid=2 order=0 invokerid=0 invokername=S",
     "ERROR|SCHandler|Error moving channel: already member of channel"},
    {"RefusedChannelEdit", "notifychanneledited cid=2 channel_name=Lobby reasonid=9",
     "WARNING|SCHandler|Error from ChanClients: channel name is already in use"},
    {"ChannelEditWithoutReason", "notifychanneledited cid=2 channel_topic=x",
     "ERROR|SCHandler|Unexpected server data: \"reasonID == REASON_CHANNELUPDATE\" does not hold"},
    {"SubscribedUnknownChannel", "notifychannelsubscribed cid=99",
     "ERROR|SCHandler|Unexpected server data: \"channel\" does not hold"},
    {"TokenCreationNotANumber",
     "notifytokenlist token=abc token_type=0 token_id1=6 token_id2=0 token_created=soon token_description=d",
     "ERROR|StringHelpers|Failed to convert string \"soon\" to uint64"},
};

TEST_P(NotificationLogLines, ExplainTheRefusal) {
    run(GetParam().text);
    std::lock_guard<std::mutex> lock(g_logLock);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), GetParam().line), g_log.end()) << "logged:\n"
                                                                                   << ::testing::PrintToString(g_log);
    for (const std::string& line : g_log) EXPECT_NE(line.rfind("CRITICAL", 0), 0u) << line;
}

INSTANTIATE_TEST_SUITE_P(Logging, NotificationLogLines, ::testing::ValuesIn(kLogCases), CaseName());

TEST_F(NotifyTest, PrivilegeKeysAndPasswordsAreNeverLogged) {
    LogUser sink(&captureLine);
    {
        std::lock_guard<std::mutex> lock(g_logLock);
        g_log.clear();
    }
    run("notifytokenadd token=SECRETKEY1");
    run("notifytokenlist token=SECRETKEY2 token_type=0 token_id1=6 token_id2=0 token_created=x token_description=d");
    run("notifyclientserverqueryloginpassword client_login_password=SECRETPW3");
    run("notifyservertemppasswordlist nickname=A uid=ua desc=d pw_clear=SECRETPW4 start=1 end=2 tcid=0 tcpw=SECRETPW5");
    run("notifychannelprivatecreated cid=4 spw=SECRETPW6 invokerid=0 invokername=S");
    std::lock_guard<std::mutex> lock(g_logLock);
    for (const std::string& line : g_log) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

}  // namespace
