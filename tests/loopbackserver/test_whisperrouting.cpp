// The loopback server's whisper routing against stand-in clients: who a
// whisper list and each group whisper type and mode reach, the refusals
// (0x070c for nobody, 0x070b above the list limit) once per transmission,
// clientgetuidfromclid, and voice from a stand-in member.
#include "loopbackserver.h"
#include "standinclient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

using namespace vmx::loopback;
using namespace vmx::loopback::wire;
using vmx::loopback::test::StandInClient;

namespace {

// Channels: 1 Lobby (default), 2 X, 3 X/Y, 4 X/Y/Z, 5 Other, 6 X/Y/Z/W.
std::vector<ChannelSpec> tree()
{
    auto ch = [](uint64_t cid, uint64_t cpid, const char *name, bool def = false) {
        ChannelSpec c;
        c.cid = cid;
        c.cpid = cpid;
        c.name = name;
        c.isDefault = def;
        return c;
    };
    return {ch(1, 0, "Lobby", true), ch(2, 0, "X"), ch(3, 2, "Y"), ch(4, 3, "Z"), ch(5, 0, "Other"),
            ch(6, 4, "W")};
}

struct Fixture {
    std::shared_ptr<std::atomic<uint64_t>> clock = std::make_shared<std::atomic<uint64_t>>(1000);
    std::unique_ptr<LoopbackServer> srv;
    std::unique_ptr<StandInClient> a, b;
    uint16_t ida = 0, idb = 0;
    uint16_t pid = 0;

    explicit Fixture(size_t listLimit = 0)
    {
        ServerConfig cfg;
        cfg.runTimeMs = 30000;
        cfg.puzzleLevel = 50;
        cfg.channels = tree();
        cfg.whisperListLimit = listLimit;
        cfg.answerUidFromClid = true;
        auto c = clock;
        cfg.clock = [c] { return c->load(); };
        srv = std::make_unique<LoopbackServer>(cfg);
        srv->start();
        a = std::make_unique<StandInClient>(srv->port());
        b = std::make_unique<StandInClient>(srv->port());
        ida = logIn(*a, "Alice");
        idb = logIn(*b, "Bob");
    }

    uint16_t logIn(StandInClient &cl, const std::string &nick)
    {
        if (!cl.handshake(cl.clientinitiv()))
            return 0;
        auto iv = cl.receiveType(kCommand);
        if (!iv || !cl.agreeKeys(*iv))
            return 0;
        cl.sendCommand("clientinit client_nickname=" + nick);
        while (auto t = cl.nextCommand())
            if (ServerCommand::parse(*t).name == "channellistfinished")
                break;
        cl.clientId = srv->clientId(srv->sessionCount() - 1);
        return cl.clientId;
    }

    // Voice from Alice, plain with her tag: voice id, codec 4, then `rest`.
    void voice(uint8_t typeByte, const Bytes &rest)
    {
        Bytes payload = {0x00, uint8_t(pid), 0x04};
        payload.insert(payload.end(), rest.begin(), rest.end());
        payload.insert(payload.end(), {0xd0, 0xd1});
        Bytes v = clientPacket(typeByte | kUnencrypted, pid++, ida, payload);
        std::memcpy(v.data(), a->tag.data(), 8);
        a->send(v);
    }
    void groupWhisper(uint8_t type, uint8_t mode, uint64_t target)
    {
        Bytes h = {type, mode};
        for (int i = 7; i >= 0; --i)
            h.push_back(uint8_t(target >> (8 * i)));
        voice(kVoiceWhisper | kClientCommandBit, h);
    }
    void listWhisper(const std::vector<uint64_t> &channels, const std::vector<uint16_t> &clients)
    {
        Bytes h = {uint8_t(channels.size()), uint8_t(clients.size())};
        for (uint64_t c : channels)
            for (int i = 7; i >= 0; --i)
                h.push_back(uint8_t(c >> (8 * i)));
        for (uint16_t c : clients)
            h.insert(h.end(), {uint8_t(c >> 8), uint8_t(c)});
        voice(kVoiceWhisper, h);
    }
    // The n-th whisper Alice sent, once the server has parsed it.
    std::optional<LoopbackServer::WhisperRecord> whisper(size_t n)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            auto all = srv->whispers(0);
            if (all.size() >= n)
                return all[n - 1];
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }
    // The "error" commands Alice got until `marker` (a return-coded ping of ours) came back.
    std::vector<std::string> errorsUntilMarker(int marker)
    {
        a->sendCommand("servergetvariables return_code=" + std::to_string(marker));
        std::vector<std::string> errors;
        while (auto t = a->nextCommand(10000)) {
            ServerCommand c = ServerCommand::parse(*t);
            if (c.name != "error")
                continue;
            if (c.get("return_code") == std::to_string(marker))
                break;
            errors.push_back(c.raw);
        }
        return errors;
    }
};

const char *kNobody = "error id=1804 msg=no\\swhisper\\stargets\\sfound";

} // namespace

TEST(LoopbackWhisper, GroupWhisperReachesTheTypesMembersInTheModesChannels)
{
    Fixture f;
    ASSERT_TRUE(f.ida && f.idb);
    // Alice stands in X/Y/Z; Bob stays in the Lobby.
    f.a->sendCommand("clientmove cid=4 clid=" + std::to_string(f.ida) + " return_code=1");
    ASSERT_TRUE(f.srv->waitUntil([&] { return true; }));
    for (int i = 0; i < 400 && f.srv->channelOf(0) != 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(f.srv->channelOf(0), 4u);
    struct Fake {
        uint16_t clid;
        uint64_t cid;
        Properties props;
    } fakes[] = {
        {10, 1, {}},
        {11, 2, {{"client_servergroups", "6,9"}, {"client_channel_group_id", "8"}, {"client_is_channel_commander", "1"}}},
        {12, 3, {{"client_servergroups", "7"}, {"client_channel_group_id", "5"}}},
        {13, 4, {{"client_servergroups", "9"}, {"client_channel_group_id", "5"}}},
        {14, 5, {{"client_is_channel_commander", "1"}}},
        {15, 6, {{"client_servergroups", "19,x9"}, {"client_channel_group_id", "55"}}},
    };
    for (const Fake &fk : fakes)
        ASSERT_TRUE(f.srv->scriptJoin({fk.clid, fk.cid, "fake" + std::to_string(fk.clid)}, fk.props));
    // The talker matches every rule and still never hears herself.
    ASSERT_TRUE(f.srv->scriptUpdateClient(f.ida, {{"client_servergroups", "9"}, {"client_channel_group_id", "5"},
                                                  {"client_is_channel_commander", "1"}}));
    ASSERT_TRUE(f.srv->scriptUpdateClient(f.idb, {{"client_servergroups", "9"}}));

    const uint16_t bob = f.idb;
    struct Row {
        uint8_t type, mode;
        uint64_t target;
        std::vector<uint16_t> reached;
    } rows[] = {
        // Everyone (3) by mode: all, own, parent, ancestors, family, whole top-level tree, sub-channels.
        {3, 0, 0, {bob, 10, 11, 12, 13, 14, 15}},
        {3, 1, 0, {13}},
        {3, 2, 0, {12}},
        {3, 3, 0, {11, 12}},
        {3, 4, 0, {13, 15}},
        {3, 5, 0, {11, 12, 13, 15}},
        {3, 6, 0, {15}},
        // Server group 9: the id in the list, never a part of another id.
        {0, 0, 9, {bob, 11, 13}},
        {0, 5, 9, {11, 13}},
        {0, 0, 4, {}},
        // Channel group 5, exactly.
        {1, 0, 5, {12, 13}},
        {1, 2, 5, {12}},
        // Channel commanders; none in Alice's family.
        {2, 0, 0, {11, 14}},
        {2, 4, 0, {}},
        // Unknown type and mode reach nobody.
        {4, 0, 9, {}},
        {3, 7, 0, {}},
    };
    size_t n = 0;
    for (const Row &r : rows) {
        f.clock->fetch_add(1000); // each row its own transmission
        f.groupWhisper(r.type, r.mode, r.target);
        auto rec = f.whisper(++n);
        ASSERT_TRUE(rec) << int(r.type) << "/" << int(r.mode);
        EXPECT_TRUE(rec->group);
        EXPECT_EQ(rec->groupType, r.type);
        EXPECT_EQ(rec->groupMode, r.mode);
        EXPECT_EQ(rec->groupTarget, r.target);
        std::vector<uint16_t> want = r.reached;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(rec->reached, want) << int(r.type) << "/" << int(r.mode) << "/" << r.target;
        EXPECT_EQ(rec->error, want.empty() ? 0x070cu : 0u);
    }

    // The two rows that reached Bob were delivered to him, nothing else.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(f.b->receiveType(kVoiceWhisper, 10000));
    EXPECT_FALSE(f.b->receiveType(kVoiceWhisper, 300));

    // Bob hears the group whisper he is a member of, as VOICE_WHISPER
    // without the group header; he does not hear one he is not in.
    f.clock->fetch_add(1000);
    f.groupWhisper(2, 0, 0);
    f.groupWhisper(0, 0, 9);
    auto got = f.b->receiveType(kVoiceWhisper, 10000);
    ASSERT_TRUE(got);
    const Bytes tail(got->begin() + 10, got->end());
    ASSERT_EQ(tail.size(), 8u);
    EXPECT_EQ(tail[3], uint8_t(f.ida >> 8));
    EXPECT_EQ(tail[4], uint8_t(f.ida));
    EXPECT_EQ(tail[5], 0x04);
    EXPECT_EQ(Bytes(tail.begin() + 6, tail.end()), (Bytes{0xd0, 0xd1}));
    EXPECT_EQ(f.whisper(n + 2)->groupType, 0);
    EXPECT_FALSE(f.b->receiveType(kVoiceWhisper, 300)) << "the commanders' whisper reached Bob";
}

TEST(LoopbackWhisper, ListWhisperReachesNamedClientsAndChannelsOnly)
{
    Fixture f;
    ASSERT_TRUE(f.ida && f.idb);
    ASSERT_TRUE(f.srv->scriptJoin({20, 5, "inOther"}));
    ASSERT_TRUE(f.srv->scriptJoin({21, 3, "inY"}));
    struct Row {
        std::vector<uint64_t> channels;
        std::vector<uint16_t> clients;
        std::vector<uint16_t> reached;
    } rows[] = {
        {{}, {f.idb}, {f.idb}},
        {{5}, {}, {20}},
        {{5, 3}, {f.idb, 21}, {f.idb, 20, 21}},
        {{1}, {}, {f.idb}},                     // Alice stands there too, Bob only
        {{}, {f.ida}, {}},                      // only herself
        {{99}, {999}, {}},                      // nothing that exists
    };
    size_t n = 0;
    for (const Row &r : rows) {
        f.clock->fetch_add(1000);
        f.listWhisper(r.channels, r.clients);
        auto rec = f.whisper(++n);
        ASSERT_TRUE(rec);
        EXPECT_FALSE(rec->group);
        EXPECT_EQ(rec->channels, r.channels);
        EXPECT_EQ(rec->clients, r.clients);
        std::vector<uint16_t> want = r.reached;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(rec->reached, want);
        EXPECT_EQ(rec->error, want.empty() ? 0x070cu : 0u);
    }
}

TEST(LoopbackWhisper, RefusalsComeOncePerTransmission)
{
    Fixture f(2);
    ASSERT_TRUE(f.ida && f.idb);
    // Three packets to nobody in one transmission: one error, no return code.
    for (int i = 0; i < 3; ++i) {
        f.listWhisper({}, {777});
        f.clock->fetch_add(20);
    }
    ASSERT_TRUE(f.whisper(3));
    EXPECT_EQ(f.errorsUntilMarker(71), std::vector<std::string>{kNobody});
    // A pause longer than the gap starts the next transmission: its own error.
    f.clock->fetch_add(501);
    f.listWhisper({}, {777});
    ASSERT_TRUE(f.whisper(4));
    EXPECT_EQ(f.errorsUntilMarker(72), std::vector<std::string>{kNobody});
    // Normal talk in between also ends the transmission.
    f.voice(kVoice, {});
    f.listWhisper({}, {777});
    ASSERT_TRUE(f.whisper(5));
    EXPECT_EQ(f.errorsUntilMarker(73), std::vector<std::string>{kNobody});
    // Above the limit (two targets): 0x070b, and nobody hears it, Bob included.
    f.clock->fetch_add(1000);
    f.listWhisper({1, 5}, {f.idb});
    auto rec = f.whisper(6);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->error, 0x070bu);
    EXPECT_TRUE(rec->reached.empty());
    EXPECT_EQ(f.errorsUntilMarker(74),
              std::vector<std::string>{"error id=1803 msg=too\\smany\\swhisper\\stargets"});
    EXPECT_FALSE(f.b->receiveType(kVoiceWhisper, 300));
    // At the limit it goes through.
    f.clock->fetch_add(1000);
    f.listWhisper({5}, {f.idb});
    EXPECT_TRUE(f.b->receiveType(kVoiceWhisper, 10000));
    EXPECT_TRUE(f.errorsUntilMarker(75).empty());
}

TEST(LoopbackWhisper, UidFromClidAndStandInVoice)
{
    Fixture f;
    ASSERT_TRUE(f.ida && f.idb);
    ASSERT_TRUE(f.srv->scriptJoin({30, 5, "Far <b>away</b>"}));
    f.a->sendCommand("clientgetuidfromclid clid=" + std::to_string(f.idb) + " return_code=1");
    std::optional<ServerCommand> note, answer;
    while (auto t = f.a->nextCommand(10000)) {
        ServerCommand c = ServerCommand::parse(*t);
        if (c.name == "notifyclientuidfromclid")
            note = c;
        if (c.name == "error") {
            answer = c;
            break;
        }
    }
    ASSERT_TRUE(note && answer);
    EXPECT_EQ(note->get("clid"), std::to_string(f.idb));
    EXPECT_EQ(note->get("cluid"), f.srv->uniqueIdOf(1));
    EXPECT_EQ(note->get("nickname"), "Bob");
    EXPECT_EQ(answer->get("id"), "0");

    // A stand-in member is known as well; an unknown id is 0x0200.
    f.a->sendCommand("clientgetuidfromclid clid=30 return_code=2");
    note.reset();
    while (auto t = f.a->nextCommand(10000)) {
        ServerCommand c = ServerCommand::parse(*t);
        if (c.name == "notifyclientuidfromclid")
            note = c;
        if (c.name == "error" && c.get("return_code") == "2")
            break;
    }
    ASSERT_TRUE(note);
    EXPECT_EQ(note->get("nickname"), "Far <b>away</b>");
    f.a->sendCommand("clientgetuidfromclid clid=4444 return_code=3");
    while (auto t = f.a->nextCommand(10000)) {
        ServerCommand c = ServerCommand::parse(*t);
        ASSERT_NE(c.name, "notifyclientuidfromclid");
        if (c.name == "error" && c.get("return_code") == "3") {
            EXPECT_EQ(c.get("id"), "512");
            break;
        }
    }

    // Voice as from the stand-in member: the talker's id in the header, count byte kept.
    ASSERT_TRUE(f.srv->scriptVoice(1, 30, Bytes{0x00, 0x05, 0x03, 0x09, 0xaa, 0xbb}, true, true));
    auto v = f.b->receiveType(kVoiceWhisper, 10000);
    ASSERT_TRUE(v);
    EXPECT_EQ(Bytes(v->begin() + 10, v->end()),
              (Bytes{kVoiceWhisper | kUnencrypted | kFragment, 0x00, 0x05, 0x00, 30, 0x03, 0x09, 0xaa, 0xbb}));
    EXPECT_FALSE(f.srv->scriptVoice(9, 30, Bytes{0, 1, 4, 1}, false));
}
