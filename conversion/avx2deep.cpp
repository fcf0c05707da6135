// Level 4 forms of the deeper and R-first layouts' simplest primitives: 16-bit words narrowed to
// bytes or widened to 16 bits, and R, G, B order into B, G, R. The same bytes as level 0; rows
// narrower than a block and the rest of each row go to the level-3 kernel.
#include "conversion/avx2kernels.h"
#include "conversion/avx2ops.h"
#include "conversion/simdtable.h"

namespace prim::avx2 {

namespace {

using Level3 = simd::Sse41;

// A depth primitive's level-3 kernel, called as a plain packed one.
template <DepthFn kLevel3>
auto AtDepth(int32_t bits) {
    return [bits](const uint8_t* s, int32_t sStep, uint8_t* d, int32_t dStep, int32_t w, int32_t h) {
        return kLevel3(s, sStep, d, dStep, w, h, bits);
    };
}

// Per 4-byte pixel (R, G, B, A) -> (B, G, R, A).
constexpr std::array<int8_t, 16> kSwapInQuads = simd::ShuffleControl(0, 0, [](int j) {
    constexpr int kFrom[4] = {2, 1, 0, 3};
    return j / 4 * 4 + kFrom[j % 4];
});

}  // namespace

int32_t NarrowWords(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                    int32_t bits) {
    const __m128i shift = _mm_cvtsi32_si128(bits - 8);
    return simd::PackedRows<32, 16, 8>(src, srcStep, dst, dstStep, width, height,
                                       AtDepth<simd::NarrowWords<Level3>>(bits), [shift](const uint8_t* s, uint8_t* d) {
                                           const W a = _mm256_and_si256(_mm256_srl_epi16(Load(s), shift), LowBytes16());
                                           const W b =
                                               _mm256_and_si256(_mm256_srl_epi16(Load(s + 32), shift), LowBytes16());
                                           Store(d, PackBytes(a, b));
                                       });
}

// n-bit samples scaled to 16 bits: the sample's bits repeated below it.
int32_t WidenWords(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   int32_t bits) {
    const W mask = Splat16((1 << bits) - 1);
    const __m128i up = _mm_cvtsi32_si128(16 - bits), down = _mm_cvtsi32_si128(2 * bits - 16);
    return simd::PackedRows<16, 16, 16>(
        src, srcStep, dst, dstStep, width, height, AtDepth<simd::WidenWords<Level3>>(bits),
        [=](const uint8_t* s, uint8_t* d) {
            const W samples = _mm256_and_si256(Load(s), mask);
            Store(d, _mm256_or_si256(_mm256_sll_epi16(samples, up), _mm256_srl_epi16(samples, down)));
        });
}

int32_t RgbToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return simd::PackedRows<32, 24, 24>(src, srcStep, dst, dstStep, width, height, simd::RgbToBgr24<Level3>,
                                        [](const uint8_t* s, uint8_t* d) {
                                            W block[3];
                                            LoadLaneTriplets(s, block);
                                            ReverseLaneTriplets(block);
                                            StoreLaneTriplets(d, block);
                                        });
}

int32_t RgbToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    // Four R, G, B pixels from the 12 bytes at `offset` of a lane as B, G, R, 255; each output
    // lane's 12 source bytes lie in one 16-byte load: at 0, 12, 24 and (for 36..47) 32.
    static constexpr auto kControl = [](int offset) {
        return simd::ShuffleControl(0, 0,
                                    [offset](int q) { return q % 4 == 3 ? -1 : offset + 3 * (q / 4) + 2 - q % 4; });
    };
    static constexpr std::array<int8_t, 16> kAligned = kControl(0), kLast = kControl(4);
    return simd::PackedRows<32, 24, 32>(
        src, srcStep, dst, dstStep, width, height, simd::RgbToBgra32<Level3>, [](const uint8_t* s, uint8_t* d) {
            constexpr int kStarts[4] = {0, 12, 24, 32};
            W quads[4];
            for (int k = 0; k < 4; ++k) {
                const W block = LoadLanes(s + kStarts[k], s + 48 + kStarts[k]);
                quads[k] = _mm256_or_si256(Shuffle(block, k < 3 ? kAligned : kLast), OpaqueAlpha());
            }
            StoreLaneQuads(d, quads);
        });
}

int32_t RgbaToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                     int32_t height) {
    return simd::PackedRows<16, 32, 32>(src, srcStep, dst, dstStep, width, height, simd::RgbaToBgra32<Level3>,
                                        [](const uint8_t* s, uint8_t* d) {
                                            Store(d, Shuffle(Load(s), kSwapInQuads));
                                            Store(d + 32, Shuffle(Load(s + 32), kSwapInQuads));
                                        });
}

int32_t RgbaToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    // Each pixel keeps R, G, B as B, G, R.
    static constexpr std::array<int8_t, 16> kKeep =
        simd::ShuffleControl(0, 0, [](int j) { return j < 12 ? j / 3 * 4 + 2 - j % 3 : -1; });
    return simd::PackedRows<32, 32, 24>(src, srcStep, dst, dstStep, width, height, simd::RgbaToBgr24<Level3>,
                                        [](const uint8_t* s, uint8_t* d) { StoreThreeOfFour(s, d, kKeep); });
}

}  // namespace prim::avx2
