// Level 0 of the colour primitives: BT.601 limited-range YCbCr to and from 8-bit RGB, and
// full-range grey, in 32-bit fixed point. These results define every other level.
#include "conversion/pairlayout.h"
#include "conversion/rowaccess.h"
#include "conversion/scalar.h"

namespace prim::scalar {

namespace {

// The decoders overshoot on byte triples that no RGB colour encodes to: Y = 255 with V = 255 puts
// red at 481 in DecodeUyvySample, which must become 255 and not wrap to 225.
uint8_t Clamp(int32_t value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Holds a colour without a memory order; the writers below decide which byte goes where.
struct Rgb {
    uint8_t r, g, b;
};

// UYVY decoders: rounded.
Rgb DecodeUyvySample(int32_t y, int32_t u, int32_t v) {
    // 76282 / 65536 is about 1.164, which stretches 16..235 to 0..255. With neutral chroma, Y =
    // 235 gives (76282 * 219 + 32768) >> 16 = 255. The sums stay far inside 32 bits for any byte
    // input.
    const int32_t luma = 76282 * (y - 16);
    u -= 128;
    v -= 128;
    return {Clamp((luma + 104593 * v + 32768) >> 16), Clamp((luma - 25689 * u - 53279 * v + 32768) >> 16),
            Clamp((luma + 132184 * u + 32768) >> 16)};
}

// YUY2 decoders: slightly different constants, truncated, on the raw bytes.
Rgb DecodeYuy2Sample(int32_t y, int32_t u, int32_t v) {
    // The offsets fold in the 16 and 128 biases but are not the exact products: red has 14608761
    // where 76284 * 16 + 104595 * 128 is 14608704. Subtracting the biases first, as the other
    // decoders do, could therefore change results. With no rounding half, Y = 235 and neutral
    // chroma give 254, not 255.
    return {Clamp((76284 * y + 104595 * v - 14608761) >> 16),
            Clamp((76284 * y - 25690 * u - 53281 * v + 8887730) >> 16),
            Clamp((76284 * y + 132186 * u - 18140365) >> 16)};
}

// 4:2:0 decoder: the YUY2 constants, rounded.
Rgb DecodeI420Sample(int32_t y, int32_t u, int32_t v) {
    // Here the biases are removed exactly and 32768 rounds to nearest, so Y = 235 with neutral
    // chroma gives 255 where DecodeYuy2Sample gives 254.
    const int32_t luma = 76284 * (y - 16);
    u -= 128;
    v -= 128;
    return {Clamp((luma + 104595 * v + 32768) >> 16), Clamp((luma - 25690 * u - 53281 * v + 32768) >> 16),
            Clamp((luma + 132186 * u + 32768) >> 16)};
}

// Each writer's kBytes is the distance the decode loops move the destination per pixel, so it must
// match the number of bytes the call operator stores.
struct RgbWriter {
    static constexpr int kBytes = 3;
    void operator()(uint8_t* p, Rgb c) const {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
};
struct BgrWriter {
    static constexpr int kBytes = 3;
    void operator()(uint8_t* p, Rgb c) const {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
};
// The only writer with state, which is why the decoders take a writer object and not just its
// type.
struct BgraWriter {
    static constexpr int kBytes = 4;
    uint8_t alpha;
    void operator()(uint8_t* p, Rgb c) const {
        BgrWriter{}(p, c);
        p[3] = alpha;
    }
};

// A lone last pixel (odd width) reads its Y and U from the two bytes at its position and
// borrows the V of the pair before it.
template <layout::Pair kPair, Rgb (*Decode)(int32_t, int32_t, int32_t), typename Writer>
int32_t Decode422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                  int32_t minWidth, Writer write) {
    // Runs before any row is touched, so a refused call leaves dst unchanged.
    if (const int32_t status = CheckOperands(!src || !dst, width, height, minWidth, 1); status != kOk) {
        return status;
    }
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = rows::At(src, srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        int32_t x = 0;
        // Takes whole pairs only. At width 5 it stops with x = 4 and s at byte 8 of the row, ready
        // for the lone pixel.
        for (; x + 1 < width; x += 2, s += 4) {
            write(d, Decode(s[kPair.y0], s[kPair.u], s[kPair.v]));
            d += Writer::kBytes;
            write(d, Decode(s[kPair.y1], s[kPair.u], s[kPair.v]));
            d += Writer::kBytes;
        }
        if (x < width) {
            // The lone pixel's two bytes are laid out like the start of a pair.
            const int32_t u = s[kPair.u];
            // s has moved past the last whole pair, so s[kPair.v - 4] is that pair's V. In UYVY at
            // width 5 this is byte 6, and the row is not read beyond byte 9. At x == 0 the same
            // index would fall before the row, so U stands in for V.
            write(d, Decode(s[kPair.y0], u, x == 0 ? u : s[kPair.v - 4]));
        }
    }
    return kOk;
}

// Three-plane operands in component order.
enum Plane { kY = 0, kCb = 1, kCr = 2 };

// Arguments come in memory order, B first. 1081344 is 16 * 65536 + 32768: the black offset plus a
// rounding half. Black gives 16 and white 235, so the callers' casts to a byte need no clamp.
int32_t Luma(int32_t b, int32_t g, int32_t r) {
    return (6423 * b + 33030 * g + 16843 * r + 1081344) >> 16;
}

// Chroma of a sum over 2^(shift - 16) pixels. The bias is an eighth of the final unit, not a
// half: that is the encoder's defined rounding (32768, 16384 and 8192 for 4, 2 and 1 pixels).
template <int kShift>
uint8_t ChromaB(int32_t sumB, int32_t sumG, int32_t sumR) {
    // The weights add up to zero, so any grey gives 128. One pure blue pixel gives 128 + ((28770 *
    // 255 + 8192) >> 16) = 240 and pure yellow gives 16, so the cast cannot wrap. The right shift
    // rounds negative sums down, not toward zero.
    return static_cast<uint8_t>(128 + ((28770 * sumB - 19071 * sumG - 9699 * sumR + (1 << (kShift - 3))) >> kShift));
}
template <int kShift>
uint8_t ChromaR(int32_t sumB, int32_t sumG, int32_t sumR) {
    // The same scheme with red as the leading weight; the arguments stay in B, G, R order.
    return static_cast<uint8_t>(128 + ((28770 * sumR - 24117 * sumG - 4653 * sumB + (1 << (kShift - 3))) >> kShift));
}

template <int kPixelBytes>
int32_t EncodeI420(const uint8_t* src, int32_t srcStep, uint8_t* y, int32_t yStep, uint8_t* cb, int32_t cbStep,
                   uint8_t* cr, int32_t crStep, int32_t width, int32_t height) {
    // Below 2 x 2 there is no whole block to average, so such sizes are refused instead of giving
    // an empty result.
    if (const int32_t status = CheckOperands(!src || !y || !cb || !cr, width, height, 2, 2); status != kOk) {
        return status;
    }
    // Each pass reads two source rows and writes two luma rows and one row of each chroma. An odd
    // last row is never reached.
    for (int32_t blockRow = 0; blockRow < height / 2; ++blockRow) {
        const uint8_t* top = rows::At(src, srcStep, 2 * blockRow);
        const uint8_t* bottom = rows::At(src, srcStep, 2 * blockRow + 1);
        uint8_t* yTop = rows::At(y, yStep, 2 * blockRow);
        uint8_t* yBottom = rows::At(y, yStep, 2 * blockRow + 1);
        uint8_t* cbRow = rows::At(cb, cbStep, blockRow);
        uint8_t* crRow = rows::At(cr, crStep, blockRow);
        for (int32_t block = 0; block < width / 2; ++block) {
            int32_t sumB = 0, sumG = 0, sumR = 0;
            for (int32_t i = 0; i < 2; ++i) {
                const int32_t x = 2 * block + i;
                const uint8_t* a = top + x * kPixelBytes;
                const uint8_t* b = bottom + x * kPixelBytes;
                // Luma is taken per pixel while the sums collect all four for the chroma. Bytes 0
                // to 2 are B, G, R in both pixel sizes; a fourth byte is skipped by the stride
                // alone.
                yTop[x] = static_cast<uint8_t>(Luma(a[0], a[1], a[2]));
                yBottom[x] = static_cast<uint8_t>(Luma(b[0], b[1], b[2]));
                sumB += a[0] + b[0];
                sumG += a[1] + b[1];
                sumR += a[2] + b[2];
            }
            // Shift 18 is the 16 fraction bits plus 2 for dividing by four pixels, so the sums go
            // in undivided and only one rounding takes place.
            cbRow[block] = ChromaB<18>(sumB, sumG, sumR);
            crRow[block] = ChromaR<18>(sumB, sumG, sumR);
        }
    }
    // The even part has been written in full by now; kPartial tells the caller that an edge was
    // left, as with 5 x 4, where column 4 is missing.
    return (width | height) & 1 ? kPartial : kOk;
}

// kSecond and kThird say which component dst[1] and dst[2] hold, so one encoder serves both plane
// orders.
template <int kPixelBytes, Plane kSecond, Plane kThird>
int32_t EncodePlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    // The arrays are indexed below before EncodeI420 makes its own checks, which see only the
    // plane pointers taken from them.
    if (!dst || !dstStep) {
        return kNullPointer;
    }
    static_assert(kSecond != kThird);
    // With Cb second this gives cb = 1 and cr = 2; with Cr second, cb = 2 and cr = 1. Pointers and
    // steps use the same index, so they stay matched.
    const int cb = kSecond == kCb ? 1 : 2;
    const int cr = 3 - cb;
    return EncodeI420<kPixelBytes>(src, srcStep, dst[0], dstStep[0], dst[cb], dstStep[cb], dst[cr], dstStep[cr], width,
                                   height);
}

// Pairs in kPair's byte order. A lone last pixel gets its Y and Cb in YUY2 only; the other
// orders leave it unwritten, as the YUY2 result reordered would.
template <int kPixelBytes, layout::Pair kPair = layout::kYuy2>
int32_t EncodePacked422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height) {
    if (const int32_t status = CheckOperands(!src || !dst, width, height, 2, 1); status != kOk) {
        return status;
    }
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = rows::At(src, srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        int32_t x = 0;
        for (; x + 1 < width; x += 2, s += 2 * kPixelBytes, d += 4) {
            const uint8_t* p = s;
            const uint8_t* q = s + kPixelBytes;
            // The pair shares one chroma sample: the sums of two pixels go with shift 17, which
            // halves them within the fixed-point shift.
            const int32_t sumB = p[0] + q[0], sumG = p[1] + q[1], sumR = p[2] + q[2];
            d[kPair.y0] = static_cast<uint8_t>(Luma(p[0], p[1], p[2]));
            d[kPair.u] = ChromaB<17>(sumB, sumG, sumR);
            d[kPair.y1] = static_cast<uint8_t>(Luma(q[0], q[1], q[2]));
            d[kPair.v] = ChromaR<17>(sumB, sumG, sumR);
        }
        // Both offsets have to be compared: YVYU also starts with Y and differs from YUY2 only in
        // which chroma comes first.
        if (x < width && kPair.y0 == layout::kYuy2.y0 && kPair.u == layout::kYuy2.u) {
            d[0] = static_cast<uint8_t>(Luma(s[0], s[1], s[2]));
            // One pixel, hence shift 16. Its Cr would belong in byte 3 of the pair, past the two
            // bytes an odd row ends with, so it is dropped.
            d[1] = ChromaB<16>(s[0], s[1], s[2]);
        }
    }
    return kOk;
}

template <int kPixelBytes>
int32_t Gray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    if (const int32_t status = CheckOperands(!src || !dst, width, height, 1, 1); status != kOk) {
        return status;
    }
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = rows::At(src, srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        for (int32_t x = 0; x < width; ++x, s += kPixelBytes) {
            // The weights add up to 4096, so white gives exactly 255 and no clamp is needed. The
            // shift truncates: pure red is 1225 * 255 >> 12 = 76. The source is B first, so s[2]
            // is red.
            d[x] = static_cast<uint8_t>((1225 * s[2] + 2404 * s[1] + 467 * s[0]) >> 12);
        }
    }
    return kOk;
}

// Whole 2 x 2 blocks only: an odd last column or row stays unwritten.
template <typename Writer>
int32_t Decode420(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep, int32_t width,
                  int32_t height, Writer write) {
    // The order of the tests matters: src and srcStep are checked before src is indexed. A 1 x 1
    // frame passes, runs no loop and returns kPartial.
    if (const int32_t status =
            CheckOperands(!src || !srcStep || !src[kY] || !src[kCb] || !src[kCr] || !dst, width, height, 1, 1);
        status != kOk) {
        return status;
    }
    for (int32_t blockRow = 0; blockRow < height / 2; ++blockRow) {
        const uint8_t* cbRow = rows::At(src[kCb], srcStep[kCb], blockRow);
        const uint8_t* crRow = rows::At(src[kCr], srcStep[kCr], blockRow);
        // Both luma rows of a block read the same chroma row, and x / 2 gives two neighbouring
        // pixels the same sample: chroma is repeated, not interpolated.
        for (int32_t i = 0; i < 2; ++i) {
            const uint8_t* yRow = rows::At(src[kY], srcStep[kY], 2 * blockRow + i);
            uint8_t* d = rows::At(dst, dstStep, 2 * blockRow + i);
            // width / 2 * 2 drops an odd last column: 5 becomes 4.
            for (int32_t x = 0; x < width / 2 * 2; ++x, d += Writer::kBytes) {
                write(d, DecodeI420Sample(yRow[x], cbRow[x / 2], crRow[x / 2]));
            }
        }
    }
    return (width | height) & 1 ? kPartial : kOk;
}

}  // namespace

int32_t UyvyToRgb(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    // The minimum width of 1 is what makes the x == 0 case in Decode422 reachable.
    return Decode422<layout::kUyvy, DecodeUyvySample>(src, srcStep, dst, dstStep, width, height, 1, RgbWriter{});
}

int32_t UyvyToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   uint8_t alpha) {
    return Decode422<layout::kUyvy, DecodeUyvySample>(src, srcStep, dst, dstStep, width, height, 1, BgraWriter{alpha});
}

int32_t Yuy2ToBgr(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    // With a minimum width of 2, a lone last pixel here follows at least one whole pair.
    return Decode422<layout::kYuy2, DecodeYuy2Sample>(src, srcStep, dst, dstStep, width, height, 2, BgrWriter{});
}

int32_t Yuy2ToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   uint8_t alpha) {
    return Decode422<layout::kYuy2, DecodeYuy2Sample>(src, srcStep, dst, dstStep, width, height, 2, BgraWriter{alpha});
}

int32_t I420ToBgr(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep, int32_t width,
                  int32_t height) {
    // Nothing is tested here; Decode420 checks the arrays as well as the planes in them.
    return Decode420(src, srcStep, dst, dstStep, width, height, BgrWriter{});
}

int32_t I420ToBgra(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep, int32_t width,
                   int32_t height, uint8_t alpha) {
    return Decode420(src, srcStep, dst, dstStep, width, height, BgraWriter{alpha});
}

int32_t BgrToI420(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                  int32_t height) {
    // The 3 is the source pixel size in bytes; the Bgra variants differ from the Bgr ones only in
    // passing 4.
    return EncodePlanar<3, kCb, kCr>(src, srcStep, dst, dstStep, width, height);
}

int32_t BgraToI420(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                   int32_t height) {
    return EncodePlanar<4, kCb, kCr>(src, srcStep, dst, dstStep, width, height);
}

int32_t BgrToYv12(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                  int32_t height) {
    // Swapping the two plane arguments is the whole difference from BgrToI420; the sample values
    // are identical.
    return EncodePlanar<3, kCr, kCb>(src, srcStep, dst, dstStep, width, height);
}

int32_t BgraToYv12(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                   int32_t height) {
    return EncodePlanar<4, kCr, kCb>(src, srcStep, dst, dstStep, width, height);
}

int32_t BgrToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    // Relies on the default pair order, YUY2, the one for which an odd last pixel is written.
    return EncodePacked422<3>(src, srcStep, dst, dstStep, width, height);
}

int32_t BgrToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    // The byte order is a template argument, so the choice costs nothing per pixel.
    return EncodePacked422<3, layout::kUyvy>(src, srcStep, dst, dstStep, width, height);
}

int32_t BgrToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return EncodePacked422<3, layout::kYvyu>(src, srcStep, dst, dstStep, width, height);
}

int32_t BgraToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return EncodePacked422<4>(src, srcStep, dst, dstStep, width, height);
}

int32_t BgraToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return EncodePacked422<4, layout::kUyvy>(src, srcStep, dst, dstStep, width, height);
}

int32_t BgraToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return EncodePacked422<4, layout::kYvyu>(src, srcStep, dst, dstStep, width, height);
}

int32_t BgrToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    // Gray, unlike the chroma encoders, works pixel by pixel, so any width from 1 is converted in
    // full.
    return Gray<3>(src, srcStep, dst, dstStep, width, height);
}

int32_t BgraToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Gray<4>(src, srcStep, dst, dstStep, width, height);
}

}  // namespace prim::scalar
