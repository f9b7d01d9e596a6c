#pragma once
// Packet types, sizes and flags shared by every part of the UDP transport.

#include <cstdint>

enum PacketType : uint8_t {
    VOICE = 0,
    VOICE_WHISPER = 1,
    COMMAND = 2,
    COMMAND_LOW = 3,
    PING = 4,
    PONG = 5,
    ACK = 6,
    ACK_LOW = 7,
    INIT1 = 8,
};
inline constexpr unsigned PACKET_TYPE_COUNT = 9;

enum TrafficKind : uint8_t {
    KIND_SPEECH = 0,
    KIND_KEEPALIVE = 1,
    KIND_CONTROL = 2,
    KIND_TOTAL = 3,
};

inline constexpr uint32_t PACKET_MTU = 500;
inline constexpr uint32_t TAG_LENGTH = 8;
inline constexpr uint32_t SYMMETRIC_LENGTH = 16;
inline constexpr uint32_t NONCE_LENGTH = 16;
inline constexpr uint32_t SERVER_HEADER_SIZE = 11;  // server to client
inline constexpr uint32_t CLIENT_HEADER_SIZE = 13;  // client to server

// Flag bits in the upper half of the type byte.
inline constexpr uint8_t FLAG_UNENCRYPTED = 0x80;
inline constexpr uint8_t FLAG_COMPRESSED = 0x40;  // commands; trailing byte on voice; error on INIT1
inline constexpr uint8_t FLAG_NEWPROTOCOL = 0x20; // client commands; group whisper on voice
inline constexpr uint8_t FLAG_FRAGMENTED = 0x10;  // commands; count byte on voice

inline constexpr char INIT_MAGIC[9] = "VMXINIT1";
inline constexpr uint16_t INIT_PACKET_ID = 101;

constexpr bool isResendingPacketType(unsigned packetType) {
    return packetType == COMMAND || packetType == COMMAND_LOW;
}

constexpr TrafficKind trafficKindOfPacketType(unsigned packetType) {
    constexpr TrafficKind table[PACKET_TYPE_COUNT] = {KIND_SPEECH,    KIND_SPEECH,    KIND_CONTROL,
                                                      KIND_CONTROL,   KIND_KEEPALIVE, KIND_KEEPALIVE,
                                                      KIND_CONTROL,   KIND_CONTROL,   KIND_CONTROL};
    return packetType < PACKET_TYPE_COUNT ? table[packetType] : KIND_CONTROL;
}

// Big-endian helpers for the packet headers.
inline uint16_t readBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t readBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void writeBE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void writeBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void writeBE64(uint8_t* p, uint64_t v) {
    for (int i = 7; i >= 0; --i) {
        p[i] = uint8_t(v);
        v >>= 8;
    }
}

// The eight bytes of a value in reverse order (64-bit ids on the wire).
constexpr uint64_t byteSwap64(uint64_t v) {
    uint64_t r = 0;
    for (int i = 0; i < 8; ++i) {
        r = (r << 8) | (v & 0xFF);
        v >>= 8;
    }
    return r;
}
