// The transport's broken-invariant checks that a unit can reach: each ends
// the process with exit code 1 after logging its assertion line under the
// expression text the log readers know it by (which need not be the code).
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/connection.h"
#include "common/log/logbase.h"
#include "common/net/udpsockets.h"
#include "common/packet/incomingpacket.h"
#include "common/packet/outgoingpacket.h"
#include "common/packet/outgoingresendingpacket.h"
#include "common/packet/outgoingvoicepacket.h"
#include "common/packethandler.h"
#include "common/packetprotection.h"

namespace {

// Writes each line's message to stderr, where the death test reads it.
class StderrSink : public LogBase {
public:
    void setOptionString(const std::string&) override {}
    // Does nothing, so the exit that the tests wait for comes from the logging or asserting code
    // and not from the sink.
    void onCritical() override {}
    void reserved() override {}
    void write(const std::string& msg, int, const std::string&, uint64_t, const std::string&,
               const std::string&) override {
        std::fprintf(stderr, "%s\n", msg.c_str());
        std::fflush(stderr);
    }
};

// Writes each line's level, handler id and message to stderr.
class LevelIdStderrSink : public LogBase {
public:
    void setOptionString(const std::string&) override {}
    void onCritical() override {}
    void reserved() override {}
    void write(const std::string& msg, int level, const std::string&, uint64_t id, const std::string&,
               const std::string&) override {
        // Level and id come first so that one pattern can check them together with the message, as
        // in "0 7 not implemented". The cast makes the id fit %llu whatever type uint64_t stands
        // for on the platform.
        std::fprintf(stderr, "%d %llu %s\n", level, static_cast<unsigned long long>(id), msg.c_str());
        std::fflush(stderr);
    }
};

// The assertion line as an extended regular expression, any line number.
std::string assertionPattern(const std::string& text, const std::string& path) {
    // Escapes the characters that have a meaning in a regular expression, since most of the texts
    // hold parentheses, dots or bars. needsSplitting() becomes needsSplitting\(\); unescaped, the
    // empty group would match without the parentheses and the pattern would miss the logged line.
    std::string escaped;
    for (char c : text) {
        if (std::strchr("\\.[](){}*+?|^$", c)) escaped += '\\';
        escaped += c;
    }
    return "Assertion \"" + escaped + "\" failed at " + path + ":[0-9]+; ";
}

std::unique_ptr<Connection> newConnection() {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(9987);
    inet_pton(AF_INET, "127.0.0.1", &peer.sin_addr);
    // The storage is zeroed and the IPv4 address copied to its start, where the family field of
    // both structures lies, so both arguments name the same peer.
    sockaddr_storage ss{};
    std::memcpy(&ss, &peer, sizeof(peer));
    return std::make_unique<Connection>(peer, 1, nullptr, ss);
}

// One broken rule. act runs only inside the child process of the death test; text and path are
// what its assertion line must show.
struct AssertionCase {
    const char* name;
    std::function<void()> act;
    std::string text;
    std::string path;
};

const uint8_t kVoice[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// Building the list runs none of the actions. Where an action does several things, the earlier
// ones must succeed so that the last one trips the named check.
std::vector<AssertionCase> cases() {
    return {
        {"generation set twice",
         [] {
             IncomingPacket p(kVoice, sizeof(kVoice), 1, 4);
             // -1 stands for not set, so 0 is already a real generation and the second call fails
             // although it brings a new value.
             p.setGenerationID(0);
             p.setGenerationID(1);
         },
         "m_generationID == -1", "common/packet/incomingpacket.cpp"},
        {"decrypting a readable packet",
         [] {
             IncomingPacket p(kVoice, sizeof(kVoice), 1, 4);
             // Null arguments will do, because the state check has to end the process before they
             // are used.
             p.decrypt(nullptr, nullptr);
         },
         "m_State == ENCRYPTED", "common/packet/incomingpacket.cpp"},
        {"encrypting twice",
         [] {
             // The first encrypt() really runs, so the crypto library must be registered. It is
             // done here because a child process starts afresh and cannot count on what another
             // case did.
             packetprotection::ensureCryptoRegistered();
             OutgoingPacket p(4, false);
             p.setType(PING);
             p.encrypt(nullptr, nullptr);
             p.encrypt(nullptr, nullptr);
         },
         "m_State == READABLE", "common/packet/outgoingpacket.cpp"},
        {"encrypting beyond the limit",
         [] {
             // The constructor takes the size without the header, so a payload of PACKET_MTU bytes
             // exceeds the limit by the 13 header bytes. The check comes before any encryption,
             // hence no registration here.
             OutgoingPacket p(PACKET_MTU, false);
             p.setType(VOICE);
             p.encrypt(nullptr, nullptr);
         },
         "m_DataSize <= PACKET_MTU", "common/packet/outgoingpacket.cpp"},
        {"command packet of a voice type",
         [] { OutgoingResendingPacket p("text", 1, VOICE); },
         "isResendingPacketType(type)", "common/packet/outgoingresendingpacket.cpp"},
        {"splitting a short command",
         [] {
             // 5 + 13 = 18 bytes fit into one packet, and split() may only be called on one that
             // does not fit.
             OutgoingResendingPacket p("short", 1, COMMAND);
             p.split();
         },
         "needsSplitting()", "common/packet/outgoingresendingpacket.cpp"},
        {"splitting a fragment",
         [] {
             // 600 bytes are enough to need splitting, so the size check passes and the fragment
             // flag is what stops the call.
             OutgoingResendingPacket p(std::string(600, 'x'), 1, COMMAND);
             p.setFlag(FLAG_FRAGMENTED, true);
             p.split();
         },
         "!hasFragmentFlag()", "common/packet/outgoingresendingpacket.cpp"},
        {"splitting a packet that is no command",
         [] {
             OutgoingResendingPacket p(std::string(600, 'x'), 1, COMMAND);
             // The type is changed after construction because the constructor itself refuses types
             // that are not resent. The logged text names only COMMAND_LOW, yet plain COMMAND
             // packets are split as well.
             p.setType(PING);
             p.split();
         },
         "getType() == COMMAND_LOW", "common/packet/outgoingresendingpacket.cpp"},
        {"256 voice frames",
         [] { OutgoingVoicePacket p(kVoice, sizeof(kVoice), 1, 1, 4, 0, 256, false, 255); },
         "numberVoicePackets < 256", "common/packet/outgoingvoicepacket.cpp"},
        {"channel count beside its list",
         [] { OutgoingVoicePacket p(kVoice, sizeof(kVoice), 1, 1, 4, 0, 1, false, 255, 2, 0, {7}, {}); },
         "count <= 255 && count == channelListSize", "common/packet/outgoingvoicepacket.cpp"},
        {"client count beside its list",
         [] { OutgoingVoicePacket p(kVoice, sizeof(kVoice), 1, 1, 4, 0, 1, false, 255, 0, 1, {}, {}); },
         "count <= 255 && count == clientListSize", "common/packet/outgoingvoicepacket.cpp"},
        {"packet id of type 9",
         [] { newConnection()->nextPacketId(9); },
         "packetType < m_PacketID.size()", "common/connection.cpp"},
        {"reserved ids of type 9",
         [] { newConnection()->reservePacketIds(9, 2); },
         "packetType < m_PacketID.size()", "common/connection.cpp"},
        {"acknowledgement wait of type 9",
         [] { newConnection()->addAckWait(9, 1, nullptr); },
         "packetType < m_AckWaitIterList.size()", "common/connection.cpp"},
        {"acknowledgement asked for type 9",
         [] { newConnection()->isAckWaiting(9, 1); },
         "packetType < m_AckWaitIterList.size()", "common/connection.cpp"},
        {"acknowledgement received for type 9",
         [] {
             // Type 9 is the first value past INIT1, which is type 8, so it fails the range check
             // before out is touched.
             ResendPosition out;
             newConnection()->ackReceived(9, 1, out);
         },
         "packetType < m_AckWaitIterList.size()", "common/connection.cpp"},
        {"acknowledgement received for a voice type",
         [] {
             // VOICE is a valid index, so the range check passes and the call fails on the rule
             // that only resent types are acknowledged.
             ResendPosition out;
             newConnection()->ackReceived(VOICE, 1, out);
         },
         "isResendingPacketType(packetType)", "common/connection.cpp"},
        {"resend registered for type 9",
         [] { newConnection()->replaceAckWait(9, 1, nullptr); },
         "packetType < m_AckWaitIterList.size()", "common/connection.cpp"},
        {"resend registered for a voice type",
         [] {
             auto c = newConnection();
             // The wait is entered first so that replaceAckWait is asked about an existing entry;
             // what it refuses is the type.
             c->addAckWait(VOICE, 1, nullptr);
             c->replaceAckWait(VOICE, 1, nullptr);
         },
         "isResendingPacketType(packetType)", "common/connection.cpp"},
        {"crypto initialised twice",
         [] {
             packetprotection::ensureCryptoRegistered();
             auto c = newConnection();
             const uint8_t secret[32] = {1};
             // The first call must succeed, since it sets the flag that the second one trips over.
             // The second is refused even with another name: a connection gets its keys once.
             c->initCrypto(secret, sizeof(secret), "serverkey");
             c->initCrypto(secret, sizeof(secret), "other");
         },
         "!m_cryptoInitComplete", "common/connection.cpp"},
        {"packet sent under another type",
         [] {
             PacketHandler handler(nullptr, nullptr, 1, 1, false);
             // The packet is a PING but is announced as PONG. The two must agree, because the
             // caller's type is used beside the packet's own.
             handler.sendPacket(OutgoingPacket::createPing(1, true), PONG, false, true);
         },
         "packet->getType() == packetType", "common/packethandler.cpp"},
        {"ping sent as complete",
         [] {
             PacketHandler handler(nullptr, nullptr, 1, 1, false);
             // Here the types agree. The third argument says that the packet id is already in
             // place, which is allowed only for INIT1 and the resent types.
             handler.sendPacket(OutgoingPacket::createPing(1, true), PING, true, false);
         },
         "!skipPacketIDBranding || packet->getType()==INIT1 || isResendingPacketType(packetType)",
         "common/packethandler.cpp"},
        {"socket pool of 0", [] { UDPServer server(0); },
         "m_Thread_pool_size > 0 && m_Thread_pool_size < 31", "common/net/udpsockets.cpp"},
        {"socket pool of 31", [] { UDPServer server(31); },
         "m_Thread_pool_size > 0 && m_Thread_pool_size < 31", "common/net/udpsockets.cpp"},
        {"server-side slot 3 on the client",
         [] {
             PacketHandler handler(nullptr, nullptr, 7, 1, false);
             // Called through the base class. The expected path is transmission.cpp, so it is the
             // base's own body that runs and not one in PacketHandler.
             static_cast<TransmissionReceiveBase&>(handler).serverOperation3();
         },
         "false", "common/net/transmission.cpp"},
        {"socket opened as a probe",
         [] {
             // A pool of 1 is within the allowed 1 to 30, so the server is built and only the
             // probe argument can fail.
             UDPServer server(1);
             PacketHandler receiver(nullptr, nullptr, 1, 1, false);
             server.openSocket(&receiver, "127.0.0.1", 0, true);
         },
         "probe != true", "common/net/udpsockets.cpp"},
        {"datagram sent without a socket",
         [] {
             UDPServer server(1);
             // The null socket is caught before the zeroed destination matters.
             server.send(OutgoingPacket::createPing(1, true), nullptr, sockaddr_storage{});
         },
         "socketData != 0", "common/net/udpsockets.cpp"},
    };
}

}  // namespace

TEST(TransportAssertions, EndTheProcessWithTheirText) {
    // The threadsafe style starts the test program anew for each death test and runs this test up
    // to the statement concerned, rather than only forking. The loop must therefore meet the same
    // cases in the same order in parent and child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const AssertionCase& c : cases()) {
        // The sink is created inside the statement, so it exists only in the child and before the
        // action logs. Both the exit code and the stderr pattern must match; a crash by signal
        // fails the case even if the line was written.
        EXPECT_EXIT(
            {
                StderrSink sink;
                c.act();
            },
            ::testing::ExitedWithCode(1), assertionPattern(c.text, c.path))
            << c.name;
    }
}

// The other server-side slots log "not implemented" at CRITICAL with the
// handler id, which ends the process.
TEST(TransportAssertions, ServerSideSlotsEndTheProcessAsNotImplemented) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The slots are called through the base class on a PacketHandler. The void casts discard the
    // results of slots 6 to 8, which are never reached as the process ends inside the call.
    const std::vector<std::pair<const char*, std::function<void(TransmissionReceiveBase&)>>> slots = {
        {"slot 4", [](TransmissionReceiveBase& r) { r.serverOperation4(); }},
        {"slot 5", [](TransmissionReceiveBase& r) { r.serverOperation5(); }},
        {"slot 6", [](TransmissionReceiveBase& r) { (void)r.serverOperation6(); }},
        {"slot 7", [](TransmissionReceiveBase& r) { (void)r.serverOperation7(); }},
        {"slot 8", [](TransmissionReceiveBase& r) { (void)r.serverOperation8(); }},
    };
    for (const auto& [name, call] : slots) {
        EXPECT_EXIT(
            {
                LevelIdStderrSink sink;
                PacketHandler handler(nullptr, nullptr, 7, 1, false);
                call(handler);
            },
            ::testing::ExitedWithCode(1), "0 7 not implemented")
            << name;
    }
}
