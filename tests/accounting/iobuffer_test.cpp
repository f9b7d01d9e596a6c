/*
 * Pins down the byte format and cursor rules of IOBuffer, plus the behaviour of the exceptions it
 * throws. Expected bytes are written out by hand, and reading tests start from such bytes rather
 * than from the writer's output, so an error made alike in reader and writer still shows. The
 * failure tests also check where the cursor stands afterwards, since callers can observe how much
 * was consumed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "accounting/iobuffer.h"
#include "accounting/vmxaexception.h"

using namespace Vocamesh3Accounting;

namespace {

std::vector<uint8_t> bytesOf(const IOBuffer& b) { return std::vector<uint8_t>(b.data(), b.data() + b.size()); }

// The bytes are copied behind the cursor's back, so it stays at 0 and the first read begins at the
// first byte. The empty case must skip the copy because data() is null then, and memcpy must not
// be given a null pointer.
IOBuffer::Ptr bufferWith(const std::vector<uint8_t>& bytes) {
    auto b = IOBuffer::create(bytes.size());
    if (!bytes.empty()) std::memcpy(b->data(), bytes.data(), bytes.size());
    return b;
}

struct VarCase {
    uint32_t value;
    std::vector<uint8_t> bytes;
};

// The values sit on both sides of the points where one more byte is needed. Seven bits go into
// each byte, lowest first, with the top bit set while more follow: 300 gives 0x2C with the top bit
// set, 0xAC, then 300 >> 7 = 2.
const VarCase kVarCases[] = {
    {0, {0x00}},
    {127, {0x7F}},
    {128, {0x80, 0x01}},
    {300, {0xAC, 0x02}},
    {16383, {0xFF, 0x7F}},
    {16384, {0x80, 0x80, 0x01}},
    {4294967295u, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
};

}  // namespace

TEST(IOBuffer, VarUInt32EncodesAndDecodesTheWireExamples) {
    for (const VarCase& c : kVarCases) {
        auto w = IOBuffer::create();
        w->writeVarUInt32(c.value);
        EXPECT_EQ(bytesOf(*w), c.bytes) << c.value;
        auto r = bufferWith(c.bytes);
        EXPECT_EQ(r->readVarUInt32(), c.value);
        EXPECT_EQ(r->position(), static_cast<int32_t>(c.bytes.size()));
    }
}

TEST(IOBuffer, VarUInt32LongerThanFiveBytesIsConsumedAndKeepsThe32Bits) {
    // The sixth byte ends the number, so 0x42 must stay unread. Its bit would land at position 35,
    // beyond the 32 that are kept.
    auto r = bufferWith({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x42});
    EXPECT_EQ(r->readVarUInt32(), 4294967295u);
    EXPECT_EQ(r->position(), 6);
}

TEST(IOBuffer, UInt32IsLittleEndian) {
    auto w = IOBuffer::create();
    w->writeUInt32(300);
    EXPECT_EQ(bytesOf(*w), (std::vector<uint8_t>{0x2C, 0x01, 0x00, 0x00}));
    auto r = bufferWith({0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(r->readUInt32(), 0x12345678u);
}

TEST(IOBuffer, EmptyStringIsOneZeroByteBothWays) {
    auto w = IOBuffer::create();
    w->writeString("");
    EXPECT_EQ(bytesOf(*w), (std::vector<uint8_t>{0x00}));
    auto r = bufferWith({0x00, 0x55});
    EXPECT_EQ(r->readString(), "");
    EXPECT_EQ(r->position(), 1);
}

TEST(IOBuffer, StringCarriesBytesUnchanged) {
    // The length 7 is passed explicitly because the text contains a zero byte; built from the
    // literal alone, the string would stop after five bytes.
    std::string s("K\xC3\xB6ln\0x", 7);
    auto w = IOBuffer::create();
    w->writeString(s);
    EXPECT_EQ(bytesOf(*w), (std::vector<uint8_t>{0x07, 'K', 0xC3, 0xB6, 'l', 'n', 0x00, 'x'}));
    w->setPosition(0);
    EXPECT_EQ(w->readString(), s);
}

TEST(IOBuffer, ReadsPastTheEndThrowAndConsumeOnlyFinishedParts) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // A string's length prefix counts as a finished part: with 0x05, 'a', 'b' the cursor stops
        // at 1, after the prefix. Fixed-size reads leave it where it was.
        int expectedPosition;
        void (*read)(IOBuffer&);
    };
    const Case cases[] = {
        {"u32 with three bytes", {1, 2, 3}, 0, [](IOBuffer& b) { b.readUInt32(); }},
        {"int8 of nothing", {}, 0, [](IOBuffer& b) { b.readInt8(); }},
        {"string longer than data", {0x05, 'a', 'b'}, 1, [](IOBuffer& b) { b.readString(); }},
        {"string with a huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}, 5, [](IOBuffer& b) { b.readString(); }},
        {"var running off the end", {0x80, 0x80}, 2, [](IOBuffer& b) { b.readVarUInt32(); }},
        {"bytes beyond the end", {1, 2}, 0,
         [](IOBuffer& b) {
             uint8_t d[3];
             b.readBytes(d, 3);
         }},
    };
    for (const Case& c : cases) {
        auto b = bufferWith(c.bytes);
        try {
            c.read(*b);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const VMXAIOBufferException& e) {
            EXPECT_STREQ(e.what(), "Read beyond eof") << c.what;
        }
        EXPECT_EQ(b->position(), c.expectedPosition) << c.what;
    }
}

TEST(IOBuffer, ReadCheckDoesNotWrapForHugeCounts) {
    auto b = bufferWith({1, 2, 3, 4});
    b->setPosition(2);
    uint8_t d[4];
    // Position 2 plus this count wraps round to 0, so a check of the form position + count <= size
    // would wrongly let the read through.
    EXPECT_THROW(b->readBytes(d, SIZE_MAX - 1), VMXAIOBufferException);
    EXPECT_EQ(b->position(), 2);
}

TEST(IOBuffer, CursorOutsideTheDataNeverReads) {
    auto b = bufferWith({1, 2, 3, 4});
    // Setting such a position is allowed and does not throw; the read is what fails.
    b->setPosition(-2);
    EXPECT_THROW(b->readInt8(), VMXAIOBufferException);
    b->setPosition(9);
    EXPECT_THROW(b->readInt8(), VMXAIOBufferException);
}

TEST(IOBuffer, OverwritingTheLengthPlaceholderKeepsTheSize) {
    auto b = IOBuffer::create(20);
    b->setPosition(0);
    // 20 - 4 = 16, stored as 0x10 in the first byte: the length written leaves out its own four
    // bytes.
    b->writeUInt32(static_cast<uint32_t>(b->size() - 4));
    EXPECT_EQ(b->size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(b->data(), b->data() + 4), (std::vector<uint8_t>{0x10, 0, 0, 0}));
}

TEST(IOBuffer, WritingBeyondTheEndLeavesAZeroGap) {
    auto b = IOBuffer::create();
    b->setPosition(10);
    b->writeUInt8(1);
    std::vector<uint8_t> expected(10, 0);
    expected.push_back(1);
    EXPECT_EQ(bytesOf(*b), expected);
}

TEST(IOBuffer, CreateWithCountGivesZeroBytes) {
    auto b = IOBuffer::create(4);
    EXPECT_EQ(b->size(), 4u);
    EXPECT_EQ(b->position(), 0);
    EXPECT_EQ(b->readUInt32(), 0u);
    auto empty = IOBuffer::create();
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->data(), nullptr);
}

TEST(IOBuffer, ExceptionFamilyIsCaughtThroughItsBases) {
    try {
        throw VMXAIOBufferException("Read beyond eof");
    } catch (const VMXAException& e) {
        EXPECT_STREQ(e.what(), "Read beyond eof");
    }
    try {
        throw VMXANetworkException("Illegal port number: 0", 0);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Illegal port number: 0");
    }
    VMXANetworkException original("copy me", 7);
    // The copy must keep both the message and the error code.
    VMXANetworkException copy = original;
    EXPECT_STREQ(copy.what(), "copy me");
    EXPECT_EQ(copy.errorCode(), 7);
}
