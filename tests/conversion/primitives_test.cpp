// Level 0 of the pixel primitives on the worked examples: colour decoding and encoding, grey,
// partial groups, status codes and the byte-moving primitives.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "conversion/scalar.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs small hand-made images through the scalar conversion primitives and compares the output
// bytes with worked values. Helpers pack one Y, U, V or one colour into the smallest image a
// format allows, call the primitive, check its status and return one decoded pixel, so a table row
// can be tried on several formats. The later tests call primitives directly to pin down edges: odd
// sizes, undersized or null arguments, overlapping rows and negative steps. Destinations are often
// pre-filled with a marker value, because bytes that must stay untouched are as much part of the
// contract as those written.
struct Colour {
    int r, g, b;
    bool operator==(const Colour&) const = default;
};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as Colour; without it a failed comparison would print raw bytes instead of channel values.
std::ostream& operator<<(std::ostream& out, const Colour& c) {
    return out << "R " << c.r << " G " << c.g << " B " << c.b;
}

// Reorders a blue-first pixel into r, g, b. It reads three bytes, so it serves 3-byte and 4-byte
// pixels alike and leaves the fourth byte for the caller to check.
Colour Bgr(const uint8_t* p) {
    return {p[2], p[1], p[0]};
}

// Two pixels of equal luma and one chroma pair, through each decoder.
Colour ViaUyvyToRgb(uint8_t y, uint8_t u, uint8_t v) {
    const uint8_t src[4] = {u, y, v, y};
    uint8_t dst[6] = {};
    EXPECT_EQ(prim::scalar::UyvyToRgb(src, 4, dst, 6, 2, 1), prim::kOk);
    // The destination is already red-first, so this decoder's result must not go through Bgr().
    return {dst[0], dst[1], dst[2]};
}
Colour ViaUyvyToBgra(uint8_t y, uint8_t u, uint8_t v) {
    const uint8_t src[4] = {u, y, v, y};
    uint8_t dst[8] = {};
    EXPECT_EQ(prim::scalar::UyvyToBgra(src, 4, dst, 8, 2, 1, 255), prim::kOk);
    // The fourth byte comes from the call's last argument, not from the source. The YUY2 variant
    // passes 7 instead, which shows that the value is not fixed at 255.
    EXPECT_EQ(dst[3], 255);
    return Bgr(dst);
}
Colour ViaYuy2ToBgr(uint8_t y, uint8_t u, uint8_t v) {
    const uint8_t src[4] = {y, u, y, v};
    uint8_t dst[6] = {};
    EXPECT_EQ(prim::scalar::Yuy2ToBgr(src, 4, dst, 6, 2, 1), prim::kOk);
    // Returns the second pixel, whereas the UYVY helpers return the first, so both positions of a
    // pair are exercised across the helpers.
    return Bgr(dst + 3);
}
Colour ViaYuy2ToBgra(uint8_t y, uint8_t u, uint8_t v) {
    const uint8_t src[4] = {y, u, y, v};
    uint8_t dst[8] = {};
    EXPECT_EQ(prim::scalar::Yuy2ToBgra(src, 4, dst, 8, 2, 1, 7), prim::kOk);
    EXPECT_EQ(dst[7], 7);
    return Bgr(dst + 4);
}
Colour ViaI420ToBgr(uint8_t y, uint8_t u, uint8_t v) {
    const uint8_t luma[4] = {y, y, y, y};
    // A 2 x 2 image has a single sample in each chroma plane, so the addresses of the two byte
    // parameters serve as complete planes with a step of 1.
    const uint8_t* planes[3] = {luma, &u, &v};
    const int32_t steps[3] = {2, 1, 1};
    uint8_t dst[12] = {};
    EXPECT_EQ(prim::scalar::I420ToBgr(planes, steps, dst, 6, 2, 2), prim::kOk);
    // Offset 9 is the bottom-right pixel: one row of 6 bytes plus one pixel of 3. Reading it shows
    // that the chroma sample reaches the second row and column too.
    return Bgr(dst + 9);
}

TEST(ColourDecoding, WorkedExamples) {
    struct Case {
        uint8_t y, u, v;
        // YUY2 needs its own expectations. White gives 254 rather than 255, and green in the last
        // case gives 131 rather than 132, so the decoders must not be made to share one rounding.
        Colour uyvyAndPlanar, yuy2;
    } cases[] = {
        {16, 128, 128, {0, 0, 0}, {0, 0, 0}},
        {235, 128, 128, {255, 255, 255}, {254, 254, 254}},
        {100, 100, 100, {53, 132, 41}, {53, 131, 41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Y " << int{c.y} << " U " << int{c.u} << " V " << int{c.v});
        EXPECT_EQ(ViaUyvyToRgb(c.y, c.u, c.v), c.uyvyAndPlanar);
        EXPECT_EQ(ViaUyvyToBgra(c.y, c.u, c.v), c.uyvyAndPlanar);
        EXPECT_EQ(ViaI420ToBgr(c.y, c.u, c.v), c.uyvyAndPlanar);
        EXPECT_EQ(ViaYuy2ToBgr(c.y, c.u, c.v), c.yuy2);
        EXPECT_EQ(ViaYuy2ToBgra(c.y, c.u, c.v), c.yuy2);
    }
}

// Both extremes push channels past the byte range. With Y, U and V at 255, red and blue overflow
// and stop at 255 while green stays at 125; with all three at 0, red and blue fall below zero and
// stop at 0 while green is 135. A wrapping cast would fail here.
TEST(ColourDecoding, SaturatesEveryChannel) {
    EXPECT_EQ(ViaUyvyToRgb(255, 255, 255), (Colour{255, 125, 255}));
    EXPECT_EQ(ViaYuy2ToBgr(0, 0, 0), (Colour{0, 135, 0}));
}

// The last pixel of an odd row has a Y and a U but no V of its own. The first pair carries U 200
// and V 100, so borrowing its U as well would change the colour and fail the comparison.
TEST(ColourDecoding, OddWidthsBorrowThePrecedingPairsV) {
    // YUY2 width 3: the third pixel is Y 100, U 100 and the V (100) of the first pair.
    const uint8_t yuy2[6] = {16, 200, 235, 100, 100, 100};
    uint8_t bgr[9] = {};
    EXPECT_EQ(prim::scalar::Yuy2ToBgr(yuy2, 6, bgr, 9, 3, 1), prim::kOk);
    EXPECT_EQ(Bgr(bgr + 6), (Colour{53, 131, 41}));

    // UYVY width 3 likewise; width 1 takes V from its own U.
    const uint8_t uyvy[6] = {200, 16, 100, 235, 100, 100};
    uint8_t rgb[9] = {};
    EXPECT_EQ(prim::scalar::UyvyToRgb(uyvy, 6, rgb, 9, 3, 1), prim::kOk);
    EXPECT_EQ((Colour{rgb[6], rgb[7], rgb[8]}), (Colour{53, 132, 41}));
    // The two bytes are U 100 and Y 100. With no earlier pair to borrow from, U stands in for V,
    // and the result equals the Y, U, V = 100 case above.
    const uint8_t single[2] = {100, 100};
    EXPECT_EQ(prim::scalar::UyvyToRgb(single, 2, rgb, 3, 1, 1), prim::kOk);
    EXPECT_EQ((Colour{rgb[0], rgb[1], rgb[2]}), (Colour{53, 132, 41}));
}

struct YCbCr {
    int y, cb, cr;
    bool operator==(const YCbCr&) const = default;
};
std::ostream& operator<<(std::ostream& out, const YCbCr& c) {
    return out << "Y " << c.y << " Cb " << c.cb << " Cr " << c.cr;
}

// A uniform 2 x 2 block through every encoder.
void ExpectEncodes(Colour colour, YCbCr expected) {
    SCOPED_TRACE(testing::Message() << colour);
    const auto b = static_cast<uint8_t>(colour.b), g = static_cast<uint8_t>(colour.g),
               r = static_cast<uint8_t>(colour.r);
    const uint8_t bgr[12] = {b, g, r, b, g, r, b, g, r, b, g, r};
    // The second pixel's fourth byte is 9 while the others are 0, so an encoder that let this byte
    // influence luma or chroma would miss the expected values.
    const uint8_t bgra[16] = {b, g, r, 0, b, g, r, 9, b, g, r, 0, b, g, r, 0};
    for (int pixelBytes : {3, 4}) {
        const uint8_t* src = pixelBytes == 3 ? bgr : bgra;
        uint8_t luma[4] = {}, first = 0, second = 0;
        // The plane names are neutral because the chroma order depends on the format: the I420
        // call puts Cb in planes[1], the YV12 call puts Cr there. The two expectations below
        // therefore read first and second in opposite order.
        uint8_t* planes[3] = {luma, &first, &second};
        const int32_t steps[3] = {2, 1, 1};
        const auto toI420 = pixelBytes == 3 ? prim::scalar::BgrToI420 : prim::scalar::BgraToI420;
        const auto toYv12 = pixelBytes == 3 ? prim::scalar::BgrToYv12 : prim::scalar::BgraToYv12;
        EXPECT_EQ(toI420(src, 2 * pixelBytes, planes, steps, 2, 2), prim::kOk);
        EXPECT_EQ((YCbCr{luma[3], first, second}), expected);
        EXPECT_EQ(toYv12(src, 2 * pixelBytes, planes, steps, 2, 2), prim::kOk);
        EXPECT_EQ((YCbCr{luma[0], second, first}), expected);

        uint8_t yuy2[4] = {};
        const auto toYuy2 = pixelBytes == 3 ? prim::scalar::BgrToYuy2 : prim::scalar::BgraToYuy2;
        EXPECT_EQ(toYuy2(src, 2 * pixelBytes, yuy2, 4, 2, 1), prim::kOk);
        EXPECT_EQ((YCbCr{yuy2[2], yuy2[1], yuy2[3]}), expected);
        EXPECT_EQ(yuy2[0], yuy2[2]);
    }
}

// Luma spans 16 to 235 rather than the full byte range, so mid grey 128 encodes to 126 and not
// 128. Colours without a tint must give exactly 128 in both chroma channels.
TEST(ColourEncoding, WorkedExamples) {
    ExpectEncodes({255, 0, 0}, {82, 90, 240});
    ExpectEncodes({255, 255, 255}, {235, 128, 128});
    ExpectEncodes({0, 0, 0}, {16, 128, 128});
    ExpectEncodes({128, 128, 128}, {126, 128, 128});
}

TEST(ColourEncoding, YuyvOddWidthWritesTheLastYAndCbOnly) {
    const uint8_t bgr[9] = {0, 0, 255, 0, 0, 255, 0, 0, 255};
    // The row has room for two full groups, and the marker 1 reveals whether the encoder writes
    // the second Y or the Cr of the incomplete group.
    uint8_t yuy2[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(prim::scalar::BgrToYuy2(bgr, 9, yuy2, 8, 3, 1), prim::kOk);
    EXPECT_EQ(yuy2[4], 82);
    EXPECT_EQ(yuy2[5], 90);
    EXPECT_EQ(yuy2[6], 1);
    EXPECT_EQ(yuy2[7], 1);
}

TEST(ColourEncoding, FourTwoZeroConvertsWholeBlocksOnly) {
    // 5 x 5 white: the top-left 4 x 4 is converted, the fifth column and row of every plane stay.
    const Bytes bgr(5 * 5 * 3, 255);
    // The chroma planes are 3 x 3, rounded up from 5 / 2, yet just the 2 x 2 samples that belong
    // to whole blocks are written. The leftover edge is reported as kPartial, not as an error.
    Bytes y(5 * 5, 1), cb(3 * 3, 1), cr(3 * 3, 1);
    uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
    const int32_t steps[3] = {5, 3, 3};
    EXPECT_EQ(prim::scalar::BgrToI420(bgr.data(), 15, planes, steps, 5, 5), prim::kPartial);
    for (int row = 0; row < 5; ++row) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(y[row * 5 + x], row < 4 && x < 4 ? 235 : 1) << x << "," << row;
        }
    }
    for (int row = 0; row < 3; ++row) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(cb[row * 3 + x], row < 2 && x < 2 ? 128 : 1);
            EXPECT_EQ(cr[row * 3 + x], row < 2 && x < 2 ? 128 : 1);
        }
    }
}

// The weighted sum is cut, not rounded: pure green weighs 0.587 * 255 = 149.7 and gives 149. The
// cut comes after adding the channels, since 76 + 29 + 149 is 254 while white must give 255.
TEST(ColourEncoding, GreyUsesFullRangeLumaWeights) {
    struct Case {
        uint8_t b, g, r, grey;
    } cases[] = {{0, 0, 255, 76}, {255, 0, 0, 29}, {0, 255, 0, 149}, {255, 255, 255, 255}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        const uint8_t bgr[3] = {c.b, c.g, c.r};
        const uint8_t bgra[4] = {c.b, c.g, c.r, 17};
        uint8_t grey = 1;
        EXPECT_EQ(prim::scalar::BgrToGray(bgr, 3, &grey, 1, 1, 1), prim::kOk);
        EXPECT_EQ(grey, c.grey);
        EXPECT_EQ(prim::scalar::BgraToGray(bgra, 4, &grey, 1, 1, 1), prim::kOk);
        EXPECT_EQ(grey, c.grey);
    }
}

TEST(PrimitiveStatus, TooSmallAndNullWriteNothing) {
    // Source and destination hold different values, so even one copied byte would show in the
    // comparisons with an all-1 buffer.
    Bytes src(64, 100), dst(64, 1);
    uint8_t* planes[3] = {dst.data(), dst.data() + 16, dst.data() + 32};
    const uint8_t* constPlanes[3] = {src.data(), src.data() + 16, src.data() + 32};
    const int32_t steps[3] = {4, 2, 2};
    // The minimum size depends on the primitive: width 1 is refused here, whereas UyvyToRgb
    // accepts it.
    EXPECT_EQ(prim::scalar::Yuy2ToBgr(src.data(), 4, dst.data(), 3, 1, 1), prim::kTooSmall);
    EXPECT_EQ(prim::scalar::BgrToI420(src.data(), 12, planes, steps, 4, 1), prim::kTooSmall);
    EXPECT_EQ(prim::scalar::SwapPairs(src.data(), 4, dst.data(), 4, 1, 1), prim::kTooSmall);
    EXPECT_EQ(prim::scalar::UyvyToPlanar(src.data(), 8, planes, steps, 4, 1), prim::kTooSmall);
    EXPECT_EQ(prim::scalar::CopyPlane(src.data(), 4, dst.data(), 4, 0, 1), prim::kTooSmall);
    EXPECT_EQ(prim::scalar::UyvyToRgb(nullptr, 4, dst.data(), 6, 2, 1), prim::kNullPointer);
    EXPECT_EQ(prim::scalar::I420ToBgr(constPlanes, nullptr, dst.data(), 6, 2, 2), prim::kNullPointer);
    EXPECT_EQ(prim::scalar::FillPlane(0, nullptr, 4, 4, 4), prim::kNullPointer);
    EXPECT_EQ(dst, Bytes(64, 1));

    // A height of 1 leaves no whole 2 x 2 block for the 4:2:0 decoder.
    EXPECT_EQ(prim::scalar::I420ToBgr(constPlanes, steps, dst.data(), 12, 4, 1), prim::kPartial);
    EXPECT_EQ(dst, Bytes(64, 1));
}

// Each 2-byte pixel has its bytes exchanged, but pixels are handled two at a time. The third one
// is neither swapped nor copied, so its destination keeps the initial zeros, and the status is
// still kOk.
TEST(BytePrimitives, SwapPairsLeavesAnOddLastPixel) {
    const uint8_t src[6] = {10, 20, 30, 40, 50, 60};
    uint8_t dst[6] = {};
    EXPECT_EQ(prim::scalar::SwapPairs(src, 6, dst, 6, 3, 1), prim::kOk);
    EXPECT_EQ(Bytes(dst, dst + 6), (Bytes{20, 10, 40, 30, 0, 0}));
}

TEST(BytePrimitives, PackedToPlanarTakesChromaFromTheFirstRowOfEachPair) {
    // YUY2 4 x 3: luma rows 0 and 1 and chroma row 0 are written, luma row 2 is not.
    const uint8_t yuy2[3][8] = {
        {1, 50, 2, 60, 3, 51, 4, 61}, {5, 70, 6, 80, 7, 71, 8, 81}, {9, 90, 9, 90, 9, 90, 9, 90}};
    uint8_t y[12], cr[2], cb[2];
    std::fill(std::begin(y), std::end(y), 0);
    // Cr comes before Cb in the plane array, both here and for the way back. Exchanging them would
    // swap 50, 51 with 60, 61.
    uint8_t* planes[3] = {y, cr, cb};
    const int32_t steps[3] = {4, 2, 2};
    EXPECT_EQ(prim::scalar::Yuy2ToPlanar(&yuy2[0][0], 8, planes, steps, 4, 3), prim::kOk);
    EXPECT_EQ(Bytes(y, y + 12), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(cb, cb + 2), (Bytes{50, 51}));
    EXPECT_EQ(Bytes(cr, cr + 2), (Bytes{60, 61}));

    // And back: the chroma row serves both rows of its pair.
    uint8_t uyvy[2][8] = {};
    const uint8_t* from[3] = {y, cr, cb};
    EXPECT_EQ(prim::scalar::PlanarToUyvy(from, steps, &uyvy[0][0], 8, 4, 2), prim::kOk);
    EXPECT_EQ(Bytes(uyvy[0], uyvy[0] + 8), (Bytes{50, 1, 60, 2, 51, 3, 61, 4}));
    EXPECT_EQ(Bytes(uyvy[1], uyvy[1] + 8), (Bytes{50, 5, 60, 6, 51, 7, 61, 8}));
}

// The destination starts one byte after the source, so each step reads the byte just written and
// the first value spreads: 1, 1, 1, 1, 1. A memmove would give 1, 1, 2, 3, 4 instead.
TEST(BytePrimitives, CopyPlaneCopiesOverlappingRowsForward) {
    uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(prim::scalar::CopyPlane(data, 6, data + 1, 6, 4, 1), prim::kOk);
    EXPECT_EQ(Bytes(data, data + 6), (Bytes{1, 1, 1, 1, 1, 6}));
}

TEST(BytePrimitives, FillInterleaveAndSwapRedBlue) {
    uint8_t plane[2][3] = {{1, 1, 1}, {1, 1, 1}};
    // With a negative step the pointer names the bottom row and the fill moves toward lower
    // addresses. The width of 2 leaves the third byte of each row at 1.
    EXPECT_EQ(prim::scalar::FillPlane(128, &plane[1][0], -3, 2, 2), prim::kOk);  // walks upward
    EXPECT_EQ(Bytes(&plane[0][0], &plane[0][0] + 6), (Bytes{128, 128, 1, 128, 128, 1}));

    const uint8_t grey[2] = {7, 9};
    const uint8_t* three[3] = {grey, grey, grey};
    const uint8_t* four[4] = {grey, grey, grey, grey};
    uint8_t out[8] = {};
    EXPECT_EQ(prim::scalar::InterleaveGray3(three, 2, out, 6, 2, 1), prim::kOk);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{7, 7, 7, 9, 9, 9}));
    EXPECT_EQ(prim::scalar::InterleaveGray4(four, 2, out, 8, 2, 1), prim::kOk);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{7, 7, 7, 7, 9, 9, 9, 9}));

    uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    // Each entry names the source channel for that destination position. The swap is done in
    // place, so a pixel's original bytes must be read before they are overwritten: 1, 2, 3 becomes
    // 3, 2, 1.
    const int32_t order[3] = {2, 1, 0};
    EXPECT_EQ(prim::scalar::SwapRedBlue(pixels, 6, 2, 1, order), prim::kOk);
    EXPECT_EQ(Bytes(pixels, pixels + 6), (Bytes{3, 2, 1, 6, 5, 4}));
}

}  // namespace
