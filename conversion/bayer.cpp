#include "conversion/bayer.h"

#include <algorithm>

namespace {

enum Channel { kBlue = 0, kGreen = 1, kRed = 2 };

// Column and row parity of the red sample in each phase; blue sits diagonally opposite.
struct RedSite {
    int32_t x, y;
};
constexpr RedSite kRedSite[4] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};

void ClearPixel(uint8_t* pixel) {
    pixel[0] = pixel[1] = pixel[2] = 0;
}

}  // namespace

int32_t BayerBandToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                         int32_t first, int32_t rows, int32_t frameRows, int32_t phase) {
    if (width < 1) {
        return 0;
    }
    const RedSite red = kRedSite[phase & 3];
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    bayer::ForEachRow(
        src, srcStep, dst, dstStep, rowBytes, first, rows, frameRows, [&](const uint8_t* mid, uint8_t* out, int32_t y) {
            const uint8_t* up = rows::At(mid, srcStep, -1);
            const uint8_t* down = rows::At(mid, srcStep, 1);
            ClearPixel(out);
            ClearPixel(out + 3 * (width - 1));

            // A red row alternates red and green, a blue row blue and green. The row's own colour is
            // also what a green site takes from its left and right neighbours.
            const bool redRow = (y & 1) == red.y;
            const int rowColour = redRow ? kRed : kBlue;
            const int crossColour = kRed + kBlue - rowColour;
            bool green = (red.x == 1) != redRow;  // the site at column 1
            for (int32_t x = 1; x < width - 1; ++x, green = !green) {
                uint8_t* p = out + 3 * x;
                if (green) {
                    p[kGreen] = mid[x];
                    p[rowColour] = static_cast<uint8_t>((mid[x - 1] + mid[x + 1] + 1) >> 1);
                    p[crossColour] = static_cast<uint8_t>((up[x] + down[x] + 1) >> 1);
                } else {
                    p[rowColour] = mid[x];
                    p[kGreen] = static_cast<uint8_t>((up[x] + down[x] + mid[x - 1] + mid[x + 1] + 2) >> 2);
                    p[crossColour] = static_cast<uint8_t>((up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1] + 2) >> 2);
                }
            }
        });
    return 0;
}

int32_t BayerToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                     int32_t phase) {
    return BayerBandToBgr24(src, srcStep, dst, dstStep, width, 0, std::max(height, 0), height, phase);
}
