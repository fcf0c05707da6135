// Vector forms of the deeper and R-first layouts (deep.h), the same bytes as level 0. The rest of
// a row and rows narrower than a block go to the level-0 routine.
#pragma once

#include <array>

#include "conversion/deep.h"
#include "conversion/simdops.h"
#include "conversion/simdreorder.h"

namespace prim::simd {
namespace {

// The level-0 routine of a depth primitive, called as a plain packed one.
template <DepthFn kScalar>
auto AtDepth(int32_t bits) {
    return [bits](const uint8_t* s, int32_t sStep, uint8_t* d, int32_t dStep, int32_t w, int32_t h) {
        return kScalar(s, sStep, d, dStep, w, h, bits);
    };
}

inline V Count(int32_t bits) {
    return _mm_cvtsi32_si128(bits);
}

// 16-bit words of n-bit samples scaled to 16 bits: the sample's bits repeated below it.
inline V WidenWordsOf(V samples, int32_t bits) {
    return _mm_or_si128(_mm_sll_epi16(samples, Count(16 - bits)), _mm_srl_epi16(samples, Count(2 * bits - 16)));
}

// The low 16 bits of each 32-bit lane of a and b, as eight words.
inline V PackLowWords(V a, V b) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

// ---- 16-bit words ---------------------------------------------------------------------------------

template <class Isa>
int32_t NarrowWords(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                    int32_t bits) {
    const V shift = Count(bits - 8);
    return PackedRows<16, 16, 8>(src, srcStep, dst, dstStep, width, height, AtDepth<deep::NarrowWords>(bits),
                                 [shift](const uint8_t* s, uint8_t* d) {
                                     const V a = _mm_and_si128(_mm_srl_epi16(Isa::Load(s), shift), LowBytes16());
                                     const V b = _mm_and_si128(_mm_srl_epi16(Isa::Load(s + 16), shift), LowBytes16());
                                     Store(d, _mm_packus_epi16(a, b));
                                 });
}

template <class Isa>
int32_t NarrowWordsToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height, int32_t bits) {
    const V shift = Count(bits - 8);
    return PackedRows<16, 16, 24>(src, srcStep, dst, dstStep, width, height, AtDepth<deep::NarrowWordsToBgr24>(bits),
                                  [shift](const uint8_t* s, uint8_t* d) {
                                      const V a = _mm_and_si128(_mm_srl_epi16(Isa::Load(s), shift), LowBytes16());
                                      const V b = _mm_and_si128(_mm_srl_epi16(Isa::Load(s + 16), shift), LowBytes16());
                                      V out[3];
                                      Isa::TripleBytes(_mm_packus_epi16(a, b), out);
                                      Store(d, out[0]), Store(d + 16, out[1]), Store(d + 32, out[2]);
                                  });
}

template <class Isa>
int32_t WidenWords(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   int32_t bits) {
    const V mask = Splat16((1 << bits) - 1);
    return PackedRows<8, 16, 16>(src, srcStep, dst, dstStep, width, height, AtDepth<deep::WidenWords>(bits),
                                 [mask, bits](const uint8_t* s, uint8_t* d) {
                                     Store(d, WidenWordsOf(_mm_and_si128(Isa::Load(s), mask), bits));
                                 });
}

// ---- Two samples in three bytes: the older pairs and the 12-bit stream -----------------------------
// 16 three-byte groups are loaded as four registers of (b0, b1, b2, 0) lanes.

// The top 8 bits of both samples of each lane as one word, first sample in the low byte:
// (b0 b1 b2) >> firstShift for the first, b2 for the second.
inline V TopBytesOfPairs(V lanes, int firstShift) {
    const V first = _mm_and_si128(_mm_srl_epi32(lanes, Count(firstShift)), Splat32(0xFF));
    const V second = _mm_and_si128(_mm_srli_epi32(lanes, 8), Splat32(0xFF00));
    return _mm_or_si128(first, second);
}

template <class Isa, typename Scalar>
int32_t NarrowGroupsOf3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height, int firstShift, Scalar scalar) {
    return PackedRows<32, 12, 8>(src, srcStep, dst, dstStep, width, height, scalar,
                                 [firstShift](const uint8_t* s, uint8_t* d) {
                                     V quads[4];
                                     Isa::template LoadQuads<3>(s, quads);
                                     for (int k = 0; k < 2; ++k) {
                                         Store(d + 16 * k, PackLowWords(TopBytesOfPairs(quads[2 * k], firstShift),
                                                                        TopBytesOfPairs(quads[2 * k + 1], firstShift)));
                                     }
                                 });
}

// Both samples of each lane at full depth, first in the low word.
inline V SamplesOfPairs(V lanes, int32_t bits) {
    const int32_t lowBits = bits - 8;
    const V lowMask = Splat32((1 << lowBits) - 1);
    const V first = _mm_or_si128(_mm_sll_epi32(_mm_and_si128(lanes, Splat32(0xFF)), Count(lowBits)),
                                 _mm_and_si128(_mm_srli_epi32(lanes, 8), lowMask));
    const V second =
        _mm_or_si128(_mm_sll_epi32(_mm_and_si128(_mm_srli_epi32(lanes, 16), Splat32(0xFF)), Count(lowBits)),
                     _mm_and_si128(_mm_srli_epi32(lanes, 12), lowMask));
    return _mm_or_si128(first, _mm_slli_epi32(second, 16));
}

inline V SamplesOf12BitStream(V lanes) {
    return _mm_or_si128(_mm_and_si128(lanes, Splat32(0xFFF)),
                        _mm_slli_epi32(_mm_and_si128(lanes, Splat32(0xFFF000)), 4));
}

template <class Isa, typename Scalar, typename Samples>
int32_t WidenGroupsOf3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                       int32_t height, int32_t bits, Scalar scalar, Samples samples) {
    return PackedRows<32, 12, 16>(src, srcStep, dst, dstStep, width, height, scalar,
                                  [bits, samples](const uint8_t* s, uint8_t* d) {
                                      V quads[4];
                                      Isa::template LoadQuads<3>(s, quads);
                                      for (int k = 0; k < 4; ++k) {
                                          Store(d + 16 * k, WidenWordsOf(samples(quads[k]), bits));
                                      }
                                  });
}

// ---- Byte shuffles (levels 2 and 3): gathered words, shifted per lane ---------------------------
// The top 8 bits of sample j of a packed block lie in the 16-bit word of bytes (lo, hi), `shift`
// bits up. Blocks are 16 samples; the first 8 come from the block's first 16 bytes, the other 8
// from its last 16, so that no load passes the block.

struct TopBits {
    int lo, hi, shift;  // lo -1: the bits are the whole byte hi
};

template <int kBlockBytes, typename Pick>
constexpr std::array<int8_t, 16> GatherWords(int half, Pick pick) {
    std::array<int8_t, 16> control{};
    const int offset = half ? kBlockBytes - 16 : 0;
    for (int q = 0; q < 16; ++q) {
        const TopBits bits = pick(8 * half + q / 2);
        const int from = q % 2 ? bits.hi : bits.lo;
        control[q] = from < 0 ? int8_t{-128} : static_cast<int8_t>(from - offset);
    }
    return control;
}

template <typename Pick>
constexpr std::array<int16_t, 8> ShiftMultipliers(Pick pick) {
    std::array<int16_t, 8> multipliers{};
    for (int j = 0; j < 8; ++j) {
        multipliers[j] = static_cast<int16_t>(1 << (16 - pick(j).shift));
    }
    return multipliers;
}

template <class Isa, int kBlockBytes, TopBits (*kPick)(int)>
void NarrowByShuffle16(const uint8_t* s, uint8_t* d) {
    static constexpr std::array<int8_t, 16> kFirst = GatherWords<kBlockBytes>(0, kPick);
    static constexpr std::array<int8_t, 16> kSecond = GatherWords<kBlockBytes>(1, kPick);
    static constexpr std::array<int16_t, 8> kMultipliers = ShiftMultipliers(kPick);
    const V multipliers = _mm_loadu_si128(reinterpret_cast<const V*>(kMultipliers.data()));
    const V first = _mm_mulhi_epu16(Isa::Shuffle(Isa::Load(s), kFirst), multipliers);
    const V second = _mm_mulhi_epu16(Isa::Shuffle(Isa::Load(s + kBlockBytes - 16), kSecond), multipliers);
    Store(d, _mm_packus_epi16(_mm_and_si128(first, LowBytes16()), _mm_and_si128(second, LowBytes16())));
}

// Two blocks at a time: the row walk's prefetches and loop steps then cost half as much.
template <class Isa, int kBlockBytes, TopBits (*kPick)(int)>
void NarrowByShuffle(const uint8_t* s, uint8_t* d) {
    NarrowByShuffle16<Isa, kBlockBytes, kPick>(s, d);
    NarrowByShuffle16<Isa, kBlockBytes, kPick>(s + kBlockBytes, d + 16);
}

// Four samples in five bytes: sample j starts at bit 10j, its top 8 bits at bit 10j + 2.
constexpr TopBits TopBitsOf10BitStream(int j) {
    const int bit = 10 * j + 2;
    return bit % 8 == 0 ? TopBits{-1, bit / 8, 8} : TopBits{bit / 8, bit / 8 + 1, bit % 8};
}
// Two samples in three bytes: the first's top bits from bit 4, the second's the third byte.
constexpr TopBits TopBitsOf12BitStream(int j) {
    return j % 2 ? TopBits{-1, 3 * (j / 2) + 2, 8} : TopBits{3 * (j / 2), 3 * (j / 2) + 1, 4};
}
constexpr TopBits TopBitsOfPairs(int j) {
    return {-1, 3 * (j / 2) + 2 * (j % 2), 8};
}

// Sample j of an n-bit stream lies in the word of bytes (lo, hi), `shift` bits up. Moving it to the
// word's top (one multiply, different per lane) and back down (one shift) leaves it alone.
template <int kBits>
constexpr TopBits SampleOfBitStream(int j) {
    const int bit = kBits * j;
    return {bit / 8, bit / 8 + 1, bit % 8};
}

template <int kBits>
constexpr std::array<int16_t, 8> ToTopMultipliers() {
    std::array<int16_t, 8> multipliers{};
    for (int j = 0; j < 8; ++j) {
        multipliers[j] = static_cast<int16_t>(1 << (16 - kBits - SampleOfBitStream<kBits>(j).shift));
    }
    return multipliers;
}

template <class Isa, int kBits>
void WidenByShuffle(const uint8_t* s, uint8_t* d) {
    constexpr int kBlockBytes = 2 * kBits;  // 16 samples
    static constexpr std::array<int8_t, 16> kFirst = GatherWords<kBlockBytes>(0, SampleOfBitStream<kBits>);
    static constexpr std::array<int8_t, 16> kSecond = GatherWords<kBlockBytes>(1, SampleOfBitStream<kBits>);
    static constexpr std::array<int16_t, 8> kMultipliers = ToTopMultipliers<kBits>();
    const V multipliers = _mm_loadu_si128(reinterpret_cast<const V*>(kMultipliers.data()));
    const V first = _mm_mullo_epi16(Isa::Shuffle(Isa::Load(s), kFirst), multipliers);
    const V second = _mm_mullo_epi16(Isa::Shuffle(Isa::Load(s + kBlockBytes - 16), kSecond), multipliers);
    Store(d, WidenWordsOf(_mm_srli_epi16(first, 16 - kBits), kBits));
    Store(d + 16, WidenWordsOf(_mm_srli_epi16(second, 16 - kBits), kBits));
}

// The older pairs: each sample's word holds the byte of its low bits below the byte of its high
// bits; the first sample of a pair takes the low part of that byte, the second the high part.
constexpr TopBits WordOfPairSample(int j) {
    const int pair = 3 * (j / 2);
    return {pair + 1, j % 2 ? pair + 2 : pair, 0};
}

template <class Isa, int kBits>
V SamplesOfPairWords(V words) {
    constexpr int kLowBits = kBits - 8;
    const V lowMask = Splat16((1 << kLowBits) - 1);
    const V high = _mm_and_si128(_mm_srli_epi16(words, 8 - kLowBits), Splat16(0xFFFF << kLowBits));
    const V firstLow = _mm_and_si128(words, lowMask);
    const V secondLow = _mm_and_si128(_mm_srli_epi16(words, 4), lowMask);
    return _mm_or_si128(high, Isa::Select(Splat32(0xFFFF), firstLow, secondLow));
}

template <class Isa, int kBits>
void WidenPairsByShuffle(const uint8_t* s, uint8_t* d) {
    static constexpr std::array<int8_t, 16> kFirst = GatherWords<24>(0, WordOfPairSample);
    static constexpr std::array<int8_t, 16> kSecond = GatherWords<24>(1, WordOfPairSample);
    Store(d, WidenWordsOf(SamplesOfPairWords<Isa, kBits>(Isa::Shuffle(Isa::Load(s), kFirst)), kBits));
    Store(d + 16, WidenWordsOf(SamplesOfPairWords<Isa, kBits>(Isa::Shuffle(Isa::Load(s + 8), kSecond)), kBits));
}

// ---- The 10-bit stream: four samples in five bytes ------------------------------------------------
// Four groups of 20 bytes as two registers of 64-bit lanes, each lane holding one group in its
// low 40 bits; the last group is read from 3 bytes before it so that no load passes the block.
inline void LoadGroupsOf5(const uint8_t* s, V lanes[2]) {
    lanes[0] = _mm_unpacklo_epi64(Load8(s), Load8(s + 5));
    lanes[1] = _mm_unpacklo_epi64(Load8(s + 10), _mm_srli_epi64(Load8(s + 12), 24));
}

// The top 8 bits of the four samples of each lane in the lane's low 4 bytes.
inline V TopBytesOf10BitGroups(V lanes) {
    V out = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
        // Sample k starts at bit 10k; its top 8 bits go to byte k.
        const V moved = _mm_srl_epi64(lanes, Count(10 * k + 2 - 8 * k));
        out = _mm_or_si128(out, _mm_and_si128(moved, _mm_set1_epi64x(int64_t{0xFF} << (8 * k))));
    }
    return _mm_shuffle_epi32(out, _MM_SHUFFLE(3, 1, 2, 0));
}

// The four samples of each lane as four words.
inline V SamplesOf10BitGroups(V lanes) {
    V out = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
        // Sample k moves from bit 10k to bit 16k.
        const V moved = _mm_sll_epi64(lanes, Count(6 * k));
        out = _mm_or_si128(out, _mm_and_si128(moved, _mm_set1_epi64x(int64_t{0x3FF} << (16 * k))));
    }
    return out;
}

template <class Isa>
int32_t NarrowBitStream(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height, int32_t bits) {
    const auto scalar = AtDepth<deep::NarrowBitStream>(bits);
    if constexpr (Isa::kByteShuffles) {
        if (bits == 10) {
            return PackedRows<32, 10, 8>(
                src, srcStep, dst, dstStep, width, height, scalar,
                [](const uint8_t* s, uint8_t* d) { NarrowByShuffle<Isa, 20, TopBitsOf10BitStream>(s, d); });
        }
        if (bits == 12) {
            return PackedRows<32, 12, 8>(
                src, srcStep, dst, dstStep, width, height, scalar,
                [](const uint8_t* s, uint8_t* d) { NarrowByShuffle<Isa, 24, TopBitsOf12BitStream>(s, d); });
        }
    }
    if (bits == 12) {
        return NarrowGroupsOf3<Isa>(src, srcStep, dst, dstStep, width, height, 4, scalar);
    }
    if (bits != 10) {
        return scalar(src, srcStep, dst, dstStep, width, height);
    }
    return PackedRows<16, 10, 8>(src, srcStep, dst, dstStep, width, height, scalar, [](const uint8_t* s, uint8_t* d) {
        V lanes[2];
        LoadGroupsOf5(s, lanes);
        Store(d, _mm_unpacklo_epi64(TopBytesOf10BitGroups(lanes[0]), TopBytesOf10BitGroups(lanes[1])));
    });
}

template <class Isa>
int32_t WidenBitStream(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                       int32_t height, int32_t bits) {
    const auto scalar = AtDepth<deep::WidenBitStream>(bits);
    if constexpr (Isa::kByteShuffles) {
        if (bits == 10) {
            return PackedRows<16, 10, 16>(src, srcStep, dst, dstStep, width, height, scalar, WidenByShuffle<Isa, 10>);
        }
        if (bits == 12) {
            return PackedRows<16, 12, 16>(src, srcStep, dst, dstStep, width, height, scalar, WidenByShuffle<Isa, 12>);
        }
    }
    if (bits == 12) {
        return WidenGroupsOf3<Isa>(src, srcStep, dst, dstStep, width, height, bits, scalar, SamplesOf12BitStream);
    }
    if (bits != 10) {
        return scalar(src, srcStep, dst, dstStep, width, height);
    }
    return PackedRows<16, 10, 16>(src, srcStep, dst, dstStep, width, height, scalar, [](const uint8_t* s, uint8_t* d) {
        V lanes[2];
        LoadGroupsOf5(s, lanes);
        Store(d, WidenWordsOf(SamplesOf10BitGroups(lanes[0]), 10));
        Store(d + 16, WidenWordsOf(SamplesOf10BitGroups(lanes[1]), 10));
    });
}

template <class Isa>
int32_t NarrowPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                    int32_t bits) {
    if constexpr (Isa::kByteShuffles) {
        return PackedRows<32, 12, 8>(
            src, srcStep, dst, dstStep, width, height, AtDepth<deep::NarrowPairs>(bits),
            [](const uint8_t* s, uint8_t* d) { NarrowByShuffle<Isa, 24, TopBitsOfPairs>(s, d); });
    }
    return NarrowGroupsOf3<Isa>(src, srcStep, dst, dstStep, width, height, 0, AtDepth<deep::NarrowPairs>(bits));
}

template <class Isa>
int32_t WidenPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   int32_t bits) {
    const auto scalar = AtDepth<deep::WidenPairs>(bits);
    if constexpr (Isa::kByteShuffles) {
        if (bits == 10) {
            return PackedRows<16, 12, 16>(src, srcStep, dst, dstStep, width, height, scalar,
                                          WidenPairsByShuffle<Isa, 10>);
        }
        if (bits == 12) {
            return PackedRows<16, 12, 16>(src, srcStep, dst, dstStep, width, height, scalar,
                                          WidenPairsByShuffle<Isa, 12>);
        }
    }
    return WidenGroupsOf3<Isa>(src, srcStep, dst, dstStep, width, height, bits, scalar,
                               [bits](V lanes) { return SamplesOfPairs(lanes, bits); });
}

// ---- R, G, B order ----------------------------------------------------------------------------------

template <class Isa>
V SwapRedBlueInQuads(V v) {
    return Isa::template PickInQuads<2, 1, 0, 3>(v);
}

template <class Isa>
int32_t RgbToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedRows<16, 24, 24>(src, srcStep, dst, dstStep, width, height, deep::RgbToBgr24,
                                  [](const uint8_t* s, uint8_t* d) {
                                      V block[3] = {Isa::Load(s), Isa::Load(s + 16), Isa::Load(s + 32)};
                                      Isa::ReverseTriplets(block);
                                      Store(d, block[0]), Store(d + 16, block[1]), Store(d + 32, block[2]);
                                  });
}

// Four R, G, B pixels from the 12 bytes at `offset` of a register as B, G, R, 0.
template <int kOffset>
constexpr std::array<int8_t, 16> ReversedTripletsToQuads() {
    std::array<int8_t, 16> control{};
    for (int q = 0; q < 16; ++q) {
        control[q] = q % 4 == 3 ? int8_t{-128} : static_cast<int8_t>(kOffset + 3 * (q / 4) + 2 - q % 4);
    }
    return control;
}

template <class Isa>
int32_t RgbToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    if constexpr (Isa::kByteShuffles) {
        // Each output register's 12 source bytes lie in one load: at 0, 12, 24 and (for 36..47) 32.
        return PackedRows<16, 24, 32>(
            src, srcStep, dst, dstStep, width, height, deep::RgbToBgra32, [](const uint8_t* s, uint8_t* d) {
                static constexpr auto kAligned = ReversedTripletsToQuads<0>();
                static constexpr auto kLast = ReversedTripletsToQuads<4>();
                Store(d, _mm_or_si128(Isa::Shuffle(Isa::Load(s), kAligned), OpaqueAlpha()));
                Store(d + 16, _mm_or_si128(Isa::Shuffle(Isa::Load(s + 12), kAligned), OpaqueAlpha()));
                Store(d + 32, _mm_or_si128(Isa::Shuffle(Isa::Load(s + 24), kAligned), OpaqueAlpha()));
                Store(d + 48, _mm_or_si128(Isa::Shuffle(Isa::Load(s + 32), kLast), OpaqueAlpha()));
            });
    }
    return PackedRows<16, 24, 32>(
        src, srcStep, dst, dstStep, width, height, deep::RgbToBgra32, [](const uint8_t* s, uint8_t* d) {
            V quads[4];
            Isa::template LoadQuads<3>(s, quads);
            for (int k = 0; k < 4; ++k) {
                Store(d + 16 * k, _mm_or_si128(SwapRedBlueInQuads<Isa>(quads[k]), OpaqueAlpha()));
            }
        });
}

template <class Isa>
int32_t RgbaToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                     int32_t height) {
    return PackedRows<4, 32, 32>(src, srcStep, dst, dstStep, width, height, deep::RgbaToBgra32,
                                 [](const uint8_t* s, uint8_t* d) { Store(d, SwapRedBlueInQuads<Isa>(Isa::Load(s))); });
}

template <class Isa>
int32_t RgbaToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedRows<16, 32, 24>(src, srcStep, dst, dstStep, width, height, deep::RgbaToBgr24,
                                  [](const uint8_t* s, uint8_t* d) {
                                      V quads[4];
                                      for (int k = 0; k < 4; ++k) {
                                          quads[k] = SwapRedBlueInQuads<Isa>(Isa::Load(s + 16 * k));
                                      }
                                      V out[3];
                                      Isa::PackTriplets(quads, out);
                                      Store(d, out[0]), Store(d + 16, out[1]), Store(d + 32, out[2]);
                                  });
}

}  // namespace
}  // namespace prim::simd
