/*
 * Checks a byte ring buffer by turning the one or two regions it hands out into offsets from its
 * storage, so a test can see exactly where data lies and where it splits. Bytes go in through
 * write, or through beginWrite followed by endWrite, and read returns pointers into the storage.
 * Later tests freeze the buffer, after which reads cycle over the held bytes, and then check how
 * misuse is reported.
 */
#include "common/genericringbuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/log/log.h"
#include "tests/common/log/capturesink.h"

namespace {

struct Pieces {
    int32_t firstOffset, firstLength, secondOffset, secondLength;
    bool operator==(const Pieces&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pieces& p) {
    return os << "{" << p.firstOffset << "," << p.firstLength << "," << p.secondOffset << "," << p.secondLength << "}";
}

// Calls beginWrite without endWrite, so nothing is committed and a test can look at the free room
// without changing what is held.
Pieces offer(GenericRingBuffer& rb) {
    uint8_t *a, *b;
    int32_t la, lb;
    rb.beginWrite(a, la, b, lb);
    return {static_cast<int32_t>(a - rb.storage()), la, static_cast<int32_t>(b - rb.storage()), lb};
}

Pieces take(GenericRingBuffer& rb, int32_t n, std::vector<uint8_t>* bytes = nullptr) {
    uint8_t *a, *b;
    int32_t la, lb;
    rb.read(n, a, la, b, lb);
    // Copy at once: the pieces point into the ring's own storage, which a later write may
    // overwrite.
    if (bytes) {
        bytes->assign(a, a + la);
        bytes->insert(bytes->end(), b, b + lb);
    }
    return {static_cast<int32_t>(a - rb.storage()), la, static_cast<int32_t>(b - rb.storage()), lb};
}

TEST(GenericRingBuffer, WrapAroundPieces) {
    GenericRingBuffer rb(8);
    EXPECT_EQ(offer(rb), (Pieces{0, 8, 0, 0}));
    const uint8_t six[] = {1, 2, 3, 4, 5, 6};
    rb.write(six, 6);
    std::vector<uint8_t> got;
    EXPECT_EQ(take(rb, 4, &got), (Pieces{0, 4, 0, 0}));
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4}));
    // Bytes 4 and 5 are still held, so the 6 free bytes split into 6..7 and 0..3.
    EXPECT_EQ(offer(rb), (Pieces{6, 2, 0, 4}));
    const uint8_t five[] = {7, 8, 9, 10, 11};
    rb.write(five, 5);
    EXPECT_EQ(rb.dataSize(), 7);
    EXPECT_EQ(take(rb, 7, &got), (Pieces{4, 4, 0, 3}));
    EXPECT_EQ(got, (std::vector<uint8_t>{5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(rb.dataSize(), 0);
    // The position is (4 + 7) mod 8 = 3; draining the buffer does not reset it to 0.
    EXPECT_EQ(rb.readPosition(), 3);
}

TEST(GenericRingBuffer, ReadingEverythingEmpties) {
    GenericRingBuffer rb(4);
    const uint8_t d[] = {1, 2, 3, 4};
    rb.write(d, 4);
    EXPECT_EQ(offer(rb), (Pieces{0, 0, 0, 0}));
    take(rb, 4);
    EXPECT_EQ(rb.dataSize(), 0);
    EXPECT_EQ(rb.readPosition(), 0);
    EXPECT_EQ(offer(rb), (Pieces{0, 4, 0, 0}));
}

TEST(GenericRingBuffer, ZeroCopyWriteThenCommit) {
    GenericRingBuffer rb(5);
    uint8_t *a, *b;
    int32_t la, lb;
    rb.beginWrite(a, la, b, lb);
    std::memcpy(a, "abc", 3);
    rb.endWrite(3);
    std::vector<uint8_t> got;
    take(rb, 3, &got);
    EXPECT_EQ(std::string(got.begin(), got.end()), "abc");
}

TEST(GenericRingBuffer, FrozenReadsCycleForever) {
    GenericRingBuffer rb(8);
    const uint8_t d[] = {10, 11, 12, 13, 14};
    rb.write(d, 5);
    rb.freeze();
    EXPECT_FALSE(rb.isWritable());
    // Freezing cuts the capacity from 8 to the 5 bytes held, so reads wrap right after the last
    // valid byte.
    EXPECT_EQ(rb.capacity(), 5);
    std::vector<uint8_t> got;
    // Each start is the previous one plus 3, mod 5: 0, 3, 1, 4, 2. Five reads therefore cover
    // every start position.
    const std::vector<Pieces> expected = {{0, 3, 0, 0}, {3, 2, 0, 1}, {1, 3, 0, 0}, {4, 1, 0, 2}, {2, 3, 0, 0}};
    const std::vector<std::vector<uint8_t>> bytes = {
        {10, 11, 12}, {13, 14, 10}, {11, 12, 13}, {14, 10, 11}, {12, 13, 14}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(take(rb, 3, &got), expected[i]) << i;
        EXPECT_EQ(got, bytes[i]) << i;
        EXPECT_EQ(rb.dataSize(), 5);
    }
}

TEST(GenericRingBuffer, FreezeAfterPartialReadCyclesOverHeldData) {
    GenericRingBuffer rb(6);
    const uint8_t d[] = {1, 2, 3, 4, 5, 6};
    rb.write(d, 6);
    take(rb, 4);
    const uint8_t e[] = {7, 8};
    rb.write(e, 2);  // held: 5 6 7 8, wrapped in storage
    rb.freeze();
    std::vector<uint8_t> got, all;
    for (int i = 0; i < 3; ++i) {
        take(rb, 3, &got);
        all.insert(all.end(), got.begin(), got.end());
    }
    // Nine bytes from four held ones make two full cycles plus one byte. Only the byte order is
    // checked, not the storage offsets.
    EXPECT_EQ(all, (std::vector<uint8_t>{5, 6, 7, 8, 5, 6, 7, 8, 5}));
}

class RingAssertTest : public ::testing::Test {
protected:
    void SetUp() override { setLogCriticalHandlerForTesting([this] { ++criticals; }); }
    // The handler captures this, so it must be replaced before the fixture is destroyed.
    void TearDown() override { setLogCriticalHandlerForTesting({}); }
    int criticals = 0;
};

TEST_F(RingAssertTest, MisuseIsReportedAsAssertionAndStaysInBounds) {
    CaptureSink sink;
    GenericRingBuffer rb(4);
    const uint8_t d[] = {1, 2, 3, 4, 5, 6};
    rb.write(d, 6);  // more than the free room
    EXPECT_EQ(criticals, 1);
    // The write is cut to the room available: 4 of the 6 bytes are kept, the first four.
    EXPECT_EQ(rb.dataSize(), 4);
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_NE(sink.lines.back().msg.find("Assertion \"m_DataSize <= m_BufferSize\" failed at common/genericringbuffer.cpp:"),
              std::string::npos);
    EXPECT_EQ(sink.lines.back().channel, "GenericRingBuffer");

    std::vector<uint8_t> got;
    take(rb, 9, &got);
    EXPECT_EQ(criticals, 2);
    EXPECT_NE(sink.lines.back().msg.find("\"readSize <= m_DataSize\""), std::string::npos);
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4}));

    rb.freeze();
    offer(rb);
    EXPECT_EQ(criticals, 3);
    EXPECT_NE(sink.lines.back().msg.find("\"m_Writable\""), std::string::npos);
}

TEST(GenericRingBufferDeath, WriteOnFrozenBufferEndsProcess) {
    const auto misuse = [] {
        GenericRingBuffer rb(4);
        rb.freeze();
        offer(rb);
    };
    // No critical handler is installed here, so the failed assertion ends the child process with
    // code 1. The empty pattern accepts any stderr output.
    EXPECT_EXIT(misuse(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
