// The transfer start requests waiting for their answer: taken by return
// code in send order, forgotten after a failed send, bounded.

#include <gtest/gtest.h>

#include "client/clientlib/pendingtransferstarts.h"

namespace {

TEST(PendingTransferStarts, OneCodeIsAnsweredInSendOrder) {
    PendingTransferStarts starts(10);
    starts.remember("a", 1);
    starts.remember("b", 2);
    starts.remember("a", 3);
    EXPECT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts.take("a"), std::optional<uint16_t>(1));
    EXPECT_EQ(starts.take("a"), std::optional<uint16_t>(3));
    EXPECT_EQ(starts.take("a"), std::nullopt);
    // A code that is only a prefix of another, or another's extension, is a
    // different code.
    EXPECT_EQ(starts.take(""), std::nullopt);
    EXPECT_EQ(starts.take("bb"), std::nullopt);
    EXPECT_EQ(starts.take("b"), std::optional<uint16_t>(2));
    EXPECT_EQ(starts.size(), 0u);
}

TEST(PendingTransferStarts, AFailedSendForgetsOnlyItsOwnEntry) {
    PendingTransferStarts starts(10);
    starts.remember("a", 1);
    starts.remember("a", 2);
    starts.forget("a", 2);
    starts.forget("a", 7);   // never remembered: nothing changes
    starts.forget("zz", 1);  // another code
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts.take("a"), std::optional<uint16_t>(1));
}

TEST(PendingTransferStarts, TheOldestGoesWhenFull) {
    PendingTransferStarts starts(3);
    starts.remember("a", 1);
    starts.remember("b", 2);
    starts.remember("a", 3);
    starts.remember("c", 4);  // drops ("a", 1)
    EXPECT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts.take("a"), std::optional<uint16_t>(3));
    starts.remember("d", 5);
    starts.remember("e", 6);  // drops ("b", 2)
    EXPECT_EQ(starts.take("b"), std::nullopt);
    EXPECT_EQ(starts.take("c"), std::optional<uint16_t>(4));
    starts.clear();
    EXPECT_EQ(starts.size(), 0u);
    EXPECT_EQ(starts.take("d"), std::nullopt);
    // Still usable after the clear and after many drops.
    for (uint16_t id = 1; id <= 100; ++id) starts.remember("x", id);
    EXPECT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts.take("x"), std::optional<uint16_t>(98));
}

}  // namespace
