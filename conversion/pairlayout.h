// Where the four samples of one 4:2:2 pixel pair sit in memory.
#pragma once

namespace layout {

struct Pair {
    int y0, u, y1, v;
};
constexpr Pair kUyvy = {1, 0, 3, 2};
constexpr Pair kYuy2 = {0, 1, 2, 3};
constexpr Pair kYvyu = {0, 3, 2, 1};

}  // namespace layout
