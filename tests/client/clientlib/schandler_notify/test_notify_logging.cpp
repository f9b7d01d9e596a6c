// The log lines by which the handler explains a refused notification, and
// that no server data reaches the process-ending CRITICAL level.

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/log/loguser.h"
#include "notifytesthelpers.h"

using namespace notifytest;

namespace {

// Captures what the handler logs while it refuses a notification and compares it with expected
// lines. A LogUser passes each message to captureLine, which stores it in g_log; a test clears
// that list, triggers the refusal, then searches the list through logged() and matches(). The list
// and its mutex are shared by all tests here, and each access takes the mutex. It must be free
// while a notification runs, because captureLine needs it and std::mutex is not recursive.
std::mutex g_logLock;
// Outlives the single test, so lines from an earlier one remain until somebody clears it. Each
// test does so before the action it examines.
Lines g_log;

// Flattens a message to "level|channel|message", the form used by the expectations, for example
// "ERROR|SCHandler|Invalid client move". Channel and message must not be null, since both are
// appended to a std::string. The remaining arguments do not matter to the comparison.
void captureLine(const char* message, int level, const char* channel, uint64_t, const char*, const char*) {
    std::lock_guard<std::mutex> lock(g_logLock);
    g_log.push_back(logLevelToString(level) + "|" + channel + "|" + message);
}

struct LogCase {
    const char* name;
    std::string text;
    std::string line;  // level|channel|message; an assertion line up to its path (see matches)
};

// The sources that report the failed expectations, as the assertion lines
// name them (the line number after the colon is not compared).
#define CLIENTS_FILE "client/clientlib/serverconnectionhandler_notify_clients.cpp:"
// As macros, both paths join with neighbouring string literals in the table. The final colon is
// significant: matches() compares by prefix only when the expected text ends with it.
#define CHANNELS_FILE "client/clientlib/serverconnectionhandler_notify_channels.cpp:"

// Whether a logged line is the expected one. An expected assertion line ends
// at the colon after its path: the logged one goes on with the line number
// and "; " only.
bool matches(const std::string& logged, const std::string& expected) {
    // Ordinary messages have to agree in full; only assertion lines go on to the looser comparison
    // below.
    if (logged == expected) return true;
    // The test for empty comes first because back() on an empty string is undefined. Both the
    // colon and the assertion marker are required, so an ordinary message that happens to end in a
    // colon still needs full equality.
    if (expected.empty() || expected.back() != ':' || expected.find("|Assertion \"") == std::string::npos)
        return false;
    // A logged line shorter than the expected text compares unequal here, so the substr below
    // starts within the string.
    if (logged.compare(0, expected.size(), expected) != 0) return false;
    const std::string rest = logged.substr(expected.size());
    // Three characters are the minimum: one digit plus "; ". Without the size check, size() - 2
    // could wrap around and compare() would throw.
    if (rest.size() < 3 || rest.compare(rest.size() - 2, 2, "; ") != 0) return false;
    // A remainder of "412; " passes, as everything before its last two characters is a digit,
    // while "4x2; " fails.
    return std::all_of(rest.begin(), rest.end() - 2, [](char c) { return c >= '0' && c <= '9'; });
}

// True if at least one line matches. Order, repeats and additional lines are ignored, and an empty
// list gives false.
bool logged(const Lines& lines, const std::string& expected) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return matches(l, expected); });
}

// Adds two visible clients to the basic fixture, so that the cases have something to collide with:
// client 7, "Anna", in channel 1 and client 8, "Bob", in channel 3.
class NotificationLogLines : public NotifyTest, public ::testing::WithParamInterface<LogCase> {
protected:
    void SetUp() override {
        NotifyTest::SetUp();
        enter(7, 1, "Anna");
        enter(8, 3, "Bob");
        // Cleared after the clients have entered, so lines logged by the setup itself cannot
        // satisfy or spoil a case.
        std::lock_guard<std::mutex> lock(g_logLock);
        g_log.clear();
    }
    // As a member it is constructed before SetUp() runs, so it is already in place while the
    // clients enter.
    LogUser m_sink{&captureLine};
};

// The rows depend on the clients from SetUp(). Moving 7 to channel 1 is refused because it is
// there already, renaming it to Bob collides with 8, and a leave with cfid=2 contradicts the
// model, which has it in channel 1. A move text carries no cfid, so for unknown client 70 the line
// shows 4294967295 as the source, while the leave row shows its own cfid=2. The token row expects
// another log channel, StringHelpers.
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
     "ERROR|SCHandler|Assertion \"visibility == RETAIN_VISIBILITY || old_cID == "
     "pClient->getClientChannelID()\" failed at " CLIENTS_FILE},
    {"SubscriptionReasonOnMove", "notifyclientmoved ctid=2 reasonid=2 clid=7",
     "ERROR|SCHandler|Assertion \"visibility == ENTER_VISIBILITY\" failed at " CLIENTS_FILE},
    {"LeavingServerIntoChannel", "notifyclientmoved ctid=2 reasonid=8 reasonmsg=x clid=7",
     "ERROR|SCHandler|Assertion \"new_cID == 0\" failed at " CLIENTS_FILE},
    {"ServerStopForOtherClient", "notifyclientleftview cfid=1 ctid=0 reasonid=11 reasonmsg=x clid=7",
     "ERROR|SCHandler|Assertion \"clID == m_clientID\" failed at " CLIENTS_FILE},
    {"RefusedClientUpdate", "notifyclientupdated clid=7 client_nickname=Bob",
     "ERROR|SCHandler|Error during processClientUpdate"},
    {"RefusedChannelMove", "notifychannelmoved cid=3 cpid=2 order=0 invokerid=0 invokername=S",
     "ERROR|SCHandler|Error moving channel: already member of channel"},
    {"RefusedChannelEdit", "notifychanneledited cid=2 channel_name=Lobby reasonid=9",
     "WARNING|SCHandler|Error from ChanClients: channel name is already in use"},
    {"ChannelEditWithoutReason", "notifychanneledited cid=2 channel_topic=x",
     "ERROR|SCHandler|Assertion \"reasonID == REASON_CHANNELUPDATE\" failed at " CHANNELS_FILE},
    {"SubscribedUnknownChannel", "notifychannelsubscribed cid=99",
     "ERROR|SCHandler|Assertion \"channel\" failed at " CHANNELS_FILE},
    {"TokenCreationNotANumber",
     "notifytokenlist token=abc token_type=0 token_id1=6 token_id2=0 token_created=soon token_description=d",
     "ERROR|StringHelpers|Failed to convert string \"soon\" to uint64"},
};

TEST_P(NotificationLogLines, ExplainTheRefusal) {
    run(GetParam().text);
    // Taken only after run() has returned; held earlier, it would block captureLine.
    std::lock_guard<std::mutex> lock(g_logLock);
    EXPECT_TRUE(logged(g_log, GetParam().line)) << "logged:\n" << ::testing::PrintToString(g_log);
    // rfind with position 0 can match only at the start, so this tests the level prefix. The word
    // CRITICAL later in a message would not count.
    for (const std::string& line : g_log) EXPECT_NE(line.rfind("CRITICAL", 0), 0u) << line;
}

INSTANTIATE_TEST_SUITE_P(Logging, NotificationLogLines, ::testing::ValuesIn(kLogCases), CaseName());

// A state that promises a model the handler does not hold, and a channel
// list before the login reached the connected state: each check logs in the
// assertion form at ERROR with the path of the check that found it (for a
// notification, its handler's source, not the shared helper's).
TEST(HandlerStateLogLines, NameTheCheckAndItsSource) {
    schtest::EventRecorder recorder;
    addNotificationSlots(recorder);
    schtest::HandlerFixture fixture(recorder, 1);
    // Fatal on failure, because the next line dereferences the handler.
    ASSERT_EQ(fixture.createError, 0u);
    ServerConnectionHandler& handler = *fixture.handler;
    LogUser sink(&captureLine);
    // Common start of the expected lines. Each case appends a path ending in a colon, which lets
    // matches() accept whichever source line follows.
    const std::string model = "ERROR|SCHandler|Assertion \"m_pChanClients\" failed at ";
    // The actions capture locals by reference, which is valid because the case list lives in the
    // same scope as the handler and the fixture.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"client property",
         [&] {
             int32_t v = 0;
             EXPECT_EQ(handler.getClientVariableAsInt(5, client_nickname, v), ERROR_not_connected);
         },
         model + "client/clientlib/serverconnectionhandler_variablereads.h:"},
        {"channel property",
         [&] {
             int32_t v = 0;
             EXPECT_EQ(handler.getChannelVariableAsInt(1, channel_name, v), ERROR_not_connected);
         },
         model + "client/clientlib/serverconnectionhandler_variablereads.h:"},
        {"channel path",
         [&] {
             uint64_t id = 0;
             EXPECT_EQ(handler.getChannelIDFromChannelNames("Lobby", id), ERROR_not_connected);
         },
         model + "client/clientlib/serverconnectionhandler_queries.cpp:"},
        {"notification", [&] { fixture.inject("notifychanneledited cid=2 channel_topic=x reasonid=9"); },
         model + CHANNELS_FILE},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so a status change caused by one action cannot carry over to the
        // next. No login has taken place, hence there is no model behind this status.
        handler.setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHING);
        {
            // The inner block releases the mutex before the action logs.
            std::lock_guard<std::mutex> lock(g_logLock);
            g_log.clear();
        }
        c.act();
        std::lock_guard<std::mutex> lock(g_logLock);
        EXPECT_TRUE(logged(g_log, c.line)) << c.name << ", logged:\n" << ::testing::PrintToString(g_log);
    }

    // This status is neither of the two named in the expected assertion, so the channel list below
    // must trip that check.
    handler.setConnectStatusForTesting(STATUS_CONNECTING);
    {
        std::lock_guard<std::mutex> lock(g_logLock);
        g_log.clear();
    }
    fixture.inject("channellist cid=1 cpid=0 channel_name=Lobby");
    std::lock_guard<std::mutex> lock(g_logLock);
    EXPECT_TRUE(logged(g_log,
                       "ERROR|SCHandler|Assertion \"m_connectStatus == STATUS_CONNECTED || m_connectStatus == "
                       "STATUS_CONNECTION_ESTABLISHING\" failed at client/clientlib/serverconnectionhandler_login.cpp:"))
        << ::testing::PrintToString(g_log);
    for (const std::string& line : g_log) EXPECT_NE(line.rfind("CRITICAL", 0), 0u) << line;
}

// All the planted values contain "SECRET", so a single search covers them, and the digit at the
// end tells which one leaked.
TEST_F(NotifyTest, PrivilegeKeysAndPasswordsAreNeverLogged) {
    LogUser sink(&captureLine);
    {
        std::lock_guard<std::mutex> lock(g_logLock);
        g_log.clear();
    }
    run("notifytokenadd token=SECRETKEY1");
    // token_created=x does not convert, which makes the handler log a complaint about this very
    // record; the key beside it must not appear there.
    run("notifytokenlist token=SECRETKEY2 token_type=0 token_id1=6 token_id2=0 token_created=x token_description=d");
    run("notifyclientserverqueryloginpassword client_login_password=SECRETPW3");
    run("notifyservertemppasswordlist nickname=A uid=ua desc=d pw_clear=SECRETPW4 start=1 end=2 tcid=0 tcpw=SECRETPW5");
    run("notifychannelprivatecreated cid=4 spw=SECRETPW6 invokerid=0 invokername=S");
    std::lock_guard<std::mutex> lock(g_logLock);
    // Looks at everything captured since the clear, whatever its level or channel.
    for (const std::string& line : g_log) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

}  // namespace
