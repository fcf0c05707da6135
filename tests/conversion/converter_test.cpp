// CFormatConverter: the support matrix, target enumeration, Convert's validation and row order,
// and the repacking examples through Convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "conversion/formatconverter.h"

namespace {

using enum FormatIndex;

using Bytes = std::vector<uint8_t>;

bool IsBayer(FormatIndex index) {
    return Descriptor(index).group >= kBybg && Descriptor(index).group <= kBygr;
}

// The 8-bit row a deeper or R-first camera row converts like, or kNone for the other rows.
FormatIndex EightBitCounterpart(FormatIndex index) {
    if (index >= kY16 && index <= kY12g) {
        return kY800;
    }
    if (index >= kBg10 && index <= kGr12p) {
        return FormatIndexOfRow(RowOf(kBybg) + (RowOf(index) - RowOf(kBg10)) % 4);
    }
    if (index == kRgb8Packed || index == kRgba8Packed) {
        return index == kRgb8Packed ? kRgb24 : kRgb32;
    }
    return kNone;
}

// What a deeper or R-first row reaches: its own copy, 16-bit grey from the mono rows, and its
// counterpart with every target of the counterpart's.
bool DeepRowReaches(const CFormatConverter& converter, FormatIndex s, FormatIndex t) {
    if (s == t || (t == kY16 && EightBitCounterpart(s) == kY800)) {
        return true;
    }
    const FormatIndex counterpart = EightBitCounterpart(s);
    const FormatIndex group = Descriptor(t).group;
    return t < kY16 && (group == Descriptor(counterpart).group || converter.CanConvert(counterpart, t));
}

TEST(SupportMatrix, EveryPairAsTheGroupsDecide) {
    const CFormatConverter converter;
    for (FormatIndex s : kEveryFormat) {
        for (FormatIndex t : kEveryFormat) {
            bool expected;
            if (EightBitCounterpart(s) != kNone) {
                expected = DeepRowReaches(converter, s, t);
            } else if (t >= kY16) {
                expected = false;  // the deeper rows are no targets of the 8-bit ones
            } else if (s == kNv12 || t == kNv12) {
                expected = false;
            } else if (IsBayer(t)) {
                expected = Descriptor(s).group == Descriptor(t).group;  // into Bayer only as a copy
            } else {
                expected = true;
            }
            EXPECT_EQ(converter.CanConvert(s, t), expected) << Descriptor(s).name << " -> " << Descriptor(t).name;
        }
    }
    EXPECT_TRUE(converter.CanConvert(kBybg, kDkby));
    EXPECT_TRUE(converter.CanConvert(kDkby, kBybg));
    EXPECT_FALSE(converter.CanConvert(kBybg, kBygb));
    EXPECT_FALSE(converter.CanConvert(kNv12, kNv12));
    EXPECT_TRUE(converter.CanConvert(kY12, kY16));
    EXPECT_TRUE(converter.CanConvert(kBg12, kDkby));
    EXPECT_FALSE(converter.CanConvert(kBg12, kY16));
    EXPECT_TRUE(converter.CanConvert(kRgb8Packed, kY800));
    EXPECT_TRUE(converter.CanConvert(kRgba8Packed, kI420));
    EXPECT_FALSE(converter.CanConvert(static_cast<FormatIndex>(kFormatCount), kUyvy));
    EXPECT_FALSE(converter.CanConvert(kUyvy, kNone));
}

TEST(SupportMatrix, TargetCounts) {
    const CFormatConverter converter;
    for (FormatIndex s : kEveryFormat) {
        uint32_t expected = 17;
        if (s == kY16) {
            expected = 18;  // the grey targets
        } else if (EightBitCounterpart(s) == kY800) {
            expected = 19;  // and 16-bit grey
        } else if (s == kRgb8Packed || s == kRgba8Packed) {
            expected = 18;  // the counterpart's 17 and the counterpart
        } else if (EightBitCounterpart(s) == kBybg) {
            expected = 20;  // the 8-bit Bayer targets and BYBG, DKBY
        } else if (EightBitCounterpart(s) != kNone) {
            expected = 19;
        } else if (s == kNv12) {
            expected = 0;
        } else if (s == kBybg || s == kDkby) {
            expected = 19;
        } else if (IsBayer(s)) {
            expected = 18;
        }
        EXPECT_EQ(converter.GetTargetCount(s), expected) << Descriptor(s).name;
    }
    EXPECT_EQ(converter.GetTargetCount(kNone), 0u);
    EXPECT_EQ(converter.GetTargetCount(static_cast<FormatIndex>(kFormatCount)), 0u);
}

TEST(SupportMatrix, TargetsAscendAndSkipTheSourceRow) {
    const CFormatConverter converter;
    FormatIndex target = kNone;
    EXPECT_EQ(converter.GetTarget(kRgb24, 0, &target), S_OK);
    EXPECT_EQ(target, kUyvy);
    const int32_t count = static_cast<int32_t>(converter.GetTargetCount(kRgb24));
    std::vector<FormatIndex> targets;
    for (int32_t n = 0; n < count; ++n) {
        ASSERT_EQ(converter.GetTarget(kRgb24, n, &target), S_OK);
        targets.push_back(target);
    }
    EXPECT_EQ(targets, (std::vector<FormatIndex>{kUyvy, kUynv, kY422, kYuy2, kYuyv, kYunv, kYvyu, kYv12, kI420, kIyuv,
                                                 kY41p, kRgb32, kArgb32, kY800, kY8, kGrey, kRgb8}));
    EXPECT_EQ(converter.GetTarget(kRgb24, count, &target), E_INVALIDARG);
    EXPECT_EQ(converter.GetTarget(kRgb24, -1, &target), E_INVALIDARG);
    EXPECT_EQ(converter.GetTarget(kRgb24, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(converter.GetTarget(static_cast<FormatIndex>(kFormatCount), 0, &target), E_INVALIDARG);
    EXPECT_EQ(converter.GetTarget(kNv12, 0, &target), E_INVALIDARG);
}

// A frame of `rows` rows numbered 0, 1, 2, ... in every byte of the row.
Bytes NumberedRows(int32_t stride, int32_t rows) {
    Bytes frame(stride * rows);
    for (int32_t y = 0; y < rows; ++y) {
        std::fill_n(frame.begin() + y * stride, stride, static_cast<uint8_t>(y));
    }
    return frame;
}

class ConvertTest : public ::testing::Test {
protected:
    // Converts a packed or planar frame of the given geometry; destination bytes start at 0xEE.
    HRESULT Convert(const Bytes& src, int32_t width, int32_t height, int32_t srcStride, FormatIndex srcIndex,
                    Bytes& dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride, FormatIndex dstIndex) {
        return m_converter.Convert(src.data(), static_cast<int32_t>(src.size()), width, height, srcStride, srcIndex,
                                   dst.data(), static_cast<int32_t>(dst.size()), dstWidth, dstHeight, dstStride,
                                   dstIndex);
    }

    CFormatConverter m_converter;
};

TEST_F(ConvertTest, FourccToRgbIsStoredBottomUpUnlessTheHeightIsNegative) {
    const Bytes grey = NumberedRows(4, 3);
    Bytes bottomUp(12 * 3, 0xEE), topDown(12 * 3, 0xEE);
    ASSERT_EQ(Convert(grey, 4, 3, 4, kY800, bottomUp, 4, 3, 12, kRgb24), S_OK);
    ASSERT_EQ(Convert(grey, 4, 3, 4, kY800, topDown, 4, -3, 12, kRgb24), S_OK);
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(bottomUp[row * 12], 2 - row) << "the first camera row is the bitmap's last";
        EXPECT_EQ(topDown[row * 12], row);
    }

    // A negative stride with a positive height names the highest row: the same top-down rows.
    Bytes upward(12 * 3, 0xEE);
    ASSERT_EQ(m_converter.Convert(grey.data(), 12, 4, 3, 4, kY800, upward.data() + 24, 36, 4, 3, -12, kRgb24), S_OK);
    EXPECT_EQ(upward, topDown);
}

TEST_F(ConvertTest, RgbToFourccTurnsTheFrameTopDown) {
    const Bytes rgb = NumberedRows(6, 2);  // two grey pixels per row
    Bytes yuy2(4 * 2, 0xEE);
    ASSERT_EQ(Convert(rgb, 2, 2, 6, kRgb24, yuy2, 2, 2, 4, kYuy2), S_OK);
    // The last row in memory is the top of the picture: luma 16 + round(0.859 * 1).
    EXPECT_EQ(yuy2[0], 17);
    EXPECT_EQ(yuy2[4], 16);
}

// A camera's BGR lines come top-down, which a negative height tells: the picture's top row stays
// on top in every target, whichever way the target's rows run.
TEST_F(ConvertTest, TopDownRgbSourceKeepsItsTopRowOnTop) {
    Bytes rgb(12 * 3);
    for (int32_t row = 0; row < 3; ++row) {
        std::fill_n(rgb.begin() + row * 12, 12, static_cast<uint8_t>(100 * row));  // the top is darkest
    }
    struct Case {
        FormatIndex target;
        int32_t height;
        bool topRowFirst;  // the top row at the lowest address
    } cases[] = {
        {kRgb24, 3, false}, {kRgb24, -3, true}, {kRgb32, 3, false}, {kY800, 3, true}, {kYuy2, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Descriptor(c.target).name) + " height " + std::to_string(c.height));
        const auto stride = static_cast<int32_t>(m_converter.GetStride(c.target, 4));
        Bytes out(stride * 3, 0xEE);
        ASSERT_EQ(Convert(rgb, 4, -3, 12, kRgb24, out, 4, c.height, stride, c.target), S_OK);
        // Luma and the BGR bytes both grow with the grey value.
        const uint8_t first = out[0], last = out[2 * stride];
        EXPECT_EQ(first < last, c.topRowFirst) << int(first) << " " << int(last);
    }
    // FOURCC rows run top-down whatever the height: a negative one says nothing and is refused.
    Bytes grey(4 * 3, 0xEE);
    EXPECT_EQ(Convert(Bytes(12, 1), 4, -3, 4, kY800, grey, 4, 3, 4, kY800), E_INVALIDARG);
}

TEST_F(ConvertTest, CopiesWholeStridesWithinAGroup) {
    // min(source stride, destination stride) bytes per row, however narrow the picture.
    Bytes src(8 * 2);
    std::iota(src.begin(), src.end(), 1);
    Bytes dst(6 * 2, 0xEE);
    ASSERT_EQ(Convert(src, 3, 2, 8, kY800, dst, 3, 2, 6, kGrey), S_OK);
    EXPECT_EQ(dst, (Bytes{1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14}));
}

TEST_F(ConvertTest, RejectsMalformedRequestsWithoutWriting) {
    const Bytes src(16 * 4, 1);
    struct Case {
        const char* what;
        int32_t width, height, srcStride;
        FormatIndex srcIndex;
        int32_t srcSize, dstWidth, dstHeight, dstStride;
        FormatIndex dstIndex;
        int32_t dstSize;
    } cases[] = {
        {"zero width", 0, 4, 16, kY800, 64, 16, 4, 16, kY800, 64},
        {"zero source height", 16, 0, 16, kY800, 64, 16, 4, 16, kY800, 64},
        {"zero source stride", 16, 4, 0, kY800, 64, 16, 4, 16, kY800, 64},
        {"zero destination width", 16, 4, 16, kY800, 64, 0, 4, 16, kY800, 64},
        {"zero destination height", 16, 4, 16, kY800, 64, 16, 0, 16, kY800, 64},
        {"zero destination stride", 16, 4, 16, kY800, 64, 16, 4, 0, kY800, 64},
        {"source one byte short", 16, 4, 16, kY800, 63, 16, 4, 16, kY800, 64},
        {"destination one byte short", 16, 4, 16, kY800, 64, 16, 4, 16, kY800, 63},
        {"no source index", 16, 4, 16, kNone, 64, 16, 4, 16, kY800, 64},
        {"destination index past the table", 16, 4, 16, kY800, 64, 16, 4, 16, static_cast<FormatIndex>(kFormatCount),
         64},
        {"unsupported pair", 16, 4, 16, kNv12, 64, 16, 4, 16, kY800, 64},
        {"into another Bayer pattern", 16, 4, 16, kBybg, 64, 16, 4, 16, kBygb, 64},
        {"odd height from a planar source", 16, 3, 16, kYv12, 64, 16, 3, 16, kY800, 64},
        {"odd height into a planar target", 16, 3, 16, kY800, 64, 16, 4, 16, kI420, 64},
    };
    for (const Case& c : cases) {
        Bytes dst(64, 0xEE);
        EXPECT_EQ(m_converter.Convert(src.data(), c.srcSize, c.width, c.height, c.srcStride, c.srcIndex, dst.data(),
                                      c.dstSize, c.dstWidth, c.dstHeight, c.dstStride, c.dstIndex),
                  E_INVALIDARG)
            << c.what;
        EXPECT_EQ(dst, Bytes(64, 0xEE)) << c.what;
    }
    Bytes dst(64);
    EXPECT_EQ(m_converter.Convert(nullptr, 64, 16, 4, 16, kY800, dst.data(), 64, 16, 4, 16, kY800), E_INVALIDARG);
    EXPECT_EQ(m_converter.Convert(src.data(), 64, 16, 4, 16, kY800, nullptr, 64, 16, 4, 16, kY800), E_INVALIDARG);
}

TEST_F(ConvertTest, AFrameTooSmallForItsConversionIsReportedAsAFailure) {
    // YUY2 decoding needs a pixel pair; a 1-pixel-wide frame cannot be converted.
    const Bytes yuy2(4 * 2, 100);
    Bytes rgb(4 * 2, 0xEE);
    EXPECT_EQ(Convert(yuy2, 1, 2, 4, kYuy2, rgb, 1, 2, 4, kRgb24), E_FAIL);
    EXPECT_EQ(rgb, Bytes(8, 0xEE));
}

TEST_F(ConvertTest, RepackingExamples) {
    struct Case {
        const char* what;
        Bytes src;
        int32_t width;
        FormatIndex srcIndex, dstIndex;
        Bytes expected;  // the start of the destination row; the rest of its stride stays 0xEE
    } cases[] = {
        {"UYVY to YUY2", {10, 20, 30, 40}, 2, kUyvy, kYuy2, {20, 10, 40, 30}},
        {"UYVY to YVYU", {10, 20, 30, 40}, 2, kUyvy, kYvyu, {20, 30, 40, 10}},
        {"UYVY to grey", {10, 20, 30, 40}, 2, kUyvy, kY800, {20, 40}},
        {"YUY2 to YVYU", {20, 10, 40, 30}, 2, kYuy2, kYvyu, {20, 30, 40, 10}},
        {"YUY2 to grey", {20, 10, 40, 30}, 2, kYuy2, kGrey, {20, 40}},
        {"YVYU to UYVY", {20, 30, 40, 10}, 2, kYvyu, kUynv, {10, 20, 30, 40}},
        {"Y41P to UYVY",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         8,
         kY41p,
         kUyvy,
         {1, 2, 3, 4, 1, 6, 3, 8, 5, 9, 7, 10, 5, 11, 7, 12}},
        {"Y41P to YVYU",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         8,
         kY41p,
         kYvyu,
         {2, 3, 4, 1, 6, 3, 8, 1, 9, 7, 10, 5, 11, 7, 12, 5}},
        {"Y41P to grey", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 8, kY41p, kY8, {2, 4, 6, 8, 9, 10, 11, 12}},
        {"YUY2 to Y41P",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         8,
         kYuy2,
         kY41p,
         {2, 1, 4, 3, 10, 5, 12, 7, 9, 11, 13, 15}},
        {"UYVY width 10 to Y41P writes one group",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         10,
         kUyvy,
         kY41p,
         {1, 2, 3, 4, 9, 6, 11, 8, 10, 12, 14, 16}},
        {"grey to UYVY", {77, 77}, 2, kY800, kUyvy, {128, 77, 128, 77}},
        {"grey to YUY2", {77, 77}, 2, kY800, kYuy2, {77, 128, 77, 128}},
        {"grey to YVYU", {77, 77}, 2, kRgb8, kYvyu, {77, 128, 77, 128}},
        {"grey to RGB24", {77}, 1, kY800, kRgb24, {77, 77, 77}},
        {"palette grey to RGB24", {77}, 1, kRgb8, kRgb24, {77, 77, 77}},
        {"palette grey to RGB32", {77}, 1, kRgb8, kRgb32, {77, 77, 77, 255}},
        {"Y800 to RGB32", {77}, 1, kY800, kArgb32, {77, 77, 77, 77}},
        {"RGB32 to RGB24", {1, 2, 3, 4, 5, 6, 7, 8}, 2, kRgb32, kRgb24, {1, 2, 3, 5, 6, 7}},
        {"RGB24 to RGB32", {1, 2, 3, 5, 6, 7}, 2, kRgb24, kArgb32, {1, 2, 3, 255, 5, 6, 7, 255}},
    };
    for (const Case& c : cases) {
        const int32_t dstStride = static_cast<int32_t>(m_converter.GetStride(c.dstIndex, c.width));
        Bytes dst(dstStride, 0xEE);
        Bytes expected = c.expected;
        expected.resize(dstStride, 0xEE);
        EXPECT_EQ(Convert(c.src, c.width, 1, static_cast<int32_t>(c.src.size()), c.srcIndex, dst, c.width, 1, dstStride,
                          c.dstIndex),
                  S_OK)
            << c.what;
        EXPECT_EQ(dst, expected) << c.what;
    }
}

TEST_F(ConvertTest, Yv12ToI420SwapsTheChromaPlanes) {
    // 4 x 2: 8 luma bytes, then 2 bytes of Cr and 2 of Cb.
    const Bytes yv12 = {1, 2, 3, 4, 5, 6, 7, 8, 30, 31, 20, 21};
    Bytes i420(12, 0xEE);
    ASSERT_EQ(Convert(yv12, 4, 2, 4, kYv12, i420, 4, 2, 6, kI420), S_OK);
    EXPECT_EQ(i420, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 20, 21, 30, 31}));
    Bytes back(12, 0xEE);
    ASSERT_EQ(Convert(i420, 4, 2, 6, kIyuv, back, 4, 2, 6, kYv12), S_OK);
    EXPECT_EQ(back, yv12);
}

TEST_F(ConvertTest, GreyIntoPlanarFillsNeutralChroma) {
    const Bytes grey = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes yv12(12, 0xEE);
    ASSERT_EQ(Convert(grey, 4, 2, 4, kY800, yv12, 4, 2, 6, kYv12), S_OK);
    EXPECT_EQ(yv12, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 128, 128, 128, 128}));
    Bytes luma(8, 0xEE);
    ASSERT_EQ(Convert(yv12, 4, 2, 6, kYv12, luma, 4, 2, 4, kGrey), S_OK);
    EXPECT_EQ(luma, grey);
}

// A 4:2:0 frame of odd width converts whole 2 x 2 blocks only: both RGB layouts leave the last
// column as it was (32-bit RGB once copied it from a scratch frame that never received it).
TEST_F(ConvertTest, PlanarToRgbLeavesAnOddLastColumnAsItWas) {
    const Bytes i420 = {100, 110, 120, 130, 140, 150, 90, 160};  // 3 x 2 luma, then Cb and Cr
    for (const FormatIndex target : {kRgb24, kRgb32}) {
        const auto stride = static_cast<int32_t>(m_converter.GetStride(target, 3));
        const auto pixel = static_cast<ptrdiff_t>(Descriptor(target).bitsPerPixel / 8);
        Bytes rgb(stride * 2, 0xEE);
        ASSERT_EQ(Convert(i420, 3, 2, 3, kI420, rgb, 3, 2, stride, target), S_OK);
        const auto untouched = [](auto from, auto to) {
            return std::all_of(from, to, [](uint8_t b) { return b == 0xEE; });
        };
        for (int32_t row = 0; row < 2; ++row) {
            const auto first = rgb.begin() + row * stride;
            EXPECT_FALSE(untouched(first, first + 2 * pixel)) << Descriptor(target).name << " row " << row;
            EXPECT_TRUE(untouched(first + 2 * pixel, first + 3 * pixel)) << Descriptor(target).name << " row " << row;
        }
    }
}

// Y41P converts whole groups of 8 pixels: into 4:2:0 the pixels of a partial last group stay as
// they were (they were filled from scratch bytes the first of two steps never wrote).
TEST_F(ConvertTest, Y41pIntoPlanarLeavesAPartialLastGroupAsItWas) {
    const int32_t stride = static_cast<int32_t>(m_converter.GetStride(kY41p, 12));  // one group and 4 pixels
    Bytes y41p(stride * 2);
    std::iota(y41p.begin(), y41p.end(), uint8_t{1});
    Bytes yv12(12 * 2 + 2 * 6, 0xEE);
    ASSERT_EQ(Convert(y41p, 12, 2, stride, kY41p, yv12, 12, 2, 12, kYv12), S_OK);
    for (int32_t row = 0; row < 2; ++row) {
        Bytes expected;
        for (const int at : {1, 3, 5, 7, 8, 9, 10, 11}) {
            expected.push_back(y41p[row * stride + at]);
        }
        expected.resize(12, 0xEE);
        const auto luma = yv12.begin() + row * 12;
        EXPECT_EQ(Bytes(luma, luma + 12), expected) << "row " << row;
    }
    // Chroma per pair from the first row: V0 V0 V4 V4 into the Cr plane, U0 U0 U4 U4 into Cb.
    EXPECT_EQ(Bytes(yv12.begin() + 24, yv12.end()), (Bytes{3, 3, 7, 7, 0xEE, 0xEE, 1, 1, 5, 5, 0xEE, 0xEE}));
}

TEST_F(ConvertTest, ScratchBuffersFollowTheFrameWidth) {
    // Two-step chains keep their intermediate frame; a narrower frame after a wider one must not
    // see the old buffer's layout.
    auto frame = [](int32_t width) {
        Bytes yvyu(2 * width * 2);
        for (size_t i = 0; i < yvyu.size(); ++i) {
            yvyu[i] = static_cast<uint8_t>(i * 29 + 3);
        }
        return yvyu;
    };
    auto convert = [](CFormatConverter& converter, const Bytes& yvyu, int32_t width) {
        const int32_t stride = static_cast<int32_t>(converter.GetStride(kRgb24, width));
        Bytes rgb(stride * 2, 0xEE);
        EXPECT_EQ(converter.Convert(yvyu.data(), static_cast<int32_t>(yvyu.size()), width, 2, 2 * width, kYvyu,
                                    rgb.data(), static_cast<int32_t>(rgb.size()), width, 2, stride, kRgb24),
                  S_OK);
        return rgb;
    };
    const Bytes wide = frame(16), narrow = frame(8);
    convert(m_converter, wide, 16);
    const Bytes reused = convert(m_converter, narrow, 8);
    CFormatConverter fresh;
    EXPECT_EQ(reused, convert(fresh, narrow, 8));
    m_converter.Release();
    EXPECT_EQ(convert(m_converter, narrow, 8), reused);
}

}  // namespace
