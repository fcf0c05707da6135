#include "repack.h"

#include "pairlayout.h"
#include "rowaccess.h"

namespace repack {

namespace {

// Calls `convert(sourceRow, destinationRow)` for every row.
template <typename RowFn>
void ForEachRow(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t height, RowFn convert) {
    for (int32_t row = 0; row < height; ++row) {
        convert(rows::At(src, srcStep, row), rows::At(dst, dstStep, row));
    }
}

template <layout::Pair kFrom, layout::Pair kTo>
void Reorder422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t pair = 0; pair < width / 2; ++pair, s += 4, d += 4) {
            const uint8_t y0 = s[kFrom.y0], u = s[kFrom.u], y1 = s[kFrom.y1], v = s[kFrom.v];
            d[kTo.y0] = y0;
            d[kTo.u] = u;
            d[kTo.y1] = y1;
            d[kTo.v] = v;
        }
    });
}

// Y41P group of 8 pixels: U0 Y0 V0 Y1 U4 Y2 V4 Y3 Y4 Y5 Y6 Y7; U0/V0 serve pixels 0-3, U4/V4 pixels 4-7.
constexpr int kY41pLuma[8] = {1, 3, 5, 7, 8, 9, 10, 11};
constexpr int kY41pU[2] = {0, 4};
constexpr int kY41pV[2] = {2, 6};

template <layout::Pair kFrom>
void PackedToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t group = 0; group < width / 8; ++group, s += 16, d += 12) {
            for (int pair = 0; pair < 4; ++pair) {
                d[kY41pLuma[2 * pair]] = s[4 * pair + kFrom.y0];
                d[kY41pLuma[2 * pair + 1]] = s[4 * pair + kFrom.y1];
            }
            for (int half = 0; half < 2; ++half) {
                d[kY41pU[half]] = s[8 * half + kFrom.u];
                d[kY41pV[half]] = s[8 * half + kFrom.v];
            }
        }
    });
}

template <layout::Pair kTo>
void Y41pToPacked(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t group = 0; group < width / 8; ++group, s += 12, d += 16) {
            for (int pair = 0; pair < 4; ++pair) {
                uint8_t* out = d + 4 * pair;
                out[kTo.y0] = s[kY41pLuma[2 * pair]];
                out[kTo.y1] = s[kY41pLuma[2 * pair + 1]];
                out[kTo.u] = s[kY41pU[pair / 2]];
                out[kTo.v] = s[kY41pV[pair / 2]];
            }
        }
    });
}

template <int kLumaOffset>
void LumaOf422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t x = 0; x < width; ++x) {
            d[x] = s[2 * x + kLumaOffset];
        }
    });
}

template <int kLumaOffset>
void GrayTo422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    constexpr uint8_t kNeutralChroma = 128;
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t x = 0; x < width; ++x, d += 2) {
            d[kLumaOffset] = s[x];
            d[1 - kLumaOffset] = kNeutralChroma;
        }
    });
}

constexpr uint8_t kOpaque = 255;

}  // namespace

void UyvyToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    Reorder422<layout::kUyvy, layout::kYvyu>(src, srcStep, dst, dstStep, width, height);
}

void YvyuToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    Reorder422<layout::kYvyu, layout::kUyvy>(src, srcStep, dst, dstStep, width, height);
}

void SwapChroma(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    // Exchanging bytes 1 and 3 is its own inverse: YUY2 -> YVYU and back.
    Reorder422<layout::kYuy2, layout::kYvyu>(src, srcStep, dst, dstStep, width, height);
}

void UyvyToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    PackedToY41p<layout::kUyvy>(src, srcStep, dst, dstStep, width, height);
}

void Yuy2ToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    PackedToY41p<layout::kYuy2>(src, srcStep, dst, dstStep, width, height);
}

void Y41pToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    Y41pToPacked<layout::kUyvy>(src, srcStep, dst, dstStep, width, height);
}

void Y41pToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    Y41pToPacked<layout::kYuy2>(src, srcStep, dst, dstStep, width, height);
}

void Y41pToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    Y41pToPacked<layout::kYvyu>(src, srcStep, dst, dstStep, width, height);
}

void Y41pToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t group = 0; group < width / 8; ++group, s += 12, d += 8) {
            for (int i = 0; i < 8; ++i) {
                d[i] = s[kY41pLuma[i]];
            }
        }
    });
}

void OddBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    LumaOf422<1>(src, srcStep, dst, dstStep, width, height);
}

void EvenBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    LumaOf422<0>(src, srcStep, dst, dstStep, width, height);
}

void GrayToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    GrayTo422<1>(src, srcStep, dst, dstStep, width, height);
}

void GrayToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    GrayTo422<0>(src, srcStep, dst, dstStep, width, height);
}

void GrayToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t x = 0; x < width; ++x, d += 4) {
            d[0] = d[1] = d[2] = s[x];
            d[3] = kOpaque;
        }
    });
}

void Bgr24ToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t x = 0; x < width; ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = kOpaque;
        }
    });
}

void Bgra32ToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t x = 0; x < width; ++x, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    });
}

}  // namespace repack
