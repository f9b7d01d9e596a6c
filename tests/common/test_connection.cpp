// Connection: ids and generations, windows, loss, ordered delivery with
// fragments, the send window, pings, statistics and the resend time-out.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/connection.h"
#include "common/log/log.h"
#include "common/time/customtime.h"
#include "tests/common/log/capturesink.h"

namespace {
// Takes the port in host byte order and stores it in network order, so a test must apply ntohs
// before it compares sin_port.
sockaddr_in ipv4(const char* ip, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

// Each test starts with its own Connection, built at tick 100000 on a clock that moves only when
// the test moves it, so time limits can be checked to the millisecond.
class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest() : clock(100000) {
        const sockaddr_in peer = ipv4("127.0.0.1", 9987);
        sockaddr_storage ss{};
        // The connection takes the peer in two forms, as sockaddr_in and as the generic storage it
        // sends to; SourceAddressChanges shows that the two can drift apart.
        std::memcpy(&ss, &peer, sizeof(peer));
        conn = std::make_unique<Connection>(peer, 1, nullptr, ss);
    }

    // A received command packet (server layout) of the given type byte.
    std::unique_ptr<IncomingPacket> command(uint16_t id, uint8_t typeByte = 0x02, const std::string& text = "x") {
        // Eleven header bytes come before the payload: eight left at zero, the id with its high
        // byte first, then the type byte. Id 0x1234 gives d[8] = 0x12 and d[9] = 0x34.
        std::vector<uint8_t> d(11, 0);
        d[8] = uint8_t(id >> 8);
        d[9] = uint8_t(id);
        d[10] = typeByte;
        d.insert(d.end(), text.begin(), text.end());
        return std::make_unique<IncomingPacket>(d.data(), d.size(), ipv4("127.0.0.1", 9987));
    }
    // The low four bits of the type byte are the packet type and the bits above them are flags:
    // 0x12 is type 2 with the 0x10 flag, which marks the first and the last fragment of a split
    // command.
    bool insert(uint16_t id, uint8_t typeByte = 0x02, const std::string& text = "x") {
        auto p = command(id, typeByte, text);
        return conn->insertIncoming(p, typeByte & 0x0F, id);
    }
    // Delivered command ids in order (until nothing is given out).
    std::vector<std::string> drain(uint8_t type = COMMAND) {
        // Each command must be finished with commandDone before the next is asked for. Without
        // that call the type stays busy, the next request returns null and the loop ends after one
        // command.
        std::vector<std::string> out;
        while (auto c = conn->nextOrderedCommand(type)) {
            out.push_back(c->getCommandText());
            conn->commandDone(type);
        }
        return out;
    }
    // Delivers ids 0 to last one at a time, so each must come out at once. The ASSERT macros only
    // leave this helper on failure, not the test that called it.
    void deliverUpTo(uint16_t last) {
        // The counter is wider than an id: a uint16_t could never exceed a last of 65535, and the
        // loop would not end.
        for (uint32_t id = 0; id <= last; ++id) {
            conn->recordIncoming(COMMAND, uint16_t(id), 20, ipv4("127.0.0.1", 9987));
            ASSERT_TRUE(insert(uint16_t(id)));
            ASSERT_EQ(drain().size(), 1u);
        }
    }
    // Makes a record to wait on for an acknowledgement. The packet counts 13 bytes more than its
    // payload, so 487 gives 500 bytes and 2 gives 15; the window sums in the tests below rest on
    // this.
    ResendPosition record(uint32_t payload) {
        auto r = std::make_shared<ResendRecord>();
        r->packet = std::make_unique<OutgoingResendingPacket>(std::string(payload, 'p'), 1);
        return r;
    }

    // Declared before conn so that it is built first and destroyed last: the connection reads the
    // tick during its whole life.
    FakeTickClock clock;
    std::unique_ptr<Connection> conn;
};
}  // namespace

TEST_F(ConnectionTest, OutgoingIdsAndGenerations) {
    auto first = conn->nextPacketId(VOICE);
    EXPECT_EQ(first.id, 0);
    EXPECT_EQ(first.generation, 0u);
    // Uses up ids 1 to 65534, so the next call gets the last id of generation 0 and the one after
    // it wraps.
    for (int i = 1; i < 65535; ++i) conn->nextPacketId(VOICE);
    auto last = conn->nextPacketId(VOICE);
    EXPECT_EQ(last.id, 65535);
    EXPECT_EQ(last.generation, 0u);
    auto wrapped = conn->nextPacketId(VOICE);
    EXPECT_EQ(wrapped.id, 0);
    EXPECT_EQ(wrapped.generation, 1u);
    // Types count separately.
    EXPECT_EQ(conn->nextPacketId(PING).id, 0);
}

TEST_F(ConnectionTest, ReservedIds) {
    for (int i = 0; i < 65535; ++i) conn->nextPacketId(COMMAND);  // last id 65534
    // Reserves 65535, 0 and 1 as one run across the wrap. The result describes the first id of the
    // run, so its generation is still 0 although the other two belong to generation 1.
    auto r = conn->reservePacketIds(COMMAND, 3);
    EXPECT_EQ(r.id, 65535);
    EXPECT_EQ(r.generation, 0u);
    auto after = conn->nextPacketId(COMMAND);
    EXPECT_EQ(after.id, 2);  // counter was left at 1
    EXPECT_EQ(after.generation, 1u);
    // A run of one behaves like nextPacketId: it takes id 3 and leaves 4 as the next.
    auto one = conn->reservePacketIds(COMMAND, 1);
    EXPECT_EQ(one.id, 3);
    EXPECT_EQ(conn->nextPacketId(COMMAND).id, 4);
}

TEST_F(ConnectionTest, FirstIncomingGeneration) {
    // Before anything has been received the window already applies: id 0 belongs to generation 0,
    // while 65000 lies outside and gets the invalid marker instead of a guess.
    EXPECT_EQ(conn->getIncomingGeneration(0, VOICE), 0u);
    EXPECT_EQ(conn->getIncomingGeneration(65000, PING), Connection::GENERATION_INVALID);
}

TEST_F(ConnectionTest, IncomingWindows) {
    conn->recordIncoming(VOICE, 10000, 10, ipv4("127.0.0.1", 9987));
    struct Case {
        uint16_t id;
        // With 10000 as the newest voice id, the window reaches 8192 back (10000 - 8192 = 1808)
        // and 24575 ahead (10000 + 24575 = 34575), both ends included.
        bool passes;
    } voice[] = {{1808, true}, {1807, false}, {34575, true}, {34576, false}, {10000, true}};
    for (const auto& c : voice)
        EXPECT_EQ(conn->getIncomingGeneration(c.id, VOICE) != Connection::GENERATION_INVALID, c.passes) << c.id;

    // Commands have to be delivered as well as recorded here. With 10000 delivered the upper end
    // is the same as for voice, but the lower end is one id higher, at 1809.
    deliverUpTo(10000);
    Case cmd[] = {{1809, true}, {1808, false}, {34575, true}, {34576, false}};
    for (const auto& c : cmd)
        EXPECT_EQ(conn->getIncomingGeneration(c.id, COMMAND) != Connection::GENERATION_INVALID, c.passes) << c.id;
}

TEST_F(ConnectionTest, IncomingGenerationAcrossTheWrap) {
    const auto src = ipv4("127.0.0.1", 9987);
    // The ids climb in steps of at most 30000, less than half the id space, so each one reads as
    // ahead of the last. A direct jump from 0 to 65000 could as well mean 536 behind.
    for (uint16_t id : {0, 30000, 60000, 65000}) conn->recordIncoming(VOICE, id, 10, src);  // newest: 65000, generation 0
    EXPECT_EQ(conn->getIncomingGeneration(65010, VOICE), 0u);
    // Id 10 is 546 ahead of 65000 (10 + 65536 - 65000), so it must belong to the next generation.
    EXPECT_EQ(conn->getIncomingGeneration(10, VOICE), 1u);     // ahead, wrapped
    conn->recordIncoming(VOICE, 10, 10, src);                   // newest 10 of generation 1
    // Seen from id 10, 65500 is only 46 behind, across the wrap, so it is counted back into
    // generation 0.
    EXPECT_EQ(conn->getIncomingGeneration(65500, VOICE), 0u);  // behind, previous generation
    EXPECT_EQ(conn->getIncomingGeneration(11, VOICE), 1u);
}

TEST_F(ConnectionTest, LossEstimateCountsAMissingIdOnceWhenItLeavesTheWindow) {
    const auto src = ipv4("127.0.0.1", 9987);
    float loss = -1;
    for (uint16_t id : {0, 1, 2, 4}) conn->recordIncoming(VOICE, id, 10, src);
    // Id 3 is the gap. With 17 as the newest it is 14 behind and still inside the window, so it is
    // not yet counted as lost.
    for (uint16_t id = 5; id <= 17; ++id) conn->recordIncoming(VOICE, id, 10, src);
    ASSERT_EQ(conn->getDirectionalPacketLoss(KIND_SPEECH, true, loss), 0u);
    EXPECT_FLOAT_EQ(loss, 0.0f);
    // Id 3 is now 15 behind and leaves the window unseen. Each leaving id scales the estimate by
    // 0.995 and a missing one adds 0.005, so 0 becomes 0.005.
    conn->recordIncoming(VOICE, 18, 10, src);
    conn->getDirectionalPacketLoss(KIND_SPEECH, true, loss);
    EXPECT_FLOAT_EQ(loss, 0.005f);
    // Ids 19 to 32 never arrive; 33 is the newest. Id 19 is 14 behind it.
    conn->recordIncoming(VOICE, 33, 10, src);
    conn->getDirectionalPacketLoss(KIND_SPEECH, true, loss);
    const float before = loss;  // 18 was received and left; 19..32 still in the window
    conn->recordIncoming(VOICE, 19, 10, src);  // late, but inside the window: counts as received
    conn->recordIncoming(VOICE, 34, 10, src);  // 19 leaves the window with its flag set
    conn->getDirectionalPacketLoss(KIND_SPEECH, true, loss);
    EXPECT_FLOAT_EQ(loss, before * 0.995f);
    conn->recordIncoming(VOICE, 35, 10, src);  // 20 leaves unseen: lost
    conn->getDirectionalPacketLoss(KIND_SPEECH, true, loss);
    EXPECT_FLOAT_EQ(loss, before * 0.995f * 0.995f + 0.005f);
    // The late id 19 counts like any other: 4 + 13 packets from the two loops, then 18, 33, 19, 34
    // and 35 make 22.
    EXPECT_EQ(conn->getPacketsReceived(KIND_SPEECH), 22u);
}

TEST_F(ConnectionTest, SourceAddressChanges) {
    // The return value reports a new IP address, not a new port. A port change alone updates
    // getPeerPort and leaves the address used for sending as it was.
    EXPECT_FALSE(conn->recordIncoming(PING, 0, 13, ipv4("127.0.0.1", 4000)));
    EXPECT_EQ(conn->getPeerPort(), 4000);
    sockaddr_storage ss = conn->getPeerSockAddr();
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port), 9987);  // sending address keeps its port
    // A new IP address replaces the sending address as a whole, including the port, which now
    // becomes 5000.
    EXPECT_TRUE(conn->recordIncoming(PING, 1, 13, ipv4("127.0.0.2", 5000)));
    EXPECT_EQ(conn->getPeerAddressText(), "127.0.0.2");
    ss = conn->getPeerSockAddr();
    EXPECT_EQ(ss.ss_family, AF_INET);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port), 5000);
}

TEST_F(ConnectionTest, OrderedDelivery) {
    deliverUpTo(4);
    EXPECT_TRUE(insert(5, 0x02, "five"));
    EXPECT_EQ(drain(), std::vector<std::string>{"five"});
    // Id 7 is accepted but held back, because 6 is missing. Once 6 arrives, one drain gives out
    // both in id order.
    EXPECT_TRUE(insert(7, 0x02, "seven"));
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(insert(6, 0x02, "six"));
    EXPECT_EQ(drain(), (std::vector<std::string>{"six", "seven"}));
    EXPECT_FALSE(insert(6));  // already delivered
    // Id 8 is left out on purpose, so that 9 stays in the list and the second insert meets a
    // stored packet, not a delivered one.
    EXPECT_TRUE(insert(9));
    EXPECT_FALSE(insert(9));  // already stored
}

TEST_F(ConnectionTest, CommandInProgressBlocksOnlyItsType) {
    EXPECT_TRUE(insert(0, 0x02, "a"));
    EXPECT_TRUE(insert(1, 0x02, "b"));
    // Low commands count their ids on their own, so id 0 is free here although COMMAND has used
    // it.
    EXPECT_TRUE(insert(0, 0x03, "low"));
    auto first = conn->nextOrderedCommand(COMMAND);
    ASSERT_TRUE(first);
    // "b" is stored and next in order; only the unfinished "a" holds it back. The same request
    // succeeds after commandDone.
    EXPECT_FALSE(conn->nextOrderedCommand(COMMAND));  // busy
    auto low = conn->nextOrderedCommand(COMMAND_LOW);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->getCommandText(), "low");
    conn->commandDone(COMMAND);
    EXPECT_EQ(drain(), std::vector<std::string>{"b"});
}

// A merged command holds its type's busy mark from the moment its packets
// leave the ordered list, like a single one.
TEST_F(ConnectionTest, AMergedCommandHoldsItsTypeUntilDone) {
    // The flagged ids 0 and 1 open and close one split command. Id 2 carries no flag and lies
    // outside such a pair, so it is a command of its own.
    EXPECT_TRUE(insert(0, 0x12, "a"));
    EXPECT_TRUE(insert(1, 0x12, "b"));
    EXPECT_TRUE(insert(2, 0x02, "c"));
    auto merged = conn->nextOrderedCommand(COMMAND);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->getCommandText(), "ab");
    EXPECT_FALSE(conn->nextOrderedCommand(COMMAND));  // busy
    conn->commandDone(COMMAND);
    EXPECT_EQ(drain(), std::vector<std::string>{"c"});
}

TEST_F(ConnectionTest, FragmentsAcrossTheIdWrap) {
    // Makes 65534 the next id due, so that the three fragments get the ids 65534, 65535 and 0.
    deliverUpTo(65533);
    // The closing fragment comes first. Its id is the lowest number but the latest in order, so it
    // must be taken as ahead, not refused as already delivered.
    EXPECT_TRUE(insert(0, 0x12, "C"));
    EXPECT_TRUE(insert(65534, 0x12, "A"));
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(insert(65535, 0x02, "B"));
    EXPECT_EQ(drain(), std::vector<std::string>{"ABC"});
    // A merged command moves the last delivered id to that of its closing fragment, here 0 after
    // the wrap.
    EXPECT_EQ(conn->getLastDeliveredID(COMMAND), 0);
}

TEST_F(ConnectionTest, FragmentedCommandWaitsForItsMiddle) {
    EXPECT_TRUE(insert(0, 0x12, "1"));
    // Ids 0 and 3 carry the opening and closing flag; the fragments between them are sent without
    // it and are recognised by their place alone.
    EXPECT_TRUE(insert(3, 0x12, "4"));
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(insert(1, 0x02, "2"));
    EXPECT_TRUE(drain().empty());
    // A complete single command behind the gap must wait too, or it would overtake the split
    // command that still lacks id 2.
    EXPECT_TRUE(insert(4, 0x02, "next"));
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(insert(2, 0x02, "3"));
    EXPECT_EQ(drain(), (std::vector<std::string>{"1234", "next"}));
}

TEST_F(ConnectionTest, TwoFragmentCommandAndFollowingSingles) {
    // The shortest split command has no middle at all: the second flag has to close the run and
    // not open a new one, or "e" would be swallowed as a fragment.
    EXPECT_TRUE(insert(0, 0x12, "ab"));
    EXPECT_TRUE(insert(1, 0x12, "cd"));
    EXPECT_TRUE(insert(2, 0x02, "e"));
    EXPECT_EQ(drain(), (std::vector<std::string>{"abcd", "e"}));
}

TEST_F(ConnectionTest, UnmergeableFragmentedCommandIsDroppedAndLaterOnesFlow) {
    // Compressed first fragment whose stored size does not match the payload.
    std::string badBlock = std::string("\x47\x05\x00\x00\x00\x10\x00\x00\x00", 9) + std::string(20, 'z');
    // 0x52 is type 2 with the flag 0x10 for a fragment end and 0x40 for compressed data.
    EXPECT_TRUE(insert(0, 0x52, badBlock));
    EXPECT_TRUE(insert(1, 0x12, "tail"));
    EXPECT_TRUE(insert(2, 0x02, "after"));
    // The first request must skip the dropped command and go on to "after" in the same call.
    // Returning null for it would end the drain loop with nothing, and leaving the type busy would
    // block what follows.
    EXPECT_EQ(drain(), std::vector<std::string>{"after"});
    EXPECT_EQ(conn->getLastDeliveredID(COMMAND), 2);
}

// A new connection may have 500 bytes under way. Below the threshold each acknowledgement adds the
// size of its packet to the window, so one full packet takes it from 500 to 1000.
TEST_F(ConnectionTest, SendWindowSlowStart) {
    conn->queueOutgoing(std::make_unique<OutgoingResendingPacket>(std::string(487, 'a'), 1));  // 500 bytes
    conn->queueOutgoing(std::make_unique<OutgoingResendingPacket>(std::string(1, 'b') + "c", 1));
    auto first = conn->nextQueuedToSend();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getPacketSize(), 500u);
    // The queued packet is only 15 bytes, but the window is full. nextQueuedToSend itself counts
    // what it hands out as in flight, since addAckWait has not been called yet.
    EXPECT_FALSE(conn->nextQueuedToSend());
    auto pos = record(487);
    conn->addAckWait(COMMAND, 0, pos);
    ResendPosition out;
    // Hands back the very record that was registered and takes its 500 bytes off the count in
    // flight, which frees the window for the waiting packet.
    EXPECT_TRUE(conn->ackReceived(COMMAND, 0, out));
    EXPECT_EQ(out, pos);
    EXPECT_EQ(conn->getCongestionWindow(), 1000u);
    EXPECT_EQ(conn->getBytesInFlight(), 0u);
    EXPECT_TRUE(conn->nextQueuedToSend());
    // The first acknowledgement removed the wait, so a repeat finds nothing and must not let the
    // window grow again.
    EXPECT_FALSE(conn->ackReceived(COMMAND, 0, out));  // duplicate acknowledgement
    EXPECT_EQ(conn->getCongestionWindow(), 1000u);
}

TEST_F(ConnectionTest, SendWindowCongestionAvoidanceAndCap) {
    struct Case {
        uint32_t window, threshold, payload, expected;
    } cases[] = {
        {2000, 1000, 487, 2125},          // 500 * 500 / 2000 = 125
        {2000, 1000, 0 + 2, 2001},        // 15 bytes: q = 0, grows by 1
        {1048300, 4294967295u, 487, 1048576},  // slow start stops at the cap
    };
    for (const auto& c : cases) {
        // A window at or above the threshold grows by size * size / window, but at least by 1;
        // below it, by the whole size. In the last row 1048300 + 500 would be 1048800 and is held
        // at 1048576.
        conn->setWindowForTest(c.window, c.threshold, 0);
        // Id 7 can be used in every round because its acknowledgement removes the wait before the
        // next one starts.
        conn->addAckWait(COMMAND, 7, record(c.payload));
        ResendPosition out;
        ASSERT_TRUE(conn->ackReceived(COMMAND, 7, out));
        EXPECT_EQ(conn->getCongestionWindow(), c.expected) << c.window << "/" << c.payload;
    }
}

TEST_F(ConnectionTest, ResendCutsTheWindow) {
    conn->setWindowForTest(8000, 4294967295u, 3000);
    conn->addAckWait(COMMAND, 1, record(10));
    // Replacing a waiting packet stands for a resend: the threshold drops to half the window, 8000
    // / 2 = 4000, and the window falls back to 500.
    EXPECT_TRUE(conn->replaceAckWait(COMMAND, 1, record(10)));
    EXPECT_EQ(conn->getSlowStartThreshold(), 4000u);
    EXPECT_EQ(conn->getCongestionWindow(), 500u);
    // More bytes are in flight than the reduced window allows, so the cut has already been made
    // for them. Otherwise a burst of resends would halve the threshold again and again.
    EXPECT_TRUE(conn->replaceAckWait(COMMAND, 1, record(10)));  // 3000 in flight > 500: unchanged
    EXPECT_EQ(conn->getSlowStartThreshold(), 4000u);
    EXPECT_EQ(conn->getCongestionWindow(), 500u);
    // Nothing waits under id 2, so there is nothing to replace.
    EXPECT_FALSE(conn->replaceAckWait(COMMAND, 2, record(10)));
}

// An id registered again while its first packet still waits (a peer that
// withholds one acknowledgement while 65536 later commands go out) is
// reported at ERROR, never ended on, and the newer packet is waited for.
TEST_F(ConnectionTest, AnIdRegisteredTwiceIsReported) {
    // Collects the log lines written from here on, so it has to exist before the calls whose
    // reports are counted.
    CaptureSink sink;
    conn->addAckWait(COMMAND, 3, record(10));
    EXPECT_TRUE(sink.lines.empty());
    const ResendPosition newer = record(20);
    conn->addAckWait(COMMAND, 3, newer);
    // Stops the test if the line is missing, since the checks below index the first element.
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].level, LogLevel_ERROR);
    EXPECT_EQ(sink.lines[0].channel, "Connection");
    // Matches the text of the checked expression and its file, so changing either in the
    // connection source means changing it here too.
    EXPECT_TRUE(isAssertionLine(sink.lines[0].msg,
                                "m_AckWaitIterList[packetType].find(pID) == m_AckWaitIterList[packetType].end()",
                                "common/connection.cpp"))
        << sink.lines[0].msg;
    ResendPosition out;
    ASSERT_TRUE(conn->ackReceived(COMMAND, 3, out));
    EXPECT_EQ(out, newer);
    conn->addAckWait(COMMAND_LOW, 3, record(10));  // the same id of the other type is its own
    EXPECT_EQ(sink.lines.size(), 1u);
}

TEST_F(ConnectionTest, ClosingKeepsOnlyCommandWaits) {
    conn->addAckWait(COMMAND, 1, record(487));
    conn->addAckWait(COMMAND_LOW, 1, record(10));
    conn->setWindowForTest(1000, 4294967295u, 600);
    // Closing sets the bytes in flight to 0 and forgets the low waits, while command waits stay so
    // that their acknowledgements are still recognised.
    conn->startClosing();
    EXPECT_EQ(conn->getBytesInFlight(), 0u);
    ResendPosition out;
    EXPECT_TRUE(conn->ackReceived(COMMAND, 1, out));
    // The 500 acknowledged bytes are taken from a count that is already 0. It must stop there,
    // because an unsigned wrap would leave the window looking full.
    EXPECT_EQ(conn->getBytesInFlight(), 0u);
    EXPECT_EQ(conn->getCongestionWindow(), 1500u);
    EXPECT_FALSE(conn->ackReceived(COMMAND_LOW, 1, out));
}

TEST_F(ConnectionTest, CommandHasPriorityOverLow) {
    conn->queueOutgoing(std::make_unique<OutgoingResendingPacket>("low1", 1, COMMAND_LOW));
    conn->queueOutgoing(std::make_unique<OutgoingResendingPacket>("low2", 1, COMMAND_LOW));
    // Queued last but expected first. The three packets come to 50 bytes (17 + 17 + 16), well
    // inside the first window of 500, so only the priority decides the order.
    conn->queueOutgoing(std::make_unique<OutgoingResendingPacket>("cmd", 1, COMMAND));
    std::vector<uint8_t> order;
    while (auto p = conn->nextQueuedToSend()) order.push_back(p->getType());
    EXPECT_EQ(order, (std::vector<uint8_t>{COMMAND, COMMAND_LOW, COMMAND_LOW}));
}

TEST_F(ConnectionTest, ClosingTimeout) {
    EXPECT_FALSE(conn->hasClosingTimedOut());
    conn->startClosing();
    clock.advance(4999);
    EXPECT_FALSE(conn->hasClosingTimedOut());
    clock.advance(1);
    // Exactly 5000 ms is still in time; the time-out needs one more.
    EXPECT_FALSE(conn->hasClosingTimedOut());
    clock.advance(1);
    EXPECT_TRUE(conn->hasClosingTimedOut());
    clock.set(50);  // before the closing time
    // A clock that has gone back behind the start counts as expired, as with an unsigned
    // difference, where 50 - 100000 wraps to a huge value.
    EXPECT_TRUE(conn->hasClosingTimedOut());
}

TEST_F(ConnectionTest, PingStatistics) {
    // Six samples are needed before the ping counts as valid. Rows with fewer expect the code
    // 0x0704 from both getters, and their ping and deviation columns are not compared.
    struct Case {
        std::vector<uint32_t> samples;
        bool valid;
        uint32_t ping;
        float deviation;
    } cases[] = {
        {{10, 10, 10, 10, 10}, false, 10, 0.f},
        {{10, 10, 10, 10, 10, 10}, true, 10, 0.f},
        {{10, 30}, false, 20, 10.f},
        {{10, 10, 11}, false, 10, 0.47140452f},
        // 20 samples of 60000 ms: a 32-bit square sum would wrap; no NaN.
        {std::vector<uint32_t>(20, 60000), true, 60000, 0.f},
    };
    for (const auto& c : cases) {
        sockaddr_in peer{};
        sockaddr_storage ss{};
        // Samples add up within a connection, so each row needs a new one.
        Connection fresh(peer, 1, nullptr, ss);
        for (uint32_t s : c.samples) fresh.addPingTime(s);
        EXPECT_EQ(fresh.isPingValid(), c.valid);
        uint32_t ping = 0;
        float dev = -1;
        if (c.valid) {
            ASSERT_EQ(fresh.getPing(ping), 0u);
            ASSERT_EQ(fresh.getPingDeviation(dev), 0u);
            EXPECT_EQ(ping, c.ping);
            EXPECT_FALSE(std::isnan(dev));
            EXPECT_NEAR(dev, c.deviation, 1e-3);
        } else {
            EXPECT_EQ(fresh.getPing(ping), 0x0704u);
            EXPECT_EQ(fresh.getPingDeviation(dev), 0x0704u);
        }
        std::string info;
        fresh.buildConnectionInfoCommand(info);
        // rfind with position 0 tests only the start of the text: the ping values lead the info
        // when valid and are left out otherwise.
        EXPECT_EQ(info.rfind("connection_ping=", 0) == 0, c.valid);
    }
}

TEST_F(ConnectionTest, PingWindowOfTwenty) {
    for (int i = 0; i < 20; ++i) conn->addPingTime(100);
    // If the oldest sample were kept, the result would be (20 * 100 + 2200) / 21 = 200, so 205
    // shows that it was dropped.
    conn->addPingTime(2200);  // the 21st drops the oldest 100: (19 * 100 + 2200) / 20 = 205
    uint32_t ping = 0;
    conn->getPing(ping);
    EXPECT_EQ(ping, 205u);
}

TEST_F(ConnectionTest, PongMatching) {
    conn->addPing(5);
    clock.advance(10);
    conn->addPing(6);
    clock.advance(30);
    conn->pongReceived(4);  // lower than the oldest pending: nothing
    conn->pongReceived(9);  // matches nothing
    conn->pongReceived(6);  // the second: sample 30, the first stays pending
    // Five samples and the one from pong 6 make the six that a valid ping needs; without a match
    // above, getPing would still refuse.
    for (int i = 0; i < 5; ++i) conn->addPingTime(30);
    uint32_t ping = 0;
    ASSERT_EQ(conn->getPing(ping), 0u);
    EXPECT_EQ(ping, 30u);
    conn->pongReceived(5);  // still pending: sample 40
    conn->getPing(ping);
    EXPECT_EQ(ping, 31u);  // (6 * 30 + 40) / 7 = 31.4
}

TEST_F(ConnectionTest, ExpiringPings) {
    conn->addPing(1);
    clock.advance(1);
    conn->addPing(2);
    clock.advance(9999);  // first sent 10000 ago, second 9999 ago
    // A ping expires once it is 10000 ms old, that age included, so only the first goes. The
    // closing time-out differs: it still holds at its exact limit.
    conn->expirePings();
    EXPECT_EQ(conn->getUnansweredPings(), 1u);
    conn->pongReceived(2);
    EXPECT_EQ(conn->getUnansweredPings(), 0u);
}

TEST_F(ConnectionTest, PingIdsAfterTheWrapWaitForTheOldOneToExpire) {
    conn->addPing(65535);
    clock.advance(1000);
    conn->addPing(0);
    clock.advance(100);
    // Pending pings are kept in sending order, and an id below the oldest one is taken as too old.
    // After the wrap this hits 0 as long as 65535 is pending.
    conn->pongReceived(0);  // 65535 comes first and is greater: nothing
    EXPECT_FALSE(conn->isPingValid());
    clock.advance(9000);
    // Ping 65535 is now 10100 ms old and goes, while ping 0 is 9100 ms old and stays. With 0 as
    // the oldest, its pong finds it.
    conn->expirePings();
    EXPECT_EQ(conn->getUnansweredPings(), 1u);
    conn->pongReceived(0);
    EXPECT_EQ(conn->getUnansweredPings(), 0u);
}

TEST_F(ConnectionTest, ResendTimeoutSequence) {
    // Without pings the base is 500, multiplied by 1.4 per try and cut to whole milliseconds. Try
    // 10 gives 14462; try 11 would give 20247, which is beyond 15000 and becomes 19000.
    const int32_t expected[] = {500, 700, 979, 1371, 1920, 2689, 3764, 5270, 7378, 10330, 14462, 19000, 19000};
    for (int t = 0; t < 13; ++t) EXPECT_EQ(conn->getResendTimeout(t), expected[t]) << t;
    // 1.4 to the power of 300 is far beyond any 32-bit integer, so the limit has to catch the
    // product before it is narrowed to int32_t.
    EXPECT_EQ(conn->getResendTimeout(300), 19000);
    for (int i = 0; i < 6; ++i) conn->addPingTime(i % 2 ? 110 : 90);  // ping 100, deviation 10
    // A steady ping of 100 would give a base of 150; the deviation of 10 raises it to 180.
    EXPECT_EQ(conn->getResendTimeout(0), 180);
    EXPECT_EQ(conn->getResendTimeout(1), 251);  // 180 * 1.4 in double is just below 252
}

// The time-out is truncated to whole milliseconds before it is compared with
// 15000: a product just above 15000 is 15000, not the 19000 beyond it.
TEST_F(ConnectionTest, ResendTimeoutIsTruncatedBeforeTheLimit) {
    struct Case {
        uint32_t ping;  // six equal samples: deviation 0, base = ping + 50
        int32_t tries;
        int32_t expected;
    };
    // The rows lie closely around the limit. A result of exactly 15000 is kept, whether reached by
    // truncation or directly as 14950 + 50; 15002 is the first here to jump to 19000.
    const Case cases[] = {
        {1373, 7, 15000},   // 1423 * 1.4^7 = 15000.34
        {10665, 1, 15000},  // 10715 * 1.4 = 15000.999...
        {10666, 1, 19000},  // 10716 * 1.4 = 15002.4
        {14950, 0, 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ping);
        const sockaddr_in peer = ipv4("127.0.0.1", 9987);
        sockaddr_storage ss{};
        std::memcpy(&ss, &peer, sizeof(peer));
        // Replaces the fixture's connection so that the samples of the previous row do not enter
        // the average.
        conn = std::make_unique<Connection>(peer, 1, nullptr, ss);
        for (int i = 0; i < 6; ++i) conn->addPingTime(c.ping);
        EXPECT_EQ(conn->getResendTimeout(c.tries), c.expected);
    }
}

TEST_F(ConnectionTest, NewConnectionStatistics) {
    for (int k = 0; k <= 3; ++k) {
        EXPECT_EQ(conn->getPacketsSent(k), 0u);
        EXPECT_EQ(conn->getBytesReceived(k), 0u);
        EXPECT_EQ(conn->getBandwidthLastSecond(k).sent, 0u);
        EXPECT_EQ(conn->getBandwidthLastMinute(k).received, 0u);
        float f = -1;
        // The overall loss needs both directions. The incoming one is measured here and starts at
        // a known 0, while the other is known only once the server has reported it, hence 0x0704.
        EXPECT_EQ(conn->getPacketLoss(k, f), 0x0704u);
        EXPECT_EQ(conn->getDirectionalPacketLoss(k, false, f), 0x0704u);
        EXPECT_EQ(conn->getDirectionalPacketLoss(k, true, f), 0u);
        EXPECT_EQ(f, 0.0f);
    }
    uint64_t idle;
    std::string ip;
    uint32_t port;
    EXPECT_EQ(conn->getIdleTime(idle), 0x0704u);
    EXPECT_EQ(conn->getClientIp(ip), 0x0704u);
    EXPECT_EQ(conn->getClientPort(port), 0x0704u);
}

TEST_F(ConnectionTest, SentCountersByKind) {
    // The last argument is the number of packets, the one before it their bytes. Each call adds to
    // the kind of its packet type and to the total: 100 + 41 + 41 + 43 = 225 bytes.
    conn->addSentTraffic(VOICE, 100, 1);
    conn->addSentTraffic(PING, 41, 1);
    conn->addSentTraffic(PING, 41, 1);
    conn->addSentTraffic(ACK, 43, 1);
    EXPECT_EQ(conn->getPacketsSent(KIND_TOTAL), 4u);
    EXPECT_EQ(conn->getPacketsSent(KIND_SPEECH), 1u);
    EXPECT_EQ(conn->getPacketsSent(KIND_KEEPALIVE), 2u);
    EXPECT_EQ(conn->getPacketsSent(KIND_CONTROL), 1u);
    EXPECT_EQ(conn->getBytesSent(KIND_TOTAL), 225u);
    conn->recordIncoming(PONG, 0, 41, ipv4("127.0.0.1", 9987));
    // INIT1 and ACK_LOW both count as control, so that kind ends at 2, and PONG joins PING under
    // keepalive.
    conn->recordIncoming(INIT1, 0, 60, ipv4("127.0.0.1", 9987));
    conn->recordIncoming(ACK_LOW, 0, 41, ipv4("127.0.0.1", 9987));
    EXPECT_EQ(conn->getPacketsReceived(KIND_KEEPALIVE), 1u);
    EXPECT_EQ(conn->getPacketsReceived(KIND_CONTROL), 2u);
}

TEST_F(ConnectionTest, BandwidthFromTheCounters) {
    conn->addSentTraffic(COMMAND, 3000, 1);
    // The time is passed in and the fake clock stays where it is. One second after the start, all
    // 3000 bytes fall into the last second.
    conn->updateBandwidth(clock.value() + 1000);
    EXPECT_EQ(conn->getBandwidthLastSecond(KIND_CONTROL).sent, 3000u);
    EXPECT_EQ(conn->getBandwidthLastSecond(KIND_TOTAL).sent, 3000u);
    EXPECT_EQ(conn->getBandwidthLastMinute(KIND_SPEECH).sent, 0u);
}

TEST_F(ConnectionTest, ConnectTimer) {
    EXPECT_FALSE(conn->hasConnectTimerExpired());
    clock.advance(9999);
    EXPECT_FALSE(conn->hasConnectTimerExpired());
    // Starts the ten seconds anew. Without it the next check, 19998 ms after the start, would find
    // the timer expired.
    conn->restartConnectTimer();
    clock.advance(9999);
    EXPECT_FALSE(conn->hasConnectTimerExpired());
    clock.advance(1);
    // Here the limit itself counts as expired: exactly 10000 ms after the restart.
    EXPECT_TRUE(conn->hasConnectTimerExpired());
}

TEST_F(ConnectionTest, ClientIdIsSetOnce) {
    conn->addAckWait(COMMAND, 3, record(10));
    EXPECT_TRUE(conn->setClientID(7));
    // Taking the id also drops the command waits from the handshake, so an acknowledgement for
    // them no longer finds a record.
    EXPECT_FALSE(conn->isAckWaiting(COMMAND, 3));  // cleared with the id
    EXPECT_FALSE(conn->setClientID(8));  // a repeated answer is ignored
    EXPECT_EQ(conn->getClientID(), 7);
}

TEST_F(ConnectionTest, ConfirmHandshakeComparesTheRawValue) {
    const uint8_t alpha[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    conn->setHandshakeValue(alpha, true);
    // The length is given because the value is raw bytes without a terminator; building the view
    // from the pointer alone would read past the array.
    EXPECT_TRUE(conn->confirmHandshake(std::string_view(reinterpret_cast<const char*>(alpha), 10), true));
    EXPECT_FALSE(conn->confirmHandshake("AQIDBAUGBwgJCg==", true));  // the base64 text is not the value
}

// The two handshake steps a server's data reaches: an initserver with
// aclid=0 asks for client id 0, a repeated answer for a second id or a second
// confirmation. Each is reported as an assertion line at ERROR (never ended
// on) and the id already held stays.
struct HandshakeCheckCase {
    const char* name;
    // Runs one scenario on a new connection. An ASSERT inside it leaves only the function object,
    // and the checks in the loop still run.
    std::function<void(Connection&)> act;
    const char* text;
    uint16_t clientId;  // held afterwards
};

TEST_F(ConnectionTest, HandshakeStepsAPeerRepeatsAreReportedAtErrorAndRefused) {
    const uint8_t alpha[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::string_view alphaText(reinterpret_cast<const char*>(alpha), 10);
    const std::vector<HandshakeCheckCase> cases = {
        {"aclid=0", [](Connection& c) { EXPECT_FALSE(c.setClientID(0)); }, "m_iClientID == 0 && clientID != 0", 0},
        {"a second id",
         [](Connection& c) {
             ASSERT_TRUE(c.setClientID(7));
             EXPECT_FALSE(c.setClientID(8));
         },
         "m_iClientID == 0 && clientID != 0", 7},
        {"aclid=0 after an id",
         [](Connection& c) {
             ASSERT_TRUE(c.setClientID(7));
             EXPECT_FALSE(c.setClientID(0));
         },
         "m_iClientID == 0 && clientID != 0", 7},
        {"a second confirmation after a successful one",
         [&](Connection& c) {
             c.setHandshakeValue(alpha, true);
             ASSERT_TRUE(c.confirmHandshake(alphaText, true));
             // The repeat is reported, yet it returns true, because the value still matches; only
             // the id steps answer with false.
             EXPECT_TRUE(c.confirmHandshake(alphaText, true));
         },
         "!m_handShakeConfirmedIP", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sockaddr_in peer = ipv4("127.0.0.1", 9987);
        sockaddr_storage ss{};
        std::memcpy(&ss, &peer, sizeof(peer));
        Connection fresh(peer, 1, nullptr, ss);
        // Created after the connection and before the act, so that the single line expected below
        // can come only from the repeated step.
        CaptureSink sink;
        c.act(fresh);
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_EQ(sink.lines[0].level, LogLevel_ERROR);
        EXPECT_EQ(sink.lines[0].channel, "Connection");
        EXPECT_TRUE(isAssertionLine(sink.lines[0].msg, c.text, "common/connection.cpp")) << sink.lines[0].msg;
        EXPECT_EQ(fresh.getClientID(), c.clientId);
    }
}

// A failed first comparison is no confirmation: a later one is not reported.
TEST_F(ConnectionTest, AConfirmationAfterAFailedOneIsNotReported) {
    const uint8_t alpha[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    conn->setHandshakeValue(alpha, true);
    CaptureSink sink;
    // A wrong value returns false and leaves the connection unconfirmed, so the right value
    // afterwards is the first confirmation and logs nothing.
    EXPECT_FALSE(conn->confirmHandshake("AQIDBAUGBwgJCg==", true));
    EXPECT_TRUE(conn->confirmHandshake(std::string_view(reinterpret_cast<const char*>(alpha), 10), true));
    EXPECT_TRUE(sink.lines.empty());
}

// All eight bytes differ, so any byte that ends up in the wrong place changes the result.
TEST(ByteSwap, ReversesEightBytes) { EXPECT_EQ(byteSwap64(0x0102030405060708ULL), 0x0807060504030201ULL); }
