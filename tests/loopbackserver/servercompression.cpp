/*
 * Wraps the block compressor behind two functions that report failure as an empty optional. Which
 * half is built depends on VMX_LOOPBACK_HAVE_COMPRESSOR; without it both functions always return
 * none, so callers need no conditional code of their own.
 */
#include "servercompression.h"

#ifdef VMX_LOOPBACK_HAVE_COMPRESSOR
#include "common/compressor.h"
#endif

namespace vmx::loopback {

#ifdef VMX_LOOPBACK_HAVE_COMPRESSOR
bool compressionAvailable() { return true; }

std::optional<wire::Bytes> compressText(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // Leaves room for a block that grows beyond its text; the result is cut to the real length
    // afterwards.
    wire::Bytes out(text.size() + compressor::COMPRESS_OVERHEAD);
    size_t n = compressor::compressBlock(reinterpret_cast<const uint8_t *>(text.data()),
                                         text.size(), out.data(),
                                         compressor::threadCompressState());
    if (n == 0)
        return std::nullopt;
    out.resize(n);
    return out;
}

std::optional<std::string> decompressText(wire::ByteView block, size_t maxSize)
{
    size_t stored = compressor::storedSize(block.data(), block.size());
    size_t size = compressor::decompressedSize(block.data(), block.size());
    // Both sizes are read from the block itself, so they are checked before memory is set aside:
    // trailing or missing bytes, an empty result or one above maxSize end here.
    if (stored == 0 || stored != block.size() || size == 0 || size > maxSize)
        return std::nullopt;
    std::string out(size, '\0');
    size_t n = compressor::decompressBlock(block.data(), block.size(),
                                           reinterpret_cast<uint8_t *>(out.data()), out.size(),
                                           compressor::threadDecompressState());
    // A block that unpacks to a length other than the announced one counts as corrupt.
    if (n != size)
        return std::nullopt;
    return out;
}
#else
bool compressionAvailable() { return false; }
std::optional<wire::Bytes> compressText(std::string_view) { return std::nullopt; }
std::optional<std::string> decompressText(wire::ByteView, size_t) { return std::nullopt; }
#endif

} // namespace vmx::loopback
