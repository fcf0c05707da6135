// The bilinear demosaic, directly and through the Bayer conversion chains.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "conversion/bayer.h"
#include "conversion/formatconverter.h"

namespace {

using enum FormatIndex;

using Bytes = std::vector<uint8_t>;

// One pixel in the byte order of a BGR24 buffer. The channels are int so that failure messages
// show numbers and not characters.
struct Bgr {
    int b, g, r;
    bool operator==(const Bgr&) const = default;
};
// Googletest picks this up to print both pixels when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Bgr& p) {
    return out << "B " << p.b << " G " << p.g << " R " << p.r;
}

// The stride is in bytes: with stride 12, pixel (2, 1) starts at byte 12 + 6 = 18. Nothing is
// range-checked.
Bgr PixelAt(const Bytes& bgr, int32_t stride, int x, int y) {
    const uint8_t* p = bgr.data() + y * stride + 3 * x;
    return {p[0], p[1], p[2]};
}

TEST(BayerDemosaic, FourByFourExampleInEveryPhase) {
    // The single 101 exposes the rounding. For GBRG at (1, 1), red is (100 + 101) / 2 = 100.5,
    // expected as 101; for BGGR, green is (100 + 100 + 100 + 101) / 4 = 100.25, expected as 100.
    const uint8_t frame[16] = {0, 100, 0, 100, 100, 200, 101, 200, 0, 100, 0, 100, 100, 200, 100, 200};
    struct Case {
        int32_t phase;
        Bgr at11, at21;
    } cases[] = {
        {kBayerBGGR, {0, 100, 200}, {0, 101, 200}},
        {kBayerGBRG, {100, 200, 101}, {100, 100, 101}},
        {kBayerRGGB, {200, 100, 0}, {200, 101, 0}},
        {kBayerGRBG, {101, 200, 100}, {101, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        // The fill differs from every expected value, so a pixel that was never written fails the
        // test.
        Bytes out(4 * 12, 0xEE);
        EXPECT_EQ(BayerToBgr24(frame, 4, out.data(), 12, 4, 4, c.phase), 0);
        EXPECT_EQ(PixelAt(out, 12, 1, 1), c.at11);
        EXPECT_EQ(PixelAt(out, 12, 2, 1), c.at21);
        // Only the four inner pixels have all their neighbours; the outer ring must be written as
        // black.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(PixelAt(out, 12, i, 0), (Bgr{0, 0, 0}));
            EXPECT_EQ(PixelAt(out, 12, i, 3), (Bgr{0, 0, 0}));
            EXPECT_EQ(PixelAt(out, 12, 0, i), (Bgr{0, 0, 0}));
            EXPECT_EQ(PixelAt(out, 12, 3, i), (Bgr{0, 0, 0}));
        }
    }
}

TEST(BayerDemosaic, UniformFrameGivesUniformGreyInsideABlackBorder) {
    const int32_t width = 7, height = 5, stride = 3 * width + 2;  // bytes past each row stay
    // Every average of 90s is 90, so the result does not depend on the phase or on which
    // neighbours are used.
    const Bytes frame(width * height, 90);
    Bytes out(stride * height, 0xEE);
    EXPECT_EQ(BayerToBgr24(frame.data(), width, out.data(), stride, width, height, kBayerGRBG), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const Bgr expected = border ? Bgr{0, 0, 0} : Bgr{90, 90, 90};
            EXPECT_EQ(PixelAt(out, stride, x, y), expected) << x << "," << y;
        }
        // A row is 21 bytes in a stride of 23, so bytes 21 and 22 must keep their fill.
        EXPECT_EQ(out[y * stride + 3 * width], 0xEE);
        EXPECT_EQ(out[y * stride + 3 * width + 1], 0xEE);
    }
}

// With two or fewer rows or columns each pixel lies on the border, so nothing can be interpolated.
TEST(BayerDemosaic, FramesOfTwoOrFewerRowsOrColumnsAreBlack) {
    for (auto [width, height] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 1}, std::pair{2, 2}}) {
        const Bytes frame(width * height, 200);
        Bytes out(3 * width * height, 0xEE);
        EXPECT_EQ(BayerToBgr24(frame.data(), width, out.data(), 3 * width, width, height, kBayerBGGR), 0);
        EXPECT_EQ(out, Bytes(out.size(), 0)) << width << " x " << height;
    }
}

// Runs the demosaic through CFormatConverter, where the target format also decides row order and
// stride.
class BayerChains : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 8, kHeight = 6;

    Bytes Frame() const {
        Bytes frame(kWidth * kHeight);
        for (size_t i = 0; i < frame.size(); ++i) {
            // Wraps modulo 256: i = 7 gives 270, stored as 14. As 37 is odd, all 48 bytes differ,
            // so a shifted or swapped pixel shows.
            frame[i] = static_cast<uint8_t>(i * 37 + 11);
        }
        return frame;
    }

    Bytes Convert(FormatIndex source, FormatIndex target, const Bytes& frame) {
        // The converter chooses the stride, so one helper serves packed and planar targets. The
        // source stride is kWidth, one byte per pixel.
        const int32_t stride = static_cast<int32_t>(m_converter.GetStride(target, kWidth));
        Bytes out(stride * kHeight, 0xEE);
        EXPECT_EQ(m_converter.Convert(frame.data(), static_cast<int32_t>(frame.size()), kWidth, kHeight, kWidth, source,
                                      out.data(), static_cast<int32_t>(out.size()), kWidth, kHeight, stride, target),
                  S_OK);
        return out;
    }

    CFormatConverter m_converter;
};

TEST_F(BayerChains, DkbyConvertsExactlyAsBybg) {
    const Bytes frame = Frame();
    for (FormatIndex target : {kRgb24, kRgb32, kYuy2, kYv12, kY800, kY41p}) {
        EXPECT_EQ(Convert(kDkby, target, frame), Convert(kBybg, target, frame)) << Descriptor(target).name;
    }
    // Between the two Bayer formats the bytes pass unchanged, with no demosaic and no row flip.
    EXPECT_EQ(Convert(kDkby, kBybg, frame), frame);
    EXPECT_EQ(Convert(kBybg, kDkby, frame), frame);
}

TEST_F(BayerChains, Rgb24IsBottomUpAndRgb32IsOpaqueBorderIncluded) {
    const Bytes frame = Frame();
    // The reference picture has its rows from the top down, as the demosaic writes them.
    Bytes direct(3 * kWidth * kHeight);
    BayerToBgr24(frame.data(), kWidth, direct.data(), 3 * kWidth, kWidth, kHeight, kBayerRGGB);

    const Bytes rgb24 = Convert(kByrg, kRgb24, frame);
    const Bytes rgb32 = Convert(kByrg, kRgb32, frame);
    for (int y = 0; y < kHeight; ++y) {
        // Row 0 of the frame is found in stored row 5, row 5 in stored row 0.
        const int stored = kHeight - 1 - y;  // the frame's row 0 is the bitmap's last row
        for (int x = 0; x < kWidth; ++x) {
            EXPECT_EQ(PixelAt(rgb24, 3 * kWidth, x, stored), PixelAt(direct, 3 * kWidth, x, y));
            const uint8_t* p = rgb32.data() + stored * 4 * kWidth + 4 * x;
            EXPECT_EQ((Bgr{p[0], p[1], p[2]}), PixelAt(direct, 3 * kWidth, x, y));
            // Checked for each pixel, so the black border must be opaque too.
            EXPECT_EQ(p[3], 255);
        }
    }
}

}  // namespace
