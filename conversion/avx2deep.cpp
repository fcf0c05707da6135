// Level 4 forms of the deeper and R-first layouts: 16-bit words, bit streams and pairs narrowed
// to bytes or widened to 16 bits, and R, G, B order into B, G, R. The same bytes as level 0; rows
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

// 16 bytes of constants in both lanes.
template <typename Element, size_t kCount>
W BothLanesOf(const std::array<Element, kCount>& values) {
    static_assert(sizeof values == 16);
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values.data())));
}

// ---- Packed samples: level 3's gathers, one block of 16 samples a lane ---------------------------

// The top 8 bits of the 32 samples of two consecutive blocks of kBlockBytes.
template <int kBlockBytes, simd::TopBits (*kPick)(int)>
W NarrowTwoBlocks(const uint8_t* s) {
    static constexpr std::array<int8_t, 16> kFirst = simd::GatherWords<kBlockBytes>(0, kPick);
    static constexpr std::array<int8_t, 16> kSecond = simd::GatherWords<kBlockBytes>(1, kPick);
    static constexpr std::array<int16_t, 8> kMultipliers = simd::ShiftMultipliers(kPick);
    const W multipliers = BothLanesOf(kMultipliers);
    const W first = _mm256_mulhi_epu16(Shuffle(LoadLanes(s, s + kBlockBytes), kFirst), multipliers);
    const W second =
        _mm256_mulhi_epu16(Shuffle(LoadLanes(s + kBlockBytes - 16, s + 2 * kBlockBytes - 16), kSecond), multipliers);
    return _mm256_packus_epi16(_mm256_and_si256(first, LowBytes16()), _mm256_and_si256(second, LowBytes16()));
}

// 64 samples a step: the row walk's prefetches and loop steps then cost a quarter as much.
template <int kBytesPer8, simd::TopBits (*kPick)(int), typename Level3Kernel>
int32_t NarrowPacked(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                     Level3Kernel narrow) {
    constexpr int kBlockBytes = 2 * kBytesPer8;  // 16 samples
    return simd::PackedRows<64, kBytesPer8, 8>(
        src, srcStep, dst, dstStep, width, height, narrow, [](const uint8_t* s, uint8_t* d) {
            Store(d, NarrowTwoBlocks<kBlockBytes, kPick>(s));
            Store(d + 32, NarrowTwoBlocks<kBlockBytes, kPick>(s + 2 * kBlockBytes));
        });
}

// 16 samples of an n-bit stream scaled to 16 bits, the first 8 from the block's first 16 bytes,
// the rest from its last: each moved to the top of its word, its own bits repeated below it.
template <int kBits>
W WidenedBitStream(const uint8_t* s) {
    constexpr int kBlockBytes = 2 * kBits;
    static constexpr std::array<int8_t, 16> kFirst = simd::GatherWords<kBlockBytes>(0, simd::SampleOfBitStream<kBits>);
    static constexpr std::array<int8_t, 16> kSecond = simd::GatherWords<kBlockBytes>(1, simd::SampleOfBitStream<kBits>);
    static constexpr std::array<int16_t, 8> kMultipliers = simd::ToTopMultipliers<kBits>();
    const W words = _mm256_shuffle_epi8(LoadLanes(s, s + kBlockBytes - 16), Lanes(kFirst, kSecond));
    // Below the sample lie its neighbours' bits.
    const W top =
        _mm256_and_si256(_mm256_mullo_epi16(words, BothLanesOf(kMultipliers)), Splat16(0xFFFF << (16 - kBits)));
    return _mm256_or_si256(top, _mm256_srli_epi16(top, kBits));
}

// 16 samples of the older pairs (24 bytes) scaled to 16 bits. Each word holds the byte of a
// sample's low bits below its high byte, the first sample of a pair in the low part of that byte;
// the result is the high byte, the low bits, then the high byte's top bits again.
template <int kBits>
W WidenedPairs(const uint8_t* s) {
    static constexpr std::array<int8_t, 16> kFirst = simd::GatherWords<24>(0, simd::WordOfPairSample);
    static constexpr std::array<int8_t, 16> kSecond = simd::GatherWords<24>(1, simd::WordOfPairSample);
    constexpr int kLowBits = kBits - 8;
    const W words = _mm256_shuffle_epi8(LoadLanes(s, s + 8), Lanes(kFirst, kSecond));
    const W low = _mm256_blend_epi16(_mm256_slli_epi16(words, 16 - kBits), _mm256_slli_epi16(words, 12 - kBits), 0xAA);
    const W middle = _mm256_and_si256(low, Splat16(((1 << kLowBits) - 1) << (16 - kBits)));
    return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(words, Splat16(0xFF00)), middle),
                           _mm256_srli_epi16(words, kBits));
}

// 32 samples a step.
template <int kBytesPer8, W (*kWidened)(const uint8_t*), typename Level3Kernel>
int32_t WidenPacked(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                    Level3Kernel widen) {
    constexpr int kBlockBytes = 2 * kBytesPer8;
    return simd::PackedRows<32, kBytesPer8, 16>(src, srcStep, dst, dstStep, width, height, widen,
                                                [](const uint8_t* s, uint8_t* d) {
                                                    Store(d, kWidened(s));
                                                    Store(d + 32, kWidened(s + kBlockBytes));
                                                });
}

// The top 8 bits of 32 words, `shift` the depth less 8.
W NarrowedWords(const uint8_t* s, __m128i shift) {
    const W a = _mm256_and_si256(_mm256_srl_epi16(Load(s), shift), LowBytes16());
    const W b = _mm256_and_si256(_mm256_srl_epi16(Load(s + 32), shift), LowBytes16());
    return PackBytes(a, b);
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
                                       AtDepth<simd::NarrowWords<Level3>>(bits),
                                       [shift](const uint8_t* s, uint8_t* d) { Store(d, NarrowedWords(s, shift)); });
}

int32_t NarrowWordsToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height, int32_t bits) {
    const __m128i shift = _mm_cvtsi32_si128(bits - 8);
    return simd::PackedRows<32, 16, 24>(
        src, srcStep, dst, dstStep, width, height, AtDepth<simd::NarrowWordsToBgr24<Level3>>(bits),
        [shift](const uint8_t* s, uint8_t* d) { TripleBytes(d, NarrowedWords(s, shift)); });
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

int32_t NarrowBitStream(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height, int32_t bits) {
    const auto narrow = AtDepth<simd::NarrowBitStream<Level3>>(bits);
    if (bits == 10) {
        return NarrowPacked<10, simd::TopBitsOf10BitStream>(src, srcStep, dst, dstStep, width, height, narrow);
    }
    if (bits == 12) {
        return NarrowPacked<12, simd::TopBitsOf12BitStream>(src, srcStep, dst, dstStep, width, height, narrow);
    }
    return narrow(src, srcStep, dst, dstStep, width, height);
}

int32_t NarrowPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                    int32_t bits) {
    return NarrowPacked<12, simd::TopBitsOfPairs>(src, srcStep, dst, dstStep, width, height,
                                                  AtDepth<simd::NarrowPairs<Level3>>(bits));
}

int32_t WidenBitStream(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                       int32_t height, int32_t bits) {
    const auto widen = AtDepth<simd::WidenBitStream<Level3>>(bits);
    if (bits == 10) {
        return WidenPacked<10, WidenedBitStream<10>>(src, srcStep, dst, dstStep, width, height, widen);
    }
    if (bits == 12) {
        return WidenPacked<12, WidenedBitStream<12>>(src, srcStep, dst, dstStep, width, height, widen);
    }
    return widen(src, srcStep, dst, dstStep, width, height);
}

int32_t WidenPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   int32_t bits) {
    const auto widen = AtDepth<simd::WidenPairs<Level3>>(bits);
    if (bits == 10) {
        return WidenPacked<12, WidenedPairs<10>>(src, srcStep, dst, dstStep, width, height, widen);
    }
    if (bits == 12) {
        return WidenPacked<12, WidenedPairs<12>>(src, srcStep, dst, dstStep, width, height, widen);
    }
    return widen(src, srcStep, dst, dstStep, width, height);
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
