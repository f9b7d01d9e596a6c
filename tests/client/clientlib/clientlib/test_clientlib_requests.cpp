// The command texts the public request functions hand to the connection,
// byte for byte, and the checks they make before sending anything.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "client/clientlib/clientlib_private.h"
#include "client/clientlib/include/vmxclient/vmxclient.h"
#include "client/clientlib/serverconnectionhandler.h"
#include "common/commandtext.h"
#include "common/common_crypt_functions.h"
#include "common/cryptosetup.h"
#include "common/log/loguser.h"
#include "common/packet/incomingpacket.h"

namespace {

// Drives the public request, setter and read functions on a handler that is forced into the
// connected state without a server. An observer on the handler records the outgoing command texts
// in m_sent, and takeSent empties that list, so a check sees just what was sent since the last
// take. One table of calls, wireCases, serves two tests: connected, where the texts must match,
// and connecting, where the calls must be refused. Tests that need a channel model feed hand-made
// packets into the handler, and tests about log lines collect them in a global list. A test that
// closes the library itself also has to drop m_handler, which would otherwise outlive it.
constexpr anyID kOwnClient = 2;

// One outgoing command as the observer saw it. The observer is also given two further flags, which
// are dropped because no test here compares them.
struct Sent {
    std::string text;
    // The observer's second argument. In the wire table it is true for pokes, chat notices, the
    // server log, whisper lists and offline messages, and false for the remaining requests.
    bool lowPriority;
};

// The fixture is built anew for each test, so a test starts with a fresh library, a fresh handler
// id and an empty list of sent commands. It needs no network: status and own client id are set
// through the handler's testing functions.
class RequestTest : public ::testing::Test {
protected:
    // The order matters: the library must be up before a handler can be spawned, and the handler
    // must exist before it can be looked up and observed. A failed ASSERT leaves SetUp early, and
    // googletest then skips the test body but still runs TearDown. The password transform test
    // calls this a second time to start over with a changed callback table.
    void SetUp() override {
        registerCryptoFacilities();
        ASSERT_EQ(vmxclient_initClientLib(&m_events, nullptr, 0, nullptr, "./"), 0u);
        ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &m_id), 0u);
        uint32_t error = 0;
        m_handler = smile->getServerConnectionHandler(m_id, error);
        ASSERT_TRUE(m_handler);
        // The observer keeps a pointer to the fixture, so it has to be taken off again before the
        // fixture is gone; TearDown does that. The lock allows the call to come from a thread
        // other than the test's.
        m_handler->setOutgoingCommandObserverForTesting(
            [this](const std::string& text, bool low, bool, bool) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_sent.push_back({text, low});
            });
        // Without this the requests would answer 0x0702 and send nothing, as the test with
        // STATUS_CONNECTING shows.
        m_handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
        // Gives the handler an identity of its own to compare targets with. The first wire case
        // depends on it: moving client 2, the own one, is written as clid=0, while moving client 7
        // is written as clid=7.
        m_handler->setClientIDForTesting(kOwnClient);
    }
    // Takes the observer off first, since it points into this fixture, then gives up the handler,
    // then closes the library. m_handler may be empty here, either because SetUp stopped early or
    // because the test released it. The result of the destroy call is ignored because some tests
    // have closed the library already.
    void TearDown() override {
        if (m_handler) m_handler->setOutgoingCommandObserverForTesting({});
        m_handler.reset();
        vmxclient_destroyClientLib();
    }
    // Hands over what was recorded so far, in sending order, and leaves the list empty. After two
    // requests it returns two entries, and a second call straight afterwards returns none. The
    // swap keeps the time under the lock short.
    std::vector<Sent> takeSent() {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<Sent> out;
        out.swap(m_sent);
        return out;
    }

    // Value-initialised, so the callbacks start out null. It is a member because the library is
    // initialised from it again when a test restarts the library.
    EventCallbackTable m_events{};
    uint64 m_id = 0;
    // A shared pointer, so holding it keeps the handler object alive even after
    // vmxclient_destroyClientLib. Tests that close the library therefore reset it as well.
    std::shared_ptr<ServerConnectionHandler> m_handler;
    std::mutex m_lock;
    std::vector<Sent> m_sent;
};

// Builds the expected form of a password on the wire: the Base64 text of its SHA-1 digest, then
// escaped. The escaping is needed because the Base64 alphabet contains '/', which travels as "\/",
// while '+' stays as it is. Both steps use the project's own helpers, so the tests prove that the
// digest is sent in the right place and not that the digest itself is computed correctly.
std::string wirePassword(const std::string& plain) { return escapeCommandText(sha1Base64(plain)); }

// A request together with the exact line it must produce. The call takes the handler id as a
// parameter, so the table can be built without knowing the id and the same entry can be run in
// different connection states.
struct WireCase {
    const char* what;
    std::function<unsigned int(uint64)> call;
    // The whole line, compared for equality: key order, bare keys for empty values and the missing
    // return_code are all part of the expectation.
    std::string expected;
    bool lowPriority;
};

// Id lists for the subscription calls end with a 0 instead of carrying a length. A list holding
// just the 0 is a valid empty list and yields the bare command name, whereas a null pointer is
// refused with 0x0602.
const uint64 kNoChannels[] = {0};
const uint64 kThreeChannels[] = {1, 2, 3, 0};
// Ends with 0 like the channel lists, so two targets go out: target=5|target=6. The plug-in
// command takes a null pointer here too and then leaves the target key out.
const anyID kTwoTargets[] = {5, 6, 0};

// Builds the table afresh on each call. In the expected texts a blank is \s, a '|' is \p and a '/'
// is \/, with the backslash doubled for the C++ literal. An empty text usually leaves its key
// without '=', as in "cpw" or "name", and an optional text given as null drops the key: banClient
// with time 600 and "" sends "time=600 banreason", with null no banreason. The ban rule differs
// for its uid, where "" drops the key as well.
std::vector<WireCase> wireCases() {
    // These arrays are static for two reasons: the lambdas run after this function has returned,
    // and without a capture they can name just static variables. The permission arrays are
    // parallel: index 0 describes permission 12 with value 75, index 1 permission 13 with value
    // -1.
    static const unsigned int permIds[] = {12, 13};
    static const int permValues[] = {75, -1};
    // The 5 checks that a flag is reduced to 0 or 1: it goes out as permnegated=1. The client
    // permission case passes the same array as its skip flags and expects permskip=0 and
    // permskip=1.
    static const int negated[] = {0, 5};
    static const int skip[] = {0, 0};
    // Read in parallel with channels and dbids, one record per index: the first is cgid=8 cid=1
    // cldbid=5, the second cgid=9 cid=2 cldbid=6. The three sets differ, so a mix-up of the
    // arguments would show in the text.
    static const uint64 groups[] = {8, 9};
    static const uint64 channels[] = {1, 2};
    static const uint64 dbids[] = {5, 6};
    // Several entries pin down how numbers are narrowed. Where the low 16 bits are kept, 65537
    // (65536 + 1) becomes 1 and 65636 becomes 100. Flags are not treated alike: force 2 on a
    // channel delete is sent as force=1 and force 0 is left out, while a server group delete sends
    // force=2 unchanged and a channel group delete sends force=0.
    return {
        // client, channel and message requests
        {"own move with empty password", [](uint64 h) { return vmxclient_requestClientMove(h, kOwnClient, 5, "", nullptr); },
         "clientmove cid=5 cpw clid=0", false},
        {"move of another client with a password",
         [](uint64 h) { return vmxclient_requestClientMove(h, 7, 5, "secret", nullptr); },
         "clientmove cid=5 cpw=" + wirePassword("secret") + " clid=7", false},
        {"channel delete without force", [](uint64 h) { return vmxclient_requestChannelDelete(h, 9, 0, nullptr); },
         "channeldelete cid=9", false},
        {"channel delete with force 2", [](uint64 h) { return vmxclient_requestChannelDelete(h, 9, 2, nullptr); },
         "channeldelete cid=9 force=1", false},
        {"channel move", [](uint64 h) { return vmxclient_requestChannelMove(h, 9, 3, 4, nullptr); },
         "channelmove cid=9 cpid=3 order=4", false},
        {"server text of two words", [](uint64 h) { return vmxclient_requestSendServerTextMsg(h, "two words", nullptr); },
         "sendtextmessage targetmode=3 msg=two\\swords", false},
        {"channel text names no target", [](uint64 h) { return vmxclient_requestSendChannelTextMsg(h, "hi", 12, nullptr); },
         "sendtextmessage targetmode=2 msg=hi", false},
        {"private text", [](uint64 h) { return vmxclient_requestSendPrivateTextMsg(h, "hi", 7, nullptr); },
         "sendtextmessage targetmode=1 msg=hi target=7", false},
        {"poke goes on the unchecked channel", [](uint64 h) { return vmxclient_requestClientPoke(h, 3, "hey you", "rc"); },
         "clientpoke clid=3 msg=hey\\syou return_code=rc", true},
        {"chat closed sends clid before cluid",
         [](uint64 h) { return vmxclient_clientChatClosed(h, "abc=", 3, nullptr); }, "clientchatclosed clid=3 cluid=abc=",
         true},
        {"chat composing", [](uint64 h) { return vmxclient_clientChatComposing(h, 3, nullptr); }, "clientchatcomposing clid=3",
         true},
        {"server log with signed numbers", [](uint64 h) { return vmxclient_requestServerLog(h, -5, 100, 1, -1, nullptr); },
         "logview lines=-5 begin_pos=100 reverse=1 instance=-1", true},
        {"temporary password with empty channel password",
         [](uint64 h) { return vmxclient_requestServerTemporaryPasswordAdd(h, "p w", "d", 0, 0, "", nullptr); },
         "servertemppasswordadd pw=p\\sw desc=d duration=0 tcid=0 tcpw", false},
        {"temporary password delete", [](uint64 h) { return vmxclient_requestServerTemporaryPasswordDel(h, "pw", nullptr); },
         "servertemppassworddel pw=pw", false},
        {"temporary password list", [](uint64 h) { return vmxclient_requestServerTemporaryPasswordList(h, nullptr); },
         "servertemppasswordlist", false},
        {"whisper list for another client",
         [](uint64 h) {
             // Channels and clients end up under the same key, channels first: id=10|id=11|id=7.
             // The server can tell them apart by the counts in front, here cidc=2 and clidc=1, so
             // counts and order have to agree.
             const uint64 chans[] = {10, 11, 0};
             const anyID clients[] = {7, 0};
             // Client 5 is neither 0 nor the own id 2, so the list is sent to the server. For
             // client 0 it stays in the library, which OwnWhisperListStaysLocal covers.
             return vmxclient_requestClientSetWhisperList(h, 5, chans, clients, nullptr);
         },
         "setwhisperlist clid=5 cidc=2 clidc=1 id=10|id=11|id=7", true},
        {"whisper list with two empty lists",
         [](uint64 h) { return vmxclient_requestClientSetWhisperList(h, 5, nullptr, nullptr, nullptr); },
         "setwhisperlist clid=5 cidc=0 clidc=0", true},
        {"subscribe to nothing sends the bare name",
         [](uint64 h) { return vmxclient_requestChannelSubscribe(h, kNoChannels, nullptr); }, "channelsubscribe", false},
        {"subscribe to three", [](uint64 h) { return vmxclient_requestChannelSubscribe(h, kThreeChannels, nullptr); },
         "channelsubscribe cid=1|cid=2|cid=3", false},
        {"unsubscribe", [](uint64 h) { return vmxclient_requestChannelUnsubscribe(h, kThreeChannels, nullptr); },
         "channelunsubscribe cid=1|cid=2|cid=3", false},
        {"subscribe all", [](uint64 h) { return vmxclient_requestChannelSubscribeAll(h, nullptr); }, "channelsubscribeall", false},
        {"unsubscribe all", [](uint64 h) { return vmxclient_requestChannelUnsubscribeAll(h, nullptr); }, "channelunsubscribeall",
         false},
        {"channel description", [](uint64 h) { return vmxclient_requestChannelDescription(h, 4, nullptr); },
         "channelgetdescription cid=4", false},
        {"client ids", [](uint64 h) { return vmxclient_requestClientIDs(h, "u/id", nullptr); }, "clientgetids cluid=u\\/id", false},
        {"db id from uid", [](uint64 h) { return vmxclient_requestClientDBIDfromUID(h, "uid", nullptr); },
         "clientgetdbidfromuid cluid=uid", false},
        {"name from uid", [](uint64 h) { return vmxclient_requestClientNamefromUID(h, "uid", nullptr); },
         "clientgetnamefromuid cluid=uid", false},
        {"name from db id", [](uint64 h) { return vmxclient_requestClientNamefromDBID(h, 42, nullptr); },
         "clientgetnamefromdbid cldbid=42", false},
        {"uid from client id", [](uint64 h) { return vmxclient_requestClientUIDfromClientID(h, 3, nullptr); },
         "clientgetuidfromclid clid=3", false},
        {"edit description", [](uint64 h) { return vmxclient_requestClientEditDescription(h, 3, "a|b", nullptr); },
         "clientedit clid=3 client_description=a\\pb", false},
        {"talker flag keeps the low 16 bits", [](uint64 h) { return vmxclient_requestClientSetIsTalker(h, 3, 65537, nullptr); },
         "clientedit clid=3 client_is_talker=1", false},
        {"talk request", [](uint64 h) { return vmxclient_requestIsTalker(h, 1, "please", nullptr); },
         "clientupdate client_talk_request=1 client_talk_request_msg=please", false},
        {"db list count keeps the low 16 bits", [](uint64 h) { return vmxclient_requestClientDBList(h, 0, 65536 + 100, nullptr); },
         "clientdblist start=0 duration=100", false},
        {"db delete", [](uint64 h) { return vmxclient_requestClientDBDelete(h, 8, nullptr); }, "clientdbdelete cldbid=8", false},
        {"db find by name", [](uint64 h) { return vmxclient_requestClientDBFind(h, "a b", 0, nullptr); },
         "clientdbfind pattern=a\\sb -details", false},
        {"db find by uid", [](uint64 h) { return vmxclient_requestClientDBFind(h, "x", 1, nullptr); },
         "clientdbfind pattern=x -uid -details", false},
        {"plugin command with targets", [](uint64 h) { return vmxclient_sendPluginCommand(h, "p", "d", kTwoTargets, 2, nullptr); },
         "plugincmd name=p data=d targetmode=2 target=5|target=6", false},
        {"plugin command without targets", [](uint64 h) { return vmxclient_sendPluginCommand(h, "p", "d", nullptr, 1, nullptr); },
         "plugincmd name=p data=d targetmode=1", false},
        {"connection info", [](uint64 h) { return vmxclient_requestConnectionInfo(h, 3, nullptr); }, "getconnectioninfo clid=3",
         false},
        // passwords, bans, complaints, privilege keys
        {"verify empty server password", [](uint64 h) { return vmxclient_verifyServerPassword(h, "", nullptr); },
         "verifyserverpassword password", false},
        {"verify server password", [](uint64 h) { return vmxclient_verifyServerPassword(h, "secret", nullptr); },
         "verifyserverpassword password=" + wirePassword("secret"), false},
        {"verify channel password", [](uint64 h) { return vmxclient_verifyChannelPassword(h, 4, "secret", nullptr); },
         "verifychannelpassword cid=4 password=" + wirePassword("secret"), false},
        {"ban without time or reason", [](uint64 h) { return vmxclient_banClient(h, 12, 0, nullptr, nullptr); },
         "banclient clid=12", false},
        {"ban with time and empty reason", [](uint64 h) { return vmxclient_banClient(h, 12, 600, "", nullptr); },
         "banclient clid=12 time=600 banreason", false},
        {"ban by db id", [](uint64 h) { return vmxclient_banClientDBID(h, 9, 60, "r", nullptr); },
         "banclient cldbid=9 time=60 banreason=r", false},
        {"ban by empty uid", [](uint64 h) { return vmxclient_banClientUID(h, "", 0, nullptr, nullptr); }, "banclient uid", false},
        {"ban rule with empty ip and name", [](uint64 h) { return vmxclient_banAdd(h, "", "", "u1", 0, "why not", nullptr); },
         "banadd ip name uid=u1 banreason=why\\snot", false},
        {"ban rule without uid", [](uint64 h) { return vmxclient_banAdd(h, "1.2.3.4", nullptr, "", 5, nullptr, nullptr); },
         "banadd ip=1.2.3.4 time=5", false},
        {"ban delete", [](uint64 h) { return vmxclient_banDel(h, 3, nullptr); }, "bandel banid=3", false},
        {"ban delete all", [](uint64 h) { return vmxclient_banDelAll(h, nullptr); }, "bandelall", false},
        {"ban list", [](uint64 h) { return vmxclient_requestBanList(h, nullptr); }, "banlist", false},
        {"complaint", [](uint64 h) { return vmxclient_requestComplainAdd(h, 9, "rude", nullptr); },
         "complainadd tcldbid=9 message=rude", false},
        {"complaint delete", [](uint64 h) { return vmxclient_requestComplainDel(h, 9, 8, nullptr); },
         "complaindel tcldbid=9 fcldbid=8", false},
        {"complaint delete all", [](uint64 h) { return vmxclient_requestComplainDelAll(h, 9, nullptr); },
         "complaindelall tcldbid=9", false},
        {"complaint list of target 0", [](uint64 h) { return vmxclient_requestComplainList(h, 0, nullptr); },
         "complainlist tcldbid=0", false},
        {"server query login", [](uint64 h) { return vmxclient_requestSetServerQueryLogin(h, 9, "admin", "", nullptr); },
         "clientsetserverquerylogin cldbid=9 client_login_name=admin client_login_password", false},
        {"privilege key use", [](uint64 h) { return vmxclient_privilegeKeyUse(h, "k+y", nullptr); }, "tokenuse token=k+y", false},
        {"privilege key type keeps the low 16 bits",
         [](uint64 h) { return vmxclient_requestPrivilegeKeyAdd(h, 65537, 6, 0, "d", nullptr); },
         "tokenadd tokentype=1 tokenid1=6 tokenid2=0 tokendescription=d", false},
        {"privilege key delete", [](uint64 h) { return vmxclient_requestPrivilegeKeyDelete(h, "k", nullptr); },
         "tokendelete token=k", false},
        {"privilege key list", [](uint64 h) { return vmxclient_requestPrivilegeKeyList(h, nullptr); }, "tokenlist", false},
        // groups and permissions
        {"server group list", [](uint64 h) { return vmxclient_requestServerGroupList(h, nullptr); }, "servergrouplist", false},
        {"server group add with empty name", [](uint64 h) { return vmxclient_requestServerGroupAdd(h, "", 1, nullptr); },
         "servergroupadd name type=1", false},
        {"server group copy", [](uint64 h) { return vmxclient_requestServerGroupCopy(h, "n", 65537, 6, 7, nullptr); },
         "servergroupcopy name=n ssgid=6 tsgid=7 type=1", false},
        {"server group delete keeps force", [](uint64 h) { return vmxclient_requestServerGroupDel(h, 6, 2, nullptr); },
         "servergroupdel sgid=6 force=2", false},
        {"server group add client", [](uint64 h) { return vmxclient_requestServerGroupAddClient(h, 6, 9, nullptr); },
         "servergroupaddclient sgid=6 cldbid=9", false},
        {"server group delete client", [](uint64 h) { return vmxclient_requestServerGroupDelClient(h, 6, 9, nullptr); },
         "servergroupdelclient sgid=6 cldbid=9", false},
        {"server groups by client", [](uint64 h) { return vmxclient_requestServerGroupsByClientID(h, 9, nullptr); },
         "servergroupsbyclientid cldbid=9", false},
        {"server group permissions, two records",
         [](uint64 h) {
             // The permission arrays carry their length as an argument, here 2, and have no end
             // marker. The group id and the bare continueonerror stand in the first record alone;
             // the second begins directly with permid=13. The entries after this one show that a
             // length of 0 or -4 gives no records, and that 3 switches continueonerror on just as
             // 1 does.
             return vmxclient_requestServerGroupAddPerm(h, 7, 1, permIds, permValues, negated, skip, 2, nullptr);
         },
         "servergroupaddperm sgid=7 continueonerror permid=12 permvalue=75 permnegated=0 permskip=0|permid=13 "
         "permvalue=-1 permnegated=1 permskip=0",
         false},
        {"server group permissions, no records",
         [](uint64 h) { return vmxclient_requestServerGroupAddPerm(h, 7, 0, permIds, permValues, negated, skip, 0, nullptr); },
         "servergroupaddperm sgid=7", false},
        {"server group permissions, negative size",
         [](uint64 h) { return vmxclient_requestServerGroupAddPerm(h, 7, 3, permIds, permValues, negated, skip, -4, nullptr); },
         "servergroupaddperm sgid=7 continueonerror", false},
        {"server group permission delete",
         [](uint64 h) { return vmxclient_requestServerGroupDelPerm(h, 7, 0, permIds, 2, nullptr); },
         "servergroupdelperm sgid=7 permid=12|permid=13", false},
        {"server group permission list", [](uint64 h) { return vmxclient_requestServerGroupPermList(h, 7, nullptr); },
         "servergrouppermlist sgid=7", false},
        {"server group clients with names", [](uint64 h) { return vmxclient_requestServerGroupClientList(h, 7, 1, nullptr); },
         "servergroupclientlist sgid=7 -names", false},
        {"server group rename", [](uint64 h) { return vmxclient_requestServerGroupRename(h, 7, "new name", nullptr); },
         "servergrouprename sgid=7 name=new\\sname", false},
        {"channel group list", [](uint64 h) { return vmxclient_requestChannelGroupList(h, nullptr); }, "channelgrouplist", false},
        {"channel group copy", [](uint64 h) { return vmxclient_requestChannelGroupCopy(h, "n", 2, 5, 0, nullptr); },
         "channelgroupcopy name=n scgid=5 tcgid=0 type=2", false},
        {"channel group add", [](uint64 h) { return vmxclient_requestChannelGroupAdd(h, "g", 1, nullptr); },
         "channelgroupadd name=g type=1", false},
        {"channel group delete", [](uint64 h) { return vmxclient_requestChannelGroupDel(h, 5, 0, nullptr); },
         "channelgroupdel cgid=5 force=0", false},
        {"channel group permissions",
         [](uint64 h) { return vmxclient_requestChannelGroupAddPerm(h, 5, 0, permIds, permValues, 2, nullptr); },
         "channelgroupaddperm cgid=5 permid=12 permvalue=75|permid=13 permvalue=-1", false},
        {"channel group permission delete",
         [](uint64 h) { return vmxclient_requestChannelGroupDelPerm(h, 5, 1, permIds, 1, nullptr); },
         "channelgroupdelperm cgid=5 continueonerror permid=12", false},
        {"channel group permission list", [](uint64 h) { return vmxclient_requestChannelGroupPermList(h, 5, nullptr); },
         "channelgrouppermlist cgid=5", false},
        {"channel group rename", [](uint64 h) { return vmxclient_requestChannelGroupRename(h, 5, "", nullptr); },
         "channelgrouprename cgid=5 name", false},
        {"channel group client list sends cid, cgid, cldbid",
         [](uint64 h) { return vmxclient_requestChannelGroupClientList(h, 1, 0, 5, nullptr); },
         "channelgroupclientlist cid=1 cgid=5 cldbid=0", false},
        {"set channel groups, two records",
         [](uint64 h) { return vmxclient_requestSetClientChannelGroup(h, groups, channels, dbids, 2, nullptr); },
         "setclientchannelgroup cgid=8 cid=1 cldbid=5|cgid=9 cid=2 cldbid=6", false},
        {"channel permissions", [](uint64 h) { return vmxclient_requestChannelAddPerm(h, 2, permIds, permValues, 1, nullptr); },
         "channeladdperm cid=2 permid=12 permvalue=75", false},
        {"channel permission delete", [](uint64 h) { return vmxclient_requestChannelDelPerm(h, 2, permIds, 2, nullptr); },
         "channeldelperm cid=2 permid=12|permid=13", false},
        {"channel permission list", [](uint64 h) { return vmxclient_requestChannelPermList(h, 2, nullptr); },
         "channelpermlist cid=2", false},
        {"client permissions carry skip flags",
         [](uint64 h) { return vmxclient_requestClientAddPerm(h, 9, permIds, permValues, negated, 2, nullptr); },
         "clientaddperm cldbid=9 permid=12 permvalue=75 permskip=0|permid=13 permvalue=-1 permskip=1", false},
        {"client permission delete", [](uint64 h) { return vmxclient_requestClientDelPerm(h, 9, permIds, 1, nullptr); },
         "clientdelperm cldbid=9 permid=12", false},
        {"client permission list", [](uint64 h) { return vmxclient_requestClientPermList(h, 9, nullptr); },
         "clientpermlist cldbid=9", false},
        {"channel client permissions",
         [](uint64 h) { return vmxclient_requestChannelClientAddPerm(h, 2, 9, permIds, permValues, 1, nullptr); },
         "channelclientaddperm cid=2 cldbid=9 permid=12 permvalue=75", false},
        {"channel client permission delete",
         [](uint64 h) { return vmxclient_requestChannelClientDelPerm(h, 2, 9, permIds, 1, nullptr); },
         "channelclientdelperm cid=2 cldbid=9 permid=12", false},
        {"channel client permission list", [](uint64 h) { return vmxclient_requestChannelClientPermList(h, 2, 9, nullptr); },
         "channelclientpermlist cid=2 cldbid=9", false},
        {"permission list", [](uint64 h) { return vmxclient_requestPermissionList(h, nullptr); }, "permissionlist", false},
        {"permission overview always sends permid 0",
         [](uint64 h) { return vmxclient_requestPermissionOverview(h, 5, 2, nullptr); }, "permoverview cldbid=5 cid=2 permid=0",
         false},
        // offline messages and server requests
        {"message add escapes blanks",
         [](uint64 h) { return vmxclient_requestMessageAdd(h, "uid", "a subject", "body", nullptr); },
         "messageadd cluid=uid subject=a\\ssubject message=body", true},
        {"message delete", [](uint64 h) { return vmxclient_requestMessageDel(h, 4, nullptr); }, "messagedel msgid=4", true},
        {"message get", [](uint64 h) { return vmxclient_requestMessageGet(h, 4, nullptr); }, "messageget msgid=4", true},
        {"message list", [](uint64 h) { return vmxclient_requestMessageList(h, nullptr); }, "messagelist", true},
        {"message flag keeps the low 16 bits", [](uint64 h) { return vmxclient_requestMessageUpdateFlag(h, 4, 65537, nullptr); },
         "messageupdateflag msgid=4 flag=1", true},
        {"server variables", [](uint64 h) { return vmxclient_requestServerVariables(h); }, "servergetvariables", false},
        {"server connection info", [](uint64 h) { return vmxclient_requestServerConnectionInfo(h, "x"); },
         "serverrequestconnectioninfo return_code=x", false},
    };
}

// Runs the whole table on one handler in the connected state. The cases do not disturb each other
// because the list of sent commands is emptied after each call.
TEST_F(RequestTest, EachRequestSendsExactlyItsCommandText) {
    for (const WireCase& c : wireCases()) {
        // Adds the case's name to a failure message; without it a failure inside the loop would
        // not say which request was wrong.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(m_id), 0u);
        // Taken straight after the call with no waiting, so the test relies on the observer being
        // called before the request function returns. A change that hands commands to another
        // thread first would make these checks fail.
        const auto sent = takeSent();
        // Fatal on purpose: with an empty list the accesses to sent[0] below would read out of
        // range. It also catches a request that sends a second command.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].text, c.expected);
        EXPECT_EQ(sent[0].lowPriority, c.lowPriority);
    }
}

TEST_F(RequestTest, EveryRequestBelowTheConnectedStateIsRefusedAndSendsNothing) {
    // Connecting is a state short of connected. The handler exists and is found, so the answer is
    // 0x0702, not the 0x0707 that an unknown handler id gets.
    m_handler->setConnectStatusForTesting(STATUS_CONNECTING);
    for (const WireCase& c : wireCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(m_id), 0x0702u);
        // The return code alone would not show a command that slipped out before the refusal, so
        // the recorded list is checked for each case too.
        EXPECT_TRUE(takeSent().empty());
    }
}

// Goes through calls that must fail before a command leaves, then closes the library to see which
// check comes first, and finally starts it again to show that a list one entry shorter than the
// refused one is accepted.
TEST_F(RequestTest, RefusalsBeforeSending) {
    struct Refusal {
        const char* what;
        std::function<unsigned int(uint64)> call;
        // The exact code matters, since callers tell the reasons apart by it: a text or list of
        // unacceptable length, for instance, gets 0x0605 and a malformed argument 0x0602.
        unsigned int code;
    };
    // 256 channel ids plus the closing 0, one more than a whisper list for another client accepts.
    // The ids may repeat: 255 times the same 7 is still accepted further down.
    std::vector<uint64> manyChannels(256, 7);
    manyChannels.push_back(0);
    // The longest accepted list: 255 ids and the closing 0. It is used after the restart at the
    // end of the test.
    std::vector<uint64> maxChannels(255, 7);
    maxChannels.push_back(0);
    // The raw command cases show what is looked at. A command not on the allowed list, or an empty
    // line, gets 0x0100. An allowed command is still refused with 0x0602 if it holds a line break,
    // which could start a second command, or a return_code key in the first or a later record. A
    // return code argument beginning with "__" is refused on ordinary requests as well.
    const std::vector<Refusal> refusals = {
        {"empty private message", [](uint64 h) { return vmxclient_requestSendPrivateTextMsg(h, "", 3, nullptr); }, 0x0605},
        {"empty channel message", [](uint64 h) { return vmxclient_requestSendChannelTextMsg(h, "", 3, nullptr); }, 0x0605},
        {"empty server message", [](uint64 h) { return vmxclient_requestSendServerTextMsg(h, "", nullptr); }, 0x0605},
        {"256 channels in another client's whisper list",
         [&](uint64 h) { return vmxclient_requestClientSetWhisperList(h, 5, manyChannels.data(), nullptr, nullptr); }, 0x0605},
        {"raw command outside the allowed set",
         [](uint64 h) { return vmxclient_requestSendRawCommand(h, "clientupdate client_nickname=x", nullptr); }, 0x0100},
        {"empty raw command", [](uint64 h) { return vmxclient_requestSendRawCommand(h, "", nullptr); }, 0x0100},
        {"raw command with a line break",
         [](uint64 h) { return vmxclient_requestSendRawCommand(h, "clientpoke clid=3 msg=hi\nclientupdate x=1", nullptr); },
         0x0602},
        {"raw command with its own return code",
         [](uint64 h) { return vmxclient_requestSendRawCommand(h, "clientpoke clid=3 return_code=__own", nullptr); }, 0x0602},
        {"raw command with a return code in a later record",
         [](uint64 h) { return vmxclient_requestSendRawCommand(h, "clientkick clid=3|return_code=x", nullptr); }, 0x0602},
        {"subscription without an array", [](uint64 h) { return vmxclient_requestChannelSubscribe(h, nullptr, nullptr); }, 0x0602},
        {"move with a return code beginning with __",
         [](uint64 h) { return vmxclient_requestClientMove(h, 3, 1, "", "__x"); }, 0x0602},
        {"variables of an unknown client", [](uint64 h) { return vmxclient_requestClientVariables(h, 77, nullptr); }, 0x0702},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.call(m_id), r.code);
        // Also empties the list, so a command wrongly sent by one case is not blamed on the next.
        EXPECT_TRUE(takeSent().empty());
    }
    // The empty-message check comes even before the library check.
    vmxclient_destroyClientLib();
    // The pointer would otherwise keep the old handler, with its observer, alive next to the one
    // that is spawned below.
    m_handler.reset();
    // With the library closed, handler id 1 means nothing, yet the empty text is still answered
    // with 0x0605. The same call with "x" gets past that check and reports 0x0709, the answer when
    // the library is not initialised.
    EXPECT_EQ(vmxclient_requestSendServerTextMsg(1, "", nullptr), 0x0605u);
    EXPECT_EQ(vmxclient_requestSendServerTextMsg(1, "x", nullptr), 0x0709u);
    // The largest remote whisper list still fits.
    ASSERT_EQ(vmxclient_initClientLib(&m_events, nullptr, 0, nullptr, "./"), 0u);
    // Overwrites m_id: the id from before the restart belongs to a handler that no longer exists.
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &m_id), 0u);
    uint32_t error = 0;
    m_handler = smile->getServerConnectionHandler(m_id, error);
    // The observer belonged to the old handler, so the new one needs its own. The connected state
    // has to be set again for the same reason; the own client id is left out, as the target here
    // is client 5.
    m_handler->setOutgoingCommandObserverForTesting([this](const std::string& text, bool low, bool, bool) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sent.push_back({text, low});
    });
    m_handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    EXPECT_EQ(vmxclient_requestClientSetWhisperList(m_id, 5, maxChannels.data(), nullptr, nullptr), 0u);
    const auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    // rfind with position 0 is a test for the beginning of the text. It checks the counts and the
    // first record, and the '|' at the end shows that more records follow, without spelling out
    // 255 of them.
    EXPECT_EQ(sent[0].text.rfind("setwhisperlist clid=5 cidc=255 clidc=0 id=7|", 0), 0u);
}

// Setting the own whisper list is handled inside the library, so success is visible just through
// the return code and the absence of a command.
TEST_F(RequestTest, OwnWhisperListStaysLocal) {
    const uint64 channels[] = {10, 11, 0};
    const anyID clients[] = {7, 0};
    // Client 0 means the own client: nothing goes to the server.
    EXPECT_EQ(vmxclient_requestClientSetWhisperList(m_id, 0, channels, clients, nullptr), 0u);
    // Null for both lists is accepted and stands for two empty lists, as it does for another
    // client's list.
    EXPECT_EQ(vmxclient_requestClientSetWhisperList(m_id, 0, nullptr, nullptr, nullptr), 0u);
    // The own list has a lower limit than a remote one: 65 channels are already too many here,
    // while 255 are accepted for another client.
    std::vector<uint64> tooMany(65, 7);
    tooMany.push_back(0);
    EXPECT_EQ(vmxclient_requestClientSetWhisperList(m_id, 0, tooMany.data(), nullptr, nullptr), 0x0605u);
    // Checked once for the three calls together, since none of them may send anything.
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(RequestTest, RawCommandGoesOutAsWrittenAndReportsItsOwnSuccessCode) {
    // Success is 0x0004 here and not 0, so a caller that treats a nonzero value as failure would
    // misread it. The return code is passed as an argument and appended as the last key; writing
    // it into the line itself is refused.
    EXPECT_EQ(vmxclient_requestSendRawCommand(m_id, "clientpoke clid=3 msg=hi", "rc"), 0x0004u);
    const auto sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "clientpoke clid=3 msg=hi return_code=rc");
    // A multi-record line of an allowed command is still one command.
    EXPECT_EQ(vmxclient_requestSendRawCommand(m_id, "clientkick reasonid=5 clid=3|clid=4", nullptr), 0x0004u);
    // A null return code adds nothing to the line. at(0) throws on an empty list, which googletest
    // reports as a failure, where an index would read out of range.
    EXPECT_EQ(takeSent().at(0).text, "clientkick reasonid=5 clid=3|clid=4");
}

// When the client supplies onPasswordTransform, its output takes the place of the SHA-1 digest.
// The two requests cover a server password check and a channel password in a move.
TEST_F(RequestTest, PasswordTransformReplacesTheDigestForEveryWiredPassword) {
    // The callback table is handed over at initialisation, so the library is closed and started
    // again to have the new callback in place from the beginning.
    vmxclient_destroyClientLib();
    m_handler.reset();
    // The callback fills a buffer of the given size. snprintf cuts a longer result off and still
    // writes the closing zero. The "T(...)" form makes it visible that the plain password came in
    // and that nothing hashed it afterwards.
    m_events.onPasswordTransform = [](uint64, const char* plain, char* out, int size) {
        std::snprintf(out, static_cast<size_t>(size), "T(%s)", plain);
    };
    // Repeats the whole preparation with the changed m_events: a new library, a new m_id, a new
    // observer and the connected state.
    SetUp();
    EXPECT_EQ(vmxclient_verifyServerPassword(m_id, "pw", nullptr), 0u);
    EXPECT_EQ(vmxclient_requestClientMove(m_id, 7, 1, "pw", nullptr), 0u);
    const auto sent = takeSent();
    // Both commands are taken together, so their order in the list is the order of the calls.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].text, "verifyserverpassword password=T(pw)");
    EXPECT_EQ(sent[1].text, "clientmove cid=1 cpw=T(pw) clid=7");
}

// Staged edits: the property checks and the password hashing on the way in.
struct LibraryLine {
    std::string message;
    // The number the logger passes along. The tests below expect 2 for a refused property and 1
    // for a missing subscription array.
    int level;
    // The connection handler the line was logged for, taken from the logger's fourth argument.
    uint64_t id;
};
// The log callback is a plain function with no pointer to the test, so the captured lines live in
// globals. They outlast a single test, which is why the tests empty the list before they start
// observing.
std::mutex g_libraryLinesLock;
std::vector<LibraryLine> g_libraryLines;
// Keeps the text, level and handler id of a log line and drops the last two arguments. The lock is
// needed because the library's own threads may log while the test is reading.
void captureLibraryLine(const char* message, int level, const char* channel, uint64_t id, const char*, const char*) {
    // Lines from other channels are left out; they would upset the checks that expect exactly one
    // line, or none, after a call.
    if (std::string(channel) != "ClientLib") return;
    std::lock_guard<std::mutex> guard(g_libraryLinesLock);
    g_libraryLines.push_back({message, level, id});
}
// Returns the lines captured so far and leaves the list empty, in the same way as takeSent.
// Calling it and ignoring the result throws away lines that do not belong to the next check.
std::vector<LibraryLine> takeLibraryLines() {
    std::lock_guard<std::mutex> guard(g_libraryLinesLock);
    std::vector<LibraryLine> out;
    out.swap(g_libraryLines);
    return out;
}

// A refused property is reported with its setter's WARNING line and the
// handler id the caller gave, at the point of the frame where the setter
// checks it: server and channel setters before the lookup (so also for an
// unknown handler), the own-client setters after it.
TEST_F(RequestTest, SettersRefuseNumbersOutsideTheirListsAtTheRightPoint) {
    // Calls a setter twice, with a known and with an unknown handler. Comparing the two codes
    // shows whether the property check or the handler lookup comes first.
    struct SetterCase {
        const char* what;
        std::function<unsigned int(uint64)> call;
        unsigned int codeKnown;
        unsigned int codeUnknown;  // with a handler id that was never issued
        // Given for accepted properties too, although it is compared just when the expected code
        // is 0x0602.
        const char* refusalLine;   // the setter's line, written whenever it answers 0x0602
    };
    // The texts are compared in full, including the differences between them: some name the public
    // function with its prefix and some do not, and the server setters share a single text. A
    // change of wording in the library has to be repeated here.
    const char* const kServer = "Setting invalid Server flag";
    const char* const kOwnInt = "Setting invalid flag in setClientSelfVariableAsInt";
    const char* const kOwnText = "Setting invalid flag in vmxclient_setClientSelfVariableAsString";
    const char* const kChannelInt = "Setting invalid flag in setChannelVariableAsInt";
    const char* const kChannelUInt64 = "Setting invalid flag in setChannelVariableAsUInt64";
    const char* const kChannelText = "Setting invalid flag in vmxclient_setChannelVariableAsString";
    // Own flag 2 shows the late check: 0x0602 with the known handler, but 0x0707 with the unknown
    // one, because the lookup fails first. Channel flag 0 through the UInt64 setter shows the
    // early check, with 0x0602 in both runs. An accepted property gives 0 and 0x0707. Flag 8 is
    // accepted as UInt64 and as text but not as int, and flag 16 as int but not as text.
    const std::vector<SetterCase> cases = {
        {"server id flag on the text setter", [](uint64 h) { return vmxclient_setServerVariableAsString(h, 1, 39, "x"); },
         0x0602, 0x0602, kServer},
        {"server name", [](uint64 h) { return vmxclient_setServerVariableAsString(h, 1, 1, "x"); }, 0, 0x0707, kServer},
        {"server int setter refuses the unique id", [](uint64 h) { return vmxclient_setServerVariableAsInt(h, 1, 0, 1); },
         0x0602, 0x0602, kServer},
        {"server 64-bit setter refuses the id", [](uint64 h) { return vmxclient_setServerVariableAsUInt64(h, 1, 39, 1); },
         0x0602, 0x0602, kServer},
        {"own badges through the int setter", [](uint64 h) { return vmxclient_setClientSelfVariableAsInt(h, 60, 1); }, 0x0602,
         0x0707, kOwnInt},
        {"own badges through the text setter", [](uint64 h) { return vmxclient_setClientSelfVariableAsString(h, 60, "b"); }, 0,
         0x0707, kOwnText},
        {"own flag 2 is checked after the lookup", [](uint64 h) { return vmxclient_setClientSelfVariableAsInt(h, 2, 1); },
         0x0602, 0x0707, kOwnInt},
        {"own text setter refuses flag 2", [](uint64 h) { return vmxclient_setClientSelfVariableAsString(h, 2, "x"); }, 0x0602,
         0x0707, kOwnText},
        {"channel order only through UInt64", [](uint64 h) { return vmxclient_setChannelVariableAsUInt64(h, 5, 8, 3); }, 0,
         0x0707, kChannelUInt64},
        {"UInt64 refuses the name", [](uint64 h) { return vmxclient_setChannelVariableAsUInt64(h, 5, 0, 3); }, 0x0602, 0x0602,
         kChannelUInt64},
        {"int refuses the order", [](uint64 h) { return vmxclient_setChannelVariableAsInt(h, 5, 8, 3); }, 0x0602, 0x0602,
         kChannelInt},
        {"int accepts the delete delay", [](uint64 h) { return vmxclient_setChannelVariableAsInt(h, 5, 16, 3); }, 0, 0x0707,
         kChannelInt},
        {"text refuses the delete delay", [](uint64 h) { return vmxclient_setChannelVariableAsString(h, 5, 16, "3"); }, 0x0602,
         0x0602, kChannelText},
        {"text accepts the order", [](uint64 h) { return vmxclient_setChannelVariableAsString(h, 5, 8, "3"); }, 0, 0x0707,
         kChannelText},
        {"text refuses the password flag", [](uint64 h) { return vmxclient_setChannelVariableAsString(h, 5, 12, "1"); },
         0x0602, 0x0602, kChannelText},
    };
    takeLibraryLines();
    // Receives the library's log lines for as long as it exists, so it is created after the old
    // lines are cleared and must outlast the calls below.
    LogUser observer(&captureLibraryLine);
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Adding 1000 to the one id spawned in this test gives an id the library did not hand out
        // here.
        for (const auto& [handler, code] : {std::pair<uint64, unsigned int>{m_id, c.codeKnown},
                                            std::pair<uint64, unsigned int>{m_id + 1000, c.codeUnknown}}) {
            SCOPED_TRACE(handler == m_id ? "known handler" : "unknown handler");
            EXPECT_EQ(c.call(handler), code);
            const auto lines = takeLibraryLines();
            // A refused property writes one line. A failed lookup, 0x0707, writes none on this
            // channel, so the two reasons also differ in the log.
            if (code == 0x0602) {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0].message, c.refusalLine);
                EXPECT_EQ(lines[0].level, 2);
                // Even for an unknown handler the line carries the id that the caller passed in,
                // not 0.
                EXPECT_EQ(lines[0].id, handler);
            } else {
                // googletest evaluates the streamed text just when the check fails, so lines[0] is
                // not touched while the list is empty.
                EXPECT_TRUE(lines.empty()) << lines[0].message;
            }
        }
        // Keep the pending edits apart between cases.
        vmxclient_flushServerUpdates(m_id, 1, nullptr);
        // The result is ignored: this test gives the handler no channel 5, and staging a value is
        // accepted without one. What counts is that edits do not pile up from case to case.
        vmxclient_flushChannelUpdates(m_id, 5, nullptr);
        // The flushes may log on the same channel; such lines must not be counted for the next
        // case.
        takeLibraryLines();
    }
    // Down before the observer goes: the library's threads may still log.
    m_handler.reset();
    // The observer is a local object and goes at the end of this scope, so the library is closed
    // explicitly here instead of being left to TearDown, which runs later.
    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
}

// A missing subscription array is the caller's mistake: reported in the
// assertion form on "ClientLib" with the handler id, below CRITICAL so that
// it cannot end the process, and refused.
TEST_F(RequestTest, MissingSubscriptionArrayIsReportedInTheAssertionFormAndRefused) {
    takeLibraryLines();
    LogUser observer(&captureLibraryLine);
    // Both functions have the same signature, so the list holds two function pointers of one type
    // and the loop body covers both.
    for (auto subscribe : {vmxclient_requestChannelSubscribe, vmxclient_requestChannelUnsubscribe}) {
        EXPECT_EQ(subscribe(m_id, nullptr, nullptr), 0x0602u);
        const auto lines = takeLibraryLines();
        ASSERT_EQ(lines.size(), 1u);
        // Compares just the beginning: the condition's text is fixed, but what follows is the
        // place in the source. The quoted condition includes the parameter's name, so renaming
        // that parameter in the library changes this line.
        EXPECT_EQ(lines[0].message.rfind("Assertion \"channelIDArray != 0\" failed at ", 0), 0u) << lines[0].message;
        // The colon after the file name stands before the line number, which is left open so that
        // edits to that source file do not break the test.
        EXPECT_NE(lines[0].message.find("clientlib_requests.cpp:"), std::string::npos) << lines[0].message;
        EXPECT_EQ(lines[0].level, 1);
        EXPECT_EQ(lines[0].id, m_id);
        EXPECT_TRUE(takeSent().empty());
    }
    // The handler goes first, then the library, both while the log observer still exists.
    m_handler.reset();
    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
}

TEST_F(RequestTest, PasswordsStagedThroughAnySetterLeaveHashed) {
    // Channel 5 must exist for a channel edit to be flushed; give the handler
    // a model with it.
    m_handler->setConnectStatusForTesting(STATUS_CONNECTED);
    // Hands the handler a command line as if it had arrived from the server. It describes channel
    // 5 at the top level, with parent 0 and order 0.
    m_handler->processCommandData(
        std::make_unique<IncomingPacket>("channellist cid=5 cpid=0 channel_name=Five channel_order=0", 0, sockaddr_in{}),
        nullptr, m_id, false);
    // Ends the channel list. The status is CONNECTED while the list is delivered and is set to
    // CONNECTION_ESTABLISHED afterwards, since requests are refused before the connected state is
    // reached.
    m_handler->processCommandData(std::make_unique<IncomingPacket>("channellistfinished", 0, sockaddr_in{}), nullptr, m_id,
                                  false);
    m_handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    // Drops whatever the handler may have sent while the model was built, so that the checks below
    // can expect exactly one command per flush.
    takeSent();

    // Staging and flushing are separate calls because a setter just stores the value; the command
    // goes out with the flush. A case therefore names both, and the text is examined after the
    // second.
    struct PasswordCase {
        const char* what;
        std::function<unsigned int(uint64)> stage;
        std::function<unsigned int(uint64)> flush;
        std::string mustContain;
        // The plain value with '=' in front, which is how it would look if it had been sent
        // unhashed. The sign ties the search to the start of a value, so a digest that happens to
        // contain the same digits does not count.
        std::string mustNotContain;
    };
    // Numbers are turned into decimal text before hashing, so the integer 1234 gives the same
    // digest as the text "1234", and -42 is hashed with its minus sign. The number setters need
    // this as much as the text setter, or a password passed as an int would go out readable.
    const std::vector<PasswordCase> cases = {
        {"server password as text", [](uint64 h) { return vmxclient_setServerVariableAsString(h, 1, 6, "secret"); },
         [](uint64 h) { return vmxclient_flushServerUpdates(h, 1, nullptr); },
         "virtualserver_password=" + wirePassword("secret"), "=secret"},
        {"server password as a number", [](uint64 h) { return vmxclient_setServerVariableAsInt(h, 1, 6, 1234); },
         [](uint64 h) { return vmxclient_flushServerUpdates(h, 1, nullptr); },
         "virtualserver_password=" + wirePassword("1234"), "=1234"},
        {"server password as a 64-bit number",
         [](uint64 h) { return vmxclient_setServerVariableAsUInt64(h, 1, 6, 98765); },
         [](uint64 h) { return vmxclient_flushServerUpdates(h, 1, nullptr); },
         "virtualserver_password=" + wirePassword("98765"), "=98765"},
        {"channel password as text", [](uint64 h) { return vmxclient_setChannelVariableAsString(h, 5, 3, "secret"); },
         [](uint64 h) { return vmxclient_flushChannelUpdates(h, 5, nullptr); },
         "channel_password=" + wirePassword("secret"), "=secret"},
        {"channel password as a negative number", [](uint64 h) { return vmxclient_setChannelVariableAsInt(h, 5, 3, -42); },
         [](uint64 h) { return vmxclient_flushChannelUpdates(h, 5, nullptr); },
         "channel_password=" + wirePassword("-42"), "=-42"},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Fatal, because a flush after a failed staging would say nothing about the password.
        ASSERT_EQ(c.stage(m_id), 0u);
        EXPECT_EQ(c.flush(m_id), 0u);
        const auto sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        // A search instead of a full comparison, so the other keys of the edit command and their
        // order are left open.
        EXPECT_NE(sent[0].text.find(c.mustContain), std::string::npos) << sent[0].text;
        EXPECT_EQ(sent[0].text.find(c.mustNotContain), std::string::npos) << sent[0].text;
        // The case's name decides whether the flag is checked, so a channel case has to keep a
        // name that begins with "channel".
        if (std::string(c.what).rfind("channel", 0) == 0) {
            // Staging a channel password also sends the flag that marks the channel as protected,
            // although the test does not set it.
            EXPECT_NE(sent[0].text.find("channel_flag_password=1"), std::string::npos) << sent[0].text;
        }
    }
}

// Covers the reading side: failed calls must leave the caller's variable as it was, and successful
// ones return memory that the caller gives back with vmxclient_freeMemory.
TEST_F(RequestTest, ReadsHandOutZeroTerminatedArraysAndLeaveOutputsAloneOnFailure) {
    // An address that no real result would have and that is not read through. Starting with null
    // would not do, since a function that wrote null on failure would go unnoticed.
    anyID* clients = reinterpret_cast<anyID*>(0x1);
    m_handler->setConnectStatusForTesting(STATUS_DISCONNECTED);
    EXPECT_EQ(vmxclient_getClientList(m_id, &clients), 0x0702u);
    EXPECT_EQ(clients, reinterpret_cast<anyID*>(0x1));

    m_handler->setConnectStatusForTesting(STATUS_CONNECTED);
    // Two channels in one command, separated by '|': channel 1 "Lobby" at the top level and
    // channel 2 below it. The second name is "A/B" and travels as A\/B, which tests the escaping
    // in both directions.
    m_handler->processCommandData(
        std::make_unique<IncomingPacket>("channellist cid=1 cpid=0 channel_name=Lobby channel_order=0|cid=2 cpid=1 "
                                         "channel_name=A\\/B channel_order=0",
                                         0, sockaddr_in{}),
        nullptr, m_id, false);
    m_handler->processCommandData(std::make_unique<IncomingPacket>("channellistfinished", 0, sockaddr_in{}), nullptr, m_id,
                                  false);
    uint64* channels = nullptr;
    ASSERT_EQ(vmxclient_getChannelList(m_id, &channels), 0u);
    std::vector<uint64> ids;
    // The array has no length; a 0 ends it, which works because 0 is not a channel id. The
    // expected result {1, 2} fixes the order as well as the contents.
    for (uint64* p = channels; *p; ++p) ids.push_back(*p);
    EXPECT_EQ(ids, (std::vector<uint64>{1, 2}));
    // The array was allocated by the library, so it goes back through the library's own function
    // and not through delete or free.
    vmxclient_freeMemory(channels);

    // Names are escaped and joined into one path.
    const char* path[] = {"Lobby", "A/B", ""};
    uint64 found = 0;
    // The path is a list of names ended by an empty string. Because "A/B" is one entry, it must be
    // found as a single channel name and not as B below A. The const_cast is there because the
    // parameter is a plain char**.
    ASSERT_EQ(vmxclient_getChannelIDFromChannelNames(m_id, const_cast<char**>(path), &found), 0u);
    EXPECT_EQ(found, 2u);
    const char* unknown[] = {"Nowhere", ""};
    // Starts at 99 to prove that the output is written: an unknown path counts as success, with
    // return code 0, and reports channel 0. Callers have to look at the id and not just at the
    // code.
    found = 99;
    ASSERT_EQ(vmxclient_getChannelIDFromChannelNames(m_id, const_cast<char**>(unknown), &found), 0u);
    EXPECT_EQ(found, 0u);

    char* name = reinterpret_cast<char*>(0x1);
    // Channel 404 is not in the model, which gives 0x0300. The handler is connected, so this is
    // not the 0x0702 seen at the beginning of the test.
    EXPECT_EQ(vmxclient_getChannelVariableAsString(m_id, 404, 0, &name), 0x0300u);
    EXPECT_EQ(name, reinterpret_cast<char*>(0x1));
    ASSERT_EQ(vmxclient_getChannelVariableAsString(m_id, 2, 0, &name), 0u);
    // The name comes back unescaped, as a user would read it.
    EXPECT_STREQ(name, "A/B");
    vmxclient_freeMemory(name);

    uint64 parent = 0;
    EXPECT_EQ(vmxclient_getParentChannelOfChannel(m_id, 2, &parent), 0u);
    // Taken from cpid=1 in the delivered list. The variable starts at 0, so a call that wrote
    // nothing would fail here.
    EXPECT_EQ(parent, 1u);
}


// A null pointer where a text, an array or an out-parameter must be given is
// the caller's mistake: it is answered with an error code and nothing is
// sent, read through or written. The handler is connected and knows channel
// 1 and the own client, so a call that ignored the null would get as far as
// using it.
TEST_F(RequestTest, NullArgumentsAreRefusedWithAnErrorCodeAndSendNothing) {
    m_handler->setConnectStatusForTesting(STATUS_CONNECTED);
    m_handler->processCommandData(
        std::make_unique<IncomingPacket>("channellist cid=1 cpid=0 channel_name=Lobby channel_order=0", 0, sockaddr_in{}),
        nullptr, m_id, false);
    m_handler->processCommandData(std::make_unique<IncomingPacket>("channellistfinished", 0, sockaddr_in{}), nullptr, m_id,
                                  false);
    m_handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    takeSent();
    char* identity = nullptr;
    // A real identity, so that in the cases which pass one the argument under test is the sole
    // reason for a refusal.
    ASSERT_EQ(vmxclient_createIdentity(&identity), 0u);
    // Copied so that the library's memory can be released at once. Several lambdas hold a
    // reference to this string, which has to exist until the loop at the end is through.
    const std::string id(identity);
    vmxclient_freeMemory(identity);

    struct NullCase {
        const char* what;
        std::function<unsigned int(uint64)> call;
        unsigned int code;
    };
    // Static so that lambdas without a capture can use it. It serves as the default channel path
    // in the start cases and as the name list in the channel lookup, and ends with an empty string
    // in both.
    static const char* path[] = {"Lobby", ""};
    // The answer is 0x0602 except for the three chat messages, where null gets the same 0x0605 as
    // an empty text. Many functions appear more than once, with a different pointer null each time
    // and the others valid, so that one check cannot hide a missing one. The first groups ignore
    // the handler id, as those functions do not take one.
    const std::vector<NullCase> cases = {
        // outside every frame
        {"version text", [](uint64) { return vmxclient_getClientLibVersion(nullptr); }, 0x0602},
        {"version number", [](uint64) { return vmxclient_getClientLibVersionNumber(nullptr); }, 0x0602},
        {"error message", [](uint64) { return vmxclient_getErrorMessage(0, nullptr); }, 0x0602},
        {"unescape text", [](uint64) {
             // A valid output, so that just the missing text can be the reason for the refusal.
             // The entries below that declare their own output variable do it for the same
             // purpose.
             char* out = nullptr;
             return vmxclient_unescapeCommandText(nullptr, &out);
         }, 0x0602},
        {"unescape out", [](uint64) { return vmxclient_unescapeCommandText("a", nullptr); }, 0x0602},
        {"bbcode tags text", [](uint64) {
             char* out = nullptr;
             return vmxclient_bbcodeTagsToHtml(nullptr, &out);
         }, 0x0602},
        {"bbcode tags out", [](uint64) { return vmxclient_bbcodeTagsToHtml("a", nullptr); }, 0x0602},
        {"bbcode lists text", [](uint64) {
             char* out = nullptr;
             return vmxclient_bbcodeListsToHtml(nullptr, &out);
         }, 0x0602},
        {"bbcode lists out", [](uint64) { return vmxclient_bbcodeListsToHtml("a", nullptr); }, 0x0602},
        {"file name text", [](uint64) {
             char* out = nullptr;
             return vmxclient_uniqueIdentifierToFileName(nullptr, &out);
         }, 0x0602},
        {"file name out", [](uint64) { return vmxclient_uniqueIdentifierToFileName("AAAAAAAAAAAAAAAAAAAAAAAAAAA=", nullptr); },
         0x0602},
        {"unique identifier text", [](uint64) {
             char* out = nullptr;
             return vmxclient_identityStringToUniqueIdentifier(nullptr, &out);
         }, 0x0602},
        {"unique identifier out", [&id](uint64) { return vmxclient_identityStringToUniqueIdentifier(id.c_str(), nullptr); },
         0x0602},
        // lifecycle and identities
        {"spawn out", [](uint64) { return vmxclient_spawnNewServerConnectionHandler(0, nullptr); }, 0x0602},
        {"handler list out", [](uint64) { return vmxclient_getServerConnectionHandlerList(nullptr); }, 0x0602},
        {"create identity out", [](uint64) { return vmxclient_createIdentity(nullptr); }, 0x0602},
        {"improve identity text", [](uint64) {
             char* out = nullptr;
             // Asks for level 8, an ordinary request apart from the null identity, so the refusal
             // cannot come from the number.
             return vmxclient_improveIdentitySecurityLevel(nullptr, 8, &out);
         }, 0x0602},
        {"improve identity out", [&id](uint64) { return vmxclient_improveIdentitySecurityLevel(id.c_str(), 8, nullptr); },
         0x0602},
        {"security level text", [](uint64) {
             unsigned int level = 0;
             return vmxclient_getIdentitySecurityLevel(nullptr, &level);
         }, 0x0602},
        {"security level out", [&id](uint64) { return vmxclient_getIdentitySecurityLevel(id.c_str(), nullptr); }, 0x0602},
        {"extra callbacks", [](uint64) { return vmxclient_setExtraCallbacks(nullptr); }, 0x0602},
        // connections
        {"start without identity",
         [](uint64 h) { return vmxclient_startConnection(h, nullptr, "127.0.0.1", 9987, "n", path, 0, "", "", "hw"); }, 0x0602},
        {"start without address",
         [&id](uint64 h) { return vmxclient_startConnection(h, id.c_str(), nullptr, 9987, "n", path, 0, "", "", "hw"); }, 0x0602},
        {"start without nickname",
         [&id](uint64 h) { return vmxclient_startConnection(h, id.c_str(), "127.0.0.1", 9987, nullptr, path, 0, "", "", "hw"); },
         0x0602},
        {"start without channel password",
         [&id](uint64 h) {
             // An empty password is a normal argument, passed in the neighbouring cases, but null
             // is not. The same goes for the server password and the hardware id.
             return vmxclient_startConnection(h, id.c_str(), "127.0.0.1", 9987, "n", path, 0, nullptr, "", "hw");
         },
         0x0602},
        {"start without server password",
         [&id](uint64 h) {
             return vmxclient_startConnection(h, id.c_str(), "127.0.0.1", 9987, "n", path, 0, "", nullptr, "hw");
         },
         0x0602},
        {"start without hardware id",
         [&id](uint64 h) { return vmxclient_startConnection(h, id.c_str(), "127.0.0.1", 9987, "n", path, 0, "", "", nullptr); },
         0x0602},
        // 70000 would wrap to UDP port 4464, a server the caller never named.
        {"start on a port above 65535",
         [&id](uint64 h) { return vmxclient_startConnection(h, id.c_str(), "127.0.0.1", 70000, "n", path, 0, "", "", "hw"); },
         0x0602},
        {"plug-in start without identity",
         [](uint64 h) { return vmxclient_startConnectionPlugin(h, nullptr, "127.0.0.1", 9987, "n", path, "", ""); }, 0x0602},
        // requests
        {"move password", [](uint64 h) { return vmxclient_requestClientMove(h, 3, 1, nullptr, nullptr); }, 0x0602},
        {"channel kick reason", [](uint64 h) { return vmxclient_requestClientKickFromChannel(h, 3, nullptr, nullptr); }, 0x0602},
        {"server kick reason", [](uint64 h) { return vmxclient_requestClientKickFromServer(h, 3, nullptr, nullptr); }, 0x0602},
        {"private message", [](uint64 h) { return vmxclient_requestSendPrivateTextMsg(h, nullptr, 3, nullptr); }, 0x0605},
        {"channel message", [](uint64 h) { return vmxclient_requestSendChannelTextMsg(h, nullptr, 1, nullptr); }, 0x0605},
        {"server message", [](uint64 h) { return vmxclient_requestSendServerTextMsg(h, nullptr, nullptr); }, 0x0605},
        {"poke message", [](uint64 h) { return vmxclient_requestClientPoke(h, 3, nullptr, nullptr); }, 0x0602},
        {"chat closed identifier", [](uint64 h) { return vmxclient_clientChatClosed(h, nullptr, 3, nullptr); }, 0x0602},
        {"temporary password", [](uint64 h) { return vmxclient_requestServerTemporaryPasswordAdd(h, nullptr, "d", 0, 0, "", nullptr); },
         0x0602},
        {"temporary password description",
         [](uint64 h) { return vmxclient_requestServerTemporaryPasswordAdd(h, "p", nullptr, 0, 0, "", nullptr); }, 0x0602},
        {"temporary password channel password",
         [](uint64 h) { return vmxclient_requestServerTemporaryPasswordAdd(h, "p", "d", 0, 0, nullptr, nullptr); }, 0x0602},
        {"temporary password delete", [](uint64 h) { return vmxclient_requestServerTemporaryPasswordDel(h, nullptr, nullptr); },
         0x0602},
        {"subscribe array", [](uint64 h) { return vmxclient_requestChannelSubscribe(h, nullptr, nullptr); }, 0x0602},
        {"unsubscribe array", [](uint64 h) { return vmxclient_requestChannelUnsubscribe(h, nullptr, nullptr); }, 0x0602},
        {"mute array", [](uint64 h) { return vmxclient_requestMuteClients(h, nullptr, nullptr); }, 0x0602},
        {"unmute array", [](uint64 h) { return vmxclient_requestUnmuteClients(h, nullptr, nullptr); }, 0x0602},
        {"client ids identifier", [](uint64 h) { return vmxclient_requestClientIDs(h, nullptr, nullptr); }, 0x0602},
        {"db id identifier", [](uint64 h) { return vmxclient_requestClientDBIDfromUID(h, nullptr, nullptr); }, 0x0602},
        {"name identifier", [](uint64 h) { return vmxclient_requestClientNamefromUID(h, nullptr, nullptr); }, 0x0602},
        {"description", [](uint64 h) { return vmxclient_requestClientEditDescription(h, 3, nullptr, nullptr); }, 0x0602},
        {"talk request message", [](uint64 h) { return vmxclient_requestIsTalker(h, 1, nullptr, nullptr); }, 0x0602},
        {"db find pattern", [](uint64 h) { return vmxclient_requestClientDBFind(h, nullptr, 0, nullptr); }, 0x0602},
        {"plug-in name", [](uint64 h) { return vmxclient_sendPluginCommand(h, nullptr, "d", nullptr, 1, nullptr); }, 0x0602},
        {"plug-in data", [](uint64 h) { return vmxclient_sendPluginCommand(h, "p", nullptr, nullptr, 1, nullptr); }, 0x0602},
        {"raw command", [](uint64 h) { return vmxclient_requestSendRawCommand(h, nullptr, nullptr); }, 0x0602},
        {"server password", [](uint64 h) { return vmxclient_verifyServerPassword(h, nullptr, nullptr); }, 0x0602},
        {"channel password", [](uint64 h) { return vmxclient_verifyChannelPassword(h, 1, nullptr, nullptr); }, 0x0602},
        {"ban identifier", [](uint64 h) { return vmxclient_banClientUID(h, nullptr, 0, nullptr, nullptr); }, 0x0602},
        {"complaint message", [](uint64 h) { return vmxclient_requestComplainAdd(h, 9, nullptr, nullptr); }, 0x0602},
        {"query login name", [](uint64 h) { return vmxclient_requestSetServerQueryLogin(h, 9, nullptr, "", nullptr); }, 0x0602},
        {"query login password", [](uint64 h) { return vmxclient_requestSetServerQueryLogin(h, 9, "n", nullptr, nullptr); },
         0x0602},
        {"privilege key use", [](uint64 h) { return vmxclient_privilegeKeyUse(h, nullptr, nullptr); }, 0x0602},
        {"privilege key description", [](uint64 h) { return vmxclient_requestPrivilegeKeyAdd(h, 0, 6, 0, nullptr, nullptr); },
         0x0602},
        {"privilege key delete", [](uint64 h) { return vmxclient_requestPrivilegeKeyDelete(h, nullptr, nullptr); }, 0x0602},
        {"server group copy name", [](uint64 h) { return vmxclient_requestServerGroupCopy(h, nullptr, 1, 6, 0, nullptr); },
         0x0602},
        {"server group name", [](uint64 h) { return vmxclient_requestServerGroupAdd(h, nullptr, 1, nullptr); }, 0x0602},
        {"server group rename", [](uint64 h) { return vmxclient_requestServerGroupRename(h, 6, nullptr, nullptr); }, 0x0602},
        {"channel group copy name", [](uint64 h) { return vmxclient_requestChannelGroupCopy(h, nullptr, 1, 5, 0, nullptr); },
         0x0602},
        {"channel group name", [](uint64 h) { return vmxclient_requestChannelGroupAdd(h, nullptr, 1, nullptr); }, 0x0602},
        {"channel group rename", [](uint64 h) { return vmxclient_requestChannelGroupRename(h, 5, nullptr, nullptr); }, 0x0602},
        {"message recipient", [](uint64 h) { return vmxclient_requestMessageAdd(h, nullptr, "s", "m", nullptr); }, 0x0602},
        {"message subject", [](uint64 h) { return vmxclient_requestMessageAdd(h, "u", nullptr, "m", nullptr); }, 0x0602},
        {"message body", [](uint64 h) { return vmxclient_requestMessageAdd(h, "u", "s", nullptr, nullptr); }, 0x0602},
        // staged edits
        {"server text value", [](uint64 h) { return vmxclient_setServerVariableAsString(h, 1, 1, nullptr); }, 0x0602},
        {"server password value", [](uint64 h) { return vmxclient_setServerVariableAsString(h, 1, 6, nullptr); }, 0x0602},
        {"own text value", [](uint64 h) { return vmxclient_setClientSelfVariableAsString(h, 1, nullptr); }, 0x0602},
        {"channel text value", [](uint64 h) { return vmxclient_setChannelVariableAsString(h, 1, 0, nullptr); }, 0x0602},
        {"channel password value", [](uint64 h) { return vmxclient_setChannelVariableAsString(h, 1, 3, nullptr); }, 0x0602},
        // reads
        {"own int", [](uint64 h) { return vmxclient_getClientSelfVariableAsInt(h, 5, nullptr); }, 0x0602},
        {"own text", [](uint64 h) { return vmxclient_getClientSelfVariableAsString(h, 1, nullptr); }, 0x0602},
        {"client int", [](uint64 h) { return vmxclient_getClientVariableAsInt(h, kOwnClient, 5, nullptr); }, 0x0602},
        {"client 64-bit", [](uint64 h) { return vmxclient_getClientVariableAsUInt64(h, kOwnClient, 5, nullptr); }, 0x0602},
        {"client text", [](uint64 h) { return vmxclient_getClientVariableAsString(h, kOwnClient, 1, nullptr); }, 0x0602},
        {"channel int", [](uint64 h) { return vmxclient_getChannelVariableAsInt(h, 1, 4, nullptr); }, 0x0602},
        {"channel 64-bit", [](uint64 h) { return vmxclient_getChannelVariableAsUInt64(h, 1, 8, nullptr); }, 0x0602},
        {"channel text", [](uint64 h) { return vmxclient_getChannelVariableAsString(h, 1, 0, nullptr); }, 0x0602},
        {"server int", [](uint64 h) { return vmxclient_getServerVariableAsInt(h, 5, nullptr); }, 0x0602},
        {"server 64-bit", [](uint64 h) { return vmxclient_getServerVariableAsUInt64(h, 5, nullptr); }, 0x0602},
        {"server text", [](uint64 h) { return vmxclient_getServerVariableAsString(h, 1, nullptr); }, 0x0602},
        {"connection 64-bit", [](uint64 h) { return vmxclient_getConnectionVariableAsUInt64(h, kOwnClient, 0, nullptr); }, 0x0602},
        {"connection double", [](uint64 h) { return vmxclient_getConnectionVariableAsDouble(h, kOwnClient, 0, nullptr); }, 0x0602},
        {"connection text", [](uint64 h) { return vmxclient_getConnectionVariableAsString(h, kOwnClient, 0, nullptr); }, 0x0602},
        {"server connection 64-bit", [](uint64 h) { return vmxclient_getServerConnectionVariableAsUInt64(h, 0, nullptr); },
         0x0602},
        {"server connection float", [](uint64 h) { return vmxclient_getServerConnectionVariableAsFloat(h, 0, nullptr); }, 0x0602},
        {"own client id", [](uint64 h) { return vmxclient_getClientID(h, nullptr); }, 0x0602},
        {"connection status", [](uint64 h) { return vmxclient_getConnectionStatus(h, nullptr); }, 0x0602},
        {"channel of client", [](uint64 h) { return vmxclient_getChannelOfClient(h, kOwnClient, nullptr); }, 0x0602},
        {"parent channel", [](uint64 h) { return vmxclient_getParentChannelOfChannel(h, 1, nullptr); }, 0x0602},
        {"channel empty seconds", [](uint64 h) { return vmxclient_getChannelEmptySecs(h, 1, nullptr); }, 0x0602},
        {"client list", [](uint64 h) { return vmxclient_getClientList(h, nullptr); }, 0x0602},
        {"channel list", [](uint64 h) { return vmxclient_getChannelList(h, nullptr); }, 0x0602},
        {"channel client list", [](uint64 h) { return vmxclient_getChannelClientList(h, 1, nullptr); }, 0x0602},
        {"channel from names",
         [](uint64 h) { return vmxclient_getChannelIDFromChannelNames(h, const_cast<char**>(path), nullptr); }, 0x0602},
        // property names
        {"client property name", [](uint64) {
             // The output is valid and the name is missing; the entry after it turns this around
             // with a real property name. The channel and server lookups follow the same pattern.
             uint64 n = 0;
             return vmxclient_getClientPropertyNumberByName(nullptr, &n);
         }, 0x0602},
        {"client property out", [](uint64) { return vmxclient_getClientPropertyNumberByName("client_nickname", nullptr); }, 0x0602},
        {"channel property name", [](uint64) {
             uint64 n = 0;
             return vmxclient_getChannelPropertyNumberByName(nullptr, &n);
         }, 0x0602},
        {"channel property out", [](uint64) { return vmxclient_getChannelPropertyNumberByName("channel_name", nullptr); }, 0x0602},
        {"server property name", [](uint64) {
             uint64 n = 0;
             return vmxclient_getServerPropertyNumberByName(nullptr, &n);
         }, 0x0602},
        {"server property out", [](uint64) { return vmxclient_getServerPropertyNumberByName("virtualserver_name", nullptr); },
         0x0602},
    };
    for (const NullCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler id is passed to every case, including those that ignore it, so a single loop
        // can serve the whole table.
        EXPECT_EQ(c.call(m_id), c.code);
        // Checked after each call, so a request that sent something before noticing the null is
        // caught and reported under its own name.
        EXPECT_TRUE(takeSent().empty());
    }
}

}  // namespace
