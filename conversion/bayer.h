// Bilinear demosaic of 8-bit raw Bayer frames into B, G, R pixels (scalar reference).
#pragma once

#include <cstdint>
#include <cstring>

#include "conversion/rowaccess.h"

// Colours of the frame's top-left 2 x 2 block, row 0 first.
// clang-format off
enum BayerPhase : int32_t {
    kBayerBGGR = 0,  // BYBG, DKBY
    kBayerGBRG = 1,  // BYGB
    kBayerRGGB = 2,  // BYRG
    kBayerGRBG = 3,  // BYGR
};
// clang-format on

// The border rows and columns come out black. Bytes past width x 3 in a destination row are not
// touched. Always returns 0.
int32_t BayerToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                     int32_t phase);
// Rows first .. first + rows - 1 of a frame of frameRows rows, with the bytes the whole frame's
// conversion gives them; src and dst name row `first`, and the source rows next to the band are
// read where the frame has them.
int32_t BayerBandToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                         int32_t first, int32_t rows, int32_t frameRows, int32_t phase);

namespace bayer {

// The row walk of a band: the frame's first and last rows come out black (rowBytes bytes), every
// other row is interior(mid, out, y), y its row in the frame.
template <typename Interior>
void ForEachRow(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, size_t rowBytes, int32_t first,
                int32_t rows, int32_t frameRows, Interior interior) {
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t y = first + i;
        uint8_t* out = rows::At(dst, dstStep, i);
        if (y == 0 || y == frameRows - 1) {
            std::memset(out, 0, rowBytes);
        } else {
            interior(rows::At(src, srcStep, i), out, y);
        }
    }
}

}  // namespace bayer
