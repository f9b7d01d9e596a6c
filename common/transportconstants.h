#pragma once
// Values of the UDP transport that the protocol leaves to each implementation.
// Every one of them lives here, with the reason it has the value it has.

#include <array>
#include <cstdint>

namespace transportconstants {

// Key (bytes 0..15) and nonce (bytes 16..31) that protect the first command
// in each direction (COMMAND packet id 0 of generation 0) before any shared
// secret exists. Both peers must use the same 32 bytes; they are not a secret
// (the first commands carry only public values: handshake randoms and public
// keys), so a fixed, documented value is the intended design, not a leak.
inline constexpr std::array<uint8_t, 32> FIXED_KEY_NONCE = {
    // "vmx3:first-cmd:k" (key)
    0x76, 0x6d, 0x78, 0x33, 0x3a, 0x66, 0x69, 0x72, 0x73, 0x74, 0x2d, 0x63, 0x6d, 0x64, 0x3a, 0x6b,
    // "vmx3:first-cmd:n" (nonce)
    0x76, 0x6d, 0x78, 0x33, 0x3a, 0x66, 0x69, 0x72, 0x73, 0x74, 0x2d, 0x63, 0x6d, 0x64, 0x3a, 0x6e};

// Build number of this client: a Unix time stamp. Servers read the derived
// version field of the init packet; 1700000000 (2023-11-14 22:13:20 UTC) is
// the date this transport was first built. The program stores it scrambled
// (XOR-ed with the mask) and assembles it at run time, so the plain number
// does not stand in the binary; clientBuildNumber() is the one reader.
inline constexpr uint64_t CLIENT_BUILD_NUMBER_MASK = 0x5a3c96e1c3a5f00fULL;
inline constexpr uint64_t CLIENT_BUILD_NUMBER_SCRAMBLED = 1700000000ULL ^ CLIENT_BUILD_NUMBER_MASK;

inline uint64_t clientBuildNumber() {
    // volatile: the compiler may not fold the two halves into the plain number
    const volatile uint64_t scrambled = CLIENT_BUILD_NUMBER_SCRAMBLED;
    return scrambled ^ CLIENT_BUILD_NUMBER_MASK;
}

// The version field counts seconds from 2013-01-01 00:00:00 UTC.
inline constexpr uint64_t CLIENT_VERSION_EPOCH = 1356998400ULL;
// One build number is reserved and is sent as version 1 instead.
inline constexpr uint64_t CLIENT_BUILD_NUMBER_RESERVED = 5680278000ULL;

constexpr uint32_t clientVersionField(uint64_t buildNumber) {
    return buildNumber == CLIENT_BUILD_NUMBER_RESERVED
               ? 1u
               : static_cast<uint32_t>(buildNumber - CLIENT_VERSION_EPOCH);
}

// A hostile server could ask for a puzzle that keeps a worker thread busy for
// hours. Levels above this many sequential squarings (well above what any
// server needs to slow down a flood of connects: about a second of work on a
// current desktop) are refused and logged; the connect time-out then ends
// the attempt.
inline constexpr int32_t MAX_PUZZLE_LEVEL = 1 << 20;

// Receive buffer: one byte more than the largest datagram we accept, so a
// longer datagram (which Linux truncates silently) is seen as too long.
inline constexpr uint32_t MAX_DATAGRAM_SIZE = 1024;
inline constexpr uint32_t RECEIVE_BUFFER_SIZE = MAX_DATAGRAM_SIZE + 1;
// Kernel receive buffer asked for on every UDP socket (SO_RCVBUF): room for a
// login's burst of list datagrams.
inline constexpr uint32_t SOCKET_RECEIVE_BUFFER_BYTES = 2 * 1024 * 1024;

// IPv4 + UDP header bytes added to every datagram in the traffic counts.
inline constexpr uint32_t UDP_PACKET_OVERHEAD = 28;

// Bytes that fill a compressed body up to its minimum of 9 bytes.
inline constexpr uint8_t COMPRESSED_BODY_FILL = 0x00;

// Socket worker pool bounds accepted by the UDP server.
inline constexpr unsigned MIN_POOL_SIZE = 1;
inline constexpr unsigned MAX_POOL_SIZE = 30;

}  // namespace transportconstants
