// The loopback server's chat notes, offline store and client database
// without sockets: what the asker and the others are told, byte for byte.
#include "chatstore.h"
#include "livemodel.h"
#include "servercommand.h"

#include <gtest/gtest.h>

using namespace vmx::loopback;

namespace {

// SHA-1 in base64 of "OMEGA-A" and "OMEGA-B", as they travel (slashes escaped)
// and as stored.
const std::string kUidAWire = "b8qYXX\\/\\/B3g2a8jCLIJHRxLONNQ=";
// The escaped form belongs in command texts, this one in calls that take or return stored
// identifiers. The second identifier has no slash, so one constant serves for both.
const std::string kUidA = "b8qYXX//B3g2a8jCLIJHRxLONNQ=";
const std::string kUidB = "FO57pk2saXfSkXUSdqM50JBftI8=";

ServerCommand cmd(const std::string &text) { return ServerCommand::parse(text); }

// Alice logs in as session 0 and gets client id 2, Bob as session 1 with client id 3. Answers are
// addressed by session number while their texts name client ids, so the two must not be mixed up.
struct Fixture : ::testing::Test {
    // The lambda is called on the spot to fill the setup before the model is built. Client 7
    // exists in the model without a session of its own.
    LiveModel model{[] {
        ModelSetup s;
        s.otherClients = {{7, 2, "Other"}};
        return s;
    }()};
    // The fixed time appears as the timestamp of messages sent by command.
    ChatStore store{[] { return uint64_t(1700000000); }};

    void SetUp() override
    {
        ASSERT_FALSE(model.login(0, cmd("clientinit client_nickname=Alice"), "OMEGA-A").refusal);
        ASSERT_FALSE(model.login(1, cmd("clientinit client_nickname=Bob"), "OMEGA-B").refusal);
        // Both logins are taken in here, so a later sync in a test reports just what came after
        // them.
        store.syncClients(model);
    }
    // In the answer, known tells whether the store handles the command at all, toAsker holds what
    // the asking session gets, and out holds what goes to sessions by number.
    ChatStore::Answer run(size_t session, const std::string &text) { return store.apply(session, cmd(text), model); }
};

} // namespace

TEST_F(Fixture, ChatNotesReachOnlyTheAddressee)
{
    auto a = run(0, "clientchatcomposing clid=3");
    ASSERT_TRUE(a.known);
    EXPECT_FALSE(a.refusal);
    ASSERT_EQ(a.out.size(), 1u);
    EXPECT_EQ(a.out[0].session, 1u);
    // The request names the addressee, client 3, while the note names the sender: the ids are
    // swapped on the way.
    EXPECT_EQ(a.out[0].text, "notifyclientchatcomposing clid=2 cluid=" + kUidAWire);

    a = run(1, "clientchatclosed clid=2 cluid=" + kUidAWire);
    ASSERT_EQ(a.out.size(), 1u);
    EXPECT_EQ(a.out[0].session, 0u);
    EXPECT_EQ(a.out[0].text, "notifyclientchatclosed clid=3 cluid=" + std::string("FO57pk2saXfSkXUSdqM50JBftI8="));

    // A fake client has no connection to tell.
    a = run(0, "clientchatcomposing clid=7");
    EXPECT_FALSE(a.refusal);
    EXPECT_TRUE(a.out.empty());
}

TEST_F(Fixture, UnknownIdsAndMissingEntriesAreRefused)
{
    struct Case {
        const char *text;
        uint32_t id;
    };
    // A missing client id is refused like an unknown one, and a message id that is no number like
    // one that does not exist. 0x200 answers for clients, 0x501 for lookups without a result.
    for (const Case &c : {Case{"clientchatcomposing clid=99", 0x200}, Case{"clientchatclosed clid=99 cluid=x", 0x200},
                          Case{"clientchatcomposing", 0x200}, Case{"messageadd cluid=nobody subject=s message=m", 0x200},
                          Case{"messagelist", 0x501}, Case{"messageget msgid=1", 0x501},
                          Case{"messagedel msgid=abc", 0x501}, Case{"clientdbfind pattern=zz% -details", 0x501},
                          Case{"clientgetnamefromuid cluid=nobody", 0x501}}) {
        SCOPED_TRACE(c.text);
        auto a = run(0, c.text);
        ASSERT_TRUE(a.known);
        ASSERT_TRUE(a.refusal);
        EXPECT_EQ(a.refusal->id, c.id);
        // A refusal stands alone: neither the asker nor another session may be sent anything
        // beside it.
        EXPECT_TRUE(a.toAsker.empty());
        EXPECT_TRUE(a.out.empty());
    }
    EXPECT_FALSE(run(0, "sendtextmessage targetmode=3 msg=x").known);
}

TEST_F(Fixture, OfflineMessageRoundTrip)
{
    // The body holds an escaped line break, pipe and slash. A bare pipe would start a new record,
    // so the text must come out escaped again when it is fetched.
    auto a = run(0, "messageadd cluid=" + kUidB + " subject=Hi\\sthere message=line\\n\\p\\/");
    ASSERT_FALSE(a.refusal);
    ASSERT_EQ(a.out.size(), 1u);
    EXPECT_EQ(a.out[0].session, 1u);
    EXPECT_EQ(a.out[0].text, "notifyclientupdated clid=3 client_unread_messages=1");

    a = run(1, "messagelist");
    ASSERT_EQ(a.toAsker.size(), 1u);
    // The list gives the subject and the read flag but not the body, which has to be fetched by
    // id.
    EXPECT_EQ(a.toAsker[0], "notifymessagelist msgid=1 cluid=" + kUidAWire +
                                " subject=Hi\\sthere timestamp=1700000000 flag_read=0");
    // Alice's own inbox is still empty.
    EXPECT_EQ(run(0, "messagelist").refusal->id, 0x501u);

    a = run(1, "messageget msgid=1");
    ASSERT_EQ(a.toAsker.size(), 1u);
    EXPECT_EQ(a.toAsker[0], "notifymessage msgid=1 cluid=" + kUidAWire +
                                " subject=Hi\\sthere message=line\\n\\p\\/ timestamp=1700000000");
    // Another client's message id is not reachable.
    EXPECT_EQ(run(0, "messageget msgid=1").refusal->id, 0x501u);

    // Marking a message as read is a request of its own. It brings the unread count down from 1 to
    // 0, and the owner is told the new count.
    a = run(1, "messageupdateflag msgid=1 flag=1");
    ASSERT_FALSE(a.refusal);
    ASSERT_EQ(a.out.size(), 1u);
    EXPECT_EQ(a.out[0].text, "notifyclientupdated clid=3 client_unread_messages=0");
    EXPECT_TRUE(store.inbox(kUidB).at(0).read);
    EXPECT_EQ(run(1, "messageupdateflag msgid=1 flag=2").refusal->id, 0x602u);

    a = run(1, "messagedel msgid=1");
    ASSERT_FALSE(a.refusal);
    EXPECT_TRUE(store.inbox(kUidB).empty());
    EXPECT_EQ(run(1, "messagedel msgid=1").refusal->id, 0x501u);
}

TEST_F(Fixture, ScriptedBodiesKeepTheirBytes)
{
    // 0xFF and 0xFE occur in no valid UTF-8, and the next three bytes encode U+202E, which turns
    // the writing direction. They have to pass through unchanged; just the space is escaped.
    const std::string hostile = std::string("<b>\xff\xfe") + "\xe2\x80\xae" + "x y";
    std::vector<Outgoing> out;
    const uint64_t id = store.addOfflineMessage(kUidB, kUidA, "", hostile, 5, false, model, out);
    ASSERT_EQ(out.size(), 1u);
    auto a = run(1, "messageget msgid=" + std::to_string(id));
    ASSERT_EQ(a.toAsker.size(), 1u);
    // An empty subject is sent as the bare key without an equals sign.
    EXPECT_EQ(a.toAsker[0], "notifymessage msgid=" + std::to_string(id) + " cluid=" + kUidAWire +
                                " subject message=<b>\xff\xfe\xe2\x80\xaex\\sy timestamp=5");
    EXPECT_EQ(ServerCommand::parse(a.toAsker[0]).get("message"), hostile);
}

TEST_F(Fixture, DatabaseFindAndNames)
{
    store.addDatabaseClient("gone=", "Bobby Old");
    auto a = run(0, "clientdbfind pattern=bo% -details");
    ASSERT_FALSE(a.refusal);
    ASSERT_EQ(a.toAsker.size(), 1u);
    ServerCommand found = ServerCommand::parse(a.toAsker[0]);
    // "bo%" ignores case and finds Bob, who is online, and the entry added by hand. Both come as
    // records of one command.
    ASSERT_EQ(found.records.size(), 2u);
    EXPECT_EQ(found.get("client_nickname", 0), "Bob");
    EXPECT_EQ(found.get("client_unique_identifier", 0), kUidB);
    EXPECT_EQ(found.get("client_nickname", 1), "Bobby Old");
    EXPECT_TRUE(found.has("client_lastip", 1));
    EXPECT_EQ(found.keys(0).front(), "cldbid");

    // With -uid the pattern is compared with the identifier instead of the nickname. Without
    // -details the last address is left out.
    a = run(0, "clientdbfind pattern=" + kUidAWire + " -uid");
    ASSERT_EQ(a.toAsker.size(), 1u);
    EXPECT_EQ(ServerCommand::parse(a.toAsker[0]).get("client_nickname"), "Alice");
    EXPECT_FALSE(ServerCommand::parse(a.toAsker[0]).has("client_lastip"));

    store.refuseDatabaseFind = true;
    a = run(0, "clientdbfind pattern=% -details");
    ASSERT_TRUE(a.refusal);
    EXPECT_EQ(a.refusal->id, 0xa08u);

    // The identifier ends in an equals sign, so only the first one may separate key and value. The
    // lookup by identifier still works while searches are refused.
    a = run(0, "clientgetnamefromuid cluid=gone=");
    ASSERT_EQ(a.toAsker.size(), 1u);
    EXPECT_EQ(a.toAsker[0], "notifyclientnamefromuid cluid=gone= cldbid=5 name=Bobby\\sOld");
}

TEST_F(Fixture, RefusedOfflineMessagesStoreNothing)
{
    store.refuseMessageAdd = true;
    auto a = run(0, "messageadd cluid=" + kUidB + " subject=s message=m");
    ASSERT_TRUE(a.refusal);
    EXPECT_EQ(a.refusal->id, 0xa08u);
    EXPECT_TRUE(a.out.empty());
    EXPECT_TRUE(store.inbox(kUidB).empty());
}

TEST_F(Fixture, ALoginHearsItsUnreadCount)
{
    std::vector<Outgoing> out;
    store.addOfflineMessage(kUidB, kUidA, "s", "m", 5, false, model, out);
    model.leave(1, 8, "");
    EXPECT_TRUE(store.syncClients(model).empty());
    // The new session has another number but the same identity, and so the same identifier, under
    // which the waiting message was stored.
    ASSERT_FALSE(model.login(2, cmd("clientinit client_nickname=Bob"), "OMEGA-B").refusal);
    auto told = store.syncClients(model);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].session, 2u);
    EXPECT_EQ(told[0].text, "notifyclientupdated clid=" + std::to_string(model.clientId(2)) +
                                " client_unread_messages=1");
    // The count is told once for a login; a second sync has nothing new.
    EXPECT_TRUE(store.syncClients(model).empty());
}

TEST(LikeMatch, Patterns)
{
    struct Case {
        const char *pattern, *text;
        bool match;
    };
    // The pattern must cover the whole text, so "abc" does not match "abcd". A percent sign stands
    // for any run, even an empty one, and an underscore for exactly one character: "a%c%e" fits
    // "abXcYe" with "bX" and "Y".
    for (const Case &c : {Case{"%", "", true}, Case{"%", "abc", true}, Case{"ab%", "ABc", true},
                          Case{"ab%", "xab", false}, Case{"%b%", "abc", true}, Case{"a_c", "abc", true},
                          Case{"a_c", "ac", false}, Case{"abc", "abc", true}, Case{"abc", "abcd", false},
                          Case{"%%c", "abc", true}, Case{"a%c%e", "abXcYe", true}, Case{"", "", true}}) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_EQ(likeMatch(c.pattern, c.text), c.match);
    }
}
