// Building blocks of the vector kernels, one struct per instruction-set level. A kernel is a
// template over one of these structs; each level's translation unit instantiates the kernels with
// its own struct and is compiled with that level's instruction-set flags.
//
// Everything here has internal linkage on purpose: the same inline function compiled with SSE4.1
// flags in one file and SSE3 flags in another must never be merged by the linker, or a processor
// of a lower level could end up running SSE4.1 code.
#pragma once

#include <emmintrin.h>
#include <pmmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>

#include "conversion/cpuinfo.h"
#include "conversion/rowaccess.h"

namespace prim::simd {
namespace {

using V = __m128i;

inline V Load8(const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const V*>(p));
}
inline void Store(uint8_t* p, V v) {
    _mm_storeu_si128(reinterpret_cast<V*>(p), v);
}
inline void Store8(uint8_t* p, V v) {
    _mm_storel_epi64(reinterpret_cast<V*>(p), v);
}
inline void StoreStreaming(uint8_t* p, V v) {
    _mm_stream_si128(reinterpret_cast<V*>(p), v);
}
inline V Splat8(int value) {
    return _mm_set1_epi8(static_cast<char>(value));
}
inline V Splat16(int value) {
    return _mm_set1_epi16(static_cast<short>(value));
}
inline V Splat32(int value) {
    return _mm_set1_epi32(value);
}
inline V LowBytes16() {
    return _mm_set1_epi16(0x00FF);
}

// Four planes of 16 bytes into 64 bytes of 4-byte pixels (c0, c1, c2, c3).
inline void InterleaveQuads(V c0, V c1, V c2, V c3, V out[4]) {
    const V lo01 = _mm_unpacklo_epi8(c0, c1), hi01 = _mm_unpackhi_epi8(c0, c1);
    const V lo23 = _mm_unpacklo_epi8(c2, c3), hi23 = _mm_unpackhi_epi8(c2, c3);
    out[0] = _mm_unpacklo_epi16(lo01, lo23);
    out[1] = _mm_unpackhi_epi16(lo01, lo23);
    out[2] = _mm_unpacklo_epi16(hi01, hi23);
    out[3] = _mm_unpackhi_epi16(hi01, hi23);
}

// Four registers of 12 bytes each (bytes 12..15 zero) joined into 48 bytes.
inline void JoinTwelves(const V twelves[4], V out[3]) {
    out[0] = _mm_or_si128(twelves[0], _mm_slli_si128(twelves[1], 12));
    out[1] = _mm_or_si128(_mm_srli_si128(twelves[1], 4), _mm_slli_si128(twelves[2], 8));
    out[2] = _mm_or_si128(_mm_srli_si128(twelves[2], 8), _mm_slli_si128(twelves[3], 4));
}

// Cache-bypassing stores pay off once the data would only evict what the caller needs next.
constexpr size_t kStreamingFillBytes = 524288;

inline bool StreamsPastCache(size_t bytes) {
    return bytes > kStreamingFillBytes && bytes >= cpu::LargestCacheSize();
}

// Hardware prefetchers follow rows walked downward in memory poorly, which is how Convert writes
// bottom-up frames. Asking for a block's start two rows ahead in the walking direction recovers
// most of that and costs next to nothing walking upward; consecutive blocks of at most 64 bytes
// start in every cache line of a row, so one prefetch per block covers it. Prefetches never
// fault, so the rows past the frame's end need no care; the address is formed as an integer for
// the same reason.
inline void PrefetchTwoRowsAhead(const uint8_t* block, int32_t step) {
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(block) + 2 * static_cast<intptr_t>(step);
    _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
}

// The same for consecutive blocks of kBytes, more than 64 too: one prefetch per 64 bytes of each
// block leaves no gap of more than a cache line between two.
template <size_t kBytes>
void PrefetchBlockTwoRowsAhead(const uint8_t* block, int32_t step) {
    for (size_t offset = 0; offset < kBytes; offset += 64) {
        PrefetchTwoRowsAhead(block + offset, step);
    }
}

// The exact rounded average of four bytes, (a + b + c + d + 2) >> 2, from the two pair averages
// pavg(a, b) and pavg(c, d) and the low bits of a ^ b and c ^ d: averaging the pair averages once
// more rounds up one time too many exactly when those bits say a half was dropped.
inline V Average4(V ab, V cd, V abOdd, V cdOdd) {
    const V overshoot = _mm_and_si128(_mm_and_si128(_mm_xor_si128(ab, cd), _mm_or_si128(abOdd, cdOdd)), Splat8(1));
    return _mm_sub_epi8(_mm_avg_epu8(ab, cd), overshoot);
}

// A byte-shuffle control where output byte i of register `out` takes global source byte
// source(16 * out + i) when that byte lies in register `in`, and zero otherwise.
template <typename Source>
constexpr std::array<int8_t, 16> ShuffleControl(int out, int in, Source source) {
    std::array<int8_t, 16> control{};
    for (int i = 0; i < 16; ++i) {
        const int from = source(16 * out + i);
        control[i] = from >= 0 && from / 16 == in ? static_cast<int8_t>(from % 16) : int8_t{-128};
    }
    return control;
}

// Output byte j of 48 interleaved bytes is channel j % 3 of pixel j / 3; channels 0 and 1 taken
// from 32 bytes of (channel 0, channel 1) pairs, channel 2 elsewhere (-1).
constexpr int PairedTripletSource(int j) {
    return j % 3 == 2 ? -1 : 2 * (j / 3) + j % 3;
}

inline V FromArray(const std::array<int8_t, 16>& bytes) {
    return _mm_loadu_si128(reinterpret_cast<const V*>(bytes.data()));
}

// Level 1: SSE2 and SSE3. SSE3 adds nothing these kernels can use: its unaligned load (lddqu)
// is no faster than SSE2's on the processors that have it, and sanitizers do not see it.
struct Sse3 {
    static constexpr bool kByteShuffles = false;

    static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }

    // Per-byte choice: mask bytes 0xFF take a, 0x00 take b.
    static V Select(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }

    static V SwapBytePairs(V v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

    // Per pair of 16-bit words (w0, w1): (w0, w0), (w1, w1) and (w1, w0).
    static V RepeatEvenWords(V v) { return Words<_MM_SHUFFLE(2, 2, 0, 0)>(v); }
    static V RepeatOddWords(V v) { return Words<_MM_SHUFFLE(3, 3, 1, 1)>(v); }
    static V SwapWordPairs(V v) { return Words<_MM_SHUFFLE(2, 3, 0, 1)>(v); }

    // (a0 + a1, a2 + a3, b0 + b1, b2 + b3) of 32-bit lanes.
    static V AddPairs32(V a, V b) {
        const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
        const V even = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
        const V odd = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
        return _mm_add_epi32(even, odd);
    }

    // Three planes of 16 bytes into 48 bytes of 3-byte pixels (c0, c1, c2).
    static void InterleaveTriplets(V c0, V c1, V c2, V out[3]) {
        V quads[4];
        InterleaveQuads(c0, c1, c2, _mm_setzero_si128(), quads);
        PackTriplets(quads, out);
    }

    // 16 pixels of 4 bytes into 48 bytes of their first three bytes.
    static void PackTriplets(const V quads[4], V out[3]) {
        V packed[4];
        for (int i = 0; i < 4; ++i) {
            packed[i] = DropFourthBytes(quads[i]);
        }
        JoinTwelves(packed, out);
    }

    // Byte k of every 4-byte group becomes byte kFrom[k] of that group.
    template <int k0, int k1, int k2, int k3>
    static V PickInQuads(V v) {
        return _mm_or_si128(_mm_or_si128(Pick<0, k0>(v), Pick<1, k1>(v)), _mm_or_si128(Pick<2, k2>(v), Pick<3, k3>(v)));
    }

    // Each of 16 bytes three times over, as 48 bytes.
    static void TripleBytes(V v, V out[3]) { InterleaveTriplets(v, v, v, out); }

    // 16 pixels of kBytes (3 or 4) bytes as four registers of four 4-byte pixels (B, G, R, x),
    // x being the fourth byte or 0.
    template <int kBytes>
    static void LoadQuads(const uint8_t* src, V quads[4]) {
        if constexpr (kBytes == 4) {
            for (int i = 0; i < 4; ++i) {
                quads[i] = Load(src + 16 * i);
            }
        } else {
            const V a = Load(src), b = Load(src + 16), c = Load(src + 32);
            quads[0] = SpreadTriplets(a);
            quads[1] = SpreadTriplets(_mm_or_si128(_mm_srli_si128(a, 12), _mm_slli_si128(b, 4)));
            quads[2] = SpreadTriplets(_mm_or_si128(_mm_srli_si128(b, 8), _mm_slli_si128(c, 8)));
            quads[3] = SpreadTriplets(_mm_srli_si128(c, 4));
        }
    }

    // Limited-range luma of the 8 pixels of two quads as 16-bit words, with the scalar weights:
    // the same values as level 0.
    static V Luma8(V q0, V q1) {
        const V weights = _mm_setr_epi16(6423, 16515, 16843, 16515, 6423, 16515, 16843, 16515);
        return WeighQuads<16>(q0, q1, weights, Splat32(1081344));
    }

    // Full-range grey of the 8 pixels of two quads, as level 0.
    static V Gray8(V q0, V q1) {
        return WeighQuads<12>(q0, q1, _mm_setr_epi16(467, 2404, 1225, 0, 467, 2404, 1225, 0), _mm_setzero_si128());
    }

    // 16-bit sums (B, G, R, x) of the pixel pairs (0, 1) and (2, 3) of a quad.
    static V PairSums(V quads) {
        const V zero = _mm_setzero_si128();
        const V low = _mm_unpacklo_epi8(quads, zero), high = _mm_unpackhi_epi8(quads, zero);
        const V first = _mm_add_epi16(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(1, 0, 3, 2)));
        const V second = _mm_add_epi16(high, _mm_shuffle_epi32(high, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_unpacklo_epi64(first, second);
    }

    // Bytes (Cb0, Cb1, Cr0, Cr1, Cb2, Cb3, Cr2, Cr3, ...) reordered to all eight Cb then all
    // eight Cr, or to Cb and Cr alternating.
    static V SplitChromaPairs(V v) {
        const V words = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
        return _mm_shuffle_epi32(words, _MM_SHUFFLE(3, 1, 2, 0));
    }
    static V AlternateChromaPairs(V v) {
        const V kept = _mm_and_si128(v, Splat32(static_cast<int>(0xFF0000FFu)));
        const V up = _mm_slli_epi32(_mm_and_si128(v, Splat32(0x0000FF00)), 8);
        const V down = _mm_srli_epi32(_mm_and_si128(v, Splat32(0x00FF0000)), 8);
        return _mm_or_si128(kept, _mm_or_si128(up, down));
    }

    // Exchanges bytes 0 and 2 of each of the 16 three-byte pixels held in r[0..2].
    static void ReverseTriplets(V r[3]) {
        // Within 48 bytes a byte's place in its pixel is its offset mod 3; register i starts at
        // offset 16 * i, one place further on per register.
        const V down[3] = {
            _mm_or_si128(_mm_srli_si128(r[0], 2), _mm_slli_si128(r[1], 14)),
            _mm_or_si128(_mm_srli_si128(r[1], 2), _mm_slli_si128(r[2], 14)),
            _mm_srli_si128(r[2], 2),
        };
        const V up[3] = {
            _mm_slli_si128(r[0], 2),
            _mm_or_si128(_mm_slli_si128(r[1], 2), _mm_srli_si128(r[0], 14)),
            _mm_or_si128(_mm_slli_si128(r[2], 2), _mm_srli_si128(r[1], 14)),
        };
        for (int i = 0; i < 3; ++i) {
            const V first = PlaceMask(i, 0), last = PlaceMask(i, 2);
            const V middle = _mm_andnot_si128(_mm_or_si128(first, last), r[i]);
            r[i] = _mm_or_si128(middle, _mm_or_si128(_mm_and_si128(first, down[i]), _mm_and_si128(last, up[i])));
        }
    }

protected:
    // (weights . pixel + bias) >> kShift of the 8 pixels of two quads, as 16-bit words. The
    // pixels become words (B, G, R, G): the green twice, so that one multiply-add can weigh it by
    // more than a 16-bit factor.
    template <int kShift>
    static V WeighQuads(V q0, V q1, V weights, V bias) {
        const V zero = _mm_setzero_si128();
        const auto dots = [&](V quads) {
            const auto words = [](V w) {
                return _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(1, 2, 1, 0)), _MM_SHUFFLE(1, 2, 1, 0));
            };
            const V sums = AddPairs32(_mm_madd_epi16(words(_mm_unpacklo_epi8(quads, zero)), weights),
                                      _mm_madd_epi16(words(_mm_unpackhi_epi8(quads, zero)), weights));
            return _mm_srai_epi32(_mm_add_epi32(sums, bias), kShift);
        };
        return _mm_packs_epi32(dots(q0), dots(q1));
    }

    template <int kOrder>
    static V Words(V v) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, kOrder), kOrder);
    }

    // [reg][place]: 0xFF where byte i of register reg is at place (0..2) of its 3-byte pixel.
    static constexpr auto kPlaceMasks = [] {
        std::array<std::array<std::array<int8_t, 16>, 3>, 3> masks{};
        for (int reg = 0; reg < 3; ++reg) {
            for (int place = 0; place < 3; ++place) {
                for (int i = 0; i < 16; ++i) {
                    masks[reg][place][i] = (16 * reg + i) % 3 == place ? int8_t{-1} : int8_t{0};
                }
            }
        }
        return masks;
    }();
    static V PlaceMask(int reg, int place) { return FromArray(kPlaceMasks[reg][place]); }

    // Byte kFrom of every 4-byte group moved to byte kTo, the rest zero.
    template <int kTo, int kFrom>
    static V Pick(V v) {
        const V kept = _mm_and_si128(v, Splat32(static_cast<int>(0xFFu << (8 * kFrom))));
        if constexpr (kTo > kFrom) {
            return _mm_slli_epi32(kept, 8 * (kTo - kFrom));
        } else if constexpr (kTo < kFrom) {
            return _mm_srli_epi32(kept, 8 * (kFrom - kTo));
        } else {
            return kept;
        }
    }

    // Four 4-byte pixels into their first three bytes each, packed into bytes 0..11.
    static V DropFourthBytes(V quads) {
        const V lane = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
        const V joined =
            _mm_or_si128(_mm_and_si128(quads, lane), _mm_and_si128(_mm_srli_epi64(quads, 8), _mm_slli_epi64(lane, 24)));
        const V low = _mm_set_epi32(0, 0, -1, -1);
        return _mm_or_si128(_mm_and_si128(joined, low), _mm_srli_si128(_mm_andnot_si128(low, joined), 2));
    }

    // Four 3-byte pixels in bytes 0..11 into four 4-byte pixels with a zero fourth byte.
    static V SpreadTriplets(V triplets) {
        const V pairs = _mm_unpacklo_epi64(triplets, _mm_srli_si128(triplets, 6));
        const V first = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
        return _mm_or_si128(_mm_and_si128(pairs, first),
                            _mm_and_si128(_mm_slli_epi64(pairs, 8), _mm_slli_epi64(first, 32)));
    }
};

#if defined(__SSSE3__)
// Level 2: adds SSSE3 byte shuffles.
struct Ssse3 : Sse3 {
    static constexpr bool kByteShuffles = true;

    // Byte i of the result is byte control[i] of v, or zero where control[i] is negative.
    static V Shuffle(V v, const std::array<int8_t, 16>& control) { return _mm_shuffle_epi8(v, FromArray(control)); }

    static V SwapBytePairs(V v) {
        static constexpr std::array<int8_t, 16> kSwap = ShuffleControl(0, 0, [](int j) { return j ^ 1; });
        return _mm_shuffle_epi8(v, FromArray(kSwap));
    }

    static V AddPairs32(V a, V b) { return _mm_hadd_epi32(a, b); }

    static V RepeatEvenWords(V v) { return WordShuffle<0, 0>(v); }
    static V RepeatOddWords(V v) { return WordShuffle<1, 1>(v); }
    static V SwapWordPairs(V v) { return WordShuffle<1, 0>(v); }

    // The first two planes are paired up first, which leaves seven shuffles instead of nine.
    static void InterleaveTriplets(V c0, V c1, V c2, V out[3]) {
        const V pairs[2] = {_mm_unpacklo_epi8(c0, c1), _mm_unpackhi_epi8(c0, c1)};
        for (int o = 0; o < 3; ++o) {
            V merged = _mm_shuffle_epi8(c2, FromArray(kTripletControls[o][2]));
            for (int half = 0; half < 2; ++half) {
                if (kTripletUses[o][half]) {
                    merged = _mm_or_si128(merged, _mm_shuffle_epi8(pairs[half], FromArray(kTripletControls[o][half])));
                }
            }
            out[o] = merged;
        }
    }

    static void PackTriplets(const V quads[4], V out[3]) {
        static constexpr std::array<int8_t, 16> kDrop =
            ShuffleControl(0, 0, [](int j) { return j < 12 ? j / 3 * 4 + j % 3 : -1; });
        V packed[4];
        for (int i = 0; i < 4; ++i) {
            packed[i] = _mm_shuffle_epi8(quads[i], FromArray(kDrop));
        }
        JoinTwelves(packed, out);
    }

    template <int k0, int k1, int k2, int k3>
    static V PickInQuads(V v) {
        static constexpr std::array<int8_t, 16> kControl = ShuffleControl(0, 0, [](int j) {
            constexpr int kFrom[4] = {k0, k1, k2, k3};
            return j / 4 * 4 + kFrom[j % 4];
        });
        return _mm_shuffle_epi8(v, FromArray(kControl));
    }

    static void TripleBytes(V v, V out[3]) {
        static constexpr auto kControls = [] {
            std::array<std::array<int8_t, 16>, 3> controls{};
            for (int o = 0; o < 3; ++o) {
                controls[o] = ShuffleControl(o, 0, [](int j) { return j / 3; });
            }
            return controls;
        }();
        for (int o = 0; o < 3; ++o) {
            out[o] = _mm_shuffle_epi8(v, FromArray(kControls[o]));
        }
    }

    template <int kBytes>
    static void LoadQuads(const uint8_t* src, V quads[4]) {
        if constexpr (kBytes == 4) {
            Sse3::LoadQuads<4>(src, quads);
        } else {
            static constexpr std::array<int8_t, 16> kSpread =
                ShuffleControl(0, 0, [](int j) { return j % 4 == 3 ? -1 : j / 4 * 3 + j % 4; });
            const V a = Load(src), b = Load(src + 16), c = Load(src + 32);
            const V spread = FromArray(kSpread);
            quads[0] = _mm_shuffle_epi8(a, spread);
            quads[1] = _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread);
            quads[2] = _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread);
            quads[3] = _mm_shuffle_epi8(_mm_srli_si128(c, 4), spread);
        }
    }

    // Byte multiply-adds on samples made signed (x - 128), with weights at a scale of 256 whose
    // offset the bias takes back. The weights and biases were chosen by trying every (B, G, R):
    // each result stays within one of level 0 (luma 25, 129, 66 for the exact 6423, 33030, 16843
    // / 256; grey 29, 150, 77 for 467, 2404, 1225 / 16), at half the work of the exact sums.
    static V Luma8(V q0, V q1) { return WeighBytes(q0, q1, _mm_set1_epi32(0x00428119), 32372); }
    static V Gray8(V q0, V q1) { return WeighBytes(q0, q1, _mm_set1_epi32(0x004D961D), 32768); }

    static V PairSums(V quads) {
        static constexpr std::array<int8_t, 16> kPairs =
            ShuffleControl(0, 0, [](int j) { return j / 8 * 8 + (j % 8) / 2 + (j % 2) * 4; });
        return _mm_maddubs_epi16(_mm_shuffle_epi8(quads, FromArray(kPairs)), _mm_set1_epi8(1));
    }

    static V SplitChromaPairs(V v) {
        static constexpr std::array<int8_t, 16> kSplit =
            ShuffleControl(0, 0, [](int j) { return (j % 8) / 2 * 4 + (j / 8) * 2 + j % 2; });
        return _mm_shuffle_epi8(v, FromArray(kSplit));
    }
    static V AlternateChromaPairs(V v) {
        static constexpr std::array<int8_t, 16> kAlternate =
            ShuffleControl(0, 0, [](int j) { return j / 4 * 4 + (j % 4) / 2 + (j % 2) * 2; });
        return _mm_shuffle_epi8(v, FromArray(kAlternate));
    }

    static void ReverseTriplets(V r[3]) {
        const V in[3] = {r[0], r[1], r[2]};
        for (int out = 0; out < 3; ++out) {
            V merged = _mm_setzero_si128();
            for (int from = out - 1; from <= out + 1; ++from) {
                if (from >= 0 && from < 3) {
                    merged = _mm_or_si128(merged, _mm_shuffle_epi8(in[from], FromArray(kReverseControls[out][from])));
                }
            }
            r[out] = merged;
        }
    }

private:
    static V WeighBytes(V q0, V q1, V weights, int bias) {
        const V sign = _mm_set1_epi8(static_cast<char>(0x80));
        const V sums = _mm_hadd_epi16(_mm_maddubs_epi16(weights, _mm_xor_si128(q0, sign)),
                                      _mm_maddubs_epi16(weights, _mm_xor_si128(q1, sign)));
        return _mm_srli_epi16(_mm_add_epi16(sums, Splat16(bias)), 8);
    }

    // Each pair of words becomes (word kFirst, word kSecond) of that pair.
    template <int kFirst, int kSecond>
    static V WordShuffle(V v) {
        static constexpr std::array<int8_t, 16> kControl = ShuffleControl(0, 0, [](int j) {
            const int pair = j / 4, word = (j / 2) % 2 ? kSecond : kFirst;
            return 4 * pair + 2 * word + j % 2;
        });
        return _mm_shuffle_epi8(v, FromArray(kControl));
    }

    // [out][source]: where the paired registers (source 0: pixels 0..7, 1: pixels 8..15) and
    // plane 2 go in the three output registers.
    static constexpr auto kTripletControls = [] {
        std::array<std::array<std::array<int8_t, 16>, 3>, 3> controls{};
        for (int out = 0; out < 3; ++out) {
            for (int half = 0; half < 2; ++half) {
                controls[out][half] = ShuffleControl(out, half, PairedTripletSource);
            }
            controls[out][2] = ShuffleControl(out, 0, [](int j) { return j % 3 == 2 ? j / 3 : -1; });
        }
        return controls;
    }();
    static constexpr auto kTripletUses = [] {
        std::array<std::array<bool, 2>, 3> uses{};
        for (int out = 0; out < 3; ++out) {
            for (int i = 0; i < 16; ++i) {
                if (const int from = PairedTripletSource(16 * out + i); from >= 0) {
                    uses[out][from / 16] = true;
                }
            }
        }
        return uses;
    }();

    // [out][in]: byte j of the result is byte j + 2, j or j - 2 of the source by its place.
    static constexpr auto kReverseControls = [] {
        std::array<std::array<std::array<int8_t, 16>, 3>, 3> controls{};
        for (int out = 0; out < 3; ++out) {
            for (int in = 0; in < 3; ++in) {
                controls[out][in] = ShuffleControl(out, in, [](int j) { return j - j % 3 + 2 - j % 3; });
            }
        }
        return controls;
    }();
};
#endif

#if defined(__SSE4_1__)
// Level 3: adds SSE4.1, of which only the byte blend is worth having here.
struct Sse41 : Ssse3 {
    static V Select(V mask, V a, V b) { return _mm_blendv_epi8(b, a, mask); }
};
#endif

// How 4:2:2 pairs are built from luma and chroma (U, V or V, U alternating).
struct UyvyPacking {
    static constexpr bool kVFirst = false;
    static V Low(V luma, V chroma) { return _mm_unpacklo_epi8(chroma, luma); }
    static V High(V luma, V chroma) { return _mm_unpackhi_epi8(chroma, luma); }
};
struct Yuy2Packing {
    static constexpr bool kVFirst = false;
    static V Low(V luma, V chroma) { return _mm_unpacklo_epi8(luma, chroma); }
    static V High(V luma, V chroma) { return _mm_unpackhi_epi8(luma, chroma); }
};
struct YvyuPacking : Yuy2Packing {
    static constexpr bool kVFirst = true;
};

// Planes (Y, Cr, Cb) to 4:2:2: each chroma row serves two output rows.
// The vector form of a packed primitive, row by row: block(s, d) converts kBlock pixels from s
// into d. What the blocks cannot take goes to `scalar`, called like the primitive: the whole call
// when an operand is missing or the rows are narrower than one block, else the last
// width mod kBlock pixels of every row. A lone last pixel of a 4:2:2 row (kPairs) borrows the
// chroma of the pair before it, so that rest starts one pair earlier. Pixel sizes are given in
// bytes per 8 pixels, which also covers Y41P's 12.
template <int32_t kBlock, int32_t kSrcBytesPer8, int32_t kDstBytesPer8, bool kPairs = false, typename Scalar,
          typename Block>
int32_t PackedRows(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   Scalar scalar, Block block) {
    if (!src || !dst || width < kBlock || height < 1) {
        return scalar(src, srcStep, dst, dstStep, width, height);
    }
    const auto srcBytes = [](int32_t pixels) { return static_cast<ptrdiff_t>(pixels) * kSrcBytesPer8 / 8; };
    const auto dstBytes = [](int32_t pixels) { return static_cast<ptrdiff_t>(pixels) * kDstBytesPer8 / 8; };
    const int32_t vectorWidth = width / kBlock * kBlock;
    const int32_t restStart = kPairs && width - vectorWidth == 1 ? vectorWidth - 2 : vectorWidth;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = rows::At(src, srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        for (int32_t x = 0; x < vectorWidth; x += kBlock) {
            PrefetchBlockTwoRowsAhead<kBlock * kSrcBytesPer8 / 8>(s + srcBytes(x), srcStep);
            PrefetchBlockTwoRowsAhead<kBlock * kDstBytesPer8 / 8>(d + dstBytes(x), dstStep);
            block(s + srcBytes(x), d + dstBytes(x));
        }
        if (restStart < width) {
            scalar(s + srcBytes(restStart), srcStep, d + dstBytes(restStart), dstStep, width - restStart, 1);
        }
    }
    return 0;
}

// Three planes of 16 bytes stored as 48 bytes of 3-byte pixels (c0, c1, c2); cache-bypassing
// stores (kStreaming) need dst 16-byte aligned.
template <class Isa, bool kStreaming = false>
void StoreTriplets(uint8_t* dst, V c0, V c1, V c2) {
    V out[3];
    Isa::InterleaveTriplets(c0, c1, c2, out);
    for (int k = 0; k < 3; ++k) {
        if constexpr (kStreaming) {
            StoreStreaming(dst + 16 * k, out[k]);
        } else {
            Store(dst + 16 * k, out[k]);
        }
    }
}

}  // namespace
}  // namespace prim::simd
