// Scratch buffers of the multi-step chains: kept while they fit, replaced when they do not.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "conversion/scratch.h"

namespace {

TEST(ScratchBuffer, IsReusedWhileStrideMatchesAndRowsFit) {
    ScratchBuffer buffer;
    uint8_t* first = buffer.Acquire(8, 4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(buffer.stride(), 8);
    EXPECT_EQ(buffer.size(), 32u);
    EXPECT_EQ(first[31], 0);  // starts zeroed

    EXPECT_EQ(buffer.Acquire(8, 2), first);  // fewer rows: the same buffer
    EXPECT_EQ(buffer.size(), 32u);

    ASSERT_NE(buffer.Acquire(8, 8), nullptr);  // more rows: a larger one
    EXPECT_EQ(buffer.size(), 64u);

    ASSERT_NE(buffer.Acquire(16, 2), nullptr);  // another stride: replaced even though it fits
    EXPECT_EQ(buffer.stride(), 16);
    EXPECT_EQ(buffer.size(), 32u);
}

TEST(ScratchBuffer, AFailedAcquireLeavesItEmpty) {
    ScratchBuffer buffer;
    ASSERT_NE(buffer.Acquire(8, 4), nullptr);
    EXPECT_EQ(buffer.Acquire(int64_t{std::numeric_limits<int32_t>::max()} + 1, 1), nullptr);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.stride(), 0);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.Acquire(8, 0), nullptr);
}

TEST(ScratchSet, ReleaseFreesBothSlots) {
    ScratchSet set;
    ASSERT_NE(set.packed422.Acquire(4, 4), nullptr);
    ASSERT_NE(set.bgr.Acquire(8, 4), nullptr);
    set.Release();
    EXPECT_EQ(set.packed422.data(), nullptr);
    EXPECT_EQ(set.bgr.data(), nullptr);
}

}  // namespace
