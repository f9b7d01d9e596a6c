#include "common/compressor.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/transportconstants.h"

namespace compressor {
namespace {

inline uint32_t readLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void writeLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void writeLE16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint32_t hashOf(uint32_t v) { return ((v >> 12) ^ v) & 0xFFF; }
inline uint32_t hash3(const uint8_t* p) {
    return hashOf(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16));
}

constexpr uint32_t MARKER = 1u << 31;

// Body into `dst`; returns its length, or 0 when compressing does not pay.
size_t compressBody(const uint8_t* in, size_t len, uint8_t* dst0, qlz_state_compress& st) {
    const int64_t last = int64_t(len) - 1;
    uint8_t* dst = dst0;
    uint8_t* cwordPtr = dst;
    dst += 4;
    uint32_t cword = MARKER;
    uint32_t literals = 0;
    int64_t src = 0;

    auto flushWord = [&]() {
        writeLE32(cwordPtr, (cword >> 1) | MARKER);
        cwordPtr = dst;
        dst += 4;
        cword = MARKER;
    };

    while (src <= last - 10) {
        if (cword & 1) {
            const int64_t written = dst - dst0;
            if (src > int64_t(len / 2) && written > src - src / 32) return 0;
            flushWord();
        }
        const uint32_t v = readLE32(in + src);
        const uint32_t h = hashOf(v);
        const uint32_t c = st.table[h].cache;
        const int64_t o = st.table[h].offset;
        st.table[h].cache = v;
        st.table[h].offset = uint32_t(src);

        bool match = false;
        if (((c ^ v) & 0xFFFFFF) == 0 && o != 0) {
            if (src - o > 2) {
                match = true;
            } else if (src == o + 1 && literals >= 3 && src > 3) {
                const uint8_t b = in[src - 3];
                match = true;
                for (int64_t i = src - 2; i <= src + 3; ++i)
                    if (in[i] != b) { match = false; break; }
            }
        }
        if (match) {
            cword = (cword >> 1) | MARKER;
            if (c == v) {
                int64_t mlen = 4;
                if (in[src + 4] == in[o + 4]) {
                    mlen = 5;
                    if (in[src + 5] == in[o + 5]) {
                        mlen = 6;
                        const int64_t limit = std::min<int64_t>(255, last - src - 3);
                        while (mlen < limit && in[src + mlen] == in[o + mlen]) ++mlen;
                    }
                }
                if (mlen < 18) {
                    writeLE16(dst, (h << 4) + uint32_t(mlen - 2));
                    dst += 2;
                } else {
                    writeLE16(dst, h << 4);
                    dst[2] = uint8_t(mlen);
                    dst += 3;
                }
                src += mlen;
            } else {
                writeLE16(dst, (h << 4) + 1);
                dst += 2;
                src += 3;
            }
            literals = 0;
        } else {
            *dst++ = in[src++];
            ++literals;
            cword >>= 1;
        }
    }
    while (src <= last) {
        if (cword & 1) flushWord();
        if (src <= last - 3) {
            const uint32_t v = readLE32(in + src);
            const uint32_t h = hashOf(v);
            st.table[h].cache = v;
            st.table[h].offset = uint32_t(src);
        }
        *dst++ = in[src++];
        cword >>= 1;
    }
    while ((cword & 1) != 1) cword >>= 1;
    writeLE32(cwordPtr, (cword >> 1) | MARKER);
    size_t bodyLen = size_t(dst - dst0);
    while (bodyLen < MIN_COMPRESSED_BODY) dst0[bodyLen++] = transportconstants::COMPRESSED_BODY_FILL;
    return bodyLen;
}

}  // namespace

size_t headerSize(const uint8_t* block, size_t blockLen) {
    if (blockLen < 1) return 0;
    const size_t h = (block[0] & 2) ? LONG_HEADER : SHORT_HEADER;
    return blockLen >= h ? h : 0;
}

size_t storedSize(const uint8_t* block, size_t blockLen) {
    const size_t h = headerSize(block, blockLen);
    if (h == 0) return 0;
    return h == LONG_HEADER ? readLE32(block + 1) : block[1];
}

size_t decompressedSize(const uint8_t* block, size_t blockLen) {
    const size_t h = headerSize(block, blockLen);
    if (h == 0) return 0;
    return h == LONG_HEADER ? readLE32(block + 5) : block[2];
}

size_t compressBlock(const uint8_t* in, size_t len, uint8_t* out, qlz_state_compress& state) {
    if (len == 0 || len > size_t(0xFFFFFFFFu) - COMPRESS_OVERHEAD) return 0;
    const size_t hdr = len < 216 ? SHORT_HEADER : LONG_HEADER;
    for (auto& e : state.table) e.offset = 0;
    size_t body = compressBody(in, len, out + hdr, state);
    bool compressed = body != 0;
    if (!compressed) {
        std::memcpy(out + hdr, in, len);
        body = len;
    }
    const size_t total = hdr + body;
    out[0] = uint8_t(0x44 | (hdr == LONG_HEADER ? 2 : 0) | (compressed ? 1 : 0));
    if (hdr == LONG_HEADER) {
        writeLE32(out + 1, uint32_t(total));
        writeLE32(out + 5, uint32_t(len));
    } else {
        out[1] = uint8_t(total);
        out[2] = uint8_t(len);
    }
    return total;
}

size_t decompressBlock(const uint8_t* block, size_t blockLen, uint8_t* out, size_t outCapacity,
                       qlz_state_decompress& st) {
    const size_t hdr = headerSize(block, blockLen);
    if (hdr == 0) return 0;
    if ((block[0] & 0xFC) != 0x44) return 0;  // level 1 with the format bit only
    const size_t stored = storedSize(block, blockLen);
    const size_t dsize = decompressedSize(block, blockLen);
    if (stored < hdr || stored > blockLen || dsize == 0 || dsize > outCapacity) return 0;

    if ((block[0] & 1) == 0) {
        // The announced size is copied from the body; only a size beyond the
        // body's bytes is corrupt (those bytes are not in the block).
        if (dsize > stored - hdr) return 0;
        std::memcpy(out, block + hdr, dsize);
        return dsize;
    }

    // Positions as signed offsets so every bound is an ordinary comparison.
    const int64_t S = int64_t(stored) - 1;  // last block byte
    const int64_t E = int64_t(dsize) - 1;   // last output byte
    int64_t src = int64_t(hdr);
    int64_t dst = 0;
    int64_t hashed = -1;  // last output position entered in the table
    uint32_t w = 1;

    for (;;) {
        if (w == 1) {
            if (src + 3 > S) return 0;
            w = readLE32(block + src);
            src += 4;
        }
        if (src + 3 > S) return 0;
        const uint32_t v = readLE32(block + src);
        if (w & 1) {
            w >>= 1;
            const uint32_t h = (v >> 4) & 0xFFF;
            const int64_t s = st.table[h];
            int64_t mlen;
            if (v & 0xF) {
                mlen = (v & 0xF) + 2;
                src += 2;
            } else {
                mlen = block[src + 2];
                src += 3;
            }
            if (s < 0 || s > dst - 3 || mlen > E - dst - 3) return 0;
            for (int64_t i = 0; i < mlen; ++i) out[dst + i] = out[s + i];
            const int64_t matchStart = dst;
            while (hashed < matchStart) {
                ++hashed;
                st.table[hash3(out + hashed)] = uint32_t(hashed);
            }
            dst += mlen;
            hashed = dst - 1;
        } else if (dst < E - 10) {
            int n = 0;
            while (n < 4 && ((w >> n) & 1) == 0) ++n;
            for (int i = 0; i < n; ++i) out[dst + i] = block[src + i];
            dst += n;
            src += n;
            w >>= n;
            while (hashed < dst - 3) {
                ++hashed;
                st.table[hash3(out + hashed)] = uint32_t(hashed);
            }
        } else {
            while (dst <= E) {
                if (w == 1) {
                    src += 4;
                    w = MARKER;
                }
                if (src > S) return 0;
                out[dst++] = block[src++];
                w >>= 1;
            }
            return dsize;
        }
    }
}

qlz_state_compress& threadCompressState() {
    thread_local std::unique_ptr<qlz_state_compress> state = std::make_unique<qlz_state_compress>();
    return *state;
}

qlz_state_decompress& threadDecompressState() {
    thread_local std::unique_ptr<qlz_state_decompress> state = std::make_unique<qlz_state_decompress>();
    return *state;
}

}  // namespace compressor
