// Packets per second through the transport's send and receive paths, each
// against raw AES-EAX over the same bytes, and the round trip of a command on
// loopback against a bare UDP echo. Prints the ratios.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/net/udpsockets.h"
#include "common/packethandler.h"
#include "common/packetprotection.h"
#include "common/scbody.h"

namespace {
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

class NullTransmission : public Transmission {
public:
    void send(std::unique_ptr<OutgoingPacket> p, SocketRecord*, const sockaddr_storage&) override {
        lastId = p->getPacketID();
        lastType = p->getType();
        ++count;
    }
    int32_t openSocket(TransmissionReceiveBase*, const std::string&, uint16_t, bool) override { return 1; }
    void closeSockets(TransmissionReceiveBase*) override {}
    uint32_t getPacketOverhead() const override { return 28; }
    SocketRecord* getSocketRecord(int32_t) override { return &record; }
    SocketRecord record;
    uint64_t count = 0;
    uint16_t lastId = 0;
    uint8_t lastType = 0;
};

class NullBody : public SCBody {
public:
    void reservedEntry3() override {}
    bool reservedEntry5() override { return false; }
    void reservedEntry6() override {}
    void onConnectionClosed() override {}
    void processVoiceWhisperData(std::unique_ptr<IncomingPacket>, PacketHandler*, uint64_t, bool) override {}
    void processVoiceData(std::unique_ptr<IncomingPacket>, PacketHandler*, uint64_t, bool) override {}
    void processCommandData(std::unique_ptr<IncomingPacket> p, PacketHandler*, uint64_t, bool) override {
        bytes += p->getPacketSize();
        ++count;
    }
    uint64_t count = 0, bytes = 0;
};

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

double rawEaxPerSecond(size_t payload, int n) {
    std::vector<uint8_t> buf(payload + 13, 0x5A);
    uint8_t tag[8];
    const auto& kn = packetprotection::fixedKeyNonce();
    const auto t = Clock::now();
    for (int i = 0; i < n; ++i)
        packetprotection::eaxEncrypt(kn.data(), kn.data() + 16, buf.data() + 8, 5, buf.data() + 13, payload, tag);
    return n / secondsSince(t);
}

std::unique_ptr<PacketHandler> loggedIn(Transmission& tx, SCBody& body) {
    auto ph = std::make_unique<PacketHandler>(&tx, &body, 1, 1, false);
    ph->connect(loopback(9987), 1);
    uint8_t secret[32] = {5};
    ph->initCrypto(secret, 32, "k");
    ph->setOwnClientId(2, true, true);
    return ph;
}

// Send path: build, number, (compress, split,) encrypt, queue, schedule, hand out;
// each packet is acknowledged at once so the window never stalls.
// A list command of `length` bytes as servers send them: the same keys in
// every record, short values. Compresses the way command text does (random
// letters would not: a dictionary compressor finds no repeats in them).
std::string commandLikeText(size_t length) {
    std::string text = "notifyclientlist";
    for (int clid = 1; text.size() < length; ++clid) {
        text += (clid == 1 ? " " : "|");
        text += "clid=" + std::to_string(clid) + " cid=" + std::to_string(1 + clid % 7) +
                " client_database_id=" + std::to_string(1000 + clid * 37) + " client_nickname=User\\s" +
                std::to_string(clid * 7919 % 10007) + " client_type=0 client_away=" + std::to_string(clid % 2);
    }
    text.resize(length);
    return text;
}

double sendPathPerSecond(size_t textLen, int n, uint64_t& datagrams) {
    NullTransmission tx;
    NullBody body;
    auto ph = loggedIn(tx, body);
    auto conn = ph->getConnection();
    const std::string text = commandLikeText(textLen);
    const auto t = Clock::now();
    for (int i = 0; i < n; ++i) {
        const uint64_t before = tx.count;
        ph->sendPacket(std::make_unique<OutgoingResendingPacket>(text, 2));
        for (uint64_t k = before; k < tx.count; ++k) ph->getResendQueue().ackReceived(conn, COMMAND, uint16_t(tx.lastId - (tx.count - 1 - k)));
    }
    const double s = secondsSince(t);
    datagrams = tx.count;
    return n / s;
}

// Receive path: check, decrypt, acknowledge, order, deliver.
double receivePathPerSecond(size_t textLen, int n) {
    NullTransmission tx;
    NullBody body;
    auto ph = loggedIn(tx, body);
    const auto seed = ph->getConnection()->getHandshakeValues();
    std::vector<std::vector<uint8_t>> packets;
    packets.reserve(n);
    const std::string text(textLen, 'r');
    for (int i = 0; i < n; ++i) {
        std::vector<uint8_t> d(11, 0);
        writeBE16(d.data() + 8, uint16_t(i));
        d[10] = 0x02;
        d.insert(d.end(), text.begin(), text.end());
        packetprotection::KeyNonce kn = packetprotection::fixedKeyNonce();
        if (i != 0) {
            packetprotection::deriveKeyNonce(0, COMMAND, uint32_t(i >> 16), seed.data(), kn);
            packetprotection::applyPacketId(kn, uint16_t(i));
        }
        packetprotection::eaxEncrypt(kn.data(), kn.data() + 16, d.data() + 8, 3, d.data() + 11, d.size() - 11, d.data());
        packets.push_back(std::move(d));
    }
    const sockaddr_in from = loopback(9987);
    const auto t = Clock::now();
    for (auto& d : packets) ph->receivePacket(std::make_unique<IncomingPacket>(d.data(), d.size(), from));
    const double s = secondsSince(t);
    if (body.count != uint64_t(n)) std::printf("  (warning: delivered %llu of %d)\n", (unsigned long long)body.count, n);
    return n / s;
}

// Round trips on loopback: bare UDP echo vs. a command answered by an ACK.
struct Peer {
    int fd;
    uint16_t port;
    Peer() {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = loopback(0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        timeval tv{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    }
    ~Peer() { ::close(fd); }
};

double bareEchoRtt(int n) {
    Peer server, client;
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        uint8_t b[2048];
        while (!stop) {
            sockaddr_in from{};
            socklen_t fl = sizeof(from);
            const ssize_t k = ::recvfrom(server.fd, b, sizeof(b), 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (k > 0) ::sendto(server.fd, b, size_t(k), 0, reinterpret_cast<sockaddr*>(&from), fl);
        }
    });
    const sockaddr_in to = loopback(server.port);
    std::vector<uint8_t> msg(60, 1);
    uint8_t b[2048];
    const auto t = Clock::now();
    for (int i = 0; i < n; ++i) {
        ::sendto(client.fd, msg.data(), msg.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        ::recv(client.fd, b, sizeof(b), 0);
    }
    const double s = secondsSince(t);
    stop = true;
    echo.join();
    return s / n;
}

double commandRtt(int n) {
    UDPServer udp(2);
    NullBody body;
    PacketHandler ph(&udp, &body, 1, 1, false);
    const int32_t sid = udp.openSocket(&ph, "127.0.0.1", 0, false);
    Peer server;
    ph.connect(loopback(server.port), sid);
    uint8_t secret[32] = {5};
    ph.initCrypto(secret, 32, "k");
    ph.setOwnClientId(2, true, true);
    const auto tag = ph.getConnection()->getUnencryptedTag();
    std::atomic<bool> stop{false};
    std::thread acker([&] {
        uint8_t b[2048];
        while (!stop) {
            sockaddr_in from{};
            socklen_t fl = sizeof(from);
            const ssize_t k = ::recvfrom(server.fd, b, sizeof(b), 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (k < 13 || (b[12] & 0x0F) != COMMAND) continue;
            uint8_t ack[13] = {};
            std::memcpy(ack, tag.data(), 8);
            ack[10] = 0x86;
            ack[11] = b[8];
            ack[12] = b[9];
            ::sendto(server.fd, ack, sizeof(ack), 0, reinterpret_cast<sockaddr*>(&from), fl);
        }
    });
    const auto t = Clock::now();
    for (int i = 0; i < n; ++i) {
        ph.sendPacket(std::make_unique<OutgoingResendingPacket>("clientupdate client_input_muted=1", 2));
        while (ph.getResendQueue().size() != 0) std::this_thread::yield();
    }
    const double s = secondsSince(t);
    stop = true;
    acker.join();
    udp.closeSockets(&ph);
    udp.stop();
    return s / n;
}
}  // namespace

int main() {
    packetprotection::ensureCryptoRegistered();
    const int n = 20000;
    std::printf("transport throughput (%d packets each)\n", n);
    for (size_t len : {100u, 480u}) {
        uint64_t datagrams = 0;
        const double raw = rawEaxPerSecond(len, n);
        const double send = sendPathPerSecond(len, n, datagrams);
        const double recv = receivePathPerSecond(len, n);
        std::printf("  %4zu-byte command: raw EAX %.0f/s, send path %.0f/s (ratio %.3f), receive path %.0f/s (ratio %.3f)\n",
                    len, raw, send, send / raw, recv, recv / raw);
        std::printf("ratio send_path_%zu_vs_eax %.3f\n", len, send / raw);
        std::printf("ratio receive_path_%zu_vs_eax %.3f\n", len, recv / raw);
    }
    {
        // A 4000-byte command: compressed and, when still long, split.
        uint64_t datagrams = 0;
        const int m = 2000;
        const double send = sendPathPerSecond(4000, m, datagrams);
        const double raw = rawEaxPerSecond(4000, m);
        std::printf("  4000-byte command (compress/split, %.2f datagrams each): send path %.0f/s, raw EAX over the text %.0f/s (ratio %.3f)\n",
                    double(datagrams) / m, send, raw, send / raw);
        std::printf("ratio send_path_4000_vs_eax %.3f\n", send / raw);
    }
    const int rt = 2000;
    const double echo = bareEchoRtt(rt);
    const double cmd = commandRtt(rt);
    std::printf("round trip on loopback: bare UDP echo %.1f us, command until acknowledged %.1f us (ratio %.2f)\n",
                echo * 1e6, cmd * 1e6, cmd / echo);
    std::printf("ratio command_round_trip_vs_udp_echo %.2f\n", cmd / echo);
    return 0;
}
