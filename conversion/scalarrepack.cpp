// Level 0 of the byte-moving primitives: copies, fills, grey interleaving and the 4:2:2 and
// 4:2:0 repacks. Every vector level must produce exactly these bytes.
#include <algorithm>
#include <cstring>

#include "conversion/pairlayout.h"
#include "conversion/rowaccess.h"
#include "conversion/scalar.h"

namespace prim::scalar {

namespace {

// Tests half-open byte ranges as integers, since ordering pointers into different arrays has no
// guaranteed result. Ranges that only touch do not overlap: 100 and 116 with length 16 fail on 116
// < 116.
bool Overlap(const uint8_t* a, const uint8_t* b, size_t length) {
    const auto x = reinterpret_cast<uintptr_t>(a);
    const auto y = reinterpret_cast<uintptr_t>(b);
    return x < y + length && y < x + length;
}

// Weaves kPlanes planes that share one srcStep into pixels of kPlanes bytes: with three planes,
// column 5 lands in bytes 15 to 17 of its row.
template <int kPlanes>
int32_t InterleaveGray(const uint8_t* const src[kPlanes], int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                       int32_t height) {
    // The tests run left to right, so src is known to be non-null before the search reads its
    // entries.
    const bool missing = !src || !dst || std::find(src, src + kPlanes, nullptr) != src + kPlanes;
    if (const int32_t status = CheckOperands(missing, width, height, 1, 1); status != kOk) {
        return status;
    }
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* d = rows::At(dst, dstStep, row);
        for (int32_t x = 0; x < width; ++x) {
            for (int i = 0; i < kPlanes; ++i) {
                *d++ = rows::At(src[i], srcStep, row)[x];
            }
        }
    }
    return kOk;
}

// Planes in the order these repacks name them: (Y, Cr, Cb).
enum Plane { kY = 0, kCr = 1, kCb = 2 };

// Splits packed 4:2:2 into planes, with kPair giving the byte offsets of Y, U and V inside each
// 4-byte pair. Luma comes from both rows, chroma once per 2 x 2 block.
template <layout::Pair kPair>
int32_t PackedToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                       int32_t width, int32_t height) {
    if (const int32_t status =
            CheckOperands(!src || !dst || !dstStep || !dst[kY] || !dst[kCr] || !dst[kCb], width, height, 2, 2);
        status != kOk) {
        return status;
    }
    // Halving rounds down, so an odd last row or column is left unwritten: 7 columns make 3 pairs.
    for (int32_t pairRow = 0; pairRow < height / 2; ++pairRow) {
        const uint8_t* top = rows::At(src, srcStep, 2 * pairRow);
        const uint8_t* bottom = rows::At(src, srcStep, 2 * pairRow + 1);
        uint8_t* yTop = rows::At(dst[kY], dstStep[kY], 2 * pairRow);
        uint8_t* yBottom = rows::At(dst[kY], dstStep[kY], 2 * pairRow + 1);
        uint8_t* cr = rows::At(dst[kCr], dstStep[kCr], pairRow);
        uint8_t* cb = rows::At(dst[kCb], dstStep[kCb], pairRow);
        for (int32_t pair = 0; pair < width / 2; ++pair, top += 4, bottom += 4) {
            yTop[2 * pair] = top[kPair.y0];
            yTop[2 * pair + 1] = top[kPair.y1];
            yBottom[2 * pair] = bottom[kPair.y0];
            yBottom[2 * pair + 1] = bottom[kPair.y1];
            // Chroma comes from the top row alone; the bottom row's U and V are dropped, not
            // averaged.
            cb[pair] = top[kPair.u];
            cr[pair] = top[kPair.v];
        }
    }
    return kOk;
}

// Reverse of PackedToPlanar, with each chroma row serving two output rows. A round trip from
// packed data keeps luma and the even rows' chroma, but odd rows get the chroma of the row above.
template <layout::Pair kPair>
int32_t PlanarToPacked(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                       int32_t width, int32_t height) {
    if (const int32_t status =
            CheckOperands(!src || !srcStep || !src[kY] || !src[kCr] || !src[kCb] || !dst, width, height, 2, 2);
        status != kOk) {
        return status;
    }
    for (int32_t row = 0; row < height / 2 * 2; ++row) {
        const uint8_t* y = rows::At(src[kY], srcStep[kY], row);
        const uint8_t* cr = rows::At(src[kCr], srcStep[kCr], row / 2);
        const uint8_t* cb = rows::At(src[kCb], srcStep[kCb], row / 2);
        uint8_t* d = rows::At(dst, dstStep, row);
        for (int32_t pair = 0; pair < width / 2; ++pair, d += 4) {
            d[kPair.y0] = y[2 * pair];
            d[kPair.y1] = y[2 * pair + 1];
            d[kPair.u] = cb[pair];
            d[kPair.v] = cr[pair];
        }
    }
    return kOk;
}

}  // namespace

// Copies width bytes per row and leaves padding in dst untouched. Source and destination may
// overlap, but then the order of the writes shapes the result.
int32_t CopyPlane(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    if (const int32_t status = CheckOperands(!src || !dst, width, height, 1, 1); status != kOk) {
        return status;
    }
    // Rows contiguous on both sides: the frame is one row.
    if (const size_t frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
        srcStep == width && dstStep == width && !Overlap(src, dst, frameBytes)) {
        // memcpy is undefined on overlapping ranges, so a contiguous frame that overlaps skips
        // this and goes through the row loop.
        std::memcpy(dst, src, frameBytes);
        return kOk;
    }
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = rows::At(src, srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        // Ascending byte order is part of the result when rows overlap. With d one byte after s,
        // source bytes 1 2 3 are written as 1 1 1, because each read sees the byte just stored;
        // memmove would differ.
        if (Overlap(s, d, static_cast<size_t>(width))) {
            for (int32_t x = 0; x < width; ++x) {
                d[x] = s[x];
            }
        } else {
            std::memcpy(d, s, static_cast<size_t>(width));
        }
    }
    return kOk;
}

int32_t FillPlane(uint8_t value, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    if (const int32_t status = CheckOperands(!dst, width, height, 1, 1); status != kOk) {
        return status;
    }
    // Without padding a single memset covers the frame. Otherwise each row is filled alone, so the
    // bytes between rows keep their values.
    if (dstStep == width) {
        std::memset(dst, value, static_cast<size_t>(width) * static_cast<size_t>(height));
        return kOk;
    }
    for (int32_t row = 0; row < height; ++row) {
        std::memset(rows::At(dst, dstStep, row), value, static_cast<size_t>(width));
    }
    return kOk;
}

int32_t InterleaveGray3(const uint8_t* const src[3], int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height) {
    return InterleaveGray<3>(src, srcStep, dst, dstStep, width, height);
}

int32_t InterleaveGray4(const uint8_t* const src[4], int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height) {
    return InterleaveGray<4>(src, srcStep, dst, dstStep, width, height);
}

// Reorders the three bytes of each pixel in place: output byte i takes old byte order[i], so {2,
// 1, 0} exchanges the outer two. The entries are used as indices without a range check and must be
// 0 to 2.
int32_t SwapRedBlue(uint8_t* data, int32_t step, int32_t width, int32_t height, const int32_t order[3]) {
    if (const int32_t status = CheckOperands(!data || !order, width, height, 1, 1); status != kOk) {
        return status;
    }
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* p = rows::At(data, step, row);
        for (int32_t x = 0; x < width; ++x, p += 3) {
            // The copy is needed because p[0] is overwritten before a later byte may ask for its
            // old value.
            const uint8_t old[3] = {p[0], p[1], p[2]};
            for (int i = 0; i < 3; ++i) {
                p[i] = old[order[i]];
            }
        }
    }
    return kOk;
}

// Exchanges the bytes of each 16-bit half, which turns UYVY into YUY2 and back. Rows are
// independent, so height may be odd.
int32_t SwapPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    if (const int32_t status = CheckOperands(!src || !dst, width, height, 2, 1); status != kOk) {
        return status;
    }
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = rows::At(src, srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        for (int32_t pair = 0; pair < width / 2; ++pair, s += 4, d += 4) {
            // All four bytes are read before the first write, so src and dst may be the same frame
            // with the same step.
            const uint8_t a = s[0], b = s[1], c = s[2], e = s[3];
            d[0] = b;
            d[1] = a;
            d[2] = e;
            d[3] = c;
        }
    }
    return kOk;
}

// The wrappers from here to PlanarToYvyu only fix the pair layout at compile time. Plane arrays
// run Y, Cr, Cb, so a caller holding Y, Cb, Cr must exchange the last two pointers and steps.
int32_t UyvyToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    return PackedToPlanar<layout::kUyvy>(src, srcStep, dst, dstStep, width, height);
}

int32_t Yuy2ToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    return PackedToPlanar<layout::kYuy2>(src, srcStep, dst, dstStep, width, height);
}

int32_t YvyuToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    return PackedToPlanar<layout::kYvyu>(src, srcStep, dst, dstStep, width, height);
}

int32_t PlanarToUyvy(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    return PlanarToPacked<layout::kUyvy>(src, srcStep, dst, dstStep, width, height);
}

int32_t PlanarToYuy2(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    return PlanarToPacked<layout::kYuy2>(src, srcStep, dst, dstStep, width, height);
}

int32_t PlanarToYvyu(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    return PlanarToPacked<layout::kYvyu>(src, srcStep, dst, dstStep, width, height);
}

// Y41P to planes (Y, Cr, Cb) and back, as through UYVY: a 4:2:0 chroma sample per pair, from
// the first row of each pair of rows, and Y41P's U and V from the first and third pair of a group.
// Whole groups only.
int32_t Y41pToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    if (const int32_t status =
            CheckOperands(!src || !dst || !dstStep || !dst[kY] || !dst[kCr] || !dst[kCb], width, height, 2, 2);
        status != kOk) {
        return status;
    }
    for (int32_t row = 0; row < height / 2 * 2; ++row) {
        const uint8_t* s = rows::At(src, srcStep, row);
        uint8_t* y = rows::At(dst[kY], dstStep[kY], row);
        uint8_t* cr = rows::At(dst[kCr], dstStep[kCr], row / 2);
        uint8_t* cb = rows::At(dst[kCb], dstStep[kCb], row / 2);
        // A group is 8 pixels in 12 bytes: 8 luma, 2 U and 2 V. Width 20 makes 2 groups, leaving
        // the last 4 columns unwritten.
        for (int32_t group = 0; group < width / 8; ++group, s += 12, y += 8, cr += 4, cb += 4) {
            for (int i = 0; i < 8; ++i) {
                y[i] = s[layout::kY41pLuma[i]];
            }
            // The row test sits in the loop condition, so odd rows write luma only. Each stored U
            // or V covers four pixels, hence two planar samples: pairs 0 and 1 take entry 0, pairs
            // 2 and 3 entry 1.
            for (int pair = 0; pair < 4 && row % 2 == 0; ++pair) {
                cb[pair] = s[layout::kY41pU[pair / 2]];
                cr[pair] = s[layout::kY41pV[pair / 2]];
            }
        }
    }
    return kOk;
}

// Packs planes into 12-byte groups, both rows of a pair reading the same chroma row. Chroma
// survives horizontally only where neighbouring samples are equal, as Y41pToPlanar writes them.
int32_t PlanarToY41p(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    if (const int32_t status =
            CheckOperands(!src || !srcStep || !src[kY] || !src[kCr] || !src[kCb] || !dst, width, height, 2, 2);
        status != kOk) {
        return status;
    }
    for (int32_t row = 0; row < height / 2 * 2; ++row) {
        const uint8_t* y = rows::At(src[kY], srcStep[kY], row);
        const uint8_t* cr = rows::At(src[kCr], srcStep[kCr], row / 2);
        const uint8_t* cb = rows::At(src[kCb], srcStep[kCb], row / 2);
        uint8_t* d = rows::At(dst, dstStep, row);
        for (int32_t group = 0; group < width / 8; ++group, y += 8, cr += 4, cb += 4, d += 12) {
            for (int i = 0; i < 8; ++i) {
                d[layout::kY41pLuma[i]] = y[i];
            }
            // Half 0 takes sample 0 and half 1 takes sample 2; samples 1 and 3 are skipped, not
            // averaged.
            for (int half = 0; half < 2; ++half) {
                d[layout::kY41pU[half]] = cb[2 * half];
                d[layout::kY41pV[half]] = cr[2 * half];
            }
        }
    }
    return kOk;
}

}  // namespace prim::scalar
