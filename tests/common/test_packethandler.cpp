// The packet engine against a fake transmission and an injected clock:
// handshake steps and puzzle, time-outs, send path and receive path.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/compressor.h"
#include "common/log/log.h"
#include "common/net/transmission.h"
#include "common/packet/outgoingvoicepacket.h"
#include "common/packethandler.h"
#include "common/packetprotection.h"
#include "common/scbody.h"
#include "common/time/customtime.h"
#include "tests/common/log/capturesink.h"

namespace {
// The port is given in host order and converted here. The result of inet_pton is not checked, so
// the text must be a valid dotted IPv4 literal, as it is in the calls below.
sockaddr_in ipv4(const char* ip, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}
// This is both the peer the handler connects to and the default sender in receive(). Tests that
// need a stranger change either the address or the port, since a mismatch in one of them has to be
// enough.
const sockaddr_in kServer = ipv4("127.0.0.1", 9987);

// One datagram as the client sent it: an 8-byte tag, the packet id at 8, the client id at 10, the
// type byte at 12 and the payload from 13. The accessors do not check the length, so they need at
// least 13 bytes.
struct Sent {
    std::vector<uint8_t> bytes;
    // The low four bits are the packet type and the high four are flags, so 0x86 and 0x06 both
    // count as type 6. Tests that care about the flags use typeByte().
    uint8_t type() const { return bytes[12] & 0x0F; }
    uint8_t typeByte() const { return bytes[12]; }
    uint16_t id() const { return readBE16(bytes.data() + 8); }
};

// Stands in for the network: it keeps a copy of each outgoing datagram and ignores the
// destination. The list is guarded by a mutex because send() and take() both change it.
class FakeTransmission : public Transmission {
public:
    void send(std::unique_ptr<OutgoingPacket> p, SocketRecord*, const sockaddr_storage&) override {
        std::lock_guard<std::mutex> g(lock);
        // The bytes are copied because the packet is owned by this call and destroyed when it
        // returns.
        sent.push_back({std::vector<uint8_t>(p->getData(), p->getData() + p->getPacketSize())});
    }
    int32_t openSocket(TransmissionReceiveBase*, const std::string&, uint16_t, bool) override { return 1; }
    void closeSockets(TransmissionReceiveBase*) override {}
    uint32_t getPacketOverhead() const override { return 28; }
    // Socket id 1 is the one known socket, matching openSocket(). Another id, such as the 9 used
    // by the refused connect, yields null.
    SocketRecord* getSocketRecord(int32_t id) override { return id == 1 ? &record : nullptr; }
    // Hands over what was recorded and leaves the list empty, so two calls in a row do not report
    // the same packet twice.
    std::vector<Sent> take() {
        std::lock_guard<std::mutex> g(lock);
        return std::exchange(sent, {});
    }
    // Filters through take(), so packets of the other types are thrown away as well. A test that
    // wants to look at two types must call take() once and sort the result itself.
    std::vector<Sent> ofType(uint8_t t) {
        std::vector<Sent> r;
        for (auto& s : take())
            if (s.type() == t) r.push_back(s);
        return r;
    }
    std::mutex lock;
    std::vector<Sent> sent;
    SocketRecord record;
};

// Stands in for the receiver of decoded packets: command texts are kept in order of delivery,
// while voice and whisper packets are merely counted.
class FakeBody : public SCBody {
public:
    void reservedEntry3() override {}
    bool reservedEntry5() override { return false; }
    void reservedEntry6() override {}
    void onConnectionClosed() override {}
    void processVoiceWhisperData(std::unique_ptr<IncomingPacket>, PacketHandler*, uint64_t, bool) override {
        ++whispers;
    }
    void processVoiceData(std::unique_ptr<IncomingPacket>, PacketHandler*, uint64_t, bool) override { ++voices; }
    void processCommandData(std::unique_ptr<IncomingPacket> p, PacketHandler*, uint64_t id, bool) override {
        // 42 is the handler id given in the fixture's constructor, so this checks on each
        // delivered command that the id is passed through.
        EXPECT_EQ(id, 42u);
        commands.push_back(p->getCommandText());
    }
    // Empties the command list but leaves the voice and whisper counters alone. They add up over a
    // whole test.
    std::vector<std::string> take() { return std::exchange(commands, {}); }
    std::vector<std::string> commands;
    int voices = 0, whispers = 0;
};

// Each test starts with a handler that is already connected to kServer on socket 1, but has no
// crypto and no client id yet. initCrypto() and login() take it further.
class PacketHandlerTest : public ::testing::Test {
protected:
    PacketHandlerTest() : clock(100000), ph(&tx, &body, 42, 1, false) {
        packetprotection::ensureCryptoRegistered();
        // EXPECT is used because the fatal ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(ph.connect(kServer, 1));
    }
    uint64_t now() const { return clock.value(); }

    // --- server-side datagrams
    std::vector<uint8_t> initStep(uint8_t step, const std::vector<uint8_t>& data, uint8_t typeByte = 0x08) {
        // A server packet has no client id, so its type byte is at 10 instead of 12. In these init
        // packets the step follows at 11 and the data starts at 12.
        std::vector<uint8_t> d = {'V', 'M', 'X', 'I', 'N', 'I', 'T', '1', 0x00, 0x07, typeByte, step};
        d.insert(d.end(), data.begin(), data.end());
        return d;
    }
    // Builds the 232-byte puzzle body: x in the last word of bytes 0 to 63, the modulus n in 64 to
    // 127, the level in 128 to 131, then 100 more bytes. The expected answer is y = x^(2^level)
    // mod n. With zero set, the modulus stays all zero and oddModulus has no effect.
    std::vector<uint8_t> puzzle(uint8_t step, uint32_t x, int32_t level, bool oddModulus = true, bool zero = false) {
        std::vector<uint8_t> data(232, 0);
        writeBE32(data.data() + 60, x);
        if (!zero) {
            // The top and bottom bytes give n = 2^511 + 1, or 2^511 + 2 for the even case. Both
            // are far larger than the results used here, so 81 or 6561 comes out without
            // reduction.
            data[64] = 0x80;                          // 512-bit modulus
            data[127] = oddModulus ? 0x01 : 0x02;
        }
        writeBE32(data.data() + 128, uint32_t(level));
        // Each of these bytes gets a different value, 132 up to 231, so a shifted or partly copied
        // echo would not compare equal.
        for (int i = 132; i < 232; ++i) data[i] = uint8_t(i);
        return initStep(step, data);
    }
    // Feeds the handler directly on the test's own thread, so the effects can be checked as soon
    // as the call returns.
    void receive(const std::vector<uint8_t>& d, const sockaddr_in& from = kServer) {
        ph.receivePacket(std::make_unique<IncomingPacket>(d.data(), d.size(), from));
    }
    // How a server packet is protected: with the key derived from the handshake, with the fixed
    // key, with the plain tag, or with a damaged plain tag. This does not set the 0x80 flag; the
    // caller puts it in the type byte.
    enum class Prot { Derived, Fixed, Plain, BadTag };
    // Builds a packet as the server would: an 8-byte tag, the packet id at 8, the type byte at 10
    // and the payload from 11. Derived needs initCrypto() to have run, because the key comes from
    // the connection's handshake values. The generation matters for Derived alone.
    std::vector<uint8_t> serverPacket(uint8_t typeByte, uint16_t pid, const std::vector<uint8_t>& payload,
                                      Prot prot = Prot::Derived, uint32_t generation = 0) {
        std::vector<uint8_t> d(11, 0);
        writeBE16(d.data() + 8, pid);
        d[10] = typeByte;
        d.insert(d.end(), payload.begin(), payload.end());
        auto c = ph.getConnection();
        if (prot == Prot::Plain || prot == Prot::BadTag) {
            auto tag = c->getUnencryptedTag();
            std::memcpy(d.data(), tag.data(), 8);
            // Inverting one byte guarantees a tag that differs from the right one, whatever its
            // value.
            if (prot == Prot::BadTag) d[0] ^= 0xFF;
            return d;
        }
        packetprotection::KeyNonce kn;
        if (prot == Prot::Fixed) {
            kn = packetprotection::fixedKeyNonce();
        } else {
            const auto seed = c->getHandshakeValues();
            // The first argument is the direction: 0 for server to client here, 1 where the tests
            // decrypt what the client sent. Only the type without its flags goes into the key.
            EXPECT_TRUE(packetprotection::deriveKeyNonce(0, typeByte & 0x0F, generation, seed.data(), kn));
            packetprotection::applyPacketId(kn, pid);
        }
        // Encrypts the payload in place and writes the 8-byte tag to the front. The three bytes
        // from 8 are authenticated but stay readable, so the packet id and type must be filled in
        // before this call.
        EXPECT_TRUE(packetprotection::eaxEncrypt(kn.data(), kn.data() + 16, d.data() + 8, 3, d.data() + 11,
                                                 d.size() - 11, d.data()));
        return d;
    }
    std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }
    // Big-endian payload of acknowledgements and pongs, naming the packet they answer: 258 becomes
    // the bytes 1 and 2.
    std::vector<uint8_t> id16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }

    // Gives the connection fixed handshake values and a fixed secret, so a run is repeatable. The
    // ASSERT leaves just this helper; the calling test carries on after a failure.
    void initCrypto() {
        uint8_t alpha[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, beta[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        uint8_t secret[32] = {7};
        ph.setHandshakeValue(alpha, true);
        ph.setHandshakeValue(beta, false);
        ASSERT_TRUE(ph.initCrypto(secret, 32, "omega"));
    }
    // Brings the connection to the state after a completed login. Tests that want long commands
    // split instead of compressed pass false for compression.
    void login(uint16_t clid = 5, bool compression = true) {
        initCrypto();
        ASSERT_EQ(ph.setOwnClientId(clid, true, compression), 0u);
        // Whatever the setup sent or reported is discarded, so a test's first take() shows its own
        // effects.
        tx.take();
        body.take();
    }
    // Sets the injected clock and passes the same time to the handler, so both views of the time
    // agree. The time is absolute and may lie before the last one.
    void tick(uint64_t at) {
        clock.set(at);
        ph.onTimerEvent(at);
    }

    // The members are built in this order and destroyed in reverse. The handler holds pointers to
    // tx and body, so it must stay last to be created after them and gone before them.
    FakeTickClock clock;
    FakeTransmission tx;
    FakeBody body;
    PacketHandler ph;
};
}  // namespace

// ------------------------------------------------------------------ handshake

TEST_F(PacketHandlerTest, HandshakeStepsAndPuzzle) {
    const std::string initCommand = "clientinitiv alpha=AAAAAAAAAAAAAA== omega=key ip";
    ph.setInitCommand(initCommand);
    const uint8_t zero16[16] = {};
    ph.sendInitPacket(OutgoingPacket::createInit(0, 0, zero16, 16));
    auto sent = tx.take();
    ASSERT_EQ(sent.size(), 1u);
    // An init packet from the client has 18 bytes before its data, the step being the last of them
    // at index 17. With 16 bytes of data that makes 34.
    EXPECT_EQ(sent[0].bytes.size(), 34u);
    EXPECT_EQ(ph.getInitPacketStep(), 0);

    receive(puzzle(3, 3, 1));  // out of order: still waiting for step 1
    EXPECT_TRUE(tx.take().empty());

    std::vector<uint8_t> cookie(20);
    // The 20 bytes run from 0xA0 to 0xB3, all different, so the check below proves that the cookie
    // comes back whole and in order.
    for (int i = 0; i < 20; ++i) cookie[i] = uint8_t(0xA0 + i);
    receive(initStep(1, cookie));
    sent = tx.take();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), 38u);
    EXPECT_EQ(sent[0].bytes[17], 2);
    EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin() + 18, sent[0].bytes.end()), cookie);
    receive(initStep(1, cookie));  // repeated step 1 once moved on: ignored
    EXPECT_TRUE(tx.take().empty());

    receive(puzzle(3, 3, 2));  // y = 3^(2^2) = 81
    sent = tx.take();
    ASSERT_EQ(sent.size(), 1u);
    const auto& s4 = sent[0].bytes;
    // The answer holds the 232 puzzle bytes, the 64-byte result and then the init command: 232 +
    // 64 = 296, so the command starts at 18 + 296 = 314.
    ASSERT_EQ(s4.size(), 18 + 296 + initCommand.size());
    EXPECT_EQ(s4[17], 4);
    const auto p3 = puzzle(3, 3, 2);
    // The two offsets differ because the server's header takes 12 bytes here and the client's
    // takes 18.
    EXPECT_TRUE(std::equal(p3.begin() + 12, p3.end(), s4.begin() + 18));  // the 232 bytes unchanged
    // The result is a 64-byte big-endian number, so a small value sits in its last word, at offset
    // 60.
    EXPECT_EQ(readBE32(s4.data() + 18 + 232 + 60), 81u);
    EXPECT_EQ(std::string(s4.begin() + 314, s4.end()), initCommand);
    EXPECT_EQ(ph.getPuzzleLevel(), 2);

    receive(puzzle(5, 3, 2));  // same level: ignored
    EXPECT_TRUE(tx.take().empty());
    receive(puzzle(5, 3, 3));  // higher: answered, y = 3^8 = 6561
    sent = tx.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(readBE32(sent[0].bytes.data() + 18 + 232 + 60), 6561u);
    EXPECT_EQ(ph.getPuzzleLevel(), 3);

    ph.clearInitPacket();  // the server's first command arrived
    EXPECT_FALSE(ph.hasInitPacket());
    // 2000 ms is well past the first resend after just over 500 ms, so a packet still held would
    // have gone out again.
    tick(now() + 2000);
    EXPECT_TRUE(tx.ofType(INIT1).empty());
}

// The limit is 500 bytes for the whole datagram: 18 + 296 + 186 = 500 is sent, and one more
// character is not.
TEST_F(PacketHandlerTest, InitCommandSizeLimit) {
    struct Case {
        size_t len;
        bool sent;
    } cases[] = {{186, true}, {187, false}};
    for (const auto& c : cases) {
        ph.setInitCommand(std::string(c.len, 'c'));
        const uint8_t zero16[16] = {};
        // Starting again from step 0 lets the second case accept a step 1, although the first case
        // ended at step 4.
        ph.sendInitPacket(OutgoingPacket::createInit(0, 0, zero16, 16));
        receive(initStep(1, std::vector<uint8_t>(20, 1)));
        // Drops steps 0 and 2, so the count below covers the answer to the puzzle alone.
        tx.take();
        receive(puzzle(3, 2, 1));
        auto sent = tx.take();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u) << c.len;
        if (c.sent) {
            EXPECT_EQ(sent[0].bytes.size(), 500u);
        }
    }
}

// A modulus the solver cannot use is refused by the solver itself, and its
// result (the library's invalid-argument code) is what the handler logs.
TEST_F(PacketHandlerTest, HostilePuzzlesAreNotSolved) {
    // Each case needs the exact line it is refused with. 0x7FFFFFFF is the largest signed 32-bit
    // level, and the message prints it as 2147483647.
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"even modulus", puzzle(3, 3, 1, false), "Error solving puzzle 16"},
        {"zero modulus", puzzle(3, 3, 1, true, true), "Error solving puzzle 16"},
        {"level far above the bound", puzzle(3, 3, 0x7FFFFFFF), "Puzzle level too high, not solving: 2147483647"},
    };
    for (const auto& c : cases) {
        ph.setInitCommand("clientinitiv");
        const uint8_t zero16[16] = {};
        ph.sendInitPacket(OutgoingPacket::createInit(0, 0, zero16, 16));
        receive(initStep(1, std::vector<uint8_t>(20, 1)));
        tx.take();
        // The sink is created after the exchange up to step 2, so it catches just the lines caused
        // by the puzzle.
        CaptureSink sink;
        receive(c.packet);
        EXPECT_TRUE(tx.take().empty()) << c.name;
        EXPECT_FALSE(ph.hasInitPacket()) << c.name;  // the connect time-out ends the attempt
        std::vector<std::string> handlerLines;
        // Lines of other channels are tolerated as long as they are not critical. The handler's
        // own channel must hold exactly the one expected line.
        for (const CapturedLine& l : sink.lines) {
            EXPECT_NE(l.level, LogLevel_CRITICAL) << l.msg;
            if (l.channel == "PktHandler") handlerLines.push_back(l.msg);
        }
        EXPECT_EQ(handlerLines, std::vector<std::string>{c.logged}) << c.name;
    }
}

// Connecting is refused while a connection is held and on a socket the
// transport does not know: both logged in the assertion form at ERROR with
// the handler id, since they follow the order of the caller's steps.
TEST_F(PacketHandlerTest, RefusedConnectsAreLoggedAsAssertions) {
    struct Case {
        const char* name;
        bool dropFirst;
        int32_t socketId;
        const char* text;
    } cases[] = {{"connection held", false, 1, "m_AcceptedConnection.empty()"},
                 {"unknown socket", true, 9, "socketData != 0"}};
    for (const Case& c : cases) {
        if (c.dropFirst) ph.removeConnection(PacketHandler::SERVER_CONNECTION_KEY);
        CaptureSink sink;
        EXPECT_FALSE(ph.connect(kServer, c.socketId)) << c.name;
        ASSERT_EQ(sink.lines.size(), 1u) << c.name;
        EXPECT_EQ(sink.lines[0].level, LogLevel_ERROR) << c.name;
        EXPECT_EQ(sink.lines[0].channel, "PktHandler") << c.name;
        EXPECT_EQ(sink.lines[0].id, 42u) << c.name;
        EXPECT_TRUE(isAssertionLine(sink.lines[0].msg, c.text, "common/packethandler.cpp")) << sink.lines[0].msg;
    }
    // The refused connect on the unknown socket must not leave a half-made connection behind.
    EXPECT_FALSE(ph.getConnection());
}

// An error report is a step with 0x40 set in the type byte, and its four data bytes are the
// big-endian status: 0x0405 = 4 * 256 + 5 = 1029. The sender's address and port must both match
// the peer, so the first two reports change nothing.
TEST_F(PacketHandlerTest, ErrorReportEndsTheAttempt) {
    const uint8_t zero16[16] = {};
    ph.sendInitPacket(OutgoingPacket::createInit(0, 0, zero16, 16));
    receive(initStep(1, {0x00, 0x00, 0x04, 0x05}, 0x48), ipv4("127.0.0.2", 9987));  // forged elsewhere
    receive(initStep(1, {0x00, 0x00, 0x04, 0x05}, 0x48), ipv4("127.0.0.1", 9988));
    EXPECT_TRUE(body.commands.empty());
    EXPECT_TRUE(ph.getConnection());
    receive(initStep(1, {0x00, 0x00, 0x04, 0x05}, 0x48));
    EXPECT_EQ(body.take(), std::vector<std::string>{"dummy_connectfailed status=1029"});
    EXPECT_FALSE(ph.getConnection());
}

// A report is also taken where the next puzzle would be expected, after step 4 was sent. The
// status bytes 0x0201 give 2 * 256 + 1 = 513.
TEST_F(PacketHandlerTest, ErrorReportInPlaceOfStepFive) {
    ph.setInitCommand("clientinitiv");
    const uint8_t zero16[16] = {};
    ph.sendInitPacket(OutgoingPacket::createInit(0, 0, zero16, 16));
    receive(initStep(1, std::vector<uint8_t>(20, 1)));
    receive(puzzle(3, 2, 1));
    ASSERT_EQ(ph.getInitPacketStep(), 4);
    receive(initStep(5, {0, 0, 0x02, 0x01}, 0x48));
    EXPECT_EQ(body.take(), std::vector<std::string>{"dummy_connectfailed status=513"});
}

// The waits are 500, 667 and 889 ms, each about a third longer than the last and counted from the
// previous send. A resend needs more than the wait to have passed: sent at 501, the packet is
// still held at 1168 (667 later) and goes out at 1169.
TEST_F(PacketHandlerTest, InitRetransmissionAndGiveUp) {
    const uint64_t t = now();
    const uint8_t zero16[16] = {};
    ph.sendInitPacket(OutgoingPacket::createInit(0, 0, zero16, 16));
    tx.take();
    struct Step {
        uint64_t at;
        size_t resends;
    } steps[] = {{500, 0}, {501, 1}, {1168, 0}, {1169, 1}, {1169 + 500 + 389, 0}, {1169 + 500 + 390, 1}};
    for (const auto& s : steps) {
        tick(t + s.at);
        EXPECT_EQ(tx.ofType(INIT1).size(), s.resends) << s.at;
    }
    // No timer event is reported either, because the client id is not set yet. Once logged in, the
    // same tick would deliver dummy_timerevent.
    EXPECT_TRUE(body.commands.empty());
    tick(t + 5000);
    EXPECT_TRUE(body.take().empty());
    // The 5000 ms limit counts from the first send, not from the last resend, and must be
    // exceeded, so 5001 is the first time that ends the attempt.
    tick(t + 5001);
    EXPECT_EQ(body.take(), std::vector<std::string>{"dummy_connectfailed status=1797"});
    EXPECT_FALSE(ph.getConnection());
    EXPECT_FALSE(ph.hasInitPacket());
}

TEST_F(PacketHandlerTest, ConnectTimeoutWithoutClientId) {
    tick(now() + 9999);
    EXPECT_TRUE(body.take().empty());
    // now() has already moved to 9999 after the connect, so this tick is at 11000. The test shows
    // that the time-out falls somewhere between the two, with no init packet needed to trigger it.
    tick(now() + 1001);
    EXPECT_EQ(body.take(), std::vector<std::string>{"dummy_connectfailed status=1797"});
    EXPECT_FALSE(ph.getConnection());
}

// ------------------------------------------------------------------ receive path

TEST_F(PacketHandlerTest, HandshakeCommandsAndAcknowledgements) {
    // initivexpand: id 0 of generation 0 under the fixed key, before the crypto exists.
    receive(serverPacket(0x02, 0, text("initivexpand alpha=a beta=b omega=c"), Prot::Fixed));
    EXPECT_EQ(body.take(), std::vector<std::string>{"initivexpand alpha=a beta=b omega=c"});
    EXPECT_TRUE(tx.take().empty());  // never acknowledged
    // The same command from another address is refused.
    receive(serverPacket(0x02, 0, text("initivexpand forged"), Prot::Fixed), ipv4("127.0.0.2", 9987));
    EXPECT_TRUE(body.take().empty());

    initCrypto();
    receive(serverPacket(0x04, 0, {}, Prot::Plain));  // PING before the client id: dropped
    receive(serverPacket(0x00, 0, std::vector<uint8_t>(8, 0)));  // voice too
    EXPECT_TRUE(tx.take().empty());
    EXPECT_EQ(body.voices, 0);

    // Commands pass without a client id once the crypto is ready. They have to, since this is the
    // command that brings the client id.
    receive(serverPacket(0x02, 1, text("initserver aclid=5")));
    EXPECT_EQ(body.take(), std::vector<std::string>{"initserver aclid=5"});
    auto acks = tx.take();
    ASSERT_EQ(acks.size(), 1u);
    // The 0x80 flag is missing, which marks an encrypted packet. Before the client id is known,
    // acknowledgements are encrypted; afterwards they go plain.
    EXPECT_EQ(acks[0].typeByte(), 0x06);  // encrypted, client id 0
    EXPECT_EQ(readBE16(acks[0].bytes.data() + 10), 0);
    // The server can verify it with the client-to-server key of ACK id 0.
    {
        auto seed = ph.getConnection()->getHandshakeValues();
        packetprotection::KeyNonce kn;
        ASSERT_TRUE(packetprotection::deriveKeyNonce(1, ACK, 0, seed.data(), kn));
        packetprotection::applyPacketId(kn, acks[0].id());
        auto b = acks[0].bytes;
        // Client packets authenticate five bytes, the packet id, client id and type, where server
        // packets have three. The work is done on a copy because decryption overwrites the
        // payload.
        EXPECT_TRUE(packetprotection::eaxDecrypt(kn.data(), kn.data() + 16, b.data() + 8, 5, b.data() + 13, 2, b.data()));
        EXPECT_EQ(readBE16(b.data() + 13), 1);
    }

    ph.setOwnClientId(5, true, true);
    receive(serverPacket(0x02, 2, text("channellist cid=1")));
    acks = tx.take();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].typeByte(), 0x86);  // plain with the tag now
    EXPECT_EQ(readBE16(acks[0].bytes.data() + 10), 5);
    const auto tag = ph.getConnection()->getUnencryptedTag();
    EXPECT_EQ(std::memcmp(acks[0].bytes.data(), tag.data(), 8), 0);
}

TEST_F(PacketHandlerTest, CommandsInOrderDuplicatesAndDummies) {
    login();
    receive(serverPacket(0x02, 0, text("a"), Prot::Fixed));  // id 0 of generation 0 is always under the fixed key
    // Id 2 arrives before id 1, so it is held back until the gap is filled.
    receive(serverPacket(0x02, 2, text("c")));
    // Although it is not delivered, this command uses up id 1. That releases the waiting "c";
    // otherwise the queue would stall here.
    receive(serverPacket(0x02, 1, text("dummy_connectionlost")));  // from the network: never delivered
    receive(serverPacket(0x02, 2, text("c")));                     // duplicate: acknowledged again only
    // Low commands count their ids separately, and their id 0 uses the derived key, unlike id 0 of
    // the normal commands.
    receive(serverPacket(0x03, 0, text("low")));
    EXPECT_EQ(body.take(), (std::vector<std::string>{"a", "c", "low"}));
    auto sent = tx.take();
    std::vector<uint8_t> types;
    for (auto& s : sent) types.push_back(s.type());
    // Five packets arrived and five acknowledgements went out, including those for the dropped
    // dummy and the duplicate. Without them the server would keep resending.
    EXPECT_EQ(types, (std::vector<uint8_t>{ACK, ACK, ACK, ACK, ACK_LOW}));
    // An unencrypted command is dropped even with the right tag.
    receive(serverPacket(0x82, 3, text("plain"), Prot::Plain));
    EXPECT_TRUE(body.take().empty());
    EXPECT_TRUE(tx.take().empty());
    // A tampered one as well.
    auto bad = serverPacket(0x02, 3, text("tampered"));
    // Byte 12 is the second byte of the encrypted payload. Flipping one bit of it makes the tag
    // check fail.
    bad[12] ^= 1;
    receive(bad);
    EXPECT_TRUE(body.take().empty());
}

// The library's own reports ("dummy_...") are told apart by the command's
// name as the command reader finds it, which skips leading blanks, line ends
// and "|": a server's command written that way is no report either.
TEST_F(PacketHandlerTest, ServerCommandsNamedLikeTheLibrarysReportsAreDropped) {
    login();
    // Takes up id 0, which needs the fixed key, so the cases can count on from id 1 under the
    // derived key.
    receive(serverPacket(0x02, 0, text("first"), Prot::Fixed));
    ASSERT_EQ(body.take(), std::vector<std::string>{"first"});
    tx.take();
    struct Case {
        const char* name;
        std::string text;
        bool delivered;
    };
    const std::vector<Case> cases = {
        {"plain name", "dummy_connectionlost", false},
        {"leading blank", " dummy_connectionlost", false},
        {"leading bar", "|dummy_connectionlost", false},
        {"several blanks and bars", " | |dummy_newip", false},
        {"line end and blank first", "\r\n dummy_connectfailed status=1797", false},
        {"a real command naming one", "notifytextmessage msg=dummy_connectionlost", true},
        {"a real command after blanks", " |notifyclientpoke msg=hi", true},
    };
    uint16_t pid = 1;
    for (const Case& c : cases) {
        receive(serverPacket(0x02, pid++, text(c.text)));
        // A delivered command must arrive unchanged: the leading blanks and bars are skipped when
        // looking for the name, not removed from the text.
        EXPECT_EQ(body.take(), c.delivered ? std::vector<std::string>{c.text} : std::vector<std::string>{}) << c.name;
        EXPECT_EQ(tx.ofType(ACK).size(), 1u) << c.name << ": acknowledged either way";
    }
}

TEST_F(PacketHandlerTest, CompressedAndFragmentedServerCommand) {
    login();
    std::string big;
    for (int i = 0; big.size() < 100000; ++i) big += "clid=" + std::to_string(i) + " client_nickname=Guest|";
    // QuickLZ can need up to 400 bytes more than its input, so the buffer allows for that and is
    // cut to the real size afterwards.
    std::vector<uint8_t> block(big.size() + 400);
    qlz_state_compress st;
    block.resize(compressor::compressBlock(reinterpret_cast<const uint8_t*>(big.data()), big.size(), block.data(), st));
    std::vector<std::vector<uint8_t>> frags;
    // 489 bytes of payload and the 11-byte server header fill a packet of exactly 500 bytes.
    for (size_t at = 0; at < block.size(); at += 489)
        frags.emplace_back(block.begin() + at, block.begin() + std::min(block.size(), at + 489));
    ASSERT_GT(frags.size(), 2u);
    receive(serverPacket(0x02, 0, text("first"), Prot::Fixed));
    ASSERT_EQ(body.take(), std::vector<std::string>{"first"});
    // Deliver in reverse order: nothing comes out until the first arrives.
    for (size_t i = frags.size(); i-- > 0;) {
        uint8_t t = 0x02;
        // The flag 0x10 is set on the first and the last fragment; those between go without it.
        // The flag 0x40 for compression is on the first one alone and applies to the joined block,
        // so decompression has to wait until all fragments are there.
        if (i == 0 || i + 1 == frags.size()) t |= 0x10;
        if (i == 0) t |= 0x40;
        receive(serverPacket(t, uint16_t(i + 1), frags[i]));
        if (i) {
            EXPECT_TRUE(body.commands.empty());
        }
    }
    auto got = body.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], big);
}

TEST_F(PacketHandlerTest, ControlPacketsAndVoice) {
    login();
    receive(serverPacket(0x84, 0, {}, Prot::Plain));
    auto pong = tx.take();
    ASSERT_EQ(pong.size(), 1u);
    EXPECT_EQ(pong[0].typeByte(), 0x85);
    // The pong is the 13-byte header and the two-byte id of the ping it answers, here 0.
    EXPECT_EQ(pong[0].bytes.size(), 15u);
    EXPECT_EQ(readBE16(pong[0].bytes.data() + 13), 0);

    std::vector<uint8_t> voice = {0x00, 0x01, 0x00, 0x07, 0x04, 1, 2, 3};
    receive(serverPacket(0x00, 0, voice));
    // Voice and whisper keep separate id counts, so id 0 is not taken for a repeat here.
    receive(serverPacket(0x01, 0, voice));
    EXPECT_EQ(body.voices, 1);
    EXPECT_EQ(body.whispers, 1);
    // Voice that fails the frame check after decryption (codec 6) is dropped.
    receive(serverPacket(0x00, 1, {0x00, 0x02, 0x00, 0x07, 0x06, 1}));
    EXPECT_EQ(body.voices, 1);
}

// Until a packet with the right tag has been seen, plain voice from the peer is accepted whatever
// its tag. The first right tag ends that for good, as the last packet shows. The ids keep rising,
// so no packet is dropped as a repeat.
TEST_F(PacketHandlerTest, PlainVoiceWithWrongTagOnlyUntilARightOneWasSeen) {
    login();
    std::vector<uint8_t> voice = {0x00, 0x01, 0x00, 0x07, 0x04, 1, 2, 3};
    receive(serverPacket(0x80, 0, voice, Prot::BadTag));
    EXPECT_EQ(body.voices, 1);
    receive(serverPacket(0x80, 1, voice, Prot::BadTag), ipv4("127.0.0.1", 1111));  // not from the peer
    EXPECT_EQ(body.voices, 1);
    receive(serverPacket(0x80, 2, voice, Prot::Plain));
    EXPECT_EQ(body.voices, 2);
    receive(serverPacket(0x80, 3, voice, Prot::BadTag));
    EXPECT_EQ(body.voices, 2);
}

TEST_F(PacketHandlerTest, NewServerAddressIsReportedFirst) {
    login();
    std::vector<uint8_t> voice = {0x00, 0x01, 0x00, 0x07, 0x04, 1, 2, 3};
    // This voice packet is encrypted, so a valid tag proves that the sender knows the key. That is
    // why it may move the connection to a new address, while a plain packet may not.
    receive(serverPacket(0x00, 0, voice), ipv4("127.0.0.2", 9987));
    EXPECT_EQ(body.take(), std::vector<std::string>{"dummy_newip"});
    EXPECT_EQ(body.voices, 1);
    EXPECT_EQ(ph.getConnection()->getPeerAddressText(), "127.0.0.2");
}

// The plain tag is visible in every ping, pong and acknowledgement: a plain
// packet carrying it from another address moves nothing and is dropped.
TEST_F(PacketHandlerTest, PlainPacketsFromAnotherAddressAreDropped) {
    login();
    std::vector<uint8_t> voice = {0x00, 0x01, 0x00, 0x07, 0x04, 1, 2, 3};
    struct Case {
        const char* name;
        uint8_t typeByte;
        std::vector<uint8_t> payload;
    };
    const std::vector<Case> cases = {
        {"voice", 0x80, voice},
        {"whisper", 0x81, voice},
        {"ping", 0x84, {}},
        {"pong", 0x85, {0x00, 0x00}},
    };
    tx.take();
    uint16_t pid = 0;
    // One sender differs in the address and the other in the port. The id grows across both
    // rounds, so a drop cannot be due to a repeated id.
    for (const sockaddr_in& from : {ipv4("127.0.0.2", 9987), ipv4("127.0.0.1", 1111)}) {
        for (const Case& c : cases) {
            receive(serverPacket(c.typeByte, pid++, c.payload, Prot::Plain), from);
            EXPECT_TRUE(body.take().empty()) << c.name;
            EXPECT_EQ(body.voices, 0) << c.name;
            EXPECT_EQ(body.whispers, 0) << c.name;
            EXPECT_TRUE(tx.take().empty()) << c.name << ": no pong, nothing sent";
            EXPECT_EQ(ph.getConnection()->getPeerAddressText(), "127.0.0.1") << c.name;
        }
    }
    // From the server's own address the same packets are taken.
    receive(serverPacket(0x80, pid++, voice, Prot::Plain));
    EXPECT_EQ(body.voices, 1);
}

TEST_F(PacketHandlerTest, InvalidDatagramsAreCountedAndDropped) {
    login();
    // Three bytes are too short for the 11-byte server header. The second datagram is long enough,
    // but its type is unknown.
    receive({1, 2, 3});
    receive(std::vector<uint8_t>(20, 0x0F));  // type 15
    EXPECT_EQ(ph.getInvalidPacketCount(), 2u);
    EXPECT_TRUE(tx.take().empty());
}

// ------------------------------------------------------------------ sending

TEST_F(PacketHandlerTest, LongCommandIsCompressedWhenAllowedElseSplit) {
    // 488 characters and the 13-byte header make 501 bytes, one more than a packet may have, so
    // the command must be split here. The first fragment takes 498 bytes of the window, and the
    // second, with 3 characters and its own header, does not fit in the remaining 2.
    login(5, false);
    ph.sendPacket(std::make_unique<OutgoingResendingPacket>(std::string(488, 'x'), 5));
    auto sent = tx.take();
    ASSERT_EQ(sent.size(), 1u);  // the window of 500 holds only the first fragment
    EXPECT_EQ(sent[0].typeByte(), 0x32);
    EXPECT_EQ(sent[0].bytes.size(), 13u + 485u);

    // A second handler with compression allowed shares tx and body with the first one. The first
    // gets no tick or packet meanwhile, so what tx records comes from this one.
    PacketHandler other(&tx, &body, 42, 1, false);
    ASSERT_TRUE(other.connect(kServer, 1));
    uint8_t secret[32] = {1};
    other.initCrypto(secret, 32, "k");
    other.setOwnClientId(6, true, true);
    tx.take();
    other.sendPacket(std::make_unique<OutgoingResendingPacket>(std::string(488, 'x'), 6));
    sent = tx.take();
    ASSERT_EQ(sent.size(), 1u);
    // 0x40 marks the compressed command, and 0x10 is absent because no fragments were needed.
    EXPECT_EQ(sent[0].typeByte(), 0x62);  // compressed, one packet
    EXPECT_LT(sent[0].bytes.size(), 60u);
}

TEST_F(PacketHandlerTest, VoiceLosesTrailingByteUntilTheServerAcceptsIt) {
    initCrypto();
    const uint8_t d[4] = {1, 2, 3, 4};
    ph.sendPacket(std::make_unique<OutgoingVoicePacket>(d, 4, 0, 1, 4, 1, 1, true, 7));
    auto sent = tx.take();
    ASSERT_EQ(sent.size(), 1u);
    // The header takes 13 bytes, three more precede the four data bytes, and the trailing 7 is
    // left off: 13 + 3 + 4 = 20. After setOwnClientId() the same call yields 21, with the 7 at
    // index 20.
    EXPECT_EQ(sent[0].bytes.size(), 20u);
    EXPECT_EQ(sent[0].typeByte() & 0x40, 0);
    ph.setOwnClientId(5, true, true);
    ph.sendPacket(std::make_unique<OutgoingVoicePacket>(d, 4, 5, 2, 4, 1, 1, true, 7));
    sent = tx.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes.size(), 21u);
    EXPECT_EQ(sent[0].bytes[20], 7);
}

TEST_F(PacketHandlerTest, AcknowledgementOpensTheWindow) {
    login();
    // 13 + 487 = 500 bytes fill the starting window completely, so even the short second command
    // has to wait.
    ph.sendPacket(std::make_unique<OutgoingResendingPacket>(std::string(487, 'a'), 5));  // 500 bytes
    ph.sendPacket(std::make_unique<OutgoingResendingPacket>("second", 5));
    auto sent = tx.take();
    ASSERT_EQ(sent.size(), 1u);
    // The waiting command is not in the resend queue. It enters when it is first sent, which is
    // why the size is 1 again after the acknowledgement.
    EXPECT_EQ(ph.getResendQueue().size(), 1u);
    receive(serverPacket(0x86, 0, id16(0), Prot::Plain));
    sent = tx.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id(), 1);
    // The window grows by the size of the acknowledged packet: 500 + 500 = 1000.
    EXPECT_EQ(ph.getConnection()->getCongestionWindow(), 1000u);
    EXPECT_EQ(ph.getResendQueue().size(), 1u);
    // It has a new packet id, so it is not dropped as a repeat itself. It names a command that is
    // no longer waiting, though, and must not widen the window a second time.
    receive(serverPacket(0x86, 1, id16(0), Prot::Plain));  // duplicate acknowledgement: nothing
    EXPECT_EQ(ph.getConnection()->getCongestionWindow(), 1000u);
}

TEST_F(PacketHandlerTest, ResendScheduleAndGiveUp) {
    login();
    const uint64_t t0 = now();
    ph.sendPacket(std::make_unique<OutgoingResendingPacket>("clientupdate", 5));
    ASSERT_EQ(tx.take().size(), 1u);
    // Each resend is due 500 * 1.4^tries after the previous one.
    const uint64_t offsets[] = {500, 1200, 2179, 3550, 5470, 8159, 11923, 17193};
    for (uint64_t off : offsets) {
        tick(t0 + off - 1);
        EXPECT_TRUE(tx.ofType(COMMAND).empty()) << off;
        tick(t0 + off);
        auto r = tx.ofType(COMMAND);
        ASSERT_EQ(r.size(), 1u) << off;
        EXPECT_EQ(r[0].id(), 0);
    }
    body.take();
    // The next one falls due at 17193 + 7378 = 24571, more than 18000 after the first send: lost.
    tick(t0 + 24570);
    for (auto& c : body.take()) EXPECT_NE(c, "dummy_connectionlost");
    EXPECT_TRUE(ph.getConnection());
    tick(t0 + 24571);
    const auto events = body.take();
    EXPECT_NE(std::find(events.begin(), events.end(), "dummy_connectionlost"), events.end());
    EXPECT_FALSE(ph.getConnection());
    EXPECT_TRUE(tx.ofType(COMMAND).empty());
}

TEST_F(PacketHandlerTest, HandshakeCommandGivesUpAfterFiveSeconds) {
    initCrypto();
    const uint64_t t0 = now();
    auto cmd = std::make_unique<OutgoingResendingPacket>("clientinit", 0);
    // The mark shortens the patience from 18 to 5 seconds and turns the report into a failed
    // connect instead of a lost connection.
    cmd->setHandshakeMark();
    ph.sendPacket(std::move(cmd));
    tx.take();
    for (uint64_t t = t0 + 100; t <= t0 + 4900; t += 100) tick(t);
    EXPECT_TRUE(body.take().empty());
    // The loop stops at 9000, before the general connect time-out can strike, so the end must come
    // from the unanswered command.
    for (uint64_t t = t0 + 5000; t <= t0 + 9000 && ph.getConnection(); t += 100) tick(t);
    EXPECT_EQ(body.take(), std::vector<std::string>{"dummy_connectfailed status=1797"});
}

TEST_F(PacketHandlerTest, ClosingCommandEndsTheConnection) {
    login();
    auto cmd = std::make_unique<OutgoingResendingPacket>("clientdisconnect", 5);
    // With this mark an unanswered command gives up between 4900 and 6000 ms instead of after 18
    // seconds. The end is reported as dummy_connectionlost, like a real loss.
    cmd->setClosingMark();
    const uint64_t t0 = now();
    ph.sendPacket(std::move(cmd));
    tick(t0 + 4900);
    for (auto& c : body.take()) EXPECT_NE(c, "dummy_connectionlost");
    tick(t0 + 6000);
    auto events = body.take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], "dummy_connectionlost");
    EXPECT_FALSE(ph.getConnection());
}

TEST_F(PacketHandlerTest, UnansweredPings) {
    login();
    uint64_t t = now();
    int lostAt = -1;
    // Each pass moves the time by one second and sends one ping that is left unanswered. The loop
    // ends with the loss, or after 40 passes with lostAt still -1, which fails the check below.
    for (int pass = 1; pass <= 40 && lostAt < 0; ++pass) {
        t += 1000;
        tick(t);
        for (auto& c : body.take())
            if (c == "dummy_connectionlost") lostAt = pass;
        EXPECT_EQ(tx.ofType(PING).size(), lostAt < 0 ? 1u : 1u);
    }
    // Pings expire 10 s after sending; the 19th expiry (ping of pass 19, at pass 29) loses the connection.
    EXPECT_EQ(lostAt, 29);
}

TEST_F(PacketHandlerTest, PerSecondPassAndPingPong) {
    login();
    const uint64_t t = now();
    // The first tick after the login runs the per-second pass at once; later ones need a full 1000
    // ms.
    tick(t);
    auto pings = tx.ofType(PING);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].typeByte(), 0x84);
    EXPECT_EQ(body.take(), std::vector<std::string>{"dummy_timerevent"});
    tick(t + 999);
    EXPECT_TRUE(tx.ofType(PING).empty());
    tick(t + 1000);
    pings = tx.ofType(PING);
    ASSERT_EQ(pings.size(), 1u);
    // Moves the clock without a timer event, so the pong arrives 25 ms after its ping.
    clock.advance(25);
    receive(serverPacket(0x85, 0, id16(pings[0].id()), Prot::Plain));
    // The time goes back from t + 1025 to t + 500. If the handler waited for t + 2000 instead, a
    // clock set back would leave it idle for as long as the step back.
    tick(t + 500);  // a tick below the last pass runs it at once
    EXPECT_EQ(tx.ofType(PING).size(), 1u);
}

TEST_F(PacketHandlerTest, ConnectionInfoEverySixtyPasses) {
    login();
    uint64_t t = now();
    for (int pass = 1; pass <= 61; ++pass) {
        t += 1000;
        tick(t);
        int commands = 0;
        for (auto& sent : tx.take()) {
            if (sent.type() == COMMAND) {
                ++commands;
                const std::string text(sent.bytes.begin() + 13, sent.bytes.end());
                // The text is not readable in the datagram, so the command is recognised by its
                // type and by the pass it appears in.
                EXPECT_NE(text.find("connectioninfoautoupdate"), 0u);  // encrypted on the wire
                // Each command and ping is answered, or the connection would be given up before
                // the 60th pass. The pass number serves as the packet id for both, since
                // acknowledgements and pongs count separately.
                receive(serverPacket(0x86, uint16_t(pass), id16(sent.id()), Prot::Plain));
            }
            if (sent.type() == PING) receive(serverPacket(0x85, uint16_t(pass), id16(sent.id()), Prot::Plain));
        }
        EXPECT_EQ(commands, pass == 60 ? 1 : 0) << pass;
    }
    EXPECT_TRUE(ph.getConnection());
    EXPECT_TRUE(ph.getConnection()->isPingValid());
}

TEST_F(PacketHandlerTest, FragmentsAcrossTheIdWrapUseTheNextGenerationsKey) {
    login(5, false);
    auto conn = ph.getConnection();
    // 65535 calls use up the ids 0 to 65534. The three fragments then get 65535, 0 and 1, and the
    // last two belong to generation 1.
    for (int i = 0; i < 65535; ++i) conn->nextPacketId(COMMAND);  // last id 65534
    std::string text(1200, ' ');
    // The repeating alphabet makes a missing or swapped fragment show up when the text is joined.
    for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
    ph.sendPacket(std::make_unique<OutgoingResendingPacket>(text, 5));
    const auto seed = conn->getHandshakeValues();
    std::string joined;
    const uint16_t expectIds[3] = {65535, 0, 1};
    const uint32_t expectGen[3] = {0, 1, 1};
    std::vector<Sent> fragments;
    // The window of 500 lets out one fragment at first. Acknowledging it makes room for more, so
    // up to three rounds are needed to collect them all.
    for (int round = 0; round < 3 && fragments.size() < 3; ++round) {
        auto sent = tx.ofType(COMMAND);  // the window lets them out as acknowledgements arrive
        for (auto& f : sent) {
            fragments.push_back(f);
            receive(serverPacket(0x86, uint16_t(fragments.size()), id16(f.id()), Prot::Plain));
        }
    }
    ASSERT_EQ(fragments.size(), 3u);
    for (int f = 0; f < 3; ++f) {
        auto b = fragments[f].bytes;
        EXPECT_EQ(fragments[f].id(), expectIds[f]);
        EXPECT_EQ(fragments[f].typeByte() & 0x10, f == 1 ? 0 : 0x10);
        packetprotection::KeyNonce kn;
        // Decrypting with the expected generation is the real check: a fragment after the wrap
        // that still used the key of generation 0 would fail the tag.
        ASSERT_TRUE(packetprotection::deriveKeyNonce(1, COMMAND, expectGen[f], seed.data(), kn));
        packetprotection::applyPacketId(kn, expectIds[f]);
        ASSERT_TRUE(packetprotection::eaxDecrypt(kn.data(), kn.data() + 16, b.data() + 8, 5, b.data() + 13,
                                                 b.size() - 13, b.data()))
            << f;
        joined.append(b.begin() + 13, b.end());
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(ph.getResendQueue().size(), 0u);
}

TEST_F(PacketHandlerTest, WrongRunningClockRestartsTheRecord) {
    login();
    const uint64_t t0 = now();
    ph.sendPacket(std::make_unique<OutgoingResendingPacket>("clientupdate", 5));
    tx.take();
    // An age between 18000 and 36000 counts as a lost connection. Beyond that the handler takes it
    // for a jump of the clock and starts the record afresh, so a long pause does not end the
    // connection.
    tick(t0 + 40000);  // more than 36000 after the first send: warning, restart, resend
    EXPECT_EQ(tx.ofType(COMMAND).size(), 1u);
    EXPECT_TRUE(ph.getConnection());
    for (auto& c : body.take()) EXPECT_NE(c, "dummy_connectionlost");
}

TEST_F(PacketHandlerTest, AckDuringTheHandshakeOnceCryptoIsReady) {
    auto first = std::make_unique<OutgoingResendingPacket>("clientinitiv", 0);
    first->setHandshakeMark();
    ph.sendPacket(std::move(first));  // id 0 under the fixed key
    tx.take();
    EXPECT_EQ(ph.getResendQueue().size(), 1u);
    receive(serverPacket(0x02, 0, text("initivexpand"), Prot::Fixed));
    ph.clearInitPacket();  // as the server connection handler does on initivexpand
    initCrypto();
    auto second = std::make_unique<OutgoingResendingPacket>("clientinit", 0);
    second->setHandshakeMark();
    ph.sendPacket(std::move(second));
    auto sent = tx.ofType(COMMAND);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id(), 1);
    // The packet is plain with the right tag. A ping in the same state is dropped, but
    // acknowledgements must pass, or clientinit would be resent until the attempt fails.
    receive(serverPacket(0x86, 0, id16(1), Prot::Plain));  // no client id yet, but ACK passes
    EXPECT_FALSE(ph.getConnection()->isAckWaiting(COMMAND, 1));
    // The acknowledged packet had 13 header bytes and the 10 characters of "clientinit", so the
    // window grows from 500 by 23.
    EXPECT_EQ(ph.getConnection()->getCongestionWindow(), 500u + 23u);
}
