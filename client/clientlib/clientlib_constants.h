#pragma once
// Values and decisions of the client library that callers can observe, kept
// in one place with the reason for each.

#include <cstdint>

namespace clientlibconstants {

// Worker threads of the one UDP server shared by all connections: two keep a
// busy connection's receive path going while another thread waits in a
// callback, more buy nothing for the handful of connections a client has.
constexpr unsigned kUdpWorkerPoolSize = 2;

// The log file lies directly in the folder handed to the initialisation (the
// interface passes a folder that already ends in "logs"); without a folder it
// lies in "logs" below the current directory. Separator "/".
constexpr const char* kDefaultLogFolder = "logs";
constexpr const char* kLogFilePrefix = "vmxclient_";
constexpr const char* kLogFileSuffix = ".log";

// The first line every log file of a run starts with (followed by the client
// version text).
constexpr const char* kBannerPrefix = "Vocamesh 3 Client ";

// Channel word of the library's own log lines.
constexpr const char* kLogChannel = "ClientLib";
constexpr const char* kNotInitializedMessage = "calling clientlib functions on uninitialized clientLib";
// The library object's failed checks name it by this path, whichever of its
// source files holds the check: log readers and their filters know the
// library's lines by it...
constexpr const char* kSourcePath = "client/clientlib/clientlib";
// ...and by the line each check has always been reported at, whatever line
// of this tree holds it.
constexpr int kShortKeyAssertionLine = 116;
constexpr int kSpawnAssertionLine = 240;

// Identities: a connection needs this level, and new identities are searched
// up to it.
constexpr int32_t kRequiredSecurityLevel = 8;
// Decoded identity key parts are read into a buffer of this size; longer ones
// are refused.
constexpr uint32_t kIdentityDecodeBufferSize = 2048;
// The fixed text every identity key text is scrambled with (only its first 100
// bytes are used). It must never change: identities saved by one build must
// be readable by every other.
constexpr const char* kIdentityScrambleKey =
    "5d3f8a1c9e7b2d4f6a0c8e1b3d5f7a9c2e4b6d8f0a1c3e5b7d9f2a4c6e8b0d1f"
    "3a5c7e9b1d2f4a6c8e0b3d5f7a9c1e2b4d6f8a0c3e5b7d9f1a2c4e6b8d0f3a5c";
constexpr uint32_t kIdentityScrambleBytes = 100;

// Whisper lists sent for another client carry at most this many ids per list.
constexpr uint32_t kMaxRemoteWhisperIds = 255;

// Decisions where callers could expect either of two behaviours:
// - vmxclient_logMessage refuses a level outside 0..5 with 0x0602 and writes
//   nothing, rather than guessing which level was meant.
constexpr uint32_t kHighestLogLevel = 5;
// - A spawn port above 65535 cannot be bound: refused with 0x0602 before an id
//   is used up (truncating it would bind a port the caller never asked for).
constexpr uint32_t kHighestPort = 65535;

}  // namespace clientlibconstants
