// The transfer start requests waiting for their answer: taken by tag,
// forgotten after a failed send, bounded.

#include <gtest/gtest.h>

#include "client/clientlib/pendingtransferstarts.h"

namespace {

using Start = PendingTransferStarts::Start;

TEST(PendingTransferStarts, TakenByTagOnce) {
    PendingTransferStarts starts(10);
    const uint16_t a = starts.nextTag();
    const uint16_t b = starts.nextTag();
    EXPECT_NE(a, b);
    starts.remember(a, Start{1, true});
    starts.remember(b, Start{2, false});
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts.take(b), std::optional<Start>(Start{2, false}));
    EXPECT_EQ(starts.take(b), std::nullopt);
    EXPECT_EQ(starts.take(4711), std::nullopt);
    EXPECT_EQ(starts.take(a), std::optional<Start>(Start{1, true}));
    EXPECT_EQ(starts.size(), 0u);
}

TEST(PendingTransferStarts, AFailedSendForgetsOnlyItsOwnEntry) {
    PendingTransferStarts starts(10);
    starts.remember(1, Start{1, true});
    starts.remember(2, Start{2, true});
    starts.forget(2);
    starts.forget(7);  // never remembered: nothing changes
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts.take(1), std::optional<Start>(Start{1, true}));
}

TEST(PendingTransferStarts, TheOldestGoesWhenFull) {
    PendingTransferStarts starts(3);
    starts.remember(1, Start{1, false});
    starts.remember(2, Start{2, false});
    starts.remember(3, Start{3, false});
    starts.remember(4, Start{4, false});  // drops tag 1
    EXPECT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts.take(1), std::nullopt);
    EXPECT_EQ(starts.take(3), std::optional<Start>(Start{3, false}));
    // A tag still pending is replaced, not doubled.
    starts.remember(2, Start{9, true});
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts.take(2), std::optional<Start>(Start{9, true}));
    EXPECT_EQ(starts.take(2), std::nullopt);
    starts.clear();
    EXPECT_EQ(starts.size(), 0u);
    EXPECT_EQ(starts.take(4), std::nullopt);
    // Still usable after the clear and after many drops; tags wrap.
    for (int i = 0; i < 70000; ++i) {
        const uint16_t tag = starts.nextTag();
        starts.remember(tag, Start{uint16_t(tag + 1), false});
    }
    EXPECT_EQ(starts.size(), 3u);
}

}  // namespace
