// Building blocks of the 256-bit kernels of level 4. Only the files compiled for AVX2 include this
// header; like simdops.h, everything here has internal linkage, so no AVX2 code can stand in for
// a lower level's at link time.
#pragma once

#if !defined(__AVX2__)
#error "avx2ops.h belongs to the translation units compiled for AVX2"
#endif

#include <immintrin.h>

#include <array>
#include <cstdint>

#include "conversion/simdops.h"

namespace prim::avx2 {
namespace {

using W = __m256i;

inline W Load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const W*>(p));
}
inline void Store(uint8_t* p, W v) {
    _mm256_storeu_si256(reinterpret_cast<W*>(p), v);
}
inline W Splat8(int value) {
    return _mm256_set1_epi8(static_cast<char>(value));
}
inline W Splat16(int value) {
    return _mm256_set1_epi16(static_cast<short>(value));
}
inline W LowBytes16() {
    return Splat16(0x00FF);
}
// Both 128-bit lanes from one 16-byte array, for in-lane byte shuffles.
inline W BothLanes(const std::array<int8_t, 16>& bytes) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())));
}
// Two different 16-byte arrays as the two lanes, for shuffles that differ per lane.
inline W Lanes(const std::array<int8_t, 16>& low, const std::array<int8_t, 16>& high) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high.data()),
                               reinterpret_cast<const __m128i*>(low.data()));
}
// Packing instructions work per 128-bit lane: (a.lo, b.lo, a.hi, b.hi) back into (a, b).
inline W InOrder(W packed) {
    return _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
}
// 32 bytes of 16-bit lanes from two registers, saturated to bytes, in order.
inline W PackBytes(W low, W high) {
    return InOrder(_mm256_packus_epi16(low, high));
}
// The interleave of 32-byte a and b (a0 b0 a1 b1 ...) as two registers, in memory order.
inline void Interleave8(W a, W b, W& first, W& second) {
    const W lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
    first = _mm256_permute2x128_si256(lo, hi, 0x20);
    second = _mm256_permute2x128_si256(lo, hi, 0x31);
}

// Two 16-byte blocks as the two lanes of one register.
inline W LoadLanes(const uint8_t* low, const uint8_t* high) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high), reinterpret_cast<const __m128i*>(low));
}
inline W Shuffle(W v, const std::array<int8_t, 16>& control) {
    return _mm256_shuffle_epi8(v, BothLanes(control));
}

// 16 pixels of kBytes (3 or 4) bytes per lane, the lanes' blocks starting at s and at `high`,
// as four registers of four (B, G, R, x) pixels per lane.
template <int kBytes>
void LoadQuads(const uint8_t* s, const uint8_t* high, W quads[4]) {
    if constexpr (kBytes == 4) {
        for (int i = 0; i < 4; ++i) {
            quads[i] = LoadLanes(s + 16 * i, high + 16 * i);
        }
    } else {
        static constexpr std::array<int8_t, 16> kSpread =
            simd::ShuffleControl(0, 0, [](int j) { return j % 4 == 3 ? -1 : j / 4 * 3 + j % 4; });
        const W a = LoadLanes(s, high), b = LoadLanes(s + 16, high + 16), c = LoadLanes(s + 32, high + 32);
        quads[0] = Shuffle(a, kSpread);
        quads[1] = Shuffle(_mm256_alignr_epi8(b, a, 12), kSpread);
        quads[2] = Shuffle(_mm256_alignr_epi8(c, b, 8), kSpread);
        quads[3] = Shuffle(_mm256_srli_si256(c, 4), kSpread);
    }
}

// 96 bytes whose lanes hold 48 bytes each: lane 0 of out[0..2] the first 48, lane 1 the rest.
inline void StoreLaneTriplets(uint8_t* d, const W out[3]) {
    Store(d, _mm256_permute2x128_si256(out[0], out[1], 0x20));
    Store(d + 32, _mm256_permute2x128_si256(out[2], out[0], 0x30));
    Store(d + 64, _mm256_permute2x128_si256(out[1], out[2], 0x31));
}

// Each of 32 grey bytes three times over, as 96 bytes; every lane triples its own 16.
inline void TripleBytes(uint8_t* d, W grey) {
    static constexpr auto kControls = [] {
        std::array<std::array<int8_t, 16>, 3> controls{};
        for (int o = 0; o < 3; ++o) {
            controls[o] = simd::ShuffleControl(o, 0, [](int j) { return j / 3; });
        }
        return controls;
    }();
    const W out[3] = {Shuffle(grey, kControls[0]), Shuffle(grey, kControls[1]), Shuffle(grey, kControls[2])};
    StoreLaneTriplets(d, out);
}

// 32 three-byte pixels, lane-split: lane 0 of r[0..2] holds the first 48 bytes, lane 1 the rest
// (as LoadLanes(p, p + 48), (p + 16, p + 64), (p + 32, p + 80) load them). Bytes 0 and 2 of
// every pixel exchange places, as level 3's ReverseTriplets does per register.
inline void ReverseLaneTriplets(W r[3]) {
    static constexpr auto kControls = [] {
        std::array<std::array<std::array<int8_t, 16>, 3>, 3> controls{};
        for (int out = 0; out < 3; ++out) {
            for (int in = 0; in < 3; ++in) {
                controls[out][in] = simd::ShuffleControl(out, in, [](int j) { return j - j % 3 + 2 - j % 3; });
            }
        }
        return controls;
    }();
    const W in[3] = {r[0], r[1], r[2]};
    for (int out = 0; out < 3; ++out) {
        W merged = _mm256_setzero_si256();
        for (int from = out - 1; from <= out + 1; ++from) {
            if (from >= 0 && from < 3) {
                merged = _mm256_or_si256(merged, Shuffle(in[from], kControls[out][from]));
            }
        }
        r[out] = merged;
    }
}

inline void LoadLaneTriplets(const uint8_t* p, W r[3]) {
    for (int k = 0; k < 3; ++k) {
        r[k] = LoadLanes(p + 16 * k, p + 48 + 16 * k);
    }
}

// 32 four-byte pixels from s (128 bytes) stored as 96 bytes of three at d: `keep` moves the three
// bytes each pixel keeps, in their new order, to bytes 0..11 of every 16; dword permutes close the
// gaps across lanes and registers.
inline void StoreThreeOfFour(const uint8_t* s, uint8_t* d, const std::array<int8_t, 16>& keep) {
    W p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = Shuffle(Load(s + 32 * i), keep);  // 24 bytes in dwords 0..2 and 4..6
    }
    const auto take = [](W v, int d0, int d1, int d2, int d3, int d4, int d5, int d6, int d7) {
        return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(d0, d1, d2, d3, d4, d5, d6, d7));
    };
    Store(d, _mm256_blend_epi32(take(p[0], 0, 1, 2, 4, 5, 6, 0, 0), take(p[1], 0, 0, 0, 0, 0, 0, 0, 1), 0xC0));
    Store(d + 32, _mm256_blend_epi32(take(p[1], 2, 4, 5, 6, 0, 0, 0, 0), take(p[2], 0, 0, 0, 0, 0, 1, 2, 4), 0xF0));
    Store(d + 64, _mm256_blend_epi32(take(p[2], 5, 6, 0, 0, 0, 0, 0, 0), take(p[3], 0, 0, 0, 1, 2, 4, 5, 6), 0xFC));
}

inline W OpaqueAlpha() {
    return _mm256_set1_epi32(static_cast<int>(0xFF000000u));
}

// Three registers of 32 bytes (pixels 0..31 of three planes) stored as 96 bytes of 3-byte
// pixels (c0, c1, c2), each lane's 16 pixels as 48 bytes. Byte i of plane k goes to 3i + k, which
// modulo 16 differs for every i (3 x 11 = 1 mod 16): one shuffle a plane puts each byte at its
// place within its 16-byte block, and two blends a block pick the planes, the plane of place q
// of block j being (16j + q) mod 3 = (j + q) mod 3. Fewer constants than shuffling pairs of
// planes, which the 8 vector registers of the 32-bit build feel most.
inline void StoreTriplets(uint8_t* d, W c0, W c1, W c2) {
    static constexpr auto kPlace = [] {
        std::array<std::array<int8_t, 16>, 3> controls{};
        for (int k = 0; k < 3; ++k) {
            for (int q = 0; q < 16; ++q) {
                controls[k][q] = static_cast<int8_t>(11 * (q - k + 16) % 16);
            }
        }
        return controls;
    }();
    // 0x80 where (q mod 3) = r.
    static constexpr auto kPlaneOf = [] {
        std::array<std::array<int8_t, 16>, 3> masks{};
        for (int r = 0; r < 3; ++r) {
            for (int q = 0; q < 16; ++q) {
                masks[r][q] = static_cast<int8_t>(q % 3 == r ? -128 : 0);
            }
        }
        return masks;
    }();
    const W placed[3] = {Shuffle(c0, kPlace[0]), Shuffle(c1, kPlace[1]), Shuffle(c2, kPlace[2])};
    W out[3];
    for (int j = 0; j < 3; ++j) {
        // Block j takes plane 1 where (j + q) mod 3 = 1, plane 2 where it is 2.
        const W one = BothLanes(kPlaneOf[(4 - j) % 3]), two = BothLanes(kPlaneOf[(5 - j) % 3]);
        out[j] = _mm256_blendv_epi8(_mm256_blendv_epi8(placed[0], placed[1], one), placed[2], two);
    }
    StoreLaneTriplets(d, out);
}

// 128 bytes of 4-byte pixels whose lanes hold 16 pixels each: lane 0 of quads[0..3] pixels 0..15,
// lane 1 pixels 16..31.
inline void StoreLaneQuads(uint8_t* d, const W quads[4]) {
    Store(d, _mm256_permute2x128_si256(quads[0], quads[1], 0x20));
    Store(d + 32, _mm256_permute2x128_si256(quads[2], quads[3], 0x20));
    Store(d + 64, _mm256_permute2x128_si256(quads[0], quads[1], 0x31));
    Store(d + 96, _mm256_permute2x128_si256(quads[2], quads[3], 0x31));
}

// Four registers of 32 bytes stored as 128 bytes of 4-byte pixels (c0, c1, c2, c3).
inline void StoreQuads(uint8_t* d, W c0, W c1, W c2, W c3) {
    const W lo01 = _mm256_unpacklo_epi8(c0, c1), hi01 = _mm256_unpackhi_epi8(c0, c1);
    const W lo23 = _mm256_unpacklo_epi8(c2, c3), hi23 = _mm256_unpackhi_epi8(c2, c3);
    const W q0 = _mm256_unpacklo_epi16(lo01, lo23), q1 = _mm256_unpackhi_epi16(lo01, lo23);
    const W q2 = _mm256_unpacklo_epi16(hi01, hi23), q3 = _mm256_unpackhi_epi16(hi01, hi23);
    const W quads[4] = {q0, q1, q2, q3};
    StoreLaneQuads(d, quads);
}

}  // namespace
}  // namespace prim::avx2
