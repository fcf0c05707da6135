// Level 4 forms of the deeper and R-first layouts: 16-bit words, bit streams and pairs narrowed
// to bytes or widened to 16 bits, and R, G, B order into B, G, R. The same bytes as level 0; rows
// narrower than a block and the rest of each row (for the bit streams and pairs also the first
// block) go to the level-3 kernel.
#include "conversion/avx2kernels.h"
#include "conversion/avx2ops.h"
#include "conversion/rowaccess.h"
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

// ---- Rows whose blocks read around them ------------------------------------------------------

// The row walk of simd::PackedRows for blocks that read up to kAround source bytes before and
// after their own: the first block of each row, and what follows the last block whose reads end
// within the row, go to level 3. Prefetching both streams two rows ahead costs more than it gains
// while the frame is in cache: the source is prefetched where it is the larger stream, the
// destination where it walks upward, which the hardware prefetchers follow poorly.
template <int32_t kBlock, int32_t kSrcBytesPer8, int32_t kDstBytesPer8, int32_t kAround, typename Level3Kernel,
          typename Block>
int32_t RowsReadingAround(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                          int32_t height, Level3Kernel level3, Block block) {
    constexpr int32_t kSrcBlockBytes = kBlock * kSrcBytesPer8 / 8;
    constexpr int32_t kDstBlockBytes = kBlock * kDstBytesPer8 / 8;
    static_assert(kAround <= kSrcBlockBytes);
    // Whole bytes of the row: a bit stream's last byte may be partly another row's padding.
    const int64_t rowBytes = int64_t{width} * kSrcBytesPer8 / 8;
    const int64_t blocks = rowBytes < kAround ? 0 : (rowBytes - kAround) / kSrcBlockBytes;
    if (!src || !dst || height < 1 || blocks < 2) {
        return level3(src, srcStep, dst, dstStep, width, height);
    }
    const auto rest = static_cast<int32_t>(blocks * kBlock);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = rows::At(src, srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        level3(s, srcStep, d, dstStep, kBlock, 1);
        for (int64_t b = 1; b < blocks; ++b) {
            const uint8_t* from = s + b * kSrcBlockBytes;
            uint8_t* to = d + b * kDstBlockBytes;
            if constexpr (kSrcBlockBytes > kDstBlockBytes) {
                simd::PrefetchBlockTwoRowsAhead<kSrcBlockBytes>(from, srcStep);
            }
            if (dstStep < 0) {
                simd::PrefetchBlockTwoRowsAhead<kDstBlockBytes>(to, dstStep);
            }
            block(from, to);
        }
        level3(s + rest * int64_t{kSrcBytesPer8} / 8, srcStep, d + rest * int64_t{kDstBytesPer8} / 8, dstStep,
               width - rest, 1);
    }
    return kOk;
}

// ---- Packed samples: 16 a register, each lane gathering from one half of its block ---------------

// A block of 16 samples in kBlockBytes (20 or 24) is one load from before it whose low lane holds
// the block's first half and whose high lane the second, so that no lane needs the other's bytes.
template <int kBlockBytes>
constexpr int kHalvesFrom = kBlockBytes / 2 - 16;
template <int kBlockBytes>
constexpr int kHalvesAround = -kHalvesFrom<kBlockBytes>;

template <int kBlockBytes>
W LoadHalves(const uint8_t* block) {
    return Load(block + kHalvesFrom<kBlockBytes>);
}

// Word q of lane l takes bytes (lo, hi) of pick(8l + q) from such a load.
template <int kBlockBytes, typename Pick>
constexpr std::array<int8_t, 32> HalvesControl(Pick pick) {
    std::array<int8_t, 32> control{};
    for (int j = 0; j < 32; ++j) {
        const int lane = j / 16;
        const simd::TopBits bits = pick(8 * lane + j % 16 / 2);
        const int from = j % 2 ? bits.hi : bits.lo;
        control[j] = from < 0 ? int8_t{-128} : static_cast<int8_t>(from - kHalvesFrom<kBlockBytes> - 16 * lane);
    }
    return control;
}

template <typename Element>
W Constant(const std::array<Element, 32 / sizeof(Element)>& values) {
    return Load(reinterpret_cast<const uint8_t*>(values.data()));
}

// The top 8 bits of the 16 samples of a block as words.
template <int kBlockBytes, simd::TopBits (*kPick)(int)>
W NarrowedWordsOf(const uint8_t* block) {
    static constexpr std::array<int8_t, 32> kControl = HalvesControl<kBlockBytes>(kPick);
    static constexpr std::array<int16_t, 8> kMultipliers = simd::ShiftMultipliers(kPick);
    const W words = _mm256_shuffle_epi8(LoadHalves<kBlockBytes>(block), Constant(kControl));
    return _mm256_and_si256(_mm256_mulhi_epu16(words, BothLanesOf(kMultipliers)), LowBytes16());
}

// 64 samples a step: the row walk's prefetches and loop steps then cost a quarter as much.
template <int kBytesPer8, simd::TopBits (*kPick)(int), typename Level3Kernel>
int32_t NarrowPacked(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                     Level3Kernel narrow) {
    constexpr int kBlockBytes = 2 * kBytesPer8;  // 16 samples
    return RowsReadingAround<64, kBytesPer8, 8, kHalvesAround<kBlockBytes>>(
        src, srcStep, dst, dstStep, width, height, narrow, [](const uint8_t* s, uint8_t* d) {
            for (int k = 0; k < 2; ++k) {
                const uint8_t* pair = s + 2 * kBlockBytes * k;
                Store(d + 32 * k, PackBytes(NarrowedWordsOf<kBlockBytes, kPick>(pair),
                                            NarrowedWordsOf<kBlockBytes, kPick>(pair + kBlockBytes)));
            }
        });
}

// 16 samples of an n-bit stream scaled to 16 bits: each moved to the top of its word, its own
// bits repeated below it.
template <int kBits>
W WidenedBitStream(const uint8_t* s) {
    constexpr int kBlockBytes = 2 * kBits;
    static constexpr std::array<int8_t, 32> kControl = HalvesControl<kBlockBytes>(simd::SampleOfBitStream<kBits>);
    static constexpr std::array<int16_t, 8> kMultipliers = simd::ToTopMultipliers<kBits>();
    const W words = _mm256_shuffle_epi8(LoadHalves<kBlockBytes>(s), Constant(kControl));
    // Below the sample lie its neighbours' bits.
    const W top =
        _mm256_and_si256(_mm256_mullo_epi16(words, BothLanesOf(kMultipliers)), Splat16(0xFFFF << (16 - kBits)));
    return _mm256_or_si256(top, _mm256_srli_epi16(top, kBits));
}

// 16 samples of the older pairs (24 bytes) scaled to 16 bits. Each word holds the byte of a
// sample's low bits below its high byte, the first sample of a pair in the low part of that byte;
// the result is the high byte, the low bits, then the high byte's top bits again. One multiply
// moves either part of the low byte to the top of it.
template <int kBits>
W WidenedPairs(const uint8_t* s) {
    static constexpr std::array<int8_t, 32> kControl = HalvesControl<24>(simd::WordOfPairSample);
    static constexpr std::array<int16_t, 8> kMultipliers = [] {
        std::array<int16_t, 8> multipliers{};
        for (int j = 0; j < 8; ++j) {
            multipliers[j] = static_cast<int16_t>(1 << (j % 2 ? 12 - kBits : 16 - kBits));
        }
        return multipliers;
    }();
    constexpr int kLowBits = kBits - 8;
    const W words = _mm256_shuffle_epi8(LoadHalves<24>(s), Constant(kControl));
    const W middle = _mm256_and_si256(_mm256_mullo_epi16(words, BothLanesOf(kMultipliers)),
                                      Splat16(((1 << kLowBits) - 1) << (16 - kBits)));
    return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(words, Splat16(0xFF00)), middle),
                           _mm256_srli_epi16(words, kBits));
}

// 32 samples a step.
template <int kBytesPer8, W (*kWidened)(const uint8_t*), typename Level3Kernel>
int32_t WidenPacked(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                    Level3Kernel widen) {
    constexpr int kBlockBytes = 2 * kBytesPer8;
    return RowsReadingAround<32, kBytesPer8, 16, kHalvesAround<kBlockBytes>>(
        src, srcStep, dst, dstStep, width, height, widen, [](const uint8_t* s, uint8_t* d) {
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
    // Eight pixels a register: one dword permute puts the 12 bytes of each half in its own lane
    // (the last eight from a load that ends with the block), one shuffle turns them into B, G, R,
    // 255. Nothing to put back in order across lanes before the stores.
    static constexpr std::array<int8_t, 16> kToQuads =
        simd::ShuffleControl(0, 0, [](int q) { return q % 4 == 3 ? -1 : 3 * (q / 4) + 2 - q % 4; });
    return simd::PackedRows<32, 24, 32>(
        src, srcStep, dst, dstStep, width, height, simd::RgbToBgra32<Level3>, [](const uint8_t* s, uint8_t* d) {
            const W spread = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
            const W spreadLast = _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0);
            for (int k = 0; k < 4; ++k) {
                const W pixels = k < 3 ? _mm256_permutevar8x32_epi32(Load(s + 24 * k), spread)
                                       : _mm256_permutevar8x32_epi32(Load(s + 64), spreadLast);
                Store(d + 32 * k, _mm256_or_si256(Shuffle(pixels, kToQuads), OpaqueAlpha()));
            }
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
