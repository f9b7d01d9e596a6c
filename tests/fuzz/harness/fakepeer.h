// Shared pieces of the fuzz targets that drive a live packet handler: a
// transmission that keeps what the client sends instead of using a socket,
// a receiver that counts what the handler hands on, and the server side of
// the packet protection so that fuzzed payloads arrive sealed the way a
// server seals them.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/connection.h"
#include "common/net/transmission.h"
#include "common/packet/incomingpacket.h"
#include "common/packethandler.h"
#include "common/packetprotection.h"
#include "common/scbody.h"
#include "harness/fuzzreader.h"

namespace fuzzpeer {

inline sockaddr_in serverAddress() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(9987);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    return a;
}

class SinkTransmission : public Transmission {
public:
    void send(std::unique_ptr<OutgoingPacket> p, SocketRecord*, const sockaddr_storage&) override {
        ++sent;
        lastSize = p->getPacketSize();
    }
    int32_t openSocket(TransmissionReceiveBase*, const std::string&, uint16_t, bool) override { return 1; }
    void closeSockets(TransmissionReceiveBase*) override {}
    uint32_t getPacketOverhead() const override { return 28; }
    SocketRecord* getSocketRecord(int32_t id) override { return id == 1 ? &record : nullptr; }
    size_t sent = 0;
    size_t lastSize = 0;
    SocketRecord record;
};

class CountingBody : public SCBody {
public:
    void reservedEntry3() override {}
    bool reservedEntry5() override { return false; }
    void reservedEntry6() override {}
    void onConnectionClosed() override {}
    void processVoiceWhisperData(std::unique_ptr<IncomingPacket> p, PacketHandler*, uint64_t, bool) override {
        ++whispers;
        bytes += p->getPacketSize();
    }
    void processVoiceData(std::unique_ptr<IncomingPacket> p, PacketHandler*, uint64_t, bool) override {
        ++voices;
        bytes += p->getPacketSize();
    }
    void processCommandData(std::unique_ptr<IncomingPacket> p, PacketHandler*, uint64_t, bool) override {
        ++commands;
        bytes += p->getCommandText().size();
    }
    size_t voices = 0, whispers = 0, commands = 0, bytes = 0;
};

enum class Seal { Derived, Fixed, Plain, BadTag };

// A server datagram: 11-byte header (tag, packet id, type byte), then the
// payload, protected as asked.
inline std::vector<uint8_t> serverDatagram(const Connection& c, uint8_t typeByte, uint16_t pid, uint32_t generation,
                                           const uint8_t* payload, size_t len, Seal seal) {
    std::vector<uint8_t> d(11, 0);
    d[8] = uint8_t(pid >> 8);
    d[9] = uint8_t(pid);
    d[10] = typeByte;
    d.insert(d.end(), payload, payload + len);
    if (seal == Seal::Plain || seal == Seal::BadTag) {
        const auto tag = c.getUnencryptedTag();
        std::memcpy(d.data(), tag.data(), 8);
        if (seal == Seal::BadTag) d[0] ^= 0xFF;
        return d;
    }
    packetprotection::KeyNonce kn;
    if (seal == Seal::Fixed) {
        kn = packetprotection::fixedKeyNonce();
    } else {
        const auto seed = c.getHandshakeValues();
        if (!packetprotection::deriveKeyNonce(0, typeByte & 0x0F, generation, seed.data(), kn)) return d;
        packetprotection::applyPacketId(kn, pid);
    }
    packetprotection::eaxEncrypt(kn.data(), kn.data() + 16, d.data() + 8, 3, d.data() + 11, d.size() - 11, d.data());
    return d;
}

}  // namespace fuzzpeer
