// Vector forms of the colour primitives. The decoders work in 16-bit lanes (high halves of
// products) and may differ from the scalar forms by one per channel. The encoders' chroma uses
// 32-bit multiply-adds with the scalar weights and gives the same bytes; so do their luma and
// the grey reduction at level 1, while from SSSE3 on those use byte multiply-adds within one of
// them. Rows are taken in blocks of 16 pixels; the rest of each row, and any call the vector
// loop cannot take, goes to the scalar form.
#pragma once

#include "rowaccess.h"
#include "scalar.h"
#include "simdops.h"

namespace prim::simd {
namespace {

// ---- Decoding -------------------------------------------------------------------------------

// Samples enter scaled by 256 (a byte moved to the high half of its 16-bit lane), chroma made
// signed by flipping its top bit, and leave the high halves of the products in 1/16 units. The
// constants and the luma bias (which also carries the -16 of limited-range luma) were chosen by
// trying every (Y, U, V): they keep each channel within one of the scalar results, with a bias
// for the rounded scalar decoders (UYVY, 4:2:0) and one for the truncating YUY2 decoders.
// Each factor times 4096: 16 for the units, 256 for the scaled input.
constexpr int16_t kLumaScale = 4767;                      // 1.164
constexpr int16_t kBlueFromCb = 8261, kRedFromCr = 6537;  // 2.017, 1.596
constexpr int16_t kGreenFromCb = -1605, kGreenFromCr = -3330;  // -0.392, -0.813
constexpr int16_t kRoundedLumaBias = -289, kTruncatedLumaBias = -297;

// Chroma contributions of 8 pixels whose 4 pairs each share one (Cb, Cr).
struct ChromaTerms {
    V r, g, b;
};

// uv: (Cb - 128) << 8 and (Cr - 128) << 8 alternating, one pair of words per pixel pair.
template <class Isa>
ChromaTerms DecodeChroma(V uv) {
    const V blueRed = _mm_mulhi_epi16(uv, _mm_setr_epi16(kBlueFromCb, kRedFromCr, kBlueFromCb, kRedFromCr,
                                                          kBlueFromCb, kRedFromCr, kBlueFromCb, kRedFromCr));
    const V green = _mm_mulhi_epi16(uv, _mm_setr_epi16(kGreenFromCb, kGreenFromCr, kGreenFromCb, kGreenFromCr,
                                                        kGreenFromCb, kGreenFromCr, kGreenFromCb, kGreenFromCr));
    return {Isa::RepeatOddWords(blueRed), _mm_add_epi16(green, Isa::SwapWordPairs(green)),
            Isa::RepeatEvenWords(blueRed)};
}

// Luma of 8 pixels given as Y << 8, in 1/16 units with the bias added.
inline V DecodeLuma(V lumaHigh, V bias) { return _mm_add_epi16(_mm_mulhi_epu16(lumaHigh, Splat16(kLumaScale)), bias); }

inline V DecodeChannel(V luma, V chroma) { return _mm_srai_epi16(_mm_adds_epi16(luma, chroma), 4); }

struct Bgr16 {
    V b, g, r;
};

// 16 pixels from the luma of each half and the chroma terms of each half.
inline Bgr16 Decode16(V lumaLow, V lumaHigh, const ChromaTerms& low, const ChromaTerms& high) {
    return {_mm_packus_epi16(DecodeChannel(lumaLow, low.b), DecodeChannel(lumaHigh, high.b)),
            _mm_packus_epi16(DecodeChannel(lumaLow, low.g), DecodeChannel(lumaHigh, high.g)),
            _mm_packus_epi16(DecodeChannel(lumaLow, low.r), DecodeChannel(lumaHigh, high.r))};
}

// How decoded pixels are stored.
struct RgbPixels {
    static constexpr int kBytes = 3;
    template <class Isa>
    static void Put(uint8_t* d, const Bgr16& c, V) { StoreTriplets<Isa>(d, c.r, c.g, c.b); }
};
struct BgrPixels {
    static constexpr int kBytes = 3;
    template <class Isa>
    static void Put(uint8_t* d, const Bgr16& c, V) { StoreTriplets<Isa>(d, c.b, c.g, c.r); }
};
struct BgraPixels {
    static constexpr int kBytes = 4;
    template <class Isa>
    static void Put(uint8_t* d, const Bgr16& c, V alpha) {
        V quads[4];
        InterleaveQuads(c.b, c.g, c.r, alpha, quads);
        for (int k = 0; k < 4; ++k) {
            Store(d + 16 * k, quads[k]);
        }
    }
};

// The samples of 8 packed 4:2:2 pixels (16 bytes) in the high halves of their lanes, chroma
// signed.
struct UyvySamples {
    static constexpr int16_t kLumaBias = kRoundedLumaBias;
    static V Luma(V v) { return _mm_and_si128(v, Splat16(0xFF00)); }
    static V Chroma(V v) { return _mm_xor_si128(_mm_slli_epi16(v, 8), Splat16(0x8000)); }
};
struct Yuy2Samples {
    static constexpr int16_t kLumaBias = kTruncatedLumaBias;
    static V Luma(V v) { return _mm_slli_epi16(v, 8); }
    static V Chroma(V v) { return _mm_xor_si128(_mm_and_si128(v, Splat16(0xFF00)), Splat16(0x8000)); }
};

// `rest(s, d, n)` converts the last n pixels of a row with the scalar form. A lone last pixel
// borrows the V of the pair before it, so the scalar rest never starts on it.
template <class Isa, class Samples, class Pixels, typename Rest>
void Decode422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
               uint8_t alpha, Rest rest) {
    const int32_t vectorWidth = width & ~15;
    const int32_t restStart = width - vectorWidth == 1 ? vectorWidth - 2 : vectorWidth;
    const V alphas = Splat8(alpha);
    const V bias = Splat16(Samples::kLumaBias);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = rows::At(src, srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        for (int32_t x = 0; x < vectorWidth; x += 16) {
            PrefetchTwoRowsAhead(s + 2 * x, srcStep);
            PrefetchTwoRowsAhead(d + Pixels::kBytes * x, dstStep);
            const V a = Isa::Load(s + 2 * x), b = Isa::Load(s + 2 * x + 16);
            Pixels::template Put<Isa>(d + Pixels::kBytes * x,
                                      Decode16(DecodeLuma(Samples::Luma(a), bias), DecodeLuma(Samples::Luma(b), bias),
                                               DecodeChroma<Isa>(Samples::Chroma(a)),
                                               DecodeChroma<Isa>(Samples::Chroma(b))),
                                      alphas);
        }
        if (restStart < width) {
            rest(s + 2 * restStart, d + Pixels::kBytes * restStart, width - restStart);
        }
    }
}

template <class Isa>
int32_t UyvyToRgb(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    if (!src || !dst || width < 16 || height < 1) {
        return scalar::UyvyToRgb(src, srcStep, dst, dstStep, width, height);
    }
    Decode422<Isa, UyvySamples, RgbPixels>(src, srcStep, dst, dstStep, width, height, 0,
                                           [&](const uint8_t* s, uint8_t* d, int32_t n) {
                                               scalar::UyvyToRgb(s, srcStep, d, dstStep, n, 1);
                                           });
    return kOk;
}

template <class Isa>
int32_t UyvyToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   uint8_t alpha) {
    if (!src || !dst || width < 16 || height < 1) {
        return scalar::UyvyToBgra(src, srcStep, dst, dstStep, width, height, alpha);
    }
    Decode422<Isa, UyvySamples, BgraPixels>(src, srcStep, dst, dstStep, width, height, alpha,
                                            [&](const uint8_t* s, uint8_t* d, int32_t n) {
                                                scalar::UyvyToBgra(s, srcStep, d, dstStep, n, 1, alpha);
                                            });
    return kOk;
}

template <class Isa>
int32_t Yuy2ToBgr(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    if (!src || !dst || width < 16 || height < 1) {
        return scalar::Yuy2ToBgr(src, srcStep, dst, dstStep, width, height);
    }
    Decode422<Isa, Yuy2Samples, BgrPixels>(src, srcStep, dst, dstStep, width, height, 0,
                                           [&](const uint8_t* s, uint8_t* d, int32_t n) {
                                               scalar::Yuy2ToBgr(s, srcStep, d, dstStep, n, 1);
                                           });
    return kOk;
}

template <class Isa>
int32_t Yuy2ToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   uint8_t alpha) {
    if (!src || !dst || width < 16 || height < 1) {
        return scalar::Yuy2ToBgra(src, srcStep, dst, dstStep, width, height, alpha);
    }
    Decode422<Isa, Yuy2Samples, BgraPixels>(src, srcStep, dst, dstStep, width, height, alpha,
                                            [&](const uint8_t* s, uint8_t* d, int32_t n) {
                                                scalar::Yuy2ToBgra(s, srcStep, d, dstStep, n, 1, alpha);
                                            });
    return kOk;
}

// Planes (Y, Cb, Cr); whole 2 x 2 blocks only.
template <class Isa>
int32_t I420ToBgr(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep, int32_t width,
                  int32_t height) {
    if (!src || !srcStep || !src[0] || !src[1] || !src[2] || !dst || width < 16 || height < 2) {
        return scalar::I420ToBgr(src, srcStep, dst, dstStep, width, height);
    }
    const int32_t vectorWidth = width & ~15;
    const V zero = _mm_setzero_si128();
    const V bias = Splat16(kRoundedLumaBias);
    for (int32_t block = 0; block < height / 2; ++block) {
        const uint8_t* luma[2] = {rows::At(src[0], srcStep[0], 2 * block), rows::At(src[0], srcStep[0], 2 * block + 1)};
        const uint8_t* cb = rows::At(src[1], srcStep[1], block);
        const uint8_t* cr = rows::At(src[2], srcStep[2], block);
        uint8_t* d[2] = {rows::At(dst, dstStep, 2 * block), rows::At(dst, dstStep, 2 * block + 1)};
        for (int32_t x = 0; x < vectorWidth; x += 16) {
            const V chroma = _mm_unpacklo_epi8(Load8(cb + x / 2), Load8(cr + x / 2));  // Cb, Cr alternating
            const ChromaTerms low = DecodeChroma<Isa>(_mm_xor_si128(_mm_unpacklo_epi8(zero, chroma), Splat16(0x8000)));
            const ChromaTerms high = DecodeChroma<Isa>(_mm_xor_si128(_mm_unpackhi_epi8(zero, chroma), Splat16(0x8000)));
            for (int i = 0; i < 2; ++i) {
                PrefetchTwoRowsAhead(luma[i] + x, srcStep[0]);
                PrefetchTwoRowsAhead(d[i] + 3 * x, dstStep);
                const V y = Isa::Load(luma[i] + x);
                const Bgr16 c = Decode16(DecodeLuma(_mm_unpacklo_epi8(zero, y), bias),
                                         DecodeLuma(_mm_unpackhi_epi8(zero, y), bias), low, high);
                StoreTriplets<Isa>(d[i] + 3 * x, c.b, c.g, c.r);
            }
        }
        if (vectorWidth < width) {
            const uint8_t* rest[3] = {luma[0] + vectorWidth, cb + vectorWidth / 2, cr + vectorWidth / 2};
            scalar::I420ToBgr(rest, srcStep, d[0] + 3 * vectorWidth, dstStep, width - vectorWidth, 2);
        }
    }
    return (width | height) & 1 ? kPartial : kOk;
}

// ---- Encoding -------------------------------------------------------------------------------

// Luma of 16 pixels held as four quads.
template <class Isa>
V Luma16(const V quads[4]) {
    return _mm_packus_epi16(Isa::Luma8(quads[0], quads[1]), Isa::Luma8(quads[2], quads[3]));
}

// Chroma of eight pixel sums over 2^(kShift - 16) pixels, from four registers of pair sums
// (B, G, R, x) with the scalar weights and rounding, so the same values as level 0; the 128 offset
// is folded into the bias. Bytes Cb0, Cb1, Cr0, Cr1, Cb2, Cb3, Cr2, Cr3, ...
template <class Isa, int kShift>
V Chroma8(const V sums[4]) {
    const V cbWeights = _mm_setr_epi16(28770, -19071, -9699, 0, 28770, -19071, -9699, 0);
    const V crWeights = _mm_setr_epi16(-4653, -24117, 28770, 0, -4653, -24117, 28770, 0);
    const V bias = Splat32((1 << (kShift - 3)) + (128 << kShift));  // the scalar rounding, an eighth
    V pairs[4];
    for (int k = 0; k < 4; ++k) {
        const V dots = Isa::AddPairs32(_mm_madd_epi16(sums[k], cbWeights), _mm_madd_epi16(sums[k], crWeights));
        pairs[k] = _mm_srai_epi32(_mm_add_epi32(dots, bias), kShift);
    }
    return _mm_packus_epi16(_mm_packs_epi32(pairs[0], pairs[1]), _mm_packs_epi32(pairs[2], pairs[3]));
}

// BGR or BGRA to YUY2; whole pairs in the vector loop, the rest (with a lone last pixel and the
// pair before it) scalar.
template <class Isa, int kBytes, typename Rest>
void EncodeYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                Rest rest) {
    const int32_t vectorWidth = width & ~15;
    const int32_t restStart = width - vectorWidth == 1 ? vectorWidth - 2 : vectorWidth;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = rows::At(src, srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        for (int32_t x = 0; x < vectorWidth; x += 16) {
            PrefetchTwoRowsAhead(s + kBytes * x, srcStep);
            PrefetchTwoRowsAhead(d + 2 * x, dstStep);
            V quads[4], sums[4];
            Isa::template LoadQuads<kBytes>(s + kBytes * x, quads);
            for (int k = 0; k < 4; ++k) {
                sums[k] = Isa::PairSums(quads[k]);
            }
            const V luma = Luma16<Isa>(quads);
            const V chroma = Isa::AlternateChromaPairs(Chroma8<Isa, 17>(sums));
            Store(d + 2 * x, _mm_unpacklo_epi8(luma, chroma));
            Store(d + 2 * x + 16, _mm_unpackhi_epi8(luma, chroma));
        }
        if (restStart < width) {
            rest(s + kBytes * restStart, d + 2 * restStart, width - restStart);
        }
    }
}

template <class Isa>
int32_t BgrToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    if (!src || !dst || width < 16 || height < 1) {
        return scalar::BgrToYuy2(src, srcStep, dst, dstStep, width, height);
    }
    EncodeYuy2<Isa, 3>(src, srcStep, dst, dstStep, width, height, [&](const uint8_t* s, uint8_t* d, int32_t n) {
        scalar::BgrToYuy2(s, srcStep, d, dstStep, n, 1);
    });
    return kOk;
}

template <class Isa>
int32_t BgraToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    if (!src || !dst || width < 16 || height < 1) {
        return scalar::BgraToYuy2(src, srcStep, dst, dstStep, width, height);
    }
    EncodeYuy2<Isa, 4>(src, srcStep, dst, dstStep, width, height, [&](const uint8_t* s, uint8_t* d, int32_t n) {
        scalar::BgraToYuy2(s, srcStep, d, dstStep, n, 1);
    });
    return kOk;
}

// BGR or BGRA to 4:2:0 planes; kCbPlane names the destination plane (1 or 2) that takes Cb.
template <class Isa, int kBytes, int kCbPlane>
int32_t EncodePlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height,
                     int32_t (*fallback)(const uint8_t*, int32_t, uint8_t* const*, const int32_t*, int32_t, int32_t)) {
    if (!src || !dst || !dstStep || !dst[0] || !dst[1] || !dst[2] || width < 16 || height < 2) {
        return fallback(src, srcStep, dst, dstStep, width, height);
    }
    constexpr int kCrPlane = 3 - kCbPlane;
    const int32_t vectorWidth = width & ~15;
    for (int32_t block = 0; block < height / 2; ++block) {
        const uint8_t* s[2] = {rows::At(src, srcStep, 2 * block), rows::At(src, srcStep, 2 * block + 1)};
        uint8_t* luma[2] = {rows::At(dst[0], dstStep[0], 2 * block), rows::At(dst[0], dstStep[0], 2 * block + 1)};
        uint8_t* cb = rows::At(dst[kCbPlane], dstStep[kCbPlane], block);
        uint8_t* cr = rows::At(dst[kCrPlane], dstStep[kCrPlane], block);
        for (int32_t x = 0; x < vectorWidth; x += 16) {
            V top[4], bottom[4], sums[4];
            for (int i = 0; i < 2; ++i) {
                PrefetchTwoRowsAhead(s[i] + kBytes * x, srcStep);
                PrefetchTwoRowsAhead(luma[i] + x, dstStep[0]);
            }
            Isa::template LoadQuads<kBytes>(s[0] + kBytes * x, top);
            Isa::template LoadQuads<kBytes>(s[1] + kBytes * x, bottom);
            Store(luma[0] + x, Luma16<Isa>(top));
            Store(luma[1] + x, Luma16<Isa>(bottom));
            for (int k = 0; k < 4; ++k) {
                sums[k] = _mm_add_epi16(Isa::PairSums(top[k]), Isa::PairSums(bottom[k]));
            }
            const V chroma = Isa::SplitChromaPairs(Chroma8<Isa, 18>(sums));  // eight Cb, eight Cr
            Store8(cb + x / 2, chroma);
            Store8(cr + x / 2, _mm_srli_si128(chroma, 8));
        }
        if (vectorWidth < width) {
            uint8_t* rest[3];
            rest[0] = luma[0] + vectorWidth;
            rest[kCbPlane] = cb + vectorWidth / 2;
            rest[kCrPlane] = cr + vectorWidth / 2;
            fallback(s[0] + kBytes * vectorWidth, srcStep, rest, dstStep, width - vectorWidth, 2);
        }
    }
    return (width | height) & 1 ? kPartial : kOk;
}

// ---- Grey -----------------------------------------------------------------------------------

template <class Isa, int kBytes, typename Rest>
int32_t Gray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
             Rest rest) {
    const int32_t vectorWidth = width & ~15;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = rows::At(src, srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        for (int32_t x = 0; x < vectorWidth; x += 16) {
            PrefetchTwoRowsAhead(s + kBytes * x, srcStep);
            PrefetchTwoRowsAhead(d + x, dstStep);
            V quads[4];
            Isa::template LoadQuads<kBytes>(s + kBytes * x, quads);
            Store(d + x, _mm_packus_epi16(Isa::Gray8(quads[0], quads[1]), Isa::Gray8(quads[2], quads[3])));
        }
        if (vectorWidth < width) {
            rest(s + kBytes * vectorWidth, d + vectorWidth, width - vectorWidth);
        }
    }
    return kOk;
}

template <class Isa>
int32_t BgrToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    if (!src || !dst || width < 16 || height < 1) {
        return scalar::BgrToGray(src, srcStep, dst, dstStep, width, height);
    }
    return Gray<Isa, 3>(src, srcStep, dst, dstStep, width, height, [&](const uint8_t* s, uint8_t* d, int32_t n) {
        scalar::BgrToGray(s, srcStep, d, dstStep, n, 1);
    });
}

template <class Isa>
int32_t BgraToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    if (!src || !dst || width < 16 || height < 1) {
        return scalar::BgraToGray(src, srcStep, dst, dstStep, width, height);
    }
    return Gray<Isa, 4>(src, srcStep, dst, dstStep, width, height, [&](const uint8_t* s, uint8_t* d, int32_t n) {
        scalar::BgraToGray(s, srcStep, d, dstStep, n, 1);
    });
}

}  // namespace
}  // namespace prim::simd
