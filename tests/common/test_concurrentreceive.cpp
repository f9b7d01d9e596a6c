// Several socket workers receiving for the one server connection at once,
// while the caller's thread sends: ordered delivery, duplicate detection,
// fragment merging, acknowledgements, the send window and the ping samples
// must come out as if the datagrams had arrived one by one.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/net/transmission.h"
#include "common/packethandler.h"
#include "common/packetprotection.h"
#include "common/scbody.h"
#include "common/time/customtime.h"

namespace {
sockaddr_in serverAddress() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(9987);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    return a;
}

using Bytes = std::vector<uint8_t>;

class SharedTransmission : public Transmission {
public:
    void send(std::unique_ptr<OutgoingPacket> p, SocketRecord*, const sockaddr_storage&) override {
        std::lock_guard<std::mutex> g(lock);
        sent.emplace_back(p->getData(), p->getData() + p->getPacketSize());
    }
    int32_t openSocket(TransmissionReceiveBase*, const std::string&, uint16_t, bool) override { return 1; }
    void closeSockets(TransmissionReceiveBase*) override {}
    uint32_t getPacketOverhead() const override { return 28; }
    SocketRecord* getSocketRecord(int32_t id) override { return id == 1 ? &record : nullptr; }
    std::vector<Bytes> take() {
        std::lock_guard<std::mutex> g(lock);
        return std::exchange(sent, {});
    }
    std::mutex lock;
    std::vector<Bytes> sent;
    SocketRecord record;
};

// Records what the handler delivers and how many workers were inside at once
// for each command type.
class RecordingBody : public SCBody {
public:
    void reservedEntry3() override {}
    bool reservedEntry5() override { return false; }
    void reservedEntry6() override {}
    void onConnectionClosed() override {}
    void processVoiceWhisperData(std::unique_ptr<IncomingPacket>, PacketHandler*, uint64_t, bool) override {}
    void processVoiceData(std::unique_ptr<IncomingPacket>, PacketHandler*, uint64_t, bool) override { ++voices; }
    void processCommandData(std::unique_ptr<IncomingPacket> p, PacketHandler*, uint64_t, bool) override {
        const std::string text = p->getCommandText();
        if (text.rfind("dummy_", 0) == 0) return;
        const int slot = p->getType() == COMMAND ? 0 : 1;
        const int now = ++inside[slot];
        int seen = maxInside[slot].load();
        while (now > seen && !maxInside[slot].compare_exchange_weak(seen, now)) {
        }
        // Give a second worker the chance to come in if the handler let it.
        std::this_thread::yield();
        {
            std::lock_guard<std::mutex> g(lock);
            delivered[slot].push_back(text);
        }
        --inside[slot];
    }
    std::mutex lock;
    std::vector<std::string> delivered[2];
    std::atomic<int> inside[2]{};
    std::atomic<int> maxInside[2]{};
    std::atomic<int> voices{0};
};

class ConcurrentReceive : public ::testing::Test {
protected:
    ConcurrentReceive() : clock(100000), ph(&tx, &body, 3, 1, false) {
        packetprotection::ensureCryptoRegistered();
        EXPECT_TRUE(ph.connect(serverAddress(), 1));
        uint8_t alpha[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, beta[10] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
        uint8_t secret[32] = {5};
        ph.setHandshakeValue(alpha, true);
        ph.setHandshakeValue(beta, false);
        EXPECT_TRUE(ph.initCrypto(secret, 32, "omega"));
        EXPECT_EQ(ph.setOwnClientId(9, true, true), 0u);
        connection = ph.getConnection();
        tx.take();
    }

    Bytes serverPacket(uint8_t typeByte, uint16_t pid, const Bytes& payload) {
        Bytes d(11 + payload.size(), 0);
        writeBE16(d.data() + 8, pid);
        d[10] = typeByte;
        std::copy(payload.begin(), payload.end(), d.begin() + 11);
        if (typeByte & FLAG_UNENCRYPTED) {
            const auto tag = connection->getUnencryptedTag();
            std::memcpy(d.data(), tag.data(), 8);
            return d;
        }
        packetprotection::KeyNonce kn = packetprotection::fixedKeyNonce();
        if (!((typeByte & 0x0F) == COMMAND && pid == 0)) {
            const auto seed = connection->getHandshakeValues();
            EXPECT_TRUE(packetprotection::deriveKeyNonce(0, typeByte & 0x0F, 0, seed.data(), kn));
            packetprotection::applyPacketId(kn, pid);
        }
        EXPECT_TRUE(packetprotection::eaxEncrypt(kn.data(), kn.data() + 16, d.data() + 8, 3, d.data() + 11,
                                                 d.size() - 11, d.data()));
        return d;
    }
    static Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
    static Bytes id16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }

    // Hands the datagrams to `workers` threads at once, dealt round-robin.
    void receiveConcurrently(const std::vector<Bytes>& datagrams, unsigned workers) {
        std::atomic<unsigned> ready{0};
        std::vector<std::thread> threads;
        for (unsigned w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                ++ready;
                while (ready.load() < workers) std::this_thread::yield();
                for (size_t i = w; i < datagrams.size(); i += workers)
                    ph.receivePacket(std::make_unique<IncomingPacket>(datagrams[i].data(), datagrams[i].size(),
                                                                      serverAddress()));
            });
        }
        for (auto& t : threads) t.join();
    }

    FakeTickClock clock;
    SharedTransmission tx;
    RecordingBody body;
    PacketHandler ph;
    std::shared_ptr<Connection> connection;
};
}  // namespace

TEST_F(ConcurrentReceive, CommandsFragmentsAcksAndPongsFromSeveralWorkers) {
    // --- what the client has in flight before the workers start
    // Pings from six per-second passes, each answered 100 ms after the last one.
    std::vector<uint16_t> pingIds;
    const uint64_t t0 = clock.value();
    for (int pass = 0; pass < 6; ++pass) {
        clock.set(t0 + 1000 * pass);
        ph.onTimerEvent(clock.value());
        for (const Bytes& d : tx.take())
            if ((d[12] & 0x0F) == PING) pingIds.push_back(readBE16(d.data() + 8));
    }
    ASSERT_EQ(pingIds.size(), 6u);
    clock.set(t0 + 5100);
    // Client commands with a window large enough that all of them go out now;
    // congestion avoidance then adds exactly 1 per acknowledgement.
    constexpr uint32_t kWindow = 100000;
    connection->setWindowForTest(kWindow, 0, 0);
    constexpr int kClientCommands = 120;
    for (int i = 0; i < kClientCommands; ++i)
        ph.sendPacket(std::make_unique<OutgoingResendingPacket>("clientupdate seq=" + std::to_string(i), 9));
    std::vector<uint16_t> clientIds;
    for (const Bytes& d : tx.take())
        if ((d[12] & 0x0F) == COMMAND) clientIds.push_back(readBE16(d.data() + 8));
    ASSERT_EQ(clientIds.size(), size_t(kClientCommands));
    body.delivered[0].clear();
    body.delivered[1].clear();

    // --- the server's datagrams: both command streams, every fifth command in
    // three fragments, each datagram twice, acknowledgements of the client's
    // commands and pongs (also twice), and voice; then shuffled.
    std::vector<Bytes> datagrams;
    std::vector<std::string> expected[2];
    std::map<uint16_t, int> fedCommandIds[2];
    const uint8_t commandType[2] = {COMMAND, COMMAND_LOW};
    for (int slot = 0; slot < 2; ++slot) {
        uint16_t pid = 0;
        for (int i = 0; i < 150; ++i) {
            std::string text = std::string(slot ? "notifylow" : "notifyhigh") + " seq=" + std::to_string(i);
            std::vector<Bytes> parts;
            if (i % 5 == 4) {
                text += " fill=" + std::string(60, char('a' + i % 26));
                const size_t third = text.size() / 3;
                parts = {bytesOf(text.substr(0, third)), bytesOf(text.substr(third, third)),
                         bytesOf(text.substr(2 * third))};
            } else {
                parts = {bytesOf(text)};
            }
            expected[slot].push_back(text);
            for (size_t k = 0; k < parts.size(); ++k) {
                uint8_t typeByte = commandType[slot];
                if (parts.size() > 1 && (k == 0 || k + 1 == parts.size())) typeByte |= FLAG_FRAGMENTED;
                const Bytes d = serverPacket(typeByte, pid, parts[k]);
                fedCommandIds[slot][pid] += 2;
                datagrams.push_back(d);
                datagrams.push_back(d);
                ++pid;
            }
        }
    }
    for (uint16_t id : clientIds) {
        const Bytes ack = serverPacket(ACK | FLAG_UNENCRYPTED, id, id16(id));
        datagrams.push_back(ack);
        datagrams.push_back(ack);
    }
    for (uint16_t id : pingIds) {
        const Bytes pong = serverPacket(PONG | FLAG_UNENCRYPTED, id, id16(id));
        datagrams.push_back(pong);
        datagrams.push_back(pong);
    }
    constexpr int kVoice = 100;
    for (int i = 0; i < kVoice; ++i)
        datagrams.push_back(serverPacket(VOICE | FLAG_UNENCRYPTED, uint16_t(i), {0x00, 0x01, 0x00, 0x02, 0x04, 1, 2}));
    std::mt19937 rng(4);
    std::shuffle(datagrams.begin(), datagrams.end(), rng);

    receiveConcurrently(datagrams, 4);

    // Every command once, in id order, one worker at a time per type.
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot ? "COMMAND_LOW" : "COMMAND");
        EXPECT_EQ(body.delivered[slot], expected[slot]);
        EXPECT_EQ(body.maxInside[slot].load(), 1);
    }
    EXPECT_EQ(body.voices.load(), kVoice);

    // Every command datagram acknowledged once per arrival, duplicates too.
    std::map<uint16_t, int> acked[2];
    for (const Bytes& d : tx.take()) {
        const uint8_t type = d[12] & 0x0F;
        if (type == ACK || type == ACK_LOW) {
            EXPECT_EQ(d.size(), 15u);
            ++acked[type == ACK ? 0 : 1][readBE16(d.data() + 13)];
        }
    }
    EXPECT_EQ(acked[0], fedCommandIds[0]);
    EXPECT_EQ(acked[1], fedCommandIds[1]);

    // Each client command left the resend queue once: nothing in flight, and
    // the window grew by exactly one per command.
    EXPECT_EQ(ph.getResendQueue().size(), 0u);
    EXPECT_EQ(connection->getBytesInFlight(), 0u);
    EXPECT_EQ(connection->getCongestionWindow(), kWindow + kClientCommands);
    for (uint16_t id : clientIds) EXPECT_FALSE(connection->isAckWaiting(COMMAND, id)) << id;

    // Six samples, one per ping, whatever the order of the pongs: 100 ms
    // for the last ping up to 5100 ms for the first.
    EXPECT_EQ(connection->getUnansweredPings(), 0u);
    uint32_t ping = 0;
    float deviation = -1.f;
    ASSERT_EQ(connection->getPing(ping), 0u);
    ASSERT_EQ(connection->getPingDeviation(deviation), 0u);
    EXPECT_EQ(ping, 2600u);
    EXPECT_NEAR(deviation, 1707.8f, 0.1f);  // population deviation of 100, 1100, ..., 5100
}

// The handshake's one-time steps are taken once however many workers see the
// same server answer at the same moment.
TEST_F(ConcurrentReceive, DuplicatedInitAnswerIsTakenOnce) {
    PacketHandler fresh(&tx, &body, 4, 1, false);
    ASSERT_TRUE(fresh.connect(serverAddress(), 1));
    uint8_t zero16[16] = {};
    fresh.sendInitPacket(OutgoingPacket::createInit(0, 0, zero16, 16));
    tx.take();
    Bytes step1 = {'V', 'M', 'X', 'I', 'N', 'I', 'T', '1', 0x00, 0x07, 0x08, 0x01};
    for (int i = 0; i < 20; ++i) step1.push_back(uint8_t(0xc0 + i));
    std::atomic<unsigned> ready{0};
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < 4; ++w) {
        threads.emplace_back([&] {
            ++ready;
            while (ready.load() < 4) std::this_thread::yield();
            for (int k = 0; k < 5; ++k)
                fresh.receivePacket(std::make_unique<IncomingPacket>(step1.data(), step1.size(), serverAddress()));
        });
    }
    for (auto& t : threads) t.join();
    int step2 = 0;
    for (const Bytes& d : tx.take())
        if ((d[12] & 0x0F) == INIT1 && d.size() > 17 && d[17] == 2) {
            ++step2;
            EXPECT_EQ(Bytes(d.begin() + 18, d.end()), Bytes(step1.begin() + 12, step1.end()));
        }
    EXPECT_EQ(step2, 1);
    EXPECT_EQ(fresh.getInitPacketStep(), 2);
}
