// Command compression as the server applies it, on top of the project's
// block compressor. The size rules are the server's own.
#pragma once

#include "serverwire.h"

#include <optional>
#include <string>
#include <string_view>

namespace vmx::loopback {

// False when the build has no block compressor; long commands then travel
// uncompressed (fragmented) from the server, and compressed client commands
// cannot be read.
bool compressionAvailable();

// A block for the text, or none.
std::optional<wire::Bytes> compressText(std::string_view text);

// The text of a block whose stored size must equal its length and whose
// decompressed size must not exceed maxSize; none when it is corrupt.
std::optional<std::string> decompressText(wire::ByteView block, size_t maxSize);

} // namespace vmx::loopback
