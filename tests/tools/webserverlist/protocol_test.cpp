/*
 * Checks the wire format byte by byte, in both directions and without a socket. Requests are built
 * by the protocol functions and compared with frames typed out by hand; answers are put together
 * with the small builders from the fake service and fed to the readers. Numbers in the frames are
 * either fixed little-endian fields or variable-length integers with seven bits per byte, lowest
 * group first. Damaged answers must end in an exception or an error code, not in half-read
 * records.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "accounting/vmxaexception.h"
#include "fakeserverlistservice.h"
#include "tools/webserverlist/serverlistprotocol.h"

using namespace Vocamesh3WebList;
using namespace Vocamesh3WebList::ServerListProtocol;
using serverlisttest::Bytes;

namespace {

Bytes bytesOf(const IOBuffer& b) { return Bytes(b.data(), b.data() + b.size()); }

// Makes a buffer that holds exactly these bytes, so a reader that wants more than the test
// supplied runs into the end. The copy is skipped for empty input, where data() may be null.
IOBuffer::Ptr bufferWith(const Bytes& bytes) {
    auto b = IOBuffer::create(bytes.size());
    if (!bytes.empty()) std::memcpy(b->data(), bytes.data(), bytes.size());
    return b;
}

}  // namespace

TEST(ServerListFrames, HandshakeAndEndRequestAreExact) {
    EXPECT_EQ(bytesOf(*handshake()), (Bytes{'V', 'M', 'X', 'W', 0x01, 0x00, 0x00, 0x00}));
    // The length field counts what follows it, here the single type byte 0. An end request carries
    // no time stamp.
    EXPECT_EQ(bytesOf(*endRequest()), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00}));
}

TEST(ServerListFrames, RequestsAreExact) {
    struct Case {
        const char* what;
        IOBuffer::Ptr (*build)();
        Bytes expected;
    };
    // Layout of each frame: four bytes of length, one type byte, four bytes of time stamp, then
    // the fields of the request. In the first case the length is 1 + 4 + 1 = 6. The builders are
    // lambdas without captures, since only those convert to the plain function pointer in Case.
    const Case cases[] = {
        {"regions of country 1 at time stamp 0",
         [] {
             auto b = newRequest(kRequestRegions);
             writeRegions(*b, 0, 1);
             finishRequest(*b);
             return b;
         },
         {0x06, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {"cities of region 300 at time stamp 7",
         [] {
             // 300 needs two bytes: its low seven bits are 0x2C, sent as 0xAC with the
             // continuation bit, and 300 >> 7 = 2 follows.
             auto b = newRequest(kRequestCities);
             writeCities(*b, 7, 300);
             finishRequest(*b);
             return b;
         },
         {0x07, 0x00, 0x00, 0x00, 0x04, 0x07, 0x00, 0x00, 0x00, 0xAC, 0x02}},
        {"names of regions 5 and 3 with their countries, city 200 without parent",
         [] {
             // The ids go out in ascending order, 3 before 5, whatever order they were given in.
             // The answer relies on this, because it names no ids. The time stamp has four
             // different bytes so that a wrong byte order would show.
             auto b = newRequest(kRequestNames);
             writeNames(*b, 0x01020304, {5, 3}, {200}, kNamesWantRegionParents);
             finishRequest(*b);
             return b;
         },
         {0x0C, 0x00, 0x00, 0x00, 0x02, 0x04, 0x03, 0x02, 0x01, 0x02, 0x01, 0x01, 0x03, 0x05, 0xC8, 0x01}},
        {"find servers with every field",
         [] {
             // The fields follow in a fixed order, not in the order of the setter calls: mask,
             // both limits on the maximum clients (10, 512), both limits on the current clients
             // (1, 200), the name with its length, the location id 83. Flag, hide-empty and
             // create-channels travel in the mask alone.
             FindServerFilter f;
             f.setNameFilter(2, "Ab");
             f.setFlag(1);
             f.setLocation(4, 83);
             f.setHideEmpty(true);
             f.setClientsMin(1);
             f.setClientsMax(200);
             f.setMaxClientsMin(10);
             f.setMaxClientsMax(512);
             f.setCreateChannelsFilter(2);
             auto b = newRequest(kRequestFindServers);
             writeFindServers(*b, 7, f);
             finishRequest(*b);
             return b;
         },
         // mask 0x1 | 0x4 | 0x8 | 0x40 | 0x80 | 0x200 | 0x1000 | 0x2000 | 0x10000 = 0x132CD
         {0x12, 0x00, 0x00, 0x00, 0x01, 0x07, 0x00, 0x00, 0x00, 0xCD, 0xE5, 0x04, 0x0A, 0x80, 0x04, 0x01, 0xC8,
          0x01, 0x02, 'A', 'b', 0x53}},
        {"find servers with a fresh filter",
         [] {
             // With an empty mask nothing follows it: one zero byte after the time stamp.
             auto b = newRequest(kRequestFindServers);
             writeFindServers(*b, 0, FindServerFilter());
             finishRequest(*b);
             return b;
         },
         {0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"own-city location sends a zero location id",
         [] {
             // Mode 3 gives the mask 3 << 10 = 3072, sent as 0x80 0x18. The id 99 is not kept, yet
             // the id field is still present as zero.
             FindServerFilter f;
             f.setLocation(3, 99);
             auto b = newRequest(kRequestFindServers);
             writeFindServers(*b, 0, f);
             finishRequest(*b);
             return b;
         },
         {0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x18, 0x00}},
    };
    for (const Case& c : cases) EXPECT_EQ(bytesOf(*c.build()), c.expected) << c.what;
}

TEST(ServerListAnswers, LengthFieldLimits) {
    struct Case {
        uint32_t length;
        bool ok;
    };
    // An answer needs at least its status byte and may hold up to 8192 bytes. The last value would
    // be -1 if it were compared as a signed number.
    const Case cases[] = {{0, false}, {1, true}, {8192, true}, {8193, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases) EXPECT_EQ(answerLengthAcceptable(c.length), c.ok) << c.length;
}

TEST(ServerListAnswers, StatusByteTable) {
    struct Case {
        Bytes payload;
        ClientError result;
        uint32_t timestamp;
        uint32_t pause;
    };
    // The status byte is signed: 0xFC is -4 and brings a pause of 0x5A = 90 seconds, 0xF5 is -11.
    // Positive values and values below -11 (0xF4 is -12) turn into a read error, so a server can't
    // report a code that belongs to the client, such as 1.
    const Case cases[] = {
        {{0x00, 0x09, 0x00, 0x00, 0x00}, CE_NO_ERROR, 9, 0},
        {{0xFC, 0x5A}, CE_TOO_MANY_QUERIES, 0, 90},
        {{0xF5}, CE_SERVER_DB_OUT_OF_SYNC, 0, 0},
        {{0xFF}, CE_GENERAL_ERROR, 0, 0},
        {{0xF6}, CE_TOO_MANY_CITIES, 0, 0},
        {{0x01}, CE_READ_ERROR, 0, 0},
        {{0x05}, CE_READ_ERROR, 0, 0},
        {{0xF4}, CE_READ_ERROR, 0, 0},
        {{0x80}, CE_READ_ERROR, 0, 0},
    };
    for (const Case& c : cases) {
        auto b = bufferWith(c.payload);
        // A new head for each case, so the zeros expected below can't be left over from an earlier
        // answer.
        AnswerHead head;
        EXPECT_EQ(readAnswerHead(*b, head), c.result) << int(c.payload[0]);
        EXPECT_EQ(head.timestamp, c.timestamp);
        EXPECT_EQ(head.pauseSeconds, c.pause);
    }
}

TEST(ServerListAnswers, StatusZeroWithoutTimestampThrows) {
    // Status 0 promises a four-byte time stamp, but one byte is left.
    auto b = bufferWith({0x00, 0x01});
    AnswerHead head;
    EXPECT_THROW(readAnswerHead(*b, head), Vocamesh3Accounting::VMXAIOBufferException);
}

TEST(ServerListAnswers, ServerRecordsOfBothFamilies) {
    using namespace serverlisttest;
    // A four-byte count, then per record: city id, name, maximum and current clients, flags,
    // address, port. Flag value 4 selects 16 address bytes instead of 4, so the flags must be read
    // before the address. The port has its low byte first: DB 26 is 0x26DB = 9947.
    Bytes body = cat({le32(3),
                      // IPv4, password, port 87 24 = 9351
                      var32(100), str("Alpha"), var32(32), var32(5), var32(1), Bytes{192, 0, 2, 10}, Bytes{0x87, 0x24},
                      // IPv6 with 16 address bytes; counts above 16 bits keep their low bits
                      var32(300), str("Beta"), var32(0x10040), var32(2), var32(6),
                      Bytes{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, Bytes{0xDB, 0x26},
                      // IPv4 again, no flags
                      var32(7), str(""), var32(10), var32(10), var32(0), Bytes{10, 0, 0, 1}, Bytes{0x01, 0x00}});
    auto b = bufferWith(body);
    std::list<ServerData> out;
    std::set<int> cities;
    readServerRecords(*b, out, cities);
    ASSERT_EQ(out.size(), 3u);
    // Nothing may be left over, which shows that each record was read at its true size.
    EXPECT_EQ(b->remaining(), 0u);
    auto it = out.begin();
    EXPECT_EQ(it->cityId, 100u);
    EXPECT_EQ(it->name, "Alpha");
    EXPECT_EQ(it->address, "192.0.2.10");
    EXPECT_EQ(it->port, 9351);
    EXPECT_EQ(it->flags, 1u);
    EXPECT_EQ(it->maxClients, 32);
    EXPECT_EQ(it->currentClients, 5);
    ++it;
    EXPECT_EQ(it->address, "2001:db8::5");
    EXPECT_EQ(it->maxClients, 0x40);
    EXPECT_EQ(it->port, 9947);
    ++it;
    EXPECT_EQ(it->name, "");
    EXPECT_EQ(it->port, 1);
    EXPECT_EQ(cities, (std::set<int>{7, 100, 300}));
}

TEST(ServerListAnswers, CountsBeyondTheFrameStopAtItsEnd) {
    using namespace serverlisttest;
    struct Case {
        const char* what;
        Bytes body;
        bool servers;
    };
    // A count is a claim by the sender, so reading has to stop at the end of the buffer. FF FF 03
    // is a name length of 65535 with no text behind it, and the IPv6 record has 6 of its 16
    // address bytes.
    const Case cases[] = {
        {"id list claiming 2^31-1 ids", cat({le32(0x7FFFFFFF), var32(1), var32(2)}), false},
        {"id list claiming 4294967295 ids reads none", cat({le32(0xFFFFFFFF)}), false},
        {"server list claiming a million records", cat({le32(1000000), var32(1), str("x")}), true},
        {"server record with a name longer than the frame", cat({le32(1), var32(1), Bytes{0xFF, 0xFF, 0x03}}), true},
        {"IPv6 record cut inside its address", cat({le32(1), var32(1), str("a"), var32(1), var32(1), var32(4),
                                                    Bytes{1, 2, 3, 4, 5, 6}}),
         true},
    };
    for (const Case& c : cases) {
        auto b = bufferWith(c.body);
        if (c.servers) {
            std::list<ServerData> out;
            std::set<int> cities;
            EXPECT_THROW(readServerRecords(*b, out, cities), Vocamesh3Accounting::VMXAIOBufferException) << c.what;
            // A record that breaks off is not added, not even with the fields read so far.
            EXPECT_TRUE(out.empty()) << c.what;
        } else if (c.body.size() == 4) {
            EXPECT_TRUE(readIdList(*b).empty()) << c.what;
        } else {
            EXPECT_THROW(readIdList(*b), Vocamesh3Accounting::VMXAIOBufferException) << c.what;
        }
    }
}

TEST(ServerListAnswers, NamesFollowTheRequestOrder) {
    using namespace serverlisttest;
    // No ids in the answer: names are matched to the requested ids in ascending order, so "Three"
    // belongs to 3 although the request says {5, 3}. With parents requested, each name is followed
    // by its parent id.
    Bytes body = cat({str("Three"), var32(83), str("Five"), var32(350)});
    auto b = bufferWith(body);
    std::map<int, std::string> names;
    std::map<int, int> parents;
    readNames(*b, {5, 3}, true, names, parents);
    EXPECT_EQ(names, (std::map<int, std::string>{{3, "Three"}, {5, "Five"}}));
    EXPECT_EQ(parents, (std::map<int, int>{{3, 83}, {5, 350}}));
}
