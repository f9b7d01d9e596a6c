#pragma once
// Block compressor for long command texts (QuickLZ level-1 block layout,
// little-endian fields). Blocks made here decode on the peer and vice versa.

#include <array>
#include <cstddef>
#include <cstdint>

struct qlz_state_compress {
    struct Entry {
        uint32_t cache;   // last 4 bytes seen at this hash
        uint32_t offset;  // input position where they were seen; 0 = empty
    };
    std::array<Entry, 4096> table{};
};

struct qlz_state_decompress {
    std::array<uint32_t, 4096> table{};  // output offsets
};

namespace compressor {

inline constexpr size_t COMPRESS_OVERHEAD = 400;  // output needs input + this
inline constexpr size_t SHORT_HEADER = 3;
inline constexpr size_t LONG_HEADER = 9;
inline constexpr size_t MIN_COMPRESSED_BODY = 9;

// Block length, or 0 when the input is empty or too long. `out` must hold
// len + COMPRESS_OVERHEAD bytes.
size_t compressBlock(const uint8_t* in, size_t len, uint8_t* out, qlz_state_compress& state);

// Decompressed length, or 0 when the block is corrupt. Never reads beyond
// blockLen bytes of `block` nor writes beyond outCapacity bytes of `out`;
// the announced decompressed size must fit outCapacity.
size_t decompressBlock(const uint8_t* block, size_t blockLen, uint8_t* out, size_t outCapacity,
                       qlz_state_decompress& state);

// Header readers; 0 when blockLen is too short for the header.
size_t headerSize(const uint8_t* block, size_t blockLen);
size_t storedSize(const uint8_t* block, size_t blockLen);
size_t decompressedSize(const uint8_t* block, size_t blockLen);

// The calling thread's own working states (created zero-filled on first use).
qlz_state_compress& threadCompressState();
qlz_state_decompress& threadDecompressState();

}  // namespace compressor
