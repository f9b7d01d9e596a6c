#include "common/commandtext.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kEscapeSet[] = "\\/ |\a\b\f\n\r\t\v";
constexpr size_t kEscapeSetSize = sizeof kEscapeSet - 1;  // the zero byte is not a member

struct EscapeTables {
    std::array<const char*, 128> escape{};
    std::array<char, 128> unescape{};
    std::array<bool, 256> special{};
    EscapeTables() {
        for (auto& e : escape) e = "";
        escape['\\'] = "\\\\";
        escape['/'] = "\\/";
        escape[' '] = "\\s";
        escape['|'] = "\\p";
        escape['\a'] = "\\a";
        escape['\b'] = "\\b";
        escape['\f'] = "\\f";
        escape['\n'] = "\\n";
        escape['\r'] = "\\r";
        escape['\t'] = "\\t";
        escape['\v'] = "\\v";
        for (size_t i = 0; i < unescape.size(); ++i) unescape[i] = static_cast<char>(i);
        unescape['a'] = '\a';
        unescape['b'] = '\b';
        unescape['f'] = '\f';
        unescape['n'] = '\n';
        unescape['p'] = '|';
        unescape['r'] = '\r';
        unescape['s'] = ' ';
        unescape['t'] = '\t';
        unescape['v'] = '\v';
        for (size_t i = 0; i < kEscapeSetSize; ++i) special[static_cast<unsigned char>(kEscapeSet[i])] = true;
    }
};

const EscapeTables& tables() {
    static const EscapeTables t;
    return t;
}

// Byte at a time: src[i..n) escaped to dst; returns the end.
char* writeScalar(const char* src, size_t n, size_t i, char* dst) {
    const auto& esc = tables().escape;
    const auto& special = tables().special;
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(src[i]);
        if (special[c]) {
            dst[0] = esc[c][0];
            dst[1] = esc[c][1];
            dst += 2;
        } else {
            *dst++ = static_cast<char>(c);
        }
    }
    return dst;
}

// Which code does the work: the best the processor offers, unless a test
// asks for another one.
std::atomic<int> g_forcedPath{static_cast<int>(CommandTextPath::Best)};

bool hasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return has;
#else
    return false;
#endif
}

CommandTextPath activePath() {
    const auto forced = static_cast<CommandTextPath>(g_forcedPath.load(std::memory_order_relaxed));
    if (forced != CommandTextPath::Best) return forced;
    if (hasAvx2()) return CommandTextPath::AVX2;
#if defined(__SSE2__)
    return CommandTextPath::SSE2;
#else
    return CommandTextPath::Scalar;
#endif
}

// ---------------------------------------------------------------------------
// Counting: the escaped form is the text plus one byte per member, so it is
// sized exactly before anything is written.

struct Count {
    size_t specials = 0;
    size_t first = std::string_view::npos;
};

Count countScalar(const char* src, size_t n, size_t from, Count c) {
    const auto& special = tables().special;
    for (size_t i = from; i < n; ++i) {
        if (!special[static_cast<unsigned char>(src[i])]) continue;
        if (c.first == std::string_view::npos) c.first = i;
        ++c.specials;
    }
    return c;
}

#if defined(__SSE2__)
// The escape set is the control characters 0x07..0x0D plus four printable
// bytes, so sixteen bytes can be tested at once.
inline unsigned specialMask(__m128i v) {
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(v, _mm_set1_epi8('/'))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('|'))));
    // Range test 0x07 <= c <= 0x0D: c - 7 wraps, so only those bytes land in
    // 0..6, which is where min(c - 7, 6) equals c - 7.
    const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(0x07));
    const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(0x0D - 0x07)), shifted);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(hit, inRange)));
}

Count countSse2(const char* src, size_t n) {
    Count c;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const unsigned mask = specialMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        if (mask == 0) continue;
        if (c.first == std::string_view::npos) c.first = i + static_cast<size_t>(__builtin_ctz(mask));
        c.specials += static_cast<size_t>(__builtin_popcount(mask));
    }
    return countScalar(src, n, i, c);
}

// Escapes src[first..n) to dst, which has room up to dstEnd (at least the
// escaped form); returns the end.
char* writeSse2(const char* src, size_t n, size_t first, char* dst, char* dstEnd) {
    const auto& esc = tables().escape;
    size_t i = first;
    // Fixed sixteen-byte chunks: the runs between members are copied as whole
    // chunk stores (the bytes past a run are overwritten by what follows), so
    // no load waits for the position found in the chunk before it. A chunk
    // writes at most 32 bytes plus 16 of overhang, and its loads stay inside
    // the text while sixteen bytes follow it.
    while (i + 32 <= n && dst + 48 <= dstEnd) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        unsigned mask = specialMask(v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
        if (mask == 0) {
            dst += 16;
            i += 16;
            continue;
        }
        unsigned from = 0;
        do {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
            mask &= mask - 1;
            if (from != 0)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + from)));
            dst += k - from;
            const char* seq = esc[static_cast<unsigned char>(src[i + k])];
            dst[0] = seq[0];
            dst[1] = seq[1];
            dst += 2;
            from = k + 1;
        } while (mask != 0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + from)));
        dst += 16 - from;
        i += 16;
    }
    return writeScalar(src, n, i, dst);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// For each mask of members among eight bytes: the byte shuffle that spreads
// them over 8 + popcount(mask) output bytes. It reads a sixteen-byte group
// whose low half holds the eight bytes with each member replaced by its
// escape letter and whose high half holds backslashes: a member takes a
// backslash (index 8), then its letter.
struct Expansion {
    alignas(16) uint8_t shuffle[256][16];
    Expansion() {
        for (unsigned m = 0; m < 256; ++m) {
            unsigned out = 0;
            // Past the group's output: overwritten by the next group's store.
            for (unsigned j = 0; j < 16; ++j) shuffle[m][j] = 8;
            for (unsigned b = 0; b < 8; ++b) {
                if (m & (1u << b)) shuffle[m][out++] = 8;
                shuffle[m][out++] = static_cast<uint8_t>(b);
            }
        }
    }
};

const Expansion& expansion() {
    static const Expansion e;
    return e;
}

// For each sixteen bytes with at most two members: the shuffle over both
// lanes of a 32-byte register that spreads them to 16 + members bytes, a
// backslash (an index with the top bit set) before each member. Entries are
// found by a multiplicative hash of the sixteen-bit mask, distinct for
// every mask of at most two bits.
constexpr uint32_t kPairHash = 0x6cac6d9fu;
inline uint32_t pairSlot(uint32_t mask16) { return (mask16 * kPairHash) >> 23; }
// The entry's byte offset in the table.
inline size_t pairEntry(uint32_t mask16) { return ((mask16 * kPairHash) >> 18) & ~size_t{31}; }
struct PairExpansion {
    alignas(32) uint8_t shuffle[512][32];
    PairExpansion() {
        for (unsigned a = 0; a <= 16; ++a)
            for (unsigned b = a; b <= 16; ++b) {
                if (b == a && a != 16) continue;
                const uint32_t m = (a < 16 ? 1u << a : 0u) | (b < 16 ? 1u << b : 0u);
                uint8_t* entry = shuffle[pairSlot(m)];
                for (unsigned j = 0; j < 32; ++j) entry[j] = 0x80;
                unsigned out = 0;
                for (unsigned j = 0; j < 16; ++j) {
                    if (m & (1u << j)) entry[out++] = 0x80;
                    entry[out++] = static_cast<uint8_t>(j);
                }
            }
    }
};
const PairExpansion& pairExpansion() {
    static const PairExpansion e;
    return e;
}

// The constants of the thirty-two-byte form, made once per call rather
// than once per step.
struct Avx2Constants {
    __m256i lowNibbles, highNibbles, nibble, lowLetters, highLetters;
    __m256i backslashes;
};

__attribute__((target("avx2,popcnt"))) inline Avx2Constants avx2Constants() {
    Avx2Constants c;
    // Members by nibbles: a byte is one when the classes of its low and its
    // high nibble share a bit. Bit 0: 0x07..0x0D; bit 1: 0x20 and 0x2F;
    // bit 2: 0x5C and 0x7C. Bytes of 0x80 and above have no high-nibble class.
    c.lowNibbles = _mm256_setr_epi8(2, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 5, 1, 0, 2,  //
                                    2, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 5, 1, 0, 2);
    c.highNibbles = _mm256_setr_epi8(1, 0, 2, 0, 0, 4, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                     1, 0, 2, 0, 0, 4, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0);
    c.nibble = _mm256_set1_epi8(0x0F);
    // Escape letters by nibbles, meaningful at members only: the letter is
    // lowLetters[low nibble] ^ highLetters[high nibble]. The low table holds
    // the letters of 0x07..0x0D, 's' for 0x20 and '/' for 0x2F; the high one
    // turns the 'f' of 0x0C into the backslash of 0x5C and the 'p' of 0x7C.
    constexpr char kF = 'f';
    c.lowLetters = _mm256_setr_epi8('s', 0, 0, 0, 0, 0, 0, 'a', 'b', 't', 'n', 'v', kF, 'r', 0, '/',  //
                                    's', 0, 0, 0, 0, 0, 0, 'a', 'b', 't', 'n', 'v', kF, 'r', 0, '/');
    c.highLetters = _mm256_setr_epi8(0, 0, 0, 0, 0, kF ^ '\\', 0, kF ^ 'p', 0, 0, 0, 0, 0, 0, 0, 0,  //
                                     0, 0, 0, 0, 0, kF ^ '\\', 0, kF ^ 'p', 0, 0, 0, 0, 0, 0, 0, 0);
    c.backslashes = _mm256_set1_epi8('\\');
    return c;
}

struct Scan32 {
    unsigned mask;      // the members among the 32 bytes, one bit each
    __m256i low, high;  // their nibbles
    __m256i plain;      // 0xFF for each byte that is not a member
};

__attribute__((target("avx2,popcnt"))) inline Scan32 scan32(__m256i v, const Avx2Constants& c) {
    Scan32 s;
    s.low = _mm256_and_si256(v, c.nibble);
    s.high = _mm256_and_si256(_mm256_srli_epi16(v, 4), c.nibble);
    const __m256i classes =
        _mm256_and_si256(_mm256_shuffle_epi8(c.lowNibbles, s.low), _mm256_shuffle_epi8(c.highNibbles, s.high));
    s.plain = _mm256_cmpeq_epi8(classes, _mm256_setzero_si256());
    s.mask = ~static_cast<unsigned>(_mm256_movemask_epi8(s.plain));
    return s;
}

__attribute__((target("avx2,popcnt"))) Count countAvx2(const char* src, size_t n) {
    const Avx2Constants k = avx2Constants();
    Count c;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const unsigned mask = scan32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), k).mask;
        if (mask == 0) continue;
        if (c.first == std::string_view::npos) c.first = i + static_cast<size_t>(__builtin_ctz(mask));
        c.specials += static_cast<size_t>(__builtin_popcount(mask));
    }
    return countScalar(src, n, i, c);
}

// One group of eight bytes, spread by the table entry at byte offset
// `entry` (sixteen times its mask): sixteen bytes stored at dst,
// 8 + popcount(mask) of them meant.
__attribute__((target("avx2,popcnt"))) inline void expandGroup(__m128i group, uint64_t entry, char* dst,
                                                               const Expansion& e) {
    const __m128i shuffle =
        _mm_load_si128(reinterpret_cast<const __m128i*>(reinterpret_cast<const uint8_t*>(e.shuffle) + entry));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(group, shuffle));
}

// Escapes the 32 bytes at src to dst (at most 64 bytes written); returns
// the end of what they became.
__attribute__((target("avx2,popcnt"), always_inline)) inline char* escapeStepAvx2(const char* src, char* dst,
                                                                   const Avx2Constants& c, const Expansion& e,
                                                                   const PairExpansion& pe) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const Scan32 s = scan32(v, c);
    const uint32_t mask = s.mask;
    if (mask == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
        return dst + 32;
    }
    // Members replaced by their letters (bytes elsewhere unchanged).
    const __m256i letters =
        _mm256_xor_si256(_mm256_shuffle_epi8(c.lowLetters, s.low), _mm256_shuffle_epi8(c.highLetters, s.high));
    const __m256i t = _mm256_blendv_epi8(letters, v, s.plain);
    const uint32_t lowMask = mask & 0xFFFFu;
    const uint32_t highMask = mask >> 16;
    const size_t lowCount = static_cast<size_t>(_mm_popcnt_u32(lowMask));
    const size_t highCount = static_cast<size_t>(_mm_popcnt_u32(highMask));
    // At most two members in each half of sixteen bytes (counts + 13 stay
    // below 16): each half is one shuffle of itself, copied to both lanes,
    // and one store of 32 bytes.
    if (__builtin_expect(((lowCount + 13) | (highCount + 13)) < 16, 1)) {
        const auto* pairs = &pe.shuffle[0][0];
        const __m256i lowShuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs + pairEntry(lowMask)));
        const __m256i highShuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs + pairEntry(highMask)));
        const __m256i low = _mm256_permute4x64_epi64(t, 0x44);
        const __m256i high = _mm256_permute4x64_epi64(t, 0xEE);
        // Indices with the top bit set are the backslashes.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                            _mm256_blendv_epi8(_mm256_shuffle_epi8(low, lowShuffle), c.backslashes, lowShuffle));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 16 + lowCount),
                            _mm256_blendv_epi8(_mm256_shuffle_epi8(high, highShuffle), c.backslashes, highShuffle));
        return dst + 32 + lowCount + highCount;
    }
    // Denser text: four groups of eight bytes, spread by table. Groups 0
    // and 2 (one per lane) and 1 and 3 are each put beside eight
    // backslashes.
    const __m256i even = _mm256_unpacklo_epi64(t, c.backslashes);
    const __m256i odd = _mm256_unpackhi_epi64(t, c.backslashes);
    // The table offsets of the four groups: their masks times sixteen.
    // Each group's place follows from the masks alone (a shift leaves a
    // popcount as it is), so the four stores do not wait for one another.
    const uint64_t entries = static_cast<uint64_t>(mask) << 4;
    const uint64_t e0 = entries & 0xFF0u;
    const uint64_t e1 = (entries >> 8) & 0xFF0u;
    const uint64_t e2 = (entries >> 16) & 0xFF0u;
    const uint64_t e3 = (entries >> 24) & 0xFF0u;
    const size_t p1 = 8 + static_cast<size_t>(_mm_popcnt_u64(e0));
    const size_t p2 = 16 + lowCount;
    const size_t p3 = p2 + 8 + static_cast<size_t>(_mm_popcnt_u64(e2));
    expandGroup(_mm256_castsi256_si128(even), e0, dst, e);
    expandGroup(_mm256_castsi256_si128(odd), e1, dst + p1, e);
    expandGroup(_mm256_extracti128_si256(even, 1), e2, dst + p2, e);
    expandGroup(_mm256_extracti128_si256(odd, 1), e3, dst + p3, e);
    return dst + 32 + lowCount + highCount;
}

// Escapes src[i..n) to dst, which has room up to dstEnd; returns the end.
__attribute__((target("avx2,popcnt"))) char* writeAvx2(const char* src, size_t n, size_t i, char* dst,
                                                       char* dstEnd) {
    const Avx2Constants c = avx2Constants();
    const Expansion& e = expansion();
    const PairExpansion& pe = pairExpansion();
    // Thirty-two bytes per step (two per round while there are enough), a
    // step writing at most 64 bytes. While 64 bytes of text are left, at
    // least as much room is (the result is never shorter than the text), so
    // only the last steps test the room.
    for (; i + 96 <= n; i += 64) {
        dst = escapeStepAvx2(src + i, dst, c, e, pe);
        dst = escapeStepAvx2(src + i + 32, dst, c, e, pe);
    }
    for (; i + 64 <= n; i += 32) dst = escapeStepAvx2(src + i, dst, c, e, pe);
    for (; i + 32 <= n && dst + 64 <= dstEnd; i += 32) dst = escapeStepAvx2(src + i, dst, c, e, pe);
    return writeScalar(src, n, i, dst);
}
#endif

Count countSpecials(std::string_view text, CommandTextPath path) {
    switch (path) {
#if defined(__x86_64__) || defined(__i386__)
        case CommandTextPath::AVX2: return countAvx2(text.data(), text.size());
#endif
#if defined(__SSE2__)
        case CommandTextPath::SSE2: return countSse2(text.data(), text.size());
#endif
        default: return countScalar(text.data(), text.size(), 0, Count{});
    }
}

// Escapes text[from..) to dst, which has room up to dstEnd (at least the
// escaped form); returns the end.
char* writeEscapedFrom(std::string_view text, size_t from, char* dst, char* dstEnd, CommandTextPath path) {
    switch (path) {
#if defined(__x86_64__) || defined(__i386__)
        case CommandTextPath::AVX2: return writeAvx2(text.data(), text.size(), from, dst, dstEnd);
#endif
#if defined(__SSE2__)
        case CommandTextPath::SSE2: return writeSse2(text.data(), text.size(), from, dst, dstEnd);
#endif
        default: return writeScalar(text.data(), text.size(), from, dst);
    }
}

// Writes the escaped form of the whole text to dst (exactly
// text.size() + count.specials bytes).
void writeEscaped(std::string_view text, const Count& count, char* dst, CommandTextPath path) {
    if (count.first != 0) std::memcpy(dst, text.data(), count.first);
    writeEscapedFrom(text, count.first, dst + count.first, dst + text.size() + count.specials, path);
}

// ---------------------------------------------------------------------------
// Unescaping. The result is never longer than the text.

// Unescapes src[i..n) to dst; returns the end.
char* unescapeScalar(const char* src, size_t n, size_t i, char* dst) {
    const auto& un = tables().unescape;
    while (i < n) {
        if (src[i] != '\\') {
            *dst++ = src[i++];
            continue;
        }
        // A trailing lone backslash is dropped; so is a backslash with a byte
        // of 0x80 or above, together with that byte.
        if (i + 1 < n) {
            const auto next = static_cast<unsigned char>(src[i + 1]);
            if (next < 0x80) *dst++ = un[next];
        }
        i += 2;
    }
    return dst;
}

#if defined(__SSE2__)
// Sixteen-byte chunks; runs between backslashes are copied as whole chunk
// stores. `skip` is 1 when the previous chunk's last backslash took this
// chunk's first byte as the escaped one. The loop leaves 32 bytes of text
// and of room (`dstEnd`) to the scalar tail.
char* unescapeSse2(const char* src, size_t n, char* dst, char* dstEnd) {
    const auto& un = tables().unescape;
    const __m128i backslash = _mm_set1_epi8('\\');
    size_t i = 0;
    unsigned skip = 0;
    while (i + 32 <= n && dst + 32 <= dstEnd) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash)));
        unsigned from = skip;
        mask &= ~((1u << from) - 1u);
        if (mask == 0 && from == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
            dst += 16;
            i += 16;
            continue;
        }
        while (mask != 0) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + from)));
            dst += k - from;
            // Inside the text: chunks stop sixteen bytes before its end. A
            // byte of 0x80 or above is dropped with its backslash.
            const auto next = static_cast<unsigned char>(src[i + k + 1]);
            if (next < 0x80) *dst++ = un[next];
            from = k + 2;
            mask = from >= 16 ? 0u : mask & ~((1u << from) - 1u);
        }
        if (from < 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + from)));
            dst += 16 - from;
            skip = 0;
        } else {
            skip = from - 16;
        }
        i += 16;
    }
    return unescapeScalar(src, n, i + skip, dst);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// As the sixteen-byte form, with plain runs of 32 bytes copied at once: one
// chunk of 32 bytes at src + i, `skip` as there. Returns the new end of the
// output.
__attribute__((target("avx2,popcnt"), always_inline)) inline char* unescapeChunkAvx2(const char* src, size_t i,
                                                                                  char* dst, unsigned& skip,
                                                                                  const char* un) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\'))));
    unsigned from = skip;
    mask &= ~((uint32_t{1} << from) - 1u);
    if (mask == 0 && from == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
        return dst + 32;
    }
    while (mask != 0) {
        const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + from)));
        dst += k - from;
        const auto next = static_cast<unsigned char>(src[i + k + 1]);
        if (next < 0x80) *dst++ = un[next];
        from = k + 2;
        mask = from >= 32 ? 0u : mask & ~((uint32_t{1} << from) - 1u);
    }
    if (from < 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + from)));
        dst += 32 - from;
        skip = 0;
    } else {
        skip = from - 32;
    }
    return dst;
}

// Two chunks per round while there are enough; a chunk reads up to 64
// bytes from its start and writes up to 64 bytes from the output's end.
__attribute__((target("avx2,popcnt"))) char* unescapeAvx2(const char* src, size_t n, char* dst, char* dstEnd) {
    const char* un = tables().unescape.data();
    size_t i = 0;
    unsigned skip = 0;
    for (; i + 96 <= n && dst + 96 <= dstEnd; i += 64) {
        dst = unescapeChunkAvx2(src, i, dst, skip, un);
        dst = unescapeChunkAvx2(src, i + 32, dst, skip, un);
    }
    for (; i + 64 <= n && dst + 64 <= dstEnd; i += 32) dst = unescapeChunkAvx2(src, i, dst, skip, un);
    return unescapeScalar(src, n, i + skip, dst);
}
#endif

}  // namespace

bool forceCommandTextPathForTesting(CommandTextPath path) {
    bool available = true;
    switch (path) {
        case CommandTextPath::AVX2: available = hasAvx2(); break;
#if !defined(__SSE2__)
        case CommandTextPath::SSE2: available = false; break;
#endif
        default: break;
    }
    if (available) g_forcedPath.store(static_cast<int>(path), std::memory_order_relaxed);
    return available;
}

std::string escapeCommandText(std::string_view text) {
    const CommandTextPath path = activePath();
    const Count count = countSpecials(text, path);
    if (count.specials == 0) return std::string(text);
    std::string out;
    out.resize(text.size() + count.specials);
    writeEscaped(text, count, out.data(), path);
    return out;
}

const std::string& escapeCommandTextInto(const std::string& text, std::string& scratch) {
    const CommandTextPath path = activePath();
    const Count count = countSpecials(text, path);
    if (count.specials == 0) return text;
    const size_t base = scratch.size();
    scratch.reserve(base + 2 * text.size());
    scratch.resize(base + text.size() + count.specials);
    writeEscaped(text, count, scratch.data() + base, path);
    return scratch;
}

size_t escapeCommandTextTo(std::string_view text, char* out) {
    // The caller's room is twice the text, so nothing needs counting first:
    // one pass scans and writes.
    const char* end = writeEscapedFrom(text, 0, out, out + 2 * text.size(), activePath());
    return static_cast<size_t>(end - out);
}

size_t unescapeCommandTextTo(std::string_view text, char* out) {
    if (text.empty()) return 0;
    const size_t n = text.size();
    char* end = out;
    switch (activePath()) {
#if defined(__x86_64__) || defined(__i386__)
        case CommandTextPath::AVX2: end = unescapeAvx2(text.data(), n, out, out + n); break;
#endif
#if defined(__SSE2__)
        case CommandTextPath::SSE2: end = unescapeSse2(text.data(), n, out, out + n); break;
#endif
        default: end = unescapeScalar(text.data(), n, 0, out); break;
    }
    return static_cast<size_t>(end - out);
}

std::string unescapeCommandText(const char* data, size_t length) {
    std::string out;
    if (data == nullptr || length == 0) return out;
    unescapeCommandTextInto(std::string_view(data, length), out);
    return out;
}

void unescapeCommandTextInto(std::string_view text, std::string& out) {
    out.clear();
    if (text.empty()) return;
    // Sized once for the longest result (the text itself), written in place
    // and cut to what was written.
    out.resize(text.size());
    out.resize(unescapeCommandTextTo(text, out.data()));
}

std::string popPathSegment(std::string& path) {
    size_t pos = 0;
    size_t end = std::string::npos;
    while (pos < path.size()) {
        const char c = path[pos];
        if (c == '\\') {
            if (pos + 1 < path.size() && (path[pos + 1] == '"' || path[pos + 1] == '/' || path[pos + 1] == '\\'))
                pos += 2;
            else
                pos += 1;
            continue;
        }
        if (c == '/') {
            end = pos;
            break;
        }
        ++pos;
    }
    const size_t levelLength = end == std::string::npos ? path.size() : end;
    std::string level = unescapeCommandText(path.data(), levelLength);
    path.erase(0, end == std::string::npos ? path.size() : end + 1);
    return level;
}
