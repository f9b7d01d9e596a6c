// The decompressor reads blocks that came from the network.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/compressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t announced = compressor::decompressedSize(data, size);
    if (announced > (1u << 20)) return 0;
    // Exactly the announced size: any write beyond it is caught by the sanitizer.
    std::vector<uint8_t> out(announced ? announced : 1);
    const size_t n = compressor::decompressBlock(data, size, out.data(), announced,
                                                 compressor::threadDecompressState());
    if (n > announced) __builtin_trap();
    // Whatever decoded must compress and decode back to itself.
    if (n > 0) {
        std::vector<uint8_t> block(n + compressor::COMPRESS_OVERHEAD);
        const size_t len = compressor::compressBlock(out.data(), n, block.data(), compressor::threadCompressState());
        std::vector<uint8_t> back(n);
        if (compressor::decompressBlock(block.data(), len, back.data(), n, compressor::threadDecompressState()) != n ||
            back != std::vector<uint8_t>(out.begin(), out.begin() + n))
            __builtin_trap();
    }
    return 0;
}
