// Where the samples of one 4:2:2 pixel pair, and of one Y41P group of 8 pixels, sit in memory.
#pragma once

namespace layout {

struct Pair {
    int y0, u, y1, v;
};
constexpr Pair kUyvy = {1, 0, 3, 2};
constexpr Pair kYuy2 = {0, 1, 2, 3};
constexpr Pair kYvyu = {0, 3, 2, 1};

// Y41P group: U0 Y0 V0 Y1 U4 Y2 V4 Y3 Y4 Y5 Y6 Y7; U0/V0 serve pixels 0-3, U4/V4 pixels 4-7.
constexpr int kY41pLuma[8] = {1, 3, 5, 7, 8, 9, 10, 11};
constexpr int kY41pU[2] = {0, 4};
constexpr int kY41pV[2] = {2, 6};

}  // namespace layout
