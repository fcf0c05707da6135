// Level 4 demosaic: level 3's byte averages on 32 pixels a block, bit-identical to BayerToBgr24.
// Frames that go past the cache keep level 3's kernel with its aligned streaming stores.
#include "conversion/avx2kernels.h"
#include "conversion/avx2ops.h"
#include "conversion/bayer.h"
#include "conversion/simdtable.h"

namespace prim::avx2 {

namespace {

using Level3 = simd::Sse41;

// Blocks of 32 pixels between a row's black first and last pixel; the last block moves back to
// end at the last interior pixel.
constexpr int32_t kMinWidth = 34;

// The exact rounded average of four bytes from two pair averages, as level 3's Average4.
W Average4(W ab, W cd, W abOdd, W cdOdd) {
    const W overshoot =
        _mm256_and_si256(_mm256_and_si256(_mm256_xor_si256(ab, cd), _mm256_or_si256(abOdd, cdOdd)), Splat8(1));
    return _mm256_sub_epi8(_mm256_avg_epu8(ab, cd), overshoot);
}

// kRedRow and the sites' mask are fixed for a row, so that the block loop holds no branch and,
// with the 8 vector registers of the 32-bit build, no more values than it needs.
template <bool kRedRow>
void DemosaicRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int32_t srcStep, uint8_t* out,
                 int32_t dstStep, int32_t width, bool greenAtEvenColumns) {
    const auto block = [&](int32_t x, W sites) {
        simd::PrefetchTwoRowsAhead(down + x, srcStep);
        simd::PrefetchBlockTwoRowsAhead<96>(out + 3 * x, dstStep);
        const W u = Load(up + x), d = Load(down + x);
        const W left = Load(mid + x - 1), centre = Load(mid + x), right = Load(mid + x + 1);
        const W upLeft = Load(up + x - 1), upRight = Load(up + x + 1);
        const W downLeft = Load(down + x - 1), downRight = Load(down + x + 1);

        const W vertical = _mm256_avg_epu8(u, d);
        const W horizontal = _mm256_avg_epu8(left, right);
        const W cross = Average4(vertical, horizontal, _mm256_xor_si256(u, d), _mm256_xor_si256(left, right));
        const W diagonal = Average4(_mm256_avg_epu8(upLeft, downLeft), _mm256_avg_epu8(upRight, downRight),
                                    _mm256_xor_si256(upLeft, downLeft), _mm256_xor_si256(upRight, downRight));

        const W own = _mm256_blendv_epi8(horizontal, centre, sites);
        const W green = _mm256_blendv_epi8(centre, cross, sites);
        const W other = _mm256_blendv_epi8(vertical, diagonal, sites);
        if constexpr (kRedRow) {
            StoreTriplets(out + 3 * x, other, green, own);
        } else {
            StoreTriplets(out + 3 * x, own, green, other);
        }
    };
    // 0xFF at the sites of the row's own colour (red or blue) in a block starting at an odd column,
    // as every block but perhaps the last does.
    const W oddBlockSites = Splat16(greenAtEvenColumns ? 0x00FF : 0xFF00);
    const int32_t lastBlock = width - 1 - 32;
    for (int32_t x = 1; x < lastBlock; x += 32) {
        block(x, oddBlockSites);
    }
    block(lastBlock, lastBlock & 1 ? oddBlockSites : _mm256_xor_si256(oddBlockSites, Splat8(0xFF)));
    std::memset(out, 0, 3);
    std::memset(out + 3 * (width - 1), 0, 3);
}

}  // namespace

int32_t BayerBandToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                         int32_t first, int32_t rows, int32_t frameRows, int32_t phase) {
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    if (width < kMinWidth || frameRows < 3 || simd::StreamsPastCache(rowBytes * static_cast<size_t>(frameRows))) {
        return simd::BayerBandToBgr24<Level3>(src, srcStep, dst, dstStep, width, first, rows, frameRows, phase);
    }
    // Parity of the red sites' column and row; blue sits diagonally opposite.
    constexpr int32_t kRedColumn[4] = {1, 0, 0, 1};
    constexpr int32_t kRedRow[4] = {1, 1, 0, 0};
    const int32_t redColumn = kRedColumn[phase & 3], redRowParity = kRedRow[phase & 3];
    bayer::ForEachRow(src, srcStep, dst, dstStep, rowBytes, first, rows, frameRows,
                      [&](const uint8_t* mid, uint8_t* out, int32_t y) {
                          const bool redRow = (y & 1) == redRowParity;
                          const bool greenAtEvenColumns = (redColumn == 0) != redRow;
                          const auto row = redRow ? DemosaicRow<true> : DemosaicRow<false>;
                          row(rows::At(mid, srcStep, -1), mid, rows::At(mid, srcStep, 1), srcStep, out, dstStep, width,
                              greenAtEvenColumns);
                      });
    return 0;
}

int32_t BayerToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                     int32_t phase) {
    return BayerBandToBgr24(src, srcStep, dst, dstStep, width, 0, std::max(height, 0), height, phase);
}

}  // namespace prim::avx2
