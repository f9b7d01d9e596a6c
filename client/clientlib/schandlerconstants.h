#pragma once
// Fixed values of the server connection handler, each with why it is what it is.

#include <cstddef>
#include <cstdint>

namespace schandlerconstants {

// Log channel word of every line of a handler.
inline constexpr const char* LOG_CHANNEL = "SCHandler";

// Frames of one outgoing voice packet are collected in a buffer of this size
// (the largest voice payload the transport carries in one datagram).
inline constexpr uint32_t VOICE_DATA_BUFFER_SIZE = 483;

// The transport carries the `clientinitiv` text inside its last init packet
// after 296 bytes of puzzle data, and that packet may not exceed 482 bytes;
// a longer text could never be sent, so the start refuses it at once.
inline constexpr uint32_t MAX_INIT_COMMAND_LENGTH = 482 - 296;

// Server builds from which the transport may use the newer voice and
// compression handling.
inline constexpr uint64_t SERVER_BUILD_VOICE_CAPABILITY = 14783;
inline constexpr uint64_t SERVER_BUILD_COMPRESSION_CAPABILITY = 1338364252;
// Servers before this build do not keep channel empty-since times.
inline constexpr uint64_t SERVER_BUILD_CHANNEL_EMPTY_SECS = 1378804406;

// Own-client staged changes are flushed on every this many timer events.
inline constexpr int32_t TIMER_FLUSH_INTERVAL = 10;

// Before this protocol version channels carry no voice-encryption flag.
inline constexpr int32_t PROTOCOL_VERSION_CODEC_ENCRYPTION = 6;

// Reported own connection values older than this are stale.
inline constexpr uint64_t REPORTED_CONNECTION_INFO_MAX_AGE_MS = 5000;

// Bytes of the random values of the key agreement.
inline constexpr uint32_t HANDSHAKE_RANDOM_SIZE = 10;

// Buffer handed to the password transform callback.
inline constexpr int PASSWORD_TRANSFORM_BUFFER_SIZE = 128;

// Capacity for the shared secret of the key agreement.
inline constexpr uint32_t SHARED_SECRET_CAPACITY = 64;

// Transfer start requests remembered per connection until their answer.
// The server answers each within a round trip, so even a whole folder sent
// at once stays far below this; the bound only keeps a server that never
// answers from growing the list without end.
inline constexpr size_t MAX_PENDING_TRANSFER_STARTS = 1000;

// The letter after "__" that marks the tag of a transfer start request
// ("__t<number>_" and the caller's code), where the own-client updates use
// "__<number>_": a digit can never be mistaken for it.
inline constexpr char TRANSFER_START_TAG_MARK = 't';

}  // namespace schandlerconstants
