// The model of one connection: paths, edits, moves, deletions, client ids,
// empty times and destruction.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/chanclients/chanclients.h"
#include "common/commandtext.h"
#include "common/log/log.h"
#include "common/time/customtime.h"
#include "tests/common/modeltest/logcapture.h"
#include "tests/common/modeltest/modelfixtures.h"

namespace {

// The ASSERT macros need a void function and leave only this helper, so the calling test runs on
// after a failure. The error starts at 0xFFFF so that success has to write 0 rather than leave it
// untouched.
void addOk(ChanClients& model, uint64_t id, uint64_t parent, const Variables& props) {
    uint32_t error = 0xFFFF;
    ASSERT_EQ(model.addChannel(id, parent, props, error), id);
    ASSERT_EQ(error, 0u);
}

// Passing id 0 lets the model choose a free id; any other value asks for exactly that id. It uses
// EXPECT because a function returning a value cannot use ASSERT, so after a failure the caller may
// go on with id 0.
uint16_t addClientOk(ChanClients& model, uint16_t id, uint64_t channel, const std::string& nick) {
    uint32_t error = 0xFFFF;
    uint16_t r = model.addClient(id, channel, clientProps(nick), error);
    EXPECT_EQ(error, 0u) << nick;
    EXPECT_NE(r, 0) << nick;
    return r;
}

// Starts a change set for editChannel(). The tests set only the properties they want changed, and
// the model has to leave the unset ones as they are.
Variables channelChange() { return Variables(getChannelPrototype()); }

// Records CRITICAL lines instead of ending the process, so a test can show
// that none was written.
struct CriticalRecorder {
    CriticalRecorder() {
        // The handler captures this, so the recorder must stay at its place in memory while
        // installed. Declared ahead of the model in a test, it is destroyed after it and still
        // counts lines written by the model's destructor.
        setLogCriticalHandlerForTesting([this] { ++criticals; });
    }
    // Removes the handler before the counter it points to goes away.
    ~CriticalRecorder() { setLogCriticalHandlerForTesting({}); }
    int criticals = 0;
};

// A path is either a slash with a channel id, which reaches a channel at any depth, or escaped
// names joined by slashes from the top level down. 0 means that nothing was found.
TEST(ChanClientsPath, NamesAndIds) {
    ChanClients model(1);
    addOk(model, 17, 0, channelProps("Lobby"));
    addOk(model, 18, 17, channelProps("Sub"));
    // The second argument of channelProps() is the id of the sibling to stand after. This name
    // contains a slash, so it can be reached by name only when escaped; unescaped, it would be
    // read as a channel named Channel below Sub.
    addOk(model, 19, 17, channelProps("Sub/Channel", 18));
    addOk(model, 20, 0, channelProps("a b", 17));
    struct Case {
        std::string path;
        uint64_t expected;
    };
    // The rows cover ids that are unknown, not numeric or missing, names that fail at the first,
    // second or third step, and a name differing only in case, which does not match.
    const Case cases[] = {
        {"/17", 17},
        {"/18", 18},
        {"/99", 0},
        {"/abc", 0},
        {"/", 0},
        {"Lobby", 17},
        {"Lobby/Sub", 18},
        {"Lobby/Nope", 0},
        {"Nope/Sub", 0},
        {"", 0},
        {"Lobby/" + escapeCommandText("Sub/Channel"), 19},
        {escapeCommandText("a b"), 20},
        {"lobby", 0},
        {"Lobby/Sub/Deeper", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(model.getChannelIDFromPath(c.path), c.expected) << c.path;
}

// At most one channel holds the default flag. Adding or editing a channel with the flag set clears
// it on the former holder, and the flag can't simply be switched off.
TEST(ChanClientsDefault, NewDefaultChannelTakesTheFlag) {
    ChanClients model(1);
    Variables first = channelProps("First");
    first.setVariableAsBool(channel_flag_default, true);
    addOk(model, 1, 0, first);
    EXPECT_EQ(model.getDefaultChannelID(), 1u);
    Variables second = channelProps("Second", 1);
    second.setVariableAsBool(channel_flag_default, true);
    addOk(model, 2, 0, second);
    EXPECT_EQ(model.getDefaultChannelID(), 2u);
    // The former default must lose its own flag too; a changed default id alone would leave two
    // channels claiming it.
    EXPECT_FALSE(model.getChannel(1)->getVariableAsBool(channel_flag_default));
    // The default channel can't be deleted (0x0305). Channel 1 could not have been deleted before
    // the flag moved, but now goes without complaint.
    EXPECT_EQ(model.delChannel(2), 0x0305u);
    EXPECT_EQ(model.delChannel(1), 0u);
    // Taking the flag away from the default channel is refused.
    Variables change = channelChange();
    // The flag is set to false explicitly, which differs from leaving it out of the change set.
    change.setVariableAsBool(channel_flag_default, false);
    EXPECT_EQ(model.editChannel(2, change), 0x0307u);
    // Editing another channel into the default moves the flag.
    addOk(model, 3, 0, channelProps("Third", 2));
    Variables makeDefault = channelChange();
    makeDefault.setVariableAsBool(channel_flag_default, true);
    EXPECT_EQ(model.editChannel(3, makeDefault), 0u);
    EXPECT_EQ(model.getDefaultChannelID(), 3u);
    EXPECT_FALSE(model.getChannel(2)->getVariableAsBool(channel_flag_default));
}

// Sibling names are unique and looked up through an index, so an edit has to check the new name
// against the other siblings, and move the index entry only when the whole change is accepted.
TEST(ChanClientsEdit, NameRules) {
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("Lobby"));
    addOk(model, 2, 0, channelProps("Other", 1));
    // Repeating the unchanged name next to a real change applies the change.
    Variables same = channelChange();
    // The name is found in the index under channel 1 itself, which must not count as a clash.
    same.setVariableAsString(channel_name, "Lobby");
    same.setVariableAsString(channel_topic, "new topic");
    EXPECT_EQ(model.editChannel(1, same), 0u);
    EXPECT_EQ(model.getChannel(1)->getVariableAsString(channel_topic), "new topic");
    EXPECT_EQ(model.getSubchannelIDByName("Lobby"), 1u);
    // A sibling's name is refused and nothing changes.
    Variables clash = channelChange();
    clash.setVariableAsString(channel_name, "Other");
    clash.setVariableAsString(channel_topic, "lost");
    EXPECT_EQ(model.editChannel(1, clash), 0x0303u);
    // The topic came in the same change set as the refused name. It must not be applied, since an
    // edit takes effect completely or not at all.
    EXPECT_EQ(model.getChannel(1)->getVariableAsString(channel_topic), "new topic");
    // A rename moves the name index entry.
    Variables rename = channelChange();
    rename.setVariableAsString(channel_name, "Hall");
    EXPECT_EQ(model.editChannel(1, rename), 0u);
    EXPECT_EQ(model.getSubchannelIDByName("Hall"), 1u);
    EXPECT_EQ(model.getSubchannelIDByName("Lobby"), 0u);
    EXPECT_EQ(model.getChannelIDFromPath("Hall"), 1u);
    // Invalid merged properties and unknown channels.
    Variables empty = channelChange();
    empty.setVariableAsString(channel_name, "");
    EXPECT_EQ(model.editChannel(1, empty), 0x0606u);
    // The name Hall is taken by now, but the unknown id decides the result: 0x0300 and not 0x0303.
    EXPECT_EQ(model.editChannel(99, rename), 0x0300u);
    // A topic-only change keeps the display order.
    Variables topic = channelChange();
    topic.setVariableAsString(channel_topic, "t");
    // The change set has no order. Reading the missing value as 0 would put channel 2 first.
    EXPECT_EQ(model.editChannel(2, topic), 0u);
    EXPECT_EQ(displayOrder(model), (std::vector<uint64_t>{1, 2}));
}

// A channel's order is the id of the sibling right before it, with 0 for the first. Moving one
// channel therefore also rewrites the order of the sibling that followed it and of the one it now
// precedes.
TEST(ChanClientsEdit, OrderChanges) {
    ChanClients model(1);
    addOk(model, 10, 0, channelProps("A", 0));
    addOk(model, 20, 0, channelProps("B", 10));
    addOk(model, 30, 0, channelProps("E", 20));
    Variables self = channelChange();
    // A channel can't stand after itself, and below, 77 names no sibling. Both give 0x030b.
    self.setVariableAsUInt64(channel_order, 10);
    EXPECT_EQ(model.editChannel(10, self), 0x030bu);
    Variables stranger = channelChange();
    stranger.setVariableAsUInt64(channel_order, 77);
    EXPECT_EQ(model.editChannel(10, stranger), 0x030bu);
    Variables afterB = channelChange();
    afterB.setVariableAsUInt64(channel_order, 20);
    // From 10, 20, 30 channel 10 goes behind 20. Channel 20 becomes first with order 0, 10 gets
    // 20, and 30, which stood behind 20, now follows 10.
    EXPECT_EQ(model.editChannel(10, afterB), 0u);
    EXPECT_EQ(displayOrder(model), (std::vector<uint64_t>{20, 10, 30}));
    EXPECT_EQ(orderOf(model, 20), 0u);
    EXPECT_EQ(orderOf(model, 10), 20u);
    EXPECT_EQ(orderOf(model, 30), 10u);
    Variables top = channelChange();
    top.setVariableAsUInt64(channel_order, 0);
    // Order 0 puts 30 in front. The former first channel 20 now follows 30, while 10 still follows
    // 20 and keeps its value.
    EXPECT_EQ(model.editChannel(30, top), 0u);
    EXPECT_EQ(displayOrder(model), (std::vector<uint64_t>{30, 20, 10}));
    EXPECT_EQ(orderOf(model, 20), 30u);
    EXPECT_EQ(orderOf(model, 10), 20u);
}

// A channel may not be made less permanent than a child allows, nor permanent below a parent that
// is not. The edits run on one model, so the refused ones must leave the tree unchanged for those
// after them.
TEST(ChanClientsEdit, PermanenceOfParentAndChildren) {
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("perm"));
    addOk(model, 2, 1, channelProps("perm child"));
    addOk(model, 3, 0, channelProps("semi", 1, Permanence::SemiPermanent));
    addOk(model, 4, 3, channelProps("semi child", 0, Permanence::SemiPermanent));
    addOk(model, 5, 0, channelProps("temp", 3, Permanence::Temporary));
    addOk(model, 6, 5, channelProps("temp child", 0, Permanence::Temporary));
    // Both flags are set in every change, so that the old kind never remains beside the new one.
    // Both false means temporary.
    auto kindChange = [](bool permanent, bool semi) {
        Variables v(getChannelPrototype());
        v.setVariableAsBool(channel_flag_permanent, permanent);
        v.setVariableAsBool(channel_flag_semi_permanent, semi);
        return v;
    };
    EXPECT_EQ(model.editChannel(1, kindChange(false, true)), 0x0308u);   // permanent child left under semi
    EXPECT_EQ(model.editChannel(1, kindChange(false, false)), 0x0308u);  // permanent child left under temporary
    EXPECT_EQ(model.editChannel(3, kindChange(false, false)), 0x0308u);  // semi child left under temporary
    EXPECT_EQ(model.editChannel(6, kindChange(true, false)), 0x0308u);   // permanent under a temporary parent
    // moveChannel() does refuse a semi-permanent channel under a temporary parent with 0x0308, so
    // the two paths differ here.
    EXPECT_EQ(model.editChannel(6, kindChange(false, true)), 0u);        // semi under temporary: not checked here
    // Making child 2 temporary removes the obstacle that refused the same edit of channel 1 above.
    // The order of these two edits matters.
    EXPECT_EQ(model.editChannel(2, kindChange(false, false)), 0u);
    EXPECT_EQ(model.editChannel(1, kindChange(false, true)), 0u);        // no permanent child any more
    EXPECT_TRUE(model.getChannel(1)->isSemiPermanent());
}

// Shows which refusal wins when several could apply. The tree is 1 above 2 above 3, with 4, 5 and
// 6 at the top level; 6 shares its name with 2, so moving 2 to the top clashes.
TEST(ChanClientsMove, RefusalsInTheirOrder) {
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("root A"));
    addOk(model, 2, 1, channelProps("child"));
    addOk(model, 3, 2, channelProps("grandchild"));
    addOk(model, 4, 0, channelProps("semi", 1, Permanence::SemiPermanent));
    addOk(model, 5, 0, channelProps("temp", 4, Permanence::Temporary));
    addOk(model, 6, 0, channelProps("child", 5));
    struct Case {
        const char* label;
        uint64_t channel;
        uint64_t parent;
        uint64_t order;
        uint32_t expected;
    };
    // The same-parent check comes before the order check: channel 6 with order 3 gets 0x0302
    // although 3 is not its sibling. A target inside the moved subtree, or the channel itself,
    // gives 0x0300, the code also used for an unknown parent.
    const Case cases[] = {
        {"unknown channel", 99, 0, 0, 0x0300},
        {"same parent, same order", 2, 1, 0, 0x0302},
        {"same parent, new order", 6, 0, 1, 0x0302},
        {"same parent, order names no sibling", 6, 0, 3, 0x0302},
        {"top level to top level", 1, 0, 4, 0x0302},
        {"unknown parent", 2, 99, 0, 0x0300},
        {"name in use at the target", 2, 0, 0, 0x0303},
        {"permanent under semi-permanent", 3, 4, 0, 0x0308},
        {"permanent under temporary", 3, 5, 0, 0x0308},
        {"semi-permanent under temporary", 4, 5, 0, 0x0308},
        {"order names no sibling at the target", 3, 0, 2, 0x030b},
        {"below its own descendant", 1, 3, 0, 0x0300},
        {"into itself", 1, 1, 0, 0x0300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(model.moveChannel(c.channel, c.parent, c.order), c.expected);
    }
    // No refused move may have unlinked a channel on its way to the refusal.
    EXPECT_EQ(displayOrder(model), (std::vector<uint64_t>{1, 4, 5, 6}));
    EXPECT_EQ(model.getChannel(3)->getParentChannelID(), 2u);
}

// moveChannel() only changes parents; a new place among the same siblings is set through
// channel_order in editChannel(). The given order makes no difference, not even when it names the
// channel itself.
TEST(ChanClientsMove, AMoveToTheCurrentParentChangesNothing) {
    ChanClients model(1);
    addOk(model, 10, 0, channelProps("A"));
    addOk(model, 20, 0, channelProps("B", 10));
    addOk(model, 30, 0, channelProps("C", 20));
    addOk(model, 40, 10, channelProps("D"));
    for (uint64_t order : {uint64_t(30), uint64_t(0), uint64_t(10)}) {
        SCOPED_TRACE(order);
        EXPECT_EQ(model.moveChannel(10, 0, order), 0x0302u);
        // Channel 40 is the only child of 10, so here orders 30 and 10 name no sibling, and the
        // result is still 0x0302.
        EXPECT_EQ(model.moveChannel(40, 10, order), 0x0302u);
    }
    EXPECT_EQ(displayOrder(model), (std::vector<uint64_t>{10, 20, 30}));
    EXPECT_EQ(orderOf(model, 10), 0u);
    EXPECT_EQ(orderOf(model, 20), 10u);
    EXPECT_EQ(model.getChannel(40)->getParentChannelID(), 10u);
}

// An empty time of 0 marks a channel with a client in it or anywhere below it; otherwise it holds
// the tick at which the last one left. Moving an occupied subtree can thus change the times of the
// old and new ancestors.
TEST(ChanClientsMove, MovesSubtreeAndUpdatesEmptyTimes) {
    FakeTickClock clock(1000);
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("old parent"));
    addOk(model, 2, 1, channelProps("moving"));
    addOk(model, 3, 2, channelProps("below moving"));
    addOk(model, 4, 1, channelProps("empty sibling", 2));
    addOk(model, 5, 0, channelProps("new grandparent", 1));
    addOk(model, 6, 5, channelProps("new parent"));
    addClientOk(model, 0, 3, "occupant");
    // The only client sits two levels down in channel 3, which is enough to keep channel 1
    // occupied.
    EXPECT_EQ(model.getChannel(1)->getEmptySince(), 0u);
    clock.set(5000);
    // The client travels along inside channel 3. Channel 1 keeps only the empty channel 4 and is
    // stamped 5000, while 6 and its parent 5 become occupied and go to 0.
    EXPECT_EQ(model.moveChannel(2, 6, 0), 0u);
    EXPECT_EQ(model.getChannel(2)->getParentChannelID(), 6u);
    EXPECT_EQ(model.getChannel(3)->getParentChannelID(), 2u);
    // Spaces in names are written as \s in a path. Finding channel 3 this way shows that names
    // resolve through the new parent as well.
    EXPECT_EQ(model.getChannelIDFromPath("new\\sgrandparent/new\\sparent/moving/below\\smoving"), 3u);
    EXPECT_EQ(displayOrder(*model.getChannel(1)), (std::vector<uint64_t>{4}));
    // Channel 4 stood behind 2. With 2 gone it is first, so its order must fall back to 0 and not
    // name a channel under another parent.
    EXPECT_EQ(orderOf(model, 4), 0u);
    EXPECT_EQ(model.getChannel(1)->getEmptySince(), 5000u);
    EXPECT_EQ(model.getChannel(6)->getEmptySince(), 0u);
    EXPECT_EQ(model.getChannel(5)->getEmptySince(), 0u);
    // An empty channel moves without touching anybody's time.
    clock.set(9000);
    EXPECT_EQ(model.moveChannel(4, 0, 5), 0u);
    // Channel 1 was already empty, so it keeps 5000; writing 9000 would restart its empty period.
    EXPECT_EQ(model.getChannel(1)->getEmptySince(), 5000u);
    EXPECT_EQ(displayOrder(model), (std::vector<uint64_t>{1, 5, 4}));
}

// A move must not fail on, or log a critical line about, a property that it does not change.
TEST(ChanClientsMove, LongDescriptionSetOutsideTheEditPathDoesNotStopAMove) {
    CriticalRecorder critical;
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("A"));
    addOk(model, 2, 0, channelProps("B", 1));
    // Writing to the channel directly bypasses editChannel() and whatever it checks.
    model.getChannel(2)->setVariableAsString(channel_description, std::string(10000, 'd'));
    EXPECT_EQ(model.moveChannel(2, 1, 0), 0u);
    EXPECT_EQ(model.getChannel(2)->getParentChannelID(), 1u);
    EXPECT_EQ(critical.criticals, 0);
}

// A channel with a sub-channel or a client can't be deleted. Subscriptions outlast leaving a
// channel, so deletion has to remove them from clients that are no longer inside.
TEST(ChanClientsDelete, ChannelCodesAndSubscriptions) {
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("A"));
    addOk(model, 2, 1, channelProps("A1"));
    addOk(model, 3, 0, channelProps("B", 1));
    uint16_t k = addClientOk(model, 0, 3, "walker");
    EXPECT_EQ(model.moveClient(k, 2), 0u);
    EXPECT_EQ(model.delChannel(99), 0x0300u);
    // Channel 1 holds no client itself; the sub-channel alone blocks it. Channel 2 has no children
    // and is blocked by the client alone, with the same code.
    EXPECT_EQ(model.delChannel(1), 0x0304u);  // sub-channel
    EXPECT_EQ(model.delChannel(2), 0x0304u);  // client
    EXPECT_EQ(model.moveClient(k, 1), 0u);
    // The pointer is used across the channel deletions below, which do not remove the client.
    Client* c = model.findClient(k);
    EXPECT_TRUE(c->isSubscribedTo(2));
    EXPECT_TRUE(c->isSubscribedTo(3));
    EXPECT_EQ(model.delChannel(2), 0u);
    EXPECT_FALSE(c->isSubscribedTo(2));
    EXPECT_EQ(model.delChannel(3), 0u);
    // The client entered 3, 2 and 1 in turn. With 2 and 3 deleted, only the subscription to its
    // present channel 1 remains.
    EXPECT_EQ(c->getSubscriptionCount(), 1u);
    EXPECT_EQ(model.getChannel(2), nullptr);
    EXPECT_EQ(model.getChannelCount(), 1u);
}

// Covers ids chosen by the model and ids given by the caller. Nicknames are compared byte by byte,
// and a refusal returns 0 with the reason in error.
TEST(ChanClientsClients, AddCodes) {
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("A"));
    uint16_t alice = addClientOk(model, 0, 1, "Alice");
    EXPECT_EQ(addClientOk(model, 0, 1, "alice"), alice + 1);  // case differs: accepted
    struct Case {
        const char* label;
        uint16_t id;
        uint64_t channel;
        const char* nick;
        uint32_t error;
    };
    const Case cases[] = {
        {"same nickname bytes", 0, 1, "Alice", 0x0201},
        {"same nickname with a given id", 50, 1, "Alice", 0x0201},
        {"unknown channel", 0, 9, "Carol", 0x0300},
        {"id already present", alice, 1, "Dave", 0x0200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starting at 0, the error has to be written by each refusal.
        uint32_t error = 0;
        EXPECT_EQ(model.addClient(c.id, c.channel, clientProps(c.nick), error), 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(model.getClientCount(), 2u);
    }
    EXPECT_EQ(model.findClient(alice)->getVariableAsString(client_nickname), "Alice");
    // A given free id is used as it is, even far from the ids handed out so far.
    EXPECT_EQ(addClientOk(model, 500, 1, "Erin"), 500);
    std::vector<uint16_t> ids;
    model.collectClientIds(ids);
    // The ids come back ascending.
    EXPECT_EQ(ids, (std::vector<uint16_t>{alice, static_cast<uint16_t>(alice + 1), 500}));
}

// A client listed with its own id: when several refusals apply the
// nickname's comes first, and a refused client leaves neither its id nor its
// nickname taken.
TEST(ChanClientsClients, ListedClientRefusalsInTheirOrderLeaveNoTrace) {
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("A"));
    const uint16_t alice = addClientOk(model, 7, 1, "Alice");
    struct Case {
        const char* label;
        uint16_t id;
        uint64_t channel;
        const char* nick;
        uint32_t error;
    };
    // The checks run nickname, id, channel: row one would also fit 0x0200, row two 0x0300, and row
    // three 0x0300, but the earlier check decides.
    const Case cases[] = {
        {"present id and a taken nickname", alice, 1, "Alice", 0x0201},
        {"present id and an unknown channel", alice, 9, "Bob", 0x0200},
        {"free id, unknown channel, taken nickname", 60, 9, "Alice", 0x0201},
        {"free id and an unknown channel", 60, 9, "Carol", 0x0300},
        {"free id and a taken nickname", 61, 1, "Alice", 0x0201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        uint32_t error = 0;
        EXPECT_EQ(model.addClient(c.id, c.channel, clientProps(c.nick), error), 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(model.getClientCount(), 1u);
        // Ids 60 and 61 appear only in refused rows, so finding either would mean that a refused
        // client was stored.
        EXPECT_EQ(model.findClient(60), nullptr);
        EXPECT_EQ(model.findClient(61), nullptr);
    }
    // Carol was refused with this same id above. Success shows that neither the id nor the
    // nickname stayed reserved, and Bob below shows it for the nickname of another refused row.
    EXPECT_EQ(addClientOk(model, 60, 1, "Carol"), 60);
    EXPECT_EQ(addClientOk(model, 61, 1, "Bob"), 61);
    uint32_t error = 0;
    EXPECT_EQ(model.addClient(62, 1, clientProps("Carol"), error), 0);
    EXPECT_EQ(error, 0x0201u);
    model.delClient(60);
    // The same call was refused three lines up while client 60 held the nickname. Deleting 60
    // frees it, and the failed attempt did not use up id 62.
    EXPECT_EQ(addClientOk(model, 62, 1, "Carol"), 62);
    EXPECT_EQ(model.findClient(alice)->getVariableAsString(client_nickname), "Alice");
}

// Clients entering a channel in any id order (a list mostly ascends): the
// channel's client and subscriber lists hold each once, in id order, and a
// client moved back into a channel that lists higher ids lands among them.
TEST(ChanClientsClients, ClientsEnteringInAnyIdOrderAreListedInIdOrder) {
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("A"));
    addOk(model, 2, 0, channelProps("B", 1));
    const uint16_t order[] = {5, 9, 2, 7, 10, 1};
    // Builds distinct nicknames such as n5 and n9, so that no add fails on a nickname.
    for (uint16_t id : order) addClientOk(model, id, 1, std::to_string(id).insert(0, 1, 'n'));
    std::vector<uint16_t> ids;
    model.getChannel(1)->collectClientIds(ids);
    EXPECT_EQ(ids, (std::vector<uint16_t>{1, 2, 5, 7, 9, 10}));
    EXPECT_EQ(model.getChannel(1)->getSubscriberCount(), 6u);
    for (uint16_t id : order) EXPECT_TRUE(model.getChannel(1)->isClientSubscribed(id)) << id;
    EXPECT_EQ(model.moveClient(7, 2), 0u);
    // While 7 is away the list is 1, 2, 5, 9, 10; on return it must go between 5 and 9 and not to
    // the end.
    EXPECT_EQ(model.moveClient(7, 1), 0u);
    ids.clear();
    model.getChannel(1)->collectClientIds(ids);
    EXPECT_EQ(ids, (std::vector<uint16_t>{1, 2, 5, 7, 9, 10}));
    // Client 7 stayed subscribed while it was away, so entering again must not add a second
    // subscription.
    EXPECT_EQ(model.getChannel(1)->getSubscriberCount(), 6u);
}

// Channels listed in any id order, each placed after a sibling that is not
// always the one listed last: display order, names and a clashing name.
TEST(ChanClientsClients, ChannelsListedInAnyIdOrderKeepTheirPlacesAndNames) {
    ChanClients model(1);
    const struct {
        uint64_t id;
        uint64_t order;
        const char* name;
    } listed[] = {{5, 0, "e"}, {3, 5, "c"}, {9, 5, "i"}, {1, 0, "a"}, {7, 3, "g"}};
    // Traced by id: 5; then 5 3; then 5 9 3, as 9 goes directly behind 5; then 1 5 9 3; and
    // finally 7 behind 3.
    for (const auto& c : listed) addOk(model, c.id, 0, channelProps(c.name, c.order));
    EXPECT_EQ(displayOrder(model), (std::vector<uint64_t>{1, 5, 9, 3, 7}));
    for (const auto& c : listed) EXPECT_EQ(model.getSubchannelIDByName(c.name), c.id) << c.name;
    uint32_t error = 0;
    // The order 7 is valid, so only the taken name can refuse this channel. The index must still
    // lead to 3 afterwards.
    EXPECT_EQ(model.addChannel(4, 0, channelProps("c", 7), error), 0u);
    EXPECT_EQ(error, 0x0303u);
    EXPECT_EQ(model.getSubchannelIDByName("c"), 3u);
    EXPECT_EQ(model.getChannel(4), nullptr);
}

// An edit checks the given values, then the client, then which properties may change, and finally
// whether the nickname is free. The index has to follow a successful rename.
TEST(ChanClientsClients, EditCodesAndNicknameIndex) {
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("A"));
    uint16_t a = addClientOk(model, 0, 1, "Alice");
    uint16_t b = addClientOk(model, 0, 1, "Bob");
    // Takes a plain function pointer, so the lambdas passed in must not capture anything.
    auto change = [](void (*f)(Variables&)) {
        Variables v(getClientPrototype());
        f(v);
        return v;
    };
    struct Case {
        const char* label;
        uint16_t id;
        Variables changes;
        uint32_t expected;
    };
    // The first two rows share the unknown id 99. The nickname x fails as a value with 0x0605
    // before the client is looked up, while the away message passes that check and gets 0x0200.
    const Case cases[] = {
        {"check of the table first", 99, change([](Variables& v) { v.setVariableAsString(client_nickname, "x"); }),
         0x0605},
        {"unknown client", 99, change([](Variables& v) { v.setVariableAsString(client_away_message, "x"); }), 0x0200},
        {"key offset", a, change([](Variables& v) { v.setVariableAsUInt64(client_key_offset, 1); }), 0x0602},
        {"type", a, change([](Variables& v) { v.setVariableAsUInt(client_type, 1); }), 0x0602},
        {"default channel", a, change([](Variables& v) { v.setVariableAsString(client_default_channel, "/1"); }),
         0x0602},
        {"default channel password", a,
         change([](Variables& v) { v.setVariableAsString(client_default_channel_password, "p"); }), 0x0602},
        {"last var request", a, change([](Variables& v) { v.setVariableAsUInt64(client_last_var_request, 1); }),
         0x0602},
        {"another client's nickname", a, change([](Variables& v) { v.setVariableAsString(client_nickname, "Bob"); }),
         0x0201},
        {"own unchanged nickname with a change", a,
         change([](Variables& v) {
             // The index already lists Alice for this client, which must not be taken for a clash,
             // and the away flag beside it has to be applied.
             v.setVariableAsString(client_nickname, "Alice");
             v.setVariableAsUInt(client_away, 1);
         }),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(model.editClient(c.id, c.changes), c.expected);
    }
    EXPECT_EQ(model.findClient(a)->getVariableAsUInt(client_away), 1u);
    // Rename frees the old nickname for others.
    EXPECT_EQ(model.editClient(b, change([](Variables& v) { v.setVariableAsString(client_nickname, "Robert"); })), 0u);
    EXPECT_EQ(model.findClient(b)->getVariableAsString(client_nickname), "Robert");
    // Works only if renaming b to Robert took Bob out of the index. The refused add below shows
    // that Robert was put in.
    uint16_t newBob = addClientOk(model, 0, 1, "Bob");
    EXPECT_NE(newBob, 0);
    uint32_t error = 0;
    EXPECT_EQ(model.addClient(0, 1, clientProps("Robert"), error), 0);
    EXPECT_EQ(error, 0x0201u);
}

// Follows the empty times up the tree 1 above 2 and 3, with 4 beside it. A parent becomes empty
// only when its last occupied child does.
TEST(ChanClientsClients, MoveCodesAndEmptyTimes) {
    FakeTickClock clock(10000);
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("top"));
    addOk(model, 2, 1, channelProps("left"));
    addOk(model, 3, 1, channelProps("right", 2));
    addOk(model, 4, 0, channelProps("other", 1));
    uint16_t x = addClientOk(model, 0, 2, "x-user");
    uint16_t y = addClientOk(model, 0, 3, "y-user");
    EXPECT_EQ(model.moveClient(99, 2), 0x0200u);
    EXPECT_EQ(model.moveClient(x, 99), 0x0300u);
    // Moving a client to the channel it is already in is refused with 0x0302.
    EXPECT_EQ(model.moveClient(x, 2), 0x0302u);
    clock.set(20000);
    // The sibling still holds a client: the left channel gets the tick, its parent keeps 0.
    EXPECT_EQ(model.moveClient(x, 4), 0u);
    EXPECT_EQ(model.getChannel(2)->getEmptySince(), 20000u);
    EXPECT_EQ(model.getChannel(1)->getEmptySince(), 0u);
    EXPECT_EQ(model.getChannel(4)->getEmptySince(), 0u);
    clock.set(30000);
    // y was the last client below channel 1, so 3 and 1 both get 30000. Channel 2 has been empty
    // since 20000 and keeps that.
    model.delClient(y);
    EXPECT_EQ(model.getChannel(3)->getEmptySince(), 30000u);
    EXPECT_EQ(model.getChannel(1)->getEmptySince(), 30000u);
    EXPECT_EQ(model.getChannel(2)->getEmptySince(), 20000u);
    uint32_t seconds = 0;
    // 32999 minus 30000 is 2999 milliseconds, cut down to 2 whole seconds.
    EXPECT_TRUE(model.getChannel(1)->getSecondsEmpty(32999, seconds));
    EXPECT_EQ(seconds, 2u);
}

TEST(ChanClientsClients, DelClientFailuresAreLogged) {
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("A"));
    uint16_t k = addClientOk(model, 0, 1, "someone");
    // Created after the setup, so that it holds only what the deletions write.
    LogCapture log;
    model.delClient(77);
    EXPECT_EQ(log.count("delClient() client does not exist", LogLevel_ERROR, "ChanClients"), 1u);
    EXPECT_EQ(model.getClientCount(), 1u);
    model.delClient(k);
    EXPECT_EQ(model.getClientCount(), 0u);
    EXPECT_EQ(model.getChannel(1)->getClientCount(), 0u);
    // Deleting a client ends its subscription too, unlike moving it out of the channel.
    EXPECT_EQ(model.getChannel(1)->getSubscriberCount(), 0u);
    // Still the one line from the unknown id; a successful deletion logs nothing.
    EXPECT_EQ(log.lines().size(), 1u);
    uint32_t error = 0;
    EXPECT_NE(model.addClient(0, 1, clientProps("someone"), error), 0);  // nickname free again
}

// The search goes upward from the last id and restarts at 1 once it reaches a limit that grows
// with the number of clients. The results fit twice the count plus one: 7 for three clients, 13
// for six.
TEST(ChanClientsIds, AllocationWrapsAndSkipsTakenIds) {
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("A"));
    addClientOk(model, 1, 1, "one");
    addClientOk(model, 2, 1, "two");
    addClientOk(model, 3, 1, "three");
    struct Case {
        uint16_t seq;
        uint16_t expected;
    };
    // From 6 the id 7 is still within the limit. From 7 or 9 the search wraps, passes the taken 1
    // to 3 and gives 4, as it does from 0.
    const Case cases[] = {{3, 4}, {7, 4}, {6, 7}, {0, 4}, {9, 4}};
    for (const Case& c : cases) {
        model.setClientIDSeq(c.seq);
        // The call proposes an id without reserving it, which is why 4 can come up in several
        // rows.
        EXPECT_EQ(model.getNewClientID(), c.expected) << c.seq;
    }
    // With ids 1..3 and 5..7 taken the limit is 13; from 7 the next is 8.
    addClientOk(model, 5, 1, "five");
    addClientOk(model, 6, 1, "six");
    addClientOk(model, 7, 1, "seven");
    model.setClientIDSeq(4);
    EXPECT_EQ(model.getNewClientID(), 8);
    model.setClientIDSeq(13);
    // 13 is the limit itself, so the search starts over and finds the gap at 4.
    EXPECT_EQ(model.getNewClientID(), 4);
}

// Ids run from 1 to 32767. With all of them taken, getNewClientID() returns 0 and addClient()
// reports 0x0203.
TEST(ChanClientsIds, NoFreeIdFromTheProtocolLimitOn) {
    ChanClients model(1);
    addOk(model, 1, 0, channelProps("A"));
    for (uint32_t i = 1; i <= 32767; ++i) {
        uint32_t error = 0;
        // ASSERT ends the test at the first failure; going on would produce thousands of follow-up
        // messages.
        ASSERT_EQ(model.addClient(static_cast<uint16_t>(i), 1, clientProps("c" + std::to_string(i)), error), i);
    }
    EXPECT_EQ(model.getNewClientID(), 0);
    uint32_t error = 0;
    EXPECT_EQ(model.addClient(0, 1, clientProps("one too many"), error), 0);
    EXPECT_EQ(error, 0x0203u);
    model.delClient(100);
    // 100 is the only free id, so it has to be found wherever the sequence stands.
    EXPECT_EQ(model.getNewClientID(), 100);
}

// getNewClientID() also compares the clock with the tick of the last check. That tick is static
// and shared by all models, so the test sets it explicitly.
TEST(ChanClientsIds, ClockCheckWarnsWhenTimeRunsBackwards) {
    FakeTickClock clock(1000000);
    ChanClients model(1);
    LogCapture log;
    // Puts the last check ahead of the clock's 1000000, so time seems to run backwards. The call
    // warns once and takes the current tick as its new base.
    ChanClients::setLastClockCheckTick(2000000);
    model.getNewClientID();
    EXPECT_EQ(log.count("Your system time is broken, Vocamesh might behave unexpectedly", LogLevel_WARNING,
                        "ChanClients"),
              1u);
    EXPECT_EQ(ChanClients::getLastClockCheckTick(), 1000000u);
    clock.set(1000000 + 300000);
    model.getNewClientID();
    // 300000 milliseconds have passed, exactly five minutes, and the stored tick stays. One
    // millisecond more, below, moves it to 1300001.
    EXPECT_EQ(ChanClients::getLastClockCheckTick(), 1000000u);  // not more than five minutes
    clock.set(1000000 + 300001);
    model.getNewClientID();
    EXPECT_EQ(ChanClients::getLastClockCheckTick(), 1300001u);
    EXPECT_EQ(log.lines().size(), 1u);
    // Left at 1300001, the shared tick could make another test with a smaller clock value log the
    // warning.
    ChanClients::setLastClockCheckTick(0);
}

// Tears down a tree of three levels with clients and subscriptions spread across it. Neither the
// use before nor the destruction may write a log line.
TEST(ChanClientsLifetime, DestroyingAPopulatedModelIsClean) {
    CriticalRecorder critical;
    LogCapture log;
    {
        // The inner block destroys the model before the checks at the end, while both recorders
        // are still listening.
        ChanClients model(3);
        uint64_t next = 1;
        uint64_t previousTop = 0;
        for (int top = 0; top < 5; ++top) {
            uint64_t topId = next++;
            addOk(model, topId, 0, channelProps("top" + std::to_string(top), previousTop));
            previousTop = topId;
            uint64_t previous = 0;
            for (int sub = 0; sub < 4; ++sub) {
                uint64_t subId = next++;
                addOk(model, subId, topId, channelProps("sub" + std::to_string(sub), previous));
                addOk(model, next++, subId, channelProps("leaf"));
                previous = subId;
            }
        }
        // Each of the 5 top channels brings 4 sub-channels with one leaf each, so 5 * (1 + 4 + 4)
        // = 45, with the ids 1 to 45 used without a gap.
        ASSERT_EQ(model.getChannelCount(), 45u);
        for (int i = 0; i < 60; ++i) {
            uint16_t id = addClientOk(model, 0, static_cast<uint64_t>(1 + i % 45), "client" + std::to_string(i));
            // The result is ignored on purpose of the formula: for i = 0, 15, 30 and 45 the target
            // equals the current channel, and the move is refused. For i = 15 both give 16.
            model.moveClient(id, static_cast<uint64_t>(1 + (i * 7) % 45));
        }
        Variables change(getChannelPrototype());
        change.setVariableAsString(channel_topic, "t");
        EXPECT_EQ(model.editChannel(2, change), 0u);
    }
    EXPECT_EQ(critical.criticals, 0);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
