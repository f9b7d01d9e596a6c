#pragma once
// Values of the file transfer engine that the protocol leaves to this client,
// kept in one place with the reason for each.

#include <cstdint>

namespace filetransferconstants {

// The server expects exactly this many key bytes before any file data.
inline constexpr size_t kTransferKeyLength = 32;
// A connect that hangs (packet filter dropping SYNs) must not keep a transfer
// thread busy for the system's default of about two minutes; ten seconds is
// ample on any link that can carry a file transfer.
inline constexpr int kConnectTimeoutMs = 10000;
// Nothing arriving or leaving for this long ends a transfer with a time-out.
inline constexpr uint64_t kIdleTimeoutMs = 60000;
// Suffix of the name a download is written under until it is complete, so
// that an existing file of the final name survives a failed download.
inline constexpr const char* kPartialSuffix = ".vmxpart";
// How long a finished transfer stays readable by id.
inline constexpr uint64_t kRetiredKeepMs = 30000;
inline constexpr uint32_t kReceiveBufferBytes = 262144;
inline constexpr uint32_t kMinChunk = 64;
inline constexpr uint32_t kMaxChunk = 16384;
inline constexpr uint32_t kGrantPeriodMs = 200;
inline constexpr uint32_t kHistorySeconds = 60;
inline constexpr uint32_t kCurrentSpeedSeconds = 5;
inline constexpr uint64_t kUnlimited = ~uint64_t(0);

}  // namespace filetransferconstants
