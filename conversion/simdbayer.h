// Vector form of the bilinear demosaic, bit-identical to BayerToBgr24: byte averages round the
// same way as the scalar sums, so nothing is widened to 16 bits.
#pragma once

#include <cstring>
#include <type_traits>

#include "conversion/bayer.h"
#include "conversion/rowaccess.h"
#include "conversion/simdops.h"

namespace prim::simd {
namespace {

// Every interior row is covered by blocks of 16 pixels between its black first and last pixel;
// the last block moves back to end at the last interior pixel, so rows need 16 interior pixels.
constexpr int32_t kBayerMinWidth = 18;

inline V AlternateLanes(bool firstSet) {
    return firstSet ? _mm_set1_epi16(0x00FF) : _mm_set1_epi16(static_cast<short>(0xFF00));
}

// One interior row: its own colour is red or blue, alternating with green. With kStreaming the
// blocks whose output starts 16-byte aligned go past the cache.
template <class Isa, bool kStreaming>
void DemosaicRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int32_t srcStep, uint8_t* out,
                 int32_t dstStep, int32_t width, bool redRow, bool greenAtEvenColumns) {
    // Lanes of a block at an even column: 0xFF at the sites of the row's own colour (red or blue).
    const V evenBlockSites = AlternateLanes(!greenAtEvenColumns);
    const V oddBlockSites = AlternateLanes(greenAtEvenColumns);
    const auto block = [&](int32_t x, auto streaming) {
        constexpr bool kStream = decltype(streaming)::value;
        PrefetchTwoRowsAhead(down + x, srcStep);
        if constexpr (!kStream) {
            PrefetchTwoRowsAhead(out + 3 * x, dstStep);
        }
        const V u = Isa::Load(up + x), d = Isa::Load(down + x);
        const V left = Isa::Load(mid + x - 1), centre = Isa::Load(mid + x), right = Isa::Load(mid + x + 1);
        const V upLeft = Isa::Load(up + x - 1), upRight = Isa::Load(up + x + 1);
        const V downLeft = Isa::Load(down + x - 1), downRight = Isa::Load(down + x + 1);

        const V vertical = _mm_avg_epu8(u, d);
        const V horizontal = _mm_avg_epu8(left, right);
        const V cross = Average4(vertical, horizontal, _mm_xor_si128(u, d), _mm_xor_si128(left, right));
        const V diagonal = Average4(_mm_avg_epu8(upLeft, downLeft), _mm_avg_epu8(upRight, downRight),
                                    _mm_xor_si128(upLeft, downLeft), _mm_xor_si128(upRight, downRight));

        const V sites = (x & 1) ? oddBlockSites : evenBlockSites;
        const V own = Isa::Select(sites, centre, horizontal);
        const V green = Isa::Select(sites, cross, centre);
        const V other = Isa::Select(sites, diagonal, vertical);
        if (redRow) {
            StoreTriplets<Isa, kStream>(out + 3 * x, other, green, own);
        } else {
            StoreTriplets<Isa, kStream>(out + 3 * x, own, green, other);
        }
    };
    constexpr std::false_type kCached;
    const int32_t lastBlock = width - 1 - 16;
    int32_t x = 1;
    if constexpr (kStreaming) {
        // Output blocks start at out + 3 x; 3 x = -out (mod 16) where x = 11 (16 - out) (mod 16),
        // since 3 * 11 = 1 (mod 16). The blocks before the first aligned one overlap it, which
        // only writes the same bytes twice.
        block(1, kCached);
        const auto misalignment = static_cast<int32_t>(reinterpret_cast<uintptr_t>(out) & 15);
        x = 11 * (16 - misalignment) % 16;
        for (x = x == 0 ? 16 : x; x < lastBlock; x += 16) {
            block(x, std::true_type{});
        }
    } else {
        for (; x < lastBlock; x += 16) {
            block(x, kCached);
        }
    }
    block(lastBlock, kCached);
    std::memset(out, 0, 3);
    std::memset(out + 3 * (width - 1), 0, 3);
}

template <class Isa>
int32_t BayerBandToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                         int32_t first, int32_t rows, int32_t frameRows, int32_t phase) {
    if (width < kBayerMinWidth || frameRows < 3) {
        return ::BayerBandToBgr24(src, srcStep, dst, dstStep, width, first, rows, frameRows, phase);
    }
    // Parity of the red sites' column and row; blue sits diagonally opposite.
    constexpr int32_t kRedColumn[4] = {1, 0, 0, 1};
    constexpr int32_t kRedRow[4] = {1, 1, 0, 0};
    const int32_t redColumn = kRedColumn[phase & 3], redRowParity = kRedRow[phase & 3];
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // Frames larger than the cache go past it, as the fills and copies do; every band of a frame
    // decides alike.
    const bool streaming = StreamsPastCache(rowBytes * static_cast<size_t>(frameRows));
    const auto row = streaming ? DemosaicRow<Isa, true> : DemosaicRow<Isa, false>;
    bayer::ForEachRow(src, srcStep, dst, dstStep, rowBytes, first, rows, frameRows,
                      [&](const uint8_t* mid, uint8_t* out, int32_t y) {
                          const bool redRow = (y & 1) == redRowParity;
                          // In a red row the red sites' columns are not green; in a blue row the
                          // blue ones, which are the other parity.
                          const bool greenAtEvenColumns = (redColumn == 0) != redRow;
                          row(rows::At(mid, srcStep, -1), mid, rows::At(mid, srcStep, 1), srcStep, out, dstStep, width,
                              redRow, greenAtEvenColumns);
                      });
    if (streaming) {
        _mm_sfence();
    }
    return 0;
}

template <class Isa>
int32_t BayerToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                     int32_t phase) {
    return BayerBandToBgr24<Isa>(src, srcStep, dst, dstStep, width, 0, std::max(height, 0), height, phase);
}

}  // namespace
}  // namespace prim::simd
