// Vector forms of the byte-moving primitives: grey interleaving and the 4:2:2 repacks (copies
// and fills are the C library's memcpy and memset at every level). They give the same bytes as the scalar
// forms; whatever the vector loop cannot take (too small, null pointers) goes to the scalar form
// unchanged.
#pragma once

#include <cstddef>
#include <cstring>

#include "conversion/rowaccess.h"
#include "conversion/scalar.h"
#include "conversion/simdops.h"

namespace prim::simd {
namespace {

// Ranges are compared as integers because ordering pointers into different arrays has no defined
// result.
inline uintptr_t Address(const uint8_t* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// A value that cannot be a real index. Zero would not do, since it means that the row is aligned
// from its first element.
constexpr size_t kNoStreaming = SIZE_MAX;

// The element index from which a row's destination blocks can be cache-bypassing stores (those
// need 16-byte alignment), or kNoStreaming when whole elements of kBytes never reach it.
template <int kBytes>
size_t StreamingStart(const uint8_t* dst) {
    // The bytes up to the next 16-byte boundary. An address ending in 5 gives 11; for an aligned
    // one the outer mask turns 16 into 0.
    const size_t misalignment = (16 - (Address(dst) & 15)) & 15;
    // With four-byte elements, 8 bytes to the boundary mean starting at element 2, while 6 bytes
    // fall inside an element and rule streaming out for the row.
    return misalignment % kBytes == 0 ? misalignment / kBytes : kNoStreaming;
}

// Calls chunk(x, streaming) for chunks of kChunk elements covering [0, n), n >= kChunk; the last
// chunk is moved back to end at n and repeats elements already written, which is harmless for
// kernels whose output depends on their own input only. From streamFrom on, chunks stream.
template <size_t kChunk, typename Chunk>
void WalkRow(size_t n, size_t streamFrom, Chunk chunk) {
    // With n = 200, chunks of 64 and streamFrom = 5, a plain chunk covers 0..63, streaming chunks
    // start at 5, 69 and 133, and a plain one at 136 finishes the row. The first chunk must reach
    // streamFrom, so streamFrom may not exceed kChunk; the callers stay below 16 bytes.
    size_t x = 0;
    if (streamFrom != kNoStreaming) {
        if (streamFrom > 0) {
            chunk(0, false);
            x = streamFrom;
        }
        for (; x + kChunk <= n; x += kChunk) {
            chunk(x, true);
        }
    } else {
        for (; x + kChunk <= n; x += kChunk) {
            chunk(x, false);
        }
    }
    // The moved-back chunk has no known alignment, so it uses ordinary stores. With n below kChunk
    // the unsigned subtraction would wrap round, hence the precondition.
    if (x < n) {
        chunk(n - kChunk, false);
    }
}

// With streaming set, p must be 16-byte aligned; WalkRow passes true only from the index that
// StreamingStart found.
inline void Put(uint8_t* p, V v, bool streaming) {
    if (streaming) {
        StoreStreaming(p, v);
    } else {
        Store(p, v);
    }
}

template <class Isa>
int32_t InterleaveGray3(const uint8_t* const src[3], int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height) {
    if (!src || !src[0] || !src[1] || !src[2] || !dst || width < 16 || height < 1) {
        return scalar::InterleaveGray3(src, srcStep, dst, dstStep, width, height);
    }
    // The chains pass one grey plane three times, which needs a third of the shuffling.
    const bool onePlane = src[0] == src[1] && src[1] == src[2];
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* p0 = rows::At(src[0], srcStep, row);
        const uint8_t* p1 = rows::At(src[1], srcStep, row);
        const uint8_t* p2 = rows::At(src[2], srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        // Indices count pixels, so the source offset is x and the destination offset 3 * x. A
        // width of 20 gives blocks at 0 and 4, the second writing bytes 12..59. A width under 16
        // would break WalkRow's precondition, so it was sent away above.
        WalkRow<16>(static_cast<size_t>(width), kNoStreaming, [&](size_t x, bool) {
            PrefetchTwoRowsAhead(p0 + x, srcStep);
            PrefetchTwoRowsAhead(d + 3 * x, dstStep);
            V out[3];
            if (onePlane) {
                Isa::TripleBytes(Isa::Load(p0 + x), out);
            } else {
                Isa::InterleaveTriplets(Isa::Load(p0 + x), Isa::Load(p1 + x), Isa::Load(p2 + x), out);
            }
            Store(d + 3 * x, out[0]), Store(d + 3 * x + 16, out[1]), Store(d + 3 * x + 32, out[2]);
        });
    }
    return kOk;
}

template <class Isa>
int32_t InterleaveGray4(const uint8_t* const src[4], int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height) {
    if (!src || !src[0] || !src[1] || !src[2] || !src[3] || !dst || width < 16 || height < 1) {
        return scalar::InterleaveGray4(src, srcStep, dst, dstStep, width, height);
    }
    // The cast comes first so that the product is formed in size_t and does not overflow 32 bits
    // for large frames.
    const bool streaming = StreamsPastCache(static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* p[4];
        for (int i = 0; i < 4; ++i) {
            p[i] = rows::At(src[i], srcStep, row);
        }
        uint8_t* d = rows::At(dst, dstStep, row);
        // The start is worked out for each row, since a step that is not a multiple of 16 changes
        // the alignment from row to row. A chunk writes 64 bytes, so once aligned the row stays
        // aligned.
        WalkRow<16>(static_cast<size_t>(width), streaming ? StreamingStart<4>(d) : kNoStreaming,
                    [&](size_t x, bool stream) {
                        PrefetchTwoRowsAhead(p[0] + x, srcStep);
                        V quads[4];
                        InterleaveQuads(Isa::Load(p[0] + x), Isa::Load(p[1] + x), Isa::Load(p[2] + x),
                                        Isa::Load(p[3] + x), quads);
                        for (int k = 0; k < 4; ++k) {
                            Put(d + 4 * x + 16 * k, quads[k], stream);
                        }
                    });
    }
    if (streaming) {
        _mm_sfence();
    }
    return kOk;
}

// In place: each block reads and writes the same 48 bytes.
template <class Isa>
int32_t SwapRedBlue(uint8_t* data, int32_t step, int32_t width, int32_t height, const int32_t order[3]) {
    // The vector kernel can do just the exchange of bytes 0 and 2. Any other order, and steps that
    // are zero or negative, go to the scalar form.
    if (!order || order[0] != 2 || order[1] != 1 || order[2] != 0 || step <= 0) {
        return scalar::SwapRedBlue(data, step, width, height, order);
    }
    // WalkRow must not be used here: its moved-back last chunk would swap some pixels twice and so
    // restore them. PackedRows hands the rest of a row to the scalar routine through the lambda,
    // which ignores the source arguments because source and destination are the same.
    return PackedRows<16, 24, 24>(
        data, step, data, step, width, height,
        [order](const uint8_t*, int32_t, uint8_t* d, int32_t dStep, int32_t w, int32_t h) {
            return scalar::SwapRedBlue(d, dStep, w, h, order);
        },
        [](const uint8_t*, uint8_t* p) {
            // All 48 bytes are loaded before the first store because pixels straddle the
            // registers: the sixth one occupies bytes 15..17.
            V block[3] = {Isa::Load(p), Isa::Load(p + 16), Isa::Load(p + 32)};
            Isa::ReverseTriplets(block);
            Store(p, block[0]), Store(p + 16, block[1]), Store(p + 32, block[2]);
        });
}

// Whole pairs only; an odd last pixel stays as it was.
template <class Isa>
int32_t SwapPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedRows<8, 16, 16>(src, srcStep, dst, dstStep, width, height, scalar::SwapPairs,
                                 [](const uint8_t* s, uint8_t* d) { Store(d, Isa::SwapBytePairs(Isa::Load(s))); });
}

// Luma and chroma of a 4:2:2 pair as 16-bit lanes; the chroma alternates U, V or V, U.
struct UyvyBytes {
    // Tells PackedToPlanar which chroma byte comes first in a pair; a wrong value would exchange
    // the Cb and Cr planes.
    static constexpr bool kVFirst = false;
    static V Luma(V v) { return _mm_srli_epi16(v, 8); }
    static V Chroma(V v) { return _mm_and_si128(v, LowBytes16()); }
};
struct Yuy2Bytes {
    static constexpr bool kVFirst = false;
    static V Luma(V v) { return _mm_and_si128(v, LowBytes16()); }
    static V Chroma(V v) { return _mm_srli_epi16(v, 8); }
};
struct YvyuBytes : Yuy2Bytes {
    // The luma and chroma bytes sit where YUY2 has them, so the lane functions are inherited and
    // just the chroma order changes.
    static constexpr bool kVFirst = true;
};

// 4:2:2 to planes (Y, Cr, Cb): each pair of rows gives both luma rows and the chroma of its first.
template <class Isa, class Pair>
int32_t PackedToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                       int32_t width, int32_t height,
                       int32_t (*fallback)(const uint8_t*, int32_t, uint8_t* const*, const int32_t*, int32_t,
                                           int32_t)) {
    if (!src || !dst || !dstStep || !dst[0] || !dst[1] || !dst[2] || width < 16 || height < 2) {
        return fallback(src, srcStep, dst, dstStep, width, height);
    }
    // Drops an odd last column, which has no whole pair. An even width also keeps the moved-back
    // chunk at an even x, so x / 2 hits the right chroma sample: 34 columns give chunks at 0, 16
    // and 18, the last writing chroma 9..16.
    const size_t evenWidth = static_cast<size_t>(width & ~1);
    for (int32_t pair = 0; pair < height / 2; ++pair) {
        const uint8_t* first = rows::At(src, srcStep, 2 * pair);
        const uint8_t* second = rows::At(src, srcStep, 2 * pair + 1);
        uint8_t* lumaFirst = rows::At(dst[0], dstStep[0], 2 * pair);
        uint8_t* lumaSecond = rows::At(dst[0], dstStep[0], 2 * pair + 1);
        uint8_t* cr = rows::At(dst[1], dstStep[1], pair);
        uint8_t* cb = rows::At(dst[2], dstStep[2], pair);
        WalkRow<16>(evenWidth, kNoStreaming, [&](size_t x, bool) {
            // The next pair of source rows, once per cache line: two streams in and four out are
            // more than the hardware prefetchers follow on their own.
            if (x % 32 == 0) {
                PrefetchTwoRowsAhead(first + 2 * x, srcStep);
                PrefetchTwoRowsAhead(second + 2 * x, srcStep);
            }
            const V a = Isa::Load(first + 2 * x), b = Isa::Load(first + 2 * x + 16);
            Store(lumaFirst + x, _mm_packus_epi16(Pair::Luma(a), Pair::Luma(b)));
            // The chroma of 16 pixels as eight byte pairs. Even and odd bytes are then separated,
            // and kVFirst decides which of them is Cb.
            const V chroma = _mm_packus_epi16(Pair::Chroma(a), Pair::Chroma(b));
            const V zero = _mm_setzero_si128();
            const V even = _mm_packus_epi16(_mm_and_si128(chroma, LowBytes16()), zero);
            const V odd = _mm_packus_epi16(_mm_srli_epi16(chroma, 8), zero);
            Store8(cb + x / 2, Pair::kVFirst ? odd : even);
            Store8(cr + x / 2, Pair::kVFirst ? even : odd);
            // The second row supplies luma alone; its chroma is discarded, not averaged with that
            // of the first.
            const V c = Isa::Load(second + 2 * x), d = Isa::Load(second + 2 * x + 16);
            Store(lumaSecond + x, _mm_packus_epi16(Pair::Luma(c), Pair::Luma(d)));
        });
    }
    return kOk;
}

template <class Isa, class Packing>
int32_t PlanarToPacked(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                       int32_t width, int32_t height,
                       int32_t (*fallback)(const uint8_t* const*, const int32_t*, uint8_t*, int32_t, int32_t,
                                           int32_t)) {
    if (!src || !srcStep || !src[0] || !src[1] || !src[2] || !dst || width < 16 || height < 2) {
        return fallback(src, srcStep, dst, dstStep, width, height);
    }
    const size_t evenWidth = static_cast<size_t>(width & ~1);
    // Rounds the height down to even, and row / 2 lets both rows of a pair read the same chroma
    // row.
    for (int32_t row = 0; row < height / 2 * 2; ++row) {
        const uint8_t* luma = rows::At(src[0], srcStep[0], row);
        const uint8_t* cr = rows::At(src[1], srcStep[1], row / 2);
        const uint8_t* cb = rows::At(src[2], srcStep[2], row / 2);
        uint8_t* d = rows::At(dst, dstStep, row);
        WalkRow<16>(evenWidth, kNoStreaming, [&](size_t x, bool) {
            // Eight samples of each chroma plane serve 16 pixels. They are interleaved in the
            // order the packed format wants, and Low and High then merge them with the first and
            // second eight luma bytes.
            const V u = Load8(cb + x / 2), v = Load8(cr + x / 2);
            const V chroma = Packing::kVFirst ? _mm_unpacklo_epi8(v, u) : _mm_unpacklo_epi8(u, v);
            const V y = Isa::Load(luma + x);
            Store(d + 2 * x, Packing::Low(y, chroma));
            Store(d + 2 * x + 16, Packing::High(y, chroma));
        });
    }
    return kOk;
}

}  // namespace
}  // namespace prim::simd
