// The "Device Unplugged!" picture, checked as a picture and saved for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "camera/unpluggedimage.h"
#include "tests/camera/pngfile.h"
#include "tests/support/cominit.h"

namespace {

struct Picture {
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> pixels;  // bottom-up BGR0

    // Channel c of the pixel at column x, row y counted from the top of the picture.
    uint8_t At(uint32_t x, uint32_t y, int c) const { return pixels[(size_t(height - 1 - y) * width + x) * 4 + c]; }
};

Picture Draw(uint32_t width, uint32_t height) {
    Picture picture{width, height, std::vector<uint8_t>(size_t(width) * height * 4, 0x5A)};
    EXPECT_TRUE(CreateUnpluggedImage(picture.pixels.data(), width, int32_t(height)));
    return picture;
}

// The box around every pixel that is not black, in picture coordinates (top row 0).
struct InkBox {
    int left = INT32_MAX;
    int top = INT32_MAX;
    int right = -1;
    int bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

InkBox FindInk(const Picture& picture) {
    InkBox box;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            if (picture.At(x, y, 0)) {
                box.left = std::min(box.left, int(x));
                box.right = std::max(box.right, int(x));
                box.top = std::min(box.top, int(y));
                box.bottom = std::max(box.bottom, int(y));
            }
        }
    }
    return box;
}

}  // namespace

TEST(UnpluggedImage, LightGreyBoldTextCentredOnBlack) {
    const Picture picture = Draw(640, 480);
    const ScopedComInit com;
    ASSERT_EQ(
        WriteBottomUpBgr32Png(TestOutputFolder(), L"unplugged-640x480.png", picture.pixels.data(), 640, 480, 640 * 4),
        S_OK);

    // Only greys up to the text colour (edges may be smoothed), the fourth byte always 0.
    bool textColourSeen = false;
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        const uint8_t* pixel = &picture.pixels[i];
        ASSERT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]) << "pixel " << i / 4 << " is not grey";
        ASSERT_LE(pixel[0], 220) << "pixel " << i / 4;
        ASSERT_EQ(pixel[3], 0) << "pixel " << i / 4;
        textColourSeen = textColourSeen || pixel[0] == 220;
    }
    EXPECT_TRUE(textColourSeen);

    // The font is 64 pixels high (width / 10); the text sits in the middle.
    const InkBox ink = FindInk(picture);
    ASSERT_GE(ink.right, 0) << "no text drawn";
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 320, 4);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 240, 8);
    EXPECT_GT(ink.Height(), 32);
    EXPECT_LE(ink.Height(), 64);
    EXPECT_GT(ink.Width(), 200);

    // Upright: what reaches the lowest rows are the descenders of "p" and "g", all in "Unplugged",
    // right of the box's first two fifths.
    int lowestInkLeft = INT32_MAX;
    for (int y = ink.bottom - ink.Height() / 10; y <= ink.bottom; ++y)
        for (int x = ink.left; x <= ink.right; ++x)
            if (picture.At(uint32_t(x), uint32_t(y), 0))
                lowestInkLeft = std::min(lowestInkLeft, x);
    EXPECT_GT(lowestInkLeft, ink.left + ink.Width() * 2 / 5);
}

TEST(UnpluggedImage, FontHeightFollowsTheWidth) {
    // Width 100: a 10-pixel font. Width 9: height 0, the font mapper's default; drawn all the same.
    const InkBox small = FindInk(Draw(100, 60));
    ASSERT_GE(small.right, 0);
    EXPECT_LE(small.Height(), 10);
    const Picture narrow = Draw(9, 30);
    EXPECT_TRUE(std::all_of(narrow.pixels.begin(), narrow.pixels.end(), [](uint8_t b) { return b != 0x5A; }))
        << "every byte written";
}
