// Client database, ban, complaint, privilege-key, temporary-password and
// server-query notifications, driven through the dispatcher.

#include "notifytesthelpers.h"

using namespace notifytest;

namespace {

// Feeds list-style notifications to the handler as raw command text and compares the event lines
// the receivers recorded with those written beside the text. The table-driven part gives one text
// and its complete, ordered expectation per row, run through the helper inherited from
// NotificationTable. The test at the end instead swaps in its own ban receiver, which calls back
// into the handler while the list is being reported.
class ListNotifications : public NotificationTable {};

// Records are split by "|", and "\s" stands for a space. Code 0x0603 is expected where a needed
// key is absent, 0x0604 where a number does not read or fit, such as token_type=65536. Records are
// reported as they are read: ComplainList still delivers its first record before the second,
// lacking timestamp, ends the connection. Absent and empty differ for a ban's ip: no key gives
// (null), a bare "ip" gives empty text. An absent lastnickname is empty, and an absent duration is
// 0. Trailing blanks in expected lines are empty last fields and must stay.
const NotificationCase kListCases[] = {
    {"ClientDatabaseList",
     "notifyclientdblist cldbid=1 client_unique_identifier=ua client_nickname=A client_created=10 "
     "client_lastconnected=20 client_totalconnections=3 client_description=first client_lastip=1.2.3.4"
     "|cldbid=2 client_unique_identifier=ub client_nickname=B client_created=11 client_lastconnected=21 "
     "client_totalconnections=4 client_description"
     "|cldbid=3 client_unique_identifier=uc client_nickname=C\\sD client_created=12 client_lastconnected=22 "
     "client_totalconnections=5 client_description=x client_lastip=5.6.7.8",
     {"onClientDatabaseListEvent 1 1 ua A 10 20 3 first 1.2.3.4", "onClientDatabaseListEvent 1 2 ub B 11 21 4  ",
      "onClientDatabaseListEvent 1 3 uc C D 12 22 5 x 5.6.7.8", "onClientDatabaseListFinishedEvent 1"}},
    {"ClientDatabaseListMissingCreated",
     "notifyclientdblist cldbid=1 client_unique_identifier=ua client_nickname=A client_lastconnected=20 "
     "client_totalconnections=3 client_description=x",
     {endedWith(0x0603)}},
    {"ClientDatabaseListWithoutRecord", "notifyclientdblist", {endedWith(0x0603)}},
    {"ClientDatabaseFindNeedsNoCreationOrDescription",
     "notifyclientdbfind cldbid=1 client_unique_identifier=ua client_nickname=A client_lastconnected=20 "
     "client_totalconnections=3|cldbid=2 client_unique_identifier=ub client_nickname=B client_lastconnected=21 "
     "client_totalconnections=4 client_lastip=9.9.9.9",
     {"onClientFindDBEvent 1 1 ua A 20 3 ", "onClientFindDBEvent 1 2 ub B 21 4 9.9.9.9",
      "onClientFindDBFinishedEvent 1"}},
    {"DatabaseIdFromUid", "notifyclientdbidfromuid cluid=ua cldbid=9", {"onClientDBIDfromUIDEvent 1 ua 9"}},
    {"DatabaseIdFromUidMalformed", "notifyclientdbidfromuid cluid=ua cldbid=-", {endedWith(0x0604)}},
    {"NameFromUid", "notifyclientnamefromuid cluid=ua cldbid=9 name=A\\sB", {"onClientNamefromUIDEvent 1 ua 9 A B"}},
    {"NameFromDatabaseId", "notifyclientnamefromdbid cluid=ua cldbid=9 name=A", {"onClientNamefromDBIDEvent 1 ua 9 A"}},
    {"NameFromDatabaseIdWithoutName", "notifyclientnamefromdbid cluid=ua cldbid=9", {endedWith(0x0603)}},
    {"UidFromClientId",
     "notifyclientuidfromclid clid=7 cluid=u7 nickname=Al",
     {"onClientUIDfromClientIDEvent 1 7 u7 Al"}},
    {"UidFromClientIdWithoutNickname",
     "notifyclientuidfromclid clid=7 cluid=u7",
     {"onClientUIDfromClientIDEvent 1 7 u7 "}},
    {"BanListOptionalFields",
     "notifybanlist banid=1 ip=1.2.3.4 lastnickname=Old created=100 duration=60 invokername=Op invokercldbid=2 "
     "invokeruid=uo reason=spam enforcements=3|banid=2 name=Bad created=200 invokername=Op invokercldbid=2 "
     "invokeruid=uo reason=rude enforcements=0",
     {"onBanListEvent 1 1 1.2.3.4 (null) (null) 100 60 Op 2 uo spam 3 Old",
      "onBanListEvent 1 2 (null) Bad (null) 200 0 Op 2 uo rude 0 "}},
    {"BanListEmptyAddressIsText",
     "notifybanlist banid=1 ip uid=uu created=100 invokername=Op invokercldbid=2 invokeruid=uo reason=r enforcements=0",
     {"onBanListEvent 1 1  (null) uu 100 0 Op 2 uo r 0 "}},
    {"BanListWithoutReason",
     "notifybanlist banid=1 created=100 invokername=Op invokercldbid=2 invokeruid=uo "
     "enforcements=0",
     {endedWith(0x0603)}},
    {"BanListWithoutRecord", "notifybanlist", {endedWith(0x0603)}},
    {"ComplainList",
     "notifycomplainlist tcldbid=3 tname=T fcldbid=4 fname=F message=bad\\sguy timestamp=1000|tcldbid=3 tname=T "
     "fcldbid=5 fname=G message=m",
     {"onComplainListEvent 1 3 T 4 F bad guy 1000", endedWith(0x0603)}},
    {"TokenList",
     "notifytokenlist token=abc token_type=0 token_id1=6 token_id2=0 token_created=1700000000 token_description=d"
     "|token=def token_type=1 token_id1=5 token_id2=2 token_created token_description",
     {"onPrivilegeKeyListEvent 1 abc 0 6 0 1700000000 d", "onPrivilegeKeyListEvent 1 def 1 5 2 0 ",
      "onPrivilegeKeyListFinishedEvent 1"}},
    {"TokenListCreationNotANumber",
     "notifytokenlist token=abc token_type=0 token_id1=6 token_id2=0 token_created=soon token_description=d",
     {"onPrivilegeKeyListEvent 1 abc 0 6 0 0 d", "onPrivilegeKeyListFinishedEvent 1"}},
    {"TokenListTypeBeyond16Bit",
     "notifytokenlist token=abc token_type=65536 token_id1=6 token_id2=0 token_created=1 "
     "token_description=d",
     {endedWith(0x0604)}},
    {"TokenAdd", "notifytokenadd token=k\\/ey", {"onPrivilegeKeyAddEvent 1 k/ey"}},
    {"TokenAddWithoutToken", "notifytokenadd", {endedWith(0x0603)}},
    {"TemporaryPasswords",
     "notifyservertemppasswordlist nickname=A uid=ua desc=for\\sfriends pw_clear=secret start=10 end=20 tcid=2 tcpw=cp"
     "|nickname=B uid=ub desc pw_clear=s2 start=11 end=21 tcid=0 tcpw",
     {"onServerTemporaryPasswordListEvent 1 A ua for friends secret 10 20 2 cp",
      "onServerTemporaryPasswordListEvent 1 B ub  s2 11 21 0 "}},
    {"TemporaryPasswordsWithoutEnd",
     "notifyservertemppasswordlist nickname=A uid=ua desc=d pw_clear=s start=10 tcid=2 "
     "tcpw=cp",
     {endedWith(0x0603)}},
    {"ServerQueryPassword",
     "notifyclientserverqueryloginpassword client_login_password=Zx9",
     {"onClientServerQueryLoginPasswordEvent 1 Zx9"}},
};

// One body serves every row, so a new case needs only a table entry.
TEST_P(ListNotifications, ReportAsSent) {
    expectReportedAsSent();
}

// GoogleTest requires the suffixes returned by CaseName() to be unique within the suite and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Lists, ListNotifications, ::testing::ValuesIn(kListCases), CaseName());

// An event receiver may call back into the handler from inside a list event
// (the model lock is held then, and it is recursive).
TEST_F(NotifyTest, BanListReceiverMayCallBackIntoTheHandler) {
    // Static storage lets the lambda below use the pointer without a capture; an automatic
    // variable would need one.
    static ServerConnectionHandler* s_handler = nullptr;
    // Assigned separately from the initializer, which takes effect just once per process, so a
    // repeated run gets the handler of its own fixture.
    s_handler = fixture->handler.get();
    // Replaces the receiver the recorder had for this event, so the usual "onBanListEvent ..."
    // line does not appear in the result.
    recorder.events2.onBanListEvent = [](uint64, uint64 banid, const char*, const char*, const char*, uint64, uint64,
                                         const char*, uint64, const char*, const char*, int, const char*) {
        std::vector<uint64_t> channels;
        // This runs on the thread that is delivering the event. With a non-recursive model lock
        // the test would tend to hang here instead of failing an expectation.
        const uint32_t err = s_handler->getChannelList(channels);
        // The recorder is fetched through a function because the lambda, having no capture, cannot
        // reach the fixture's member.
        schtest::currentRecorder()->add("ban " + std::to_string(banid) + " sees " + std::to_string(channels.size()) +
                                        " channels, error " + std::to_string(err));
    };
    // One ban record must give exactly one line. The 3 is the number of channels the fixture's
    // model holds, and error 0 shows that the nested call succeeded.
    EXPECT_EQ(
        run("notifybanlist banid=4 created=1 invokername=Op invokercldbid=2 invokeruid=uo reason=r enforcements=0"),
        (Lines{"ban 4 sees 3 channels, error 0"}));
    // The fixture dies after this test, so the static must not keep its address. EXPECT_EQ above
    // does not return on failure, so this line is reached then too.
    s_handler = nullptr;
}

}  // namespace
