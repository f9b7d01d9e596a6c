// The channel tree: display order, names, property checks, permanence,
// clients, subscriptions and empty times.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chanclients/chanclients.h"
#include "common/chanclients/modelconstants.h"
#include "common/log/log.h"
#include "common/shortbytes.h"
#include "common/time/customtime.h"
#include "tests/common/modeltest/logcapture.h"
#include "tests/common/modeltest/modelfixtures.h"

namespace {

// Wraps addChannel for the tests below. error starts at 0xFFFF so that a call that never writes it
// cannot pass for success. The returned id has to agree with the code: the requested id when error
// is 0, otherwise 0. A mismatch is only an EXPECT failure, so the caller still gets the code and
// can go on.
uint32_t add(ChanClients& model, uint64_t id, uint64_t parent, const Variables& props) {
    uint32_t error = 0xFFFF;
    uint64_t r = model.addChannel(id, parent, props, error);
    EXPECT_EQ(r, error == 0 ? id : 0u);
    return error;
}

// A channel's order holds the id of the sibling displayed directly before it, and 0 marks the
// first. Siblings therefore form a linked list, and one insertion or removal has to rewrite the
// order of the channel that follows.
TEST(ChannelOrder, InsertingAtTheTopShiftsTheOldFirst) {
    ChanClients model(1);
    ASSERT_EQ(add(model, 10, 0, channelProps("A", 0)), 0u);
    ASSERT_EQ(add(model, 20, 0, channelProps("B", 10)), 0u);
    // D asks for order 0, which A already has. D becomes first and A's order changes from 0 to 30,
    // while B keeps 10 because its predecessor is still A.
    ASSERT_EQ(add(model, 30, 0, channelProps("D", 0)), 0u);
    EXPECT_EQ(displayOrder(model), (std::vector<uint64_t>{30, 10, 20}));
    EXPECT_EQ(orderOf(model, 30), 0u);
    EXPECT_EQ(orderOf(model, 10), 30u);
    EXPECT_EQ(orderOf(model, 20), 10u);
    // Inserting in the middle: after A.
    ASSERT_EQ(add(model, 40, 0, channelProps("M", 10)), 0u);
    EXPECT_EQ(displayOrder(model), (std::vector<uint64_t>{30, 10, 40, 20}));
    // M took over order 10 from B, so B must now name M. If both kept 10, two siblings would claim
    // the same place.
    EXPECT_EQ(orderOf(model, 20), 40u);
    // Removing the first moves the first pointer on and resets its order.
    EXPECT_EQ(model.delChannel(30), 0u);
    EXPECT_EQ(displayOrder(model), (std::vector<uint64_t>{10, 40, 20}));
    EXPECT_EQ(orderOf(model, 10), 0u);
    // Removing from the middle joins the neighbours.
    EXPECT_EQ(model.delChannel(40), 0u);
    EXPECT_EQ(displayOrder(model), (std::vector<uint64_t>{10, 20}));
    // B inherits the removed channel's own order, 10, and so follows A again.
    EXPECT_EQ(orderOf(model, 20), 10u);
}

TEST(ChannelOrder, TreeOrderAndChildrenFirstCollections) {
    ChanClients model(1);
    // Top: 5 (first), 3 (after 5); under 5: 9, 7 (after 9); under 7: 8.
    add(model, 5, 0, channelProps("five"));
    add(model, 3, 0, channelProps("three", 5));
    add(model, 9, 5, channelProps("nine"));
    add(model, 7, 5, channelProps("seven", 9));
    add(model, 8, 7, channelProps("eight"));
    std::vector<uint64_t> tree;
    // Parents come before their children and siblings follow display order: 5, then 9 and 7 below
    // it, then 8 below 7, and 3 last.
    model.collectSubchannelIDsInTreeOrder(tree);
    EXPECT_EQ(tree, (std::vector<uint64_t>{5, 9, 7, 8, 3}));
    std::vector<uint64_t> childrenFirst;
    // This is the exact reverse of the tree order above, so walking it handles 8 before 7 and 7
    // before 5. Code that deletes along the list never meets a parent that still has children.
    model.collectSubchannelIDsChildrenFirst(childrenFirst);
    EXPECT_EQ(childrenFirst, (std::vector<uint64_t>{3, 8, 7, 9, 5}));
    // No channel has id 1 here. It is put in first to show that collectChannelIds appends to the
    // vector instead of clearing it. The ids it adds come in ascending order, not in display or
    // insertion order.
    std::vector<uint64_t> all{1};
    model.collectChannelIds(all);
    EXPECT_EQ(all, (std::vector<uint64_t>{1, 3, 5, 7, 8, 9}));
    EXPECT_EQ(model.getChannel(8)->getParentChannelID(), 7u);
    EXPECT_EQ(model.getChannel(5)->getParentChannel(), nullptr);
    EXPECT_EQ(model.getChannel(5)->getParentChannelID(), 0u);
}

// The rows share one model, and five of them reuse id 5, so a refused add that left something
// behind would change the result of a later row. That is why the count and both sibling lists are
// compared after each attempt.
TEST(ChannelAdd, RefusalsLeaveTheTreeUnchanged) {
    struct Case {
        const char* label;
        uint64_t id;
        uint64_t parent;
        Variables props;
        uint32_t error;
    };
    ChanClients model(1);
    add(model, 1, 0, channelProps("Lobby"));
    // Sub is the only child of Lobby, so id 2 is a valid order under parent 1 but not at the top.
    // The row with order 2 and the name Lobby at the top breaks two rules, and the code 0x030b
    // shows that the order is looked at first.
    add(model, 2, 1, channelProps("Sub"));
    const Case cases[] = {
        {"id 0", 0, 0, channelProps("X"), 0x0300},
        {"id in use", 2, 0, channelProps("X"), 0x0300},
        {"unknown parent", 5, 99, channelProps("X"), 0x0300},
        {"order not a sibling, checked before the name", 5, 0, channelProps("Lobby", 2), 0x030b},
        {"name in use", 5, 0, channelProps("Lobby"), 0x0303},
        {"name in use below", 5, 1, channelProps("Sub", 2), 0x0303},
        {"empty name", 5, 0, channelProps(""), 0x0606},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(add(model, c.id, c.parent, c.props), c.error);
        EXPECT_EQ(model.getChannelCount(), 2u);
        EXPECT_EQ(displayOrder(model), (std::vector<uint64_t>{1}));
        EXPECT_EQ(displayOrder(*model.getChannel(1)), (std::vector<uint64_t>{2}));
    }
    // Names compare byte by byte: case makes them distinct; other parents may reuse them.
    EXPECT_EQ(add(model, 6, 0, channelProps("lobby", 1)), 0u);
    // Channel 1 is already called Lobby, but uniqueness holds only among the children of one
    // parent, and this one goes below channel 2.
    EXPECT_EQ(add(model, 7, 2, channelProps("Lobby")), 0u);
    // The lookup on the model searches the top level and the one on a channel searches its direct
    // children, so the same spelling can lead to different ids.
    EXPECT_EQ(model.getSubchannelIDByName("lobby"), 6u);
    EXPECT_EQ(model.getChannel(2)->getSubchannelIDByName("Lobby"), 7u);
}

// The name map orders names as byte strings (unsigned bytes, a prefix
// first), word-wise for short names: every pair of a set built to meet the
// word edges (lengths around 8, 16, 24 and 32, a difference in the first or
// last byte of a word, bytes above 0x7F, prefixes) orders as the plain byte
// comparison does, and siblings so named are each found by their name.
TEST(ChannelNames, OrderIsByteOrderAndEverySiblingIsFound) {
    // Each of the 13 lengths gives the base plus 3 positions times 5 bytes, 16 names, so 208 in
    // all. At length 1 the three positions coincide and the changed names repeat, which also puts
    // equal strings from separate entries into the comparison.
    std::vector<std::string> names;
    for (size_t length : {1, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40}) {
        const std::string base(length, 'a');
        names.push_back(base);
        for (size_t at : {size_t{0}, length / 2, length - 1}) {
            for (char c : {'A', 'b', '\x7F', '\x80', '\xFF'}) {
                std::string changed = base;
                changed[at] = c;
                names.push_back(changed);
            }
        }
    }
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            // string_view compares chars as unsigned bytes, so it serves as the reference even
            // where char is signed: a name with 0x80 must sort after one with 'a' in that place.
            // Equal names must give false both ways, as the map needs a strict order.
            ASSERT_EQ(shortBytesLess(a, b), std::string_view(a) < std::string_view(b)) << a << " / " << b;
        }
    }
    // Names must be valid UTF-8 for a channel; the ASCII ones go into a tree.
    ChanClients model(1);
    uint64_t id = 0;
    std::vector<std::pair<std::string, uint64_t>> added;
    for (const std::string& name : names) {
        if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x7F; }))
            continue;
        ++id;
        // Of the 91 names that get this far, the repeated A and b of length 1 are refused as
        // duplicates, so only names that really went in are recorded for the lookups. The id
        // advances either way, which leaves gaps but no reuse.
        if (add(model, id, 0, channelProps(name)) == 0) added.emplace_back(name, id);
    }
    ASSERT_GT(added.size(), 50u);
    for (const auto& [name, channel] : added) {
        SCOPED_TRACE(name);
        EXPECT_EQ(model.getSubchannelIDByName(name), channel);
        // Ids from 1001 up are unused, since fewer than 1000 were handed out above. The refusal
        // can therefore come only from the name.
        EXPECT_EQ(add(model, 1000 + channel, 0, channelProps(name)), 0x0303u);
    }
}

// Rows that break several rules at once pin down which check wins, because validateProperties
// reports a single code. Moving a check changes the code a caller sees even if the set of accepted
// channels stays the same.
TEST(ChannelValidate, ChecksRunInTheirOrder) {
    struct Case {
        const char* label;
        void (*edit)(Variables&);
        uint32_t expected;
    };
    const Case cases[] = {
        {"valid", [](Variables&) {}, 0},
        {"bad UTF-8 name beats empty-name and size checks",
         [](Variables& v) {
             // C0 80 is an overlong encoding, which UTF-8 forbids. The 9000-byte description alone
             // would give 0x0605, so 0x0604 shows that the name's encoding is checked before that
             // size.
             v.setVariableAsString(channel_name, "\xC0\x80");
             v.setVariableAsString(channel_description, std::string(9000, 'd'));
         },
         0x0604},
        {"description over 8192 bytes", [](Variables& v) { v.setVariableAsString(channel_description, std::string(8193, 'd')); },
         0x0605},
        {"description of 8192 bytes", [](Variables& v) { v.setVariableAsString(channel_description, std::string(8192, 'd')); },
         0},
        {"topic over 255 bytes beats empty name",
         [](Variables& v) {
             v.setVariableAsString(channel_topic, std::string(256, 't'));
             v.setVariableAsString(channel_name, "");
         },
         0x0605},
        {"empty name", [](Variables& v) { v.setVariableAsString(channel_name, ""); }, 0x0606},
        {"41 characters", [](Variables& v) { v.setVariableAsString(channel_name, std::string(41, 'x')); }, 0x0605},
        {"40 three-byte characters",
         [](Variables& v) {
             std::string s;
             // The name limit counts characters, not bytes: 40 of these take 120 bytes and still
             // pass, while 41 are refused just like 41 plain letters.
             for (int i = 0; i < 40; ++i) s += "\xE2\x82\xAC";
             v.setVariableAsString(channel_name, s);
         },
         0},
        {"41 three-byte characters",
         [](Variables& v) {
             std::string s;
             for (int i = 0; i < 41; ++i) s += "\xE2\x82\xAC";
             v.setVariableAsString(channel_name, s);
         },
         0x0605},
        {"bad UTF-8 phonetic", [](Variables& v) { v.setVariableAsString(channel_name_phonetic, "\xFF"); }, 0x0604},
        {"long phonetic", [](Variables& v) { v.setVariableAsString(channel_name_phonetic, std::string(41, 'p')); },
         0x0605},
        {"default needs permanent",
         [](Variables& v) {
             v.setVariableAsBool(channel_flag_permanent, false);
             v.setVariableAsBool(channel_flag_default, true);
             // Semi-permanent is set as well to show that it does not satisfy the rule: a default
             // channel has to be fully permanent.
             v.setVariableAsBool(channel_flag_semi_permanent, true);
         },
         0x0306},
        {"permanent and semi-permanent", [](Variables& v) { v.setVariableAsBool(channel_flag_semi_permanent, true); },
         0x0307},
        {"password on the default channel",
         [](Variables& v) {
             // The base properties are permanent, so the default flag alone is acceptable here and
             // the refusal comes from combining it with a password.
             v.setVariableAsBool(channel_flag_default, true);
             v.setVariableAsBool(channel_flag_password, true);
         },
         0x0307},
        {"codec quality 11", [](Variables& v) { v.setVariableAsUInt(channel_codec_quality, 11); }, 0x0307},
        {"codec 6", [](Variables& v) { v.setVariableAsUInt(channel_codec, 6); }, 0x0307},
        {"codec 5 quality 10",
         [](Variables& v) {
             // Both values sit at their upper limits, the two rows above being one step past them:
             // codec 6 and quality 11.
             v.setVariableAsUInt(channel_codec, 5);
             v.setVariableAsUInt(channel_codec_quality, 10);
         },
         0},
        {"permanent with max clients 0", [](Variables& v) { v.setVariableAsInt(channel_maxclients, 0); }, 0},
        {"temporary with max clients 0",
         [](Variables& v) {
             v.setVariableAsBool(channel_flag_permanent, false);
             // An explicit 0 is refused only together with the temporary kind. The permanent row
             // above passes with 0, and the row below passes because the value is left unset.
             v.setVariableAsInt(channel_maxclients, 0);
         },
         0x0307},
        {"temporary with max clients unset", [](Variables& v) { v.setVariableAsBool(channel_flag_permanent, false); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every row starts from fresh, valid properties, so an edit cannot leak into the next row.
        Variables v = channelProps("Name");
        c.edit(v);
        EXPECT_EQ(Channel::validateProperties(v), c.expected);
    }
}

// A child may not outlast its parent. With permanent above semi-permanent above temporary, a child
// fits if its kind is equal or lower, and 0x0308 marks the three pairs that break this.
TEST(ChannelPermanence, ParentKindDecidesWhichChildrenFit) {
    struct Case {
        Permanence parent;
        Permanence child;
        uint32_t expected;
    };
    const Case cases[] = {
        {Permanence::Permanent, Permanence::Permanent, 0},
        {Permanence::Permanent, Permanence::SemiPermanent, 0},
        {Permanence::Permanent, Permanence::Temporary, 0},
        {Permanence::SemiPermanent, Permanence::Permanent, 0x0308},
        {Permanence::SemiPermanent, Permanence::SemiPermanent, 0},
        {Permanence::SemiPermanent, Permanence::Temporary, 0},
        {Permanence::Temporary, Permanence::Permanent, 0x0308},
        {Permanence::Temporary, Permanence::SemiPermanent, 0x0308},
        {Permanence::Temporary, Permanence::Temporary, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        ChanClients model(1);
        ASSERT_EQ(add(model, 1, 0, channelProps("parent", 0, c.parent)), 0u);  // any kind fits at the top
        EXPECT_EQ(add(model, 2, 1, channelProps("child", 0, c.child)), c.expected);
        // The refused child must not stay linked to its parent, so the parent has subchannels
        // exactly when the add succeeded.
        EXPECT_EQ(model.getChannel(1)->hasSubchannels(), c.expected == 0);
    }
}

TEST(ChannelProperties, StoredPasswordIsThePlaceholder) {
    ChanClients model(1);
    Variables props = channelProps("Secret");
    // The value given at creation is replaced on storing, so reading the property back yields the
    // placeholder and not this text.
    props.setVariableAsString(channel_password, "real-hash");
    add(model, 1, 0, props);
    EXPECT_EQ(model.getChannel(1)->getVariableAsString(channel_password),
              std::string(modelconstants::CHANNEL_PASSWORD_PLACEHOLDER));
    EXPECT_EQ(modelconstants::CHANNEL_PASSWORD_PLACEHOLDER.size(), 5u);
}

TEST(ChannelEmptyTime, SecondsEmptyAndPropagation) {
    FakeTickClock clock(100000);
    ChanClients model(1);
    add(model, 1, 0, channelProps("top"));
    add(model, 2, 1, channelProps("mid"));
    add(model, 3, 2, channelProps("leaf"));
    Channel* leaf = model.getChannel(3);
    EXPECT_EQ(leaf->getEmptySince(), 100000u);  // creation tick
    uint32_t seconds = 99;
    // Ticks are milliseconds here: 2500 of them make 2 whole seconds, with the rest cut off.
    leaf->setEmptySince(100000 - 2500);
    EXPECT_TRUE(leaf->getSecondsEmpty(100000, seconds));
    EXPECT_EQ(seconds, 2u);
    // An empty-since of 0 means the channel does not count as empty, so there is no duration to
    // report and the call returns false.
    leaf->clearEmptySince();
    EXPECT_FALSE(leaf->getSecondsEmpty(100000, seconds));
    // Propagation stops at the first parent whose time is 0.
    model.getChannel(1)->setEmptySince(5);
    model.getChannel(2)->clearEmptySince();
    // Channel 2 stands at 0, so 777 reaches only the leaf. Channel 1 keeps its 5 although it is
    // not 0 itself, because the walk upward never gets past channel 2.
    leaf->updateEmptySince(777, true);
    EXPECT_EQ(leaf->getEmptySince(), 777u);
    EXPECT_EQ(model.getChannel(2)->getEmptySince(), 0u);
    EXPECT_EQ(model.getChannel(1)->getEmptySince(), 5u);
    model.getChannel(2)->setEmptySince(6);
    leaf->updateEmptySince(888, true);
    EXPECT_EQ(model.getChannel(2)->getEmptySince(), 888u);
    EXPECT_EQ(model.getChannel(1)->getEmptySince(), 888u);
    // A channel with a client keeps 0.
    uint32_t error = 0;
    model.addClient(0, 3, clientProps("inside"), error);
    ASSERT_EQ(error, 0u);
    leaf->updateEmptySince(999, true);
    EXPECT_EQ(leaf->getEmptySince(), 0u);
    // Given empty-since tick at creation, without propagation.
    uint32_t e = 0;
    model.addChannel(4, 1, channelProps("given"), e, 4242);
    EXPECT_EQ(model.getChannel(4)->getEmptySince(), 4242u);
    // Channel 1 read 888 before the client entered the leaf below it. The 0 here shows that a
    // client further down counts for it too, and that the tick 4242 given to its new child was not
    // passed upward.
    EXPECT_EQ(model.getChannel(1)->getEmptySince(), 0u);
}

TEST(ChannelClients, ClientsAreAlwaysSubscribedToTheirChannel) {
    ChanClients model(1);
    add(model, 1, 0, channelProps("A"));
    add(model, 2, 0, channelProps("B", 1));
    uint32_t error = 0;
    // Asking for id 0 lets the model choose a free id, which it returns. A result of 0 would mean
    // failure, hence the check before the id is used.
    uint16_t id = model.addClient(0, 1, clientProps("alice"), error);
    ASSERT_NE(id, 0);
    Channel* a = model.getChannel(1);
    Channel* b = model.getChannel(2);
    Client* k = model.findClient(id);
    EXPECT_TRUE(a->isClientSubscribed(id));
    EXPECT_EQ(a->addClient(k), 0x0200u);      // already in it
    EXPECT_EQ(a->subscribeClient(k), 0x0205u);
    EXPECT_EQ(b->removeClient(id), 0x0200u);
    EXPECT_EQ(b->removeSubscriber(id), 0x0200u);
    // Moving subscribes the client to the new channel and keeps the subscription to the old one,
    // so afterwards it is a subscriber of both but a member of B only. Channel and client each
    // hold a record of this, and the two have to agree.
    EXPECT_EQ(model.moveClient(id, 2), 0u);
    EXPECT_TRUE(a->isClientSubscribed(id));
    EXPECT_TRUE(b->isClientSubscribed(id));
    EXPECT_TRUE(k->isSubscribedTo(1));
    EXPECT_TRUE(k->isSubscribedTo(2));
    EXPECT_EQ(a->getClientCount(), 0u);
    std::vector<uint16_t> ids;
    b->collectClientIds(ids);
    EXPECT_EQ(ids, std::vector<uint16_t>{id});
}

TEST(ClientObject, SubscriptionBookkeepingLogsInconsistencies) {
    ChanClients model(1);
    add(model, 1, 0, channelProps("A"));
    // A nonzero start makes the 0 below prove that the constructor wrote the result. The client is
    // built without a channel, which has to read as channel id 0 and not fail.
    uint32_t error = 7;
    Client loose(5, 300, nullptr, clientProps("loose"), error);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(loose.getClientChannelID(), 0u);
    EXPECT_EQ(loose.getSubscriptionCount(), 0u);
    EXPECT_EQ(loose.getVoiceTrailingByte(), 255);
    float pos[3] = {9, 9, 9};
    loose.get3DPosition(pos);
    EXPECT_EQ(pos[0], 0.0f);
    EXPECT_EQ(pos[2], 0.0f);
    const float p[3] = {1.5f, -2.0f, 3.0f};
    loose.set3DPosition(p);
    // A null position is ignored: the values set just before are still there when read back.
    loose.set3DPosition(nullptr);
    loose.get3DPosition(pos);
    EXPECT_EQ(pos[1], -2.0f);

    LogCapture log;
    loose.channelSubscribe(model.getChannel(1));
    // The second subscribe is logged as an error but adds nothing, so the count stays at 1 and a
    // single unsubscribe is enough to return to 0.
    loose.channelSubscribe(model.getChannel(1));
    EXPECT_EQ(log.count("channelSubscribe() Already subscribed to the channel", LogLevel_ERROR, "Client"), 1u);
    EXPECT_EQ(loose.getSubscriptionCount(), 1u);
    loose.channelUnsubscribe(42);
    EXPECT_EQ(log.count("channelUnsubscribe(42) Could not find channel in subscription list", LogLevel_ERROR, "Client"),
              1u);
    // The log line carries the client's own id, the 5 passed to the constructor, so an entry can
    // be traced to its client.
    EXPECT_EQ(log.lines().back().id, 5u);
    loose.channelUnsubscribe(1);
    EXPECT_EQ(loose.getSubscriptionCount(), 0u);
}

TEST(ClientValidate, ChangedPropertiesChecks) {
    struct Case {
        const char* label;
        void (*edit)(Variables&);
        uint32_t expected;
    };
    const Case cases[] = {
        {"nothing set", [](Variables&) {}, 0},
        {"nickname of 2", [](Variables& v) { v.setVariableAsString(client_nickname, "ab"); }, 0x0605},
        {"nickname of 3", [](Variables& v) { v.setVariableAsString(client_nickname, "abc"); }, 0},
        {"nickname of 31", [](Variables& v) { v.setVariableAsString(client_nickname, std::string(31, 'n')); }, 0x0605},
        {"nickname of 30 two-byte characters",
         [](Variables& v) {
             std::string s;
             // Nicknames are limited by characters as well: 30 of these are 60 bytes and pass,
             // whereas 31 single-byte letters do not.
             for (int i = 0; i < 30; ++i) s += "\xC3\xA4";
             v.setVariableAsString(client_nickname, s);
         },
         0},
        {"bad nickname", [](Variables& v) { v.setVariableAsString(client_nickname, "ab\xFF"); }, 0x0604},
        {"phonetic of 31", [](Variables& v) { v.setVariableAsString(client_nickname_phonetic, std::string(31, 'p')); },
         0x0605},
        {"away message of 81", [](Variables& v) { v.setVariableAsString(client_away_message, std::string(81, 'a')); },
         0x0605},
        {"away message of 80", [](Variables& v) { v.setVariableAsString(client_away_message, std::string(80, 'a')); }, 0},
        {"talk request of 51",
         [](Variables& v) { v.setVariableAsString(client_talk_request_msg, std::string(51, 't')); }, 0x0605},
        {"description of 201", [](Variables& v) { v.setVariableAsString(client_description, std::string(201, 'd')); },
         0x0605},
        {"bad description before its length",
         [](Variables& v) { v.setVariableAsString(client_description, std::string(300, 'd') + "\xC0"); }, 0x0604},
        {"talking flag", [](Variables& v) { v.setVariableAsUInt(client_flag_talking, 1); }, 0x0602},
        {"input deactivated", [](Variables& v) { v.setVariableAsUInt(client_input_deactivated, 0); }, 0x0602},
        {"unique identifier", [](Variables& v) { v.setVariableAsString(client_unique_identifier, "x"); }, 0x0602},
        {"text checks come first",
         [](Variables& v) {
             // The flag alone would give 0x0602. The one-letter nickname wins with 0x0605, so the
             // text checks run before the refusal of properties that may not be changed.
             v.setVariableAsUInt(client_flag_talking, 1);
             v.setVariableAsString(client_nickname, "x");
         },
         0x0605},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The table starts with nothing set, so the validator sees only what the row's edit adds,
        // and a missing nickname is not taken for a short one. What counts is that a property is
        // set, not its value: input deactivated is refused even with 0.
        Variables v(getClientPrototype());
        c.edit(v);
        EXPECT_EQ(Client::validateProperties(v), c.expected);
    }
}

}  // namespace
