// The generic owner of what others hand out (common/uniqueany.h): every value goes back exactly
// once, to the destroyer it came with, whatever path it takes.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/uniqueany.h"

namespace {

// Records which values went back, and to which destroyer.
struct RecordingDestroyer {
    std::vector<std::pair<int, int>>* destroyed = nullptr;
    int name = 0;
    void operator()(int value) const noexcept { destroyed->push_back({name, value}); }
};
using Owner = UniqueAny<int, RecordingDestroyer>;
using Destroyed = std::vector<std::pair<int, int>>;

}  // namespace

TEST(UniqueAnyTest, EveryValueGoesBackOnceToItsOwnDestroyer) {
    Destroyed destroyed;
    {
        Owner first(1, {&destroyed, 10});
        Owner second(std::move(first));  // handed on: the first owner is empty
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), 1);
        Owner third(3, {&destroyed, 30});
        third = std::move(second);  // 3 goes back now, 1 moves in with its destroyer
        EXPECT_EQ(destroyed, (Destroyed{{30, 3}}));
        third.reset();
        third.reset();  // nothing left to give back
        EXPECT_EQ(destroyed, (Destroyed{{30, 3}, {10, 1}}));
        Owner kept(4, {&destroyed, 40});
        EXPECT_EQ(kept.release(), 4);  // given up: never destroyed
        Owner last(5, {&destroyed, 50});
    }
    EXPECT_EQ(destroyed, (Destroyed{{30, 3}, {10, 1}, {50, 5}}));
}

TEST(UniqueAnyTest, TheEmptyValueIsNeverDestroyed) {
    Destroyed destroyed;
    {
        Owner empty;
        Owner zero(0, {&destroyed, 1});
        EXPECT_FALSE(zero);
        zero = Owner();
    }
    EXPECT_TRUE(destroyed.empty());
}
