// Compressed command blocks: exact layouts, round trips and refusal of
// corrupt blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/compressor.h"

using namespace compressor;

namespace {
std::vector<uint8_t> compress(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(in.size() + COMPRESS_OVERHEAD);
    qlz_state_compress st;
    const size_t n = compressBlock(in.data(), in.size(), out.data(), st);
    out.resize(n);
    return out;
}
std::vector<uint8_t> decompress(const std::vector<uint8_t>& block, size_t capacity) {
    std::vector<uint8_t> out(capacity);
    qlz_state_decompress st;
    const size_t n = decompressBlock(block.data(), block.size(), out.data(), out.size(), st);
    out.resize(n);
    return out;
}
std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
}  // namespace

TEST(Compressor, HundredRepeatedLettersGiveTheEighteenByteBlock) {
    const std::vector<uint8_t> in(100, 'a');
    // Header 45 12 64; control word: 4 literals, one match (bit 4), 4 literals,
    // end marker at bit 31: 0x80000010.
    // The long match of 92 bytes: hash of "aaa" = ((0x616161 >> 12) ^ 0x616161) & 0xFFF
    // = 0x616 ^ 0x161 = 0x777 -> value 0x7770 (LE 70 77), length byte 0x5c.
    const std::vector<uint8_t> expected = {0x45, 0x12, 0x64, 0x10, 0x00, 0x00, 0x80, 'a', 'a', 'a',
                                           'a',  0x70, 0x77, 0x5c, 'a',  'a',  'a',  'a'};
    const auto block = compress(in);
    EXPECT_EQ(block, expected);
    EXPECT_EQ(storedSize(block.data(), block.size()), 18u);
    EXPECT_EQ(decompressedSize(block.data(), block.size()), 100u);
    EXPECT_EQ(decompress(block, 100), in);
}

TEST(Compressor, OneByteInputIsATwelveByteCompressedBlock) {
    const auto block = compress({'x'});
    ASSERT_EQ(block.size(), 12u);
    EXPECT_EQ(block[0], 0x45);
    EXPECT_EQ(block[1], 12);
    EXPECT_EQ(block[2], 1);
    // One literal (bit 0 clear), end marker at bit 31.
    EXPECT_EQ(block[3], 0x00);
    EXPECT_EQ(block[6], 0x80);
    EXPECT_EQ(block[7], 'x');
    EXPECT_EQ(decompress(block, 1), std::vector<uint8_t>{'x'});
}

TEST(Compressor, HeaderSizeFollowsInputLength) {
    struct Case {
        size_t len;
        size_t header;
    } cases[] = {{1, 3}, {215, 3}, {216, 9}, {300, 9}};
    for (const auto& c : cases) {
        std::vector<uint8_t> in(c.len);
        for (size_t i = 0; i < c.len; ++i) in[i] = uint8_t("abcdefgh"[i % 8]);
        const auto block = compress(in);
        ASSERT_FALSE(block.empty());
        EXPECT_EQ((block[0] & 2) != 0, c.header == 9) << c.len;
        EXPECT_EQ(headerSize(block.data(), block.size()), c.header) << c.len;
        EXPECT_EQ(storedSize(block.data(), block.size()), block.size()) << c.len;
        EXPECT_EQ(decompress(block, c.len), in) << c.len;
    }
}

TEST(Compressor, IncompressibleInputIsStored) {
    // 600 bytes in which no 3-byte sequence repeats: a de Bruijn-like walk.
    std::vector<uint8_t> in;
    std::mt19937 rng(7);
    std::vector<bool> seen(1 << 24);
    in.push_back(0);
    in.push_back(1);
    while (in.size() < 600) {
        for (;;) {
            const uint8_t b = uint8_t(rng());
            const uint32_t key = (uint32_t(in[in.size() - 2]) << 16) | (uint32_t(in.back()) << 8) | b;
            if (seen[key]) continue;
            seen[key] = true;
            in.push_back(b);
            break;
        }
    }
    const auto block = compress(in);
    ASSERT_EQ(block.size(), 609u);
    EXPECT_EQ(block[0], 0x46);
    EXPECT_EQ(storedSize(block.data(), block.size()), 609u);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), block.begin() + 9));
    EXPECT_EQ(decompress(block, 600), in);
}

TEST(Compressor, RoundTripsTypicalCommandTexts) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "cid=" + std::to_string(i) + " channel_name=Room\\s" + std::to_string(i * 7) + " channel_order=0|";
    for (size_t len : std::vector<size_t>{11, 12, 40, 500, 501, 4096, text.size()}) {
        const auto in = bytesOf(text.substr(0, len));
        const auto block = compress(in);
        ASSERT_FALSE(block.empty());
        EXPECT_EQ(decompress(block, in.size()), in) << len;
    }
}

TEST(Compressor, EmptyInputIsRefused) {
    uint8_t out[400];
    qlz_state_compress st;
    EXPECT_EQ(compressBlock(nullptr, 0, out, st), 0u);
}

TEST(Compressor, CorruptBlocksDecompressToZero) {
    const std::vector<uint8_t> good = compress(std::vector<uint8_t>(100, 'a'));
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        size_t capacity;
    };
    auto with = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<Case> cases = {
        {"stored size one short", with(1, 17), 100},
        {"stored size beyond the bytes given", with(1, 40), 100},
        {"announced size beyond the buffer", with(2, 101), 100},
        {"block cut short", truncated, 100},
        // Match length byte 0x5d: 93 bytes would run past E - 3.
        {"match past the end", with(13, 0x5d), 100},
        // Hash 0x000 has no entry yet (offset 0 <= dst - 3 is fine), so use a
        // short match right after the control word instead: it points to
        // position 0 while dst is 0 (after dst - 3).
        {"match before any output", std::vector<uint8_t>{0x45, 12, 20, 0x01, 0, 0, 0x80, 0x11, 0x00, 0, 0, 0}, 20},
        {"not a level-1 block", with(0, 0x49), 100},
        {"stored body shorter than announced", std::vector<uint8_t>{0x44, 5, 3, 'a', 'b'}, 3},
        {"empty", {}, 10},
        {"header only", std::vector<uint8_t>{0x45}, 10},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out(c.capacity + 1, 0xEE);
        qlz_state_decompress st;
        EXPECT_EQ(decompressBlock(c.block.data(), c.block.size(), out.data(), c.capacity, st), 0u) << c.name;
        EXPECT_EQ(out[c.capacity], 0xEE) << c.name;  // never written past the capacity
    }
}

TEST(Compressor, StoredBlockGivesItsAnnouncedSize) {
    // The announced size is taken from the body, also when the body holds more.
    EXPECT_EQ(decompress({0x44, 6, 3, 'a', 'b', 'c'}, 3), bytesOf("abc"));
    EXPECT_EQ(decompress({0x44, 6, 2, 'a', 'b', 'c'}, 2), bytesOf("ab"));
    std::vector<uint8_t> longHeader = {0x46, 12, 0, 0, 0, 1, 0, 0, 0, 'x', 'y', 'z'};
    EXPECT_EQ(decompress(longHeader, 1), bytesOf("x"));
}
