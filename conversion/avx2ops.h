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

#include "simdops.h"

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

}  // namespace
}  // namespace prim::avx2
