// Vector forms of the colour primitives. The decoders work in 16-bit lanes (high halves of
// products) and may differ from the scalar forms by one per channel. The encoders' chroma uses
// 32-bit multiply-adds with the scalar weights and gives the same bytes; so do their luma and
// the grey reduction at level 1, while from SSSE3 on those use byte multiply-adds within one of
// them. Rows are taken in blocks of 16 pixels; the rest of each row, and any call the vector
// loop cannot take, goes to the scalar form.
#pragma once

#include "conversion/rowaccess.h"
#include "conversion/scalar.h"
#include "conversion/simdops.h"

namespace prim::simd {
namespace {

// ---- Decoding -------------------------------------------------------------------------------

// Samples enter scaled by 256 (a byte moved to the high half of its 16-bit lane), chroma made
// signed by flipping its top bit, and leave the high halves of the products in 1/16 units. The
// constants and the luma bias (which also carries the -16 of limited-range luma) were chosen by
// trying every (Y, U, V): they keep each channel within one of the scalar results, with a bias
// for the rounded scalar decoders (UYVY, 4:2:0) and one for the truncating YUY2 decoders.
// Each factor times 4096: 16 for the units, 256 for the scaled input.
constexpr int16_t kLumaScale = 4767;                           // 1.164
constexpr int16_t kBlueFromCb = 8261, kRedFromCr = 6537;       // 2.017, 1.596
constexpr int16_t kGreenFromCb = -1605, kGreenFromCr = -3330;  // -0.392, -0.813
constexpr int16_t kRoundedLumaBias = -289, kTruncatedLumaBias = -297;

// Chroma contributions of 8 pixels whose 4 pairs each share one (Cb, Cr).
struct ChromaTerms {
    V r, g, b;
};

// uv: (Cb - 128) << 8 and (Cr - 128) << 8 alternating, one pair of words per pixel pair.
template <class Isa>
ChromaTerms DecodeChroma(V uv) {
    const V blueRed = _mm_mulhi_epi16(uv, _mm_setr_epi16(kBlueFromCb, kRedFromCr, kBlueFromCb, kRedFromCr, kBlueFromCb,
                                                         kRedFromCr, kBlueFromCb, kRedFromCr));
    const V green = _mm_mulhi_epi16(uv, _mm_setr_epi16(kGreenFromCb, kGreenFromCr, kGreenFromCb, kGreenFromCr,
                                                       kGreenFromCb, kGreenFromCr, kGreenFromCb, kGreenFromCr));
    return {Isa::RepeatOddWords(blueRed), _mm_add_epi16(green, Isa::SwapWordPairs(green)),
            Isa::RepeatEvenWords(blueRed)};
}

// Luma of 8 pixels given as Y << 8, in 1/16 units with the bias added.
inline V DecodeLuma(V lumaHigh, V bias) {
    return _mm_add_epi16(_mm_mulhi_epu16(lumaHigh, Splat16(kLumaScale)), bias);
}

inline V DecodeChannel(V luma, V chroma) {
    return _mm_srai_epi16(_mm_adds_epi16(luma, chroma), 4);
}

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
    static void Put(uint8_t* d, const Bgr16& c, V) {
        StoreTriplets<Isa>(d, c.r, c.g, c.b);
    }
};
struct BgrPixels {
    static constexpr int kBytes = 3;
    template <class Isa>
    static void Put(uint8_t* d, const Bgr16& c, V) {
        StoreTriplets<Isa>(d, c.b, c.g, c.r);
    }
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

// 16 pixels of packed 4:2:2 (32 bytes) decoded and stored.
template <class Isa, class Samples, class Pixels>
void Decode422Block(const uint8_t* s, uint8_t* d, uint8_t alpha) {
    const V bias = Splat16(Samples::kLumaBias);
    const V a = Isa::Load(s), b = Isa::Load(s + 16);
    Pixels::template Put<Isa>(d,
                              Decode16(DecodeLuma(Samples::Luma(a), bias), DecodeLuma(Samples::Luma(b), bias),
                                       DecodeChroma<Isa>(Samples::Chroma(a)), DecodeChroma<Isa>(Samples::Chroma(b))),
                              Splat8(alpha));
}

template <class Isa, class Samples, class Pixels, typename Scalar>
int32_t Decode422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                  uint8_t alpha, Scalar scalar) {
    return PackedRows<16, 16, 8 * Pixels::kBytes, true>(
        src, srcStep, dst, dstStep, width, height, scalar,
        [alpha](const uint8_t* s, uint8_t* d) { Decode422Block<Isa, Samples, Pixels>(s, d, alpha); });
}

template <class Isa>
int32_t UyvyToRgb(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Decode422<Isa, UyvySamples, RgbPixels>(src, srcStep, dst, dstStep, width, height, 0, scalar::UyvyToRgb);
}

template <class Isa>
int32_t UyvyToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   uint8_t alpha) {
    return Decode422<Isa, UyvySamples, BgraPixels>(
        src, srcStep, dst, dstStep, width, height, alpha,
        [alpha](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t w, int32_t h) {
            return scalar::UyvyToBgra(s, ss, d, ds, w, h, alpha);
        });
}

template <class Isa>
int32_t Yuy2ToBgr(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Decode422<Isa, Yuy2Samples, BgrPixels>(src, srcStep, dst, dstStep, width, height, 0, scalar::Yuy2ToBgr);
}

template <class Isa>
int32_t Yuy2ToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   uint8_t alpha) {
    return Decode422<Isa, Yuy2Samples, BgraPixels>(
        src, srcStep, dst, dstStep, width, height, alpha,
        [alpha](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t w, int32_t h) {
            return scalar::Yuy2ToBgra(s, ss, d, ds, w, h, alpha);
        });
}

// Planes (Y, Cb, Cr); whole 2 x 2 blocks only.
template <class Isa, class Pixels, typename Scalar>
int32_t Decode420(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep, int32_t width,
                  int32_t height, uint8_t alpha, Scalar scalar) {
    if (!src || !srcStep || !src[0] || !src[1] || !src[2] || !dst || width < 16 || height < 2) {
        return scalar(src, srcStep, dst, dstStep, width, height);
    }
    const int32_t vectorWidth = width & ~15;
    const V zero = _mm_setzero_si128();
    const V bias = Splat16(kRoundedLumaBias);
    const V alphas = Splat8(alpha);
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
                PrefetchTwoRowsAhead(d[i] + Pixels::kBytes * x, dstStep);
                const V y = Isa::Load(luma[i] + x);
                const Bgr16 c = Decode16(DecodeLuma(_mm_unpacklo_epi8(zero, y), bias),
                                         DecodeLuma(_mm_unpackhi_epi8(zero, y), bias), low, high);
                Pixels::template Put<Isa>(d[i] + Pixels::kBytes * x, c, alphas);
            }
        }
        if (vectorWidth < width) {
            const uint8_t* rest[3] = {luma[0] + vectorWidth, cb + vectorWidth / 2, cr + vectorWidth / 2};
            scalar(rest, srcStep, d[0] + Pixels::kBytes * vectorWidth, dstStep, width - vectorWidth, 2);
        }
    }
    return (width | height) & 1 ? kPartial : kOk;
}

template <class Isa>
int32_t I420ToBgr(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep, int32_t width,
                  int32_t height) {
    return Decode420<Isa, BgrPixels>(src, srcStep, dst, dstStep, width, height, 0, scalar::I420ToBgr);
}

template <class Isa>
int32_t I420ToBgra(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep, int32_t width,
                   int32_t height, uint8_t alpha) {
    return Decode420<Isa, BgraPixels>(
        src, srcStep, dst, dstStep, width, height, alpha,
        [alpha](const uint8_t* const s[3], const int32_t ss[3], uint8_t* d, int32_t ds, int32_t w, int32_t h) {
            return scalar::I420ToBgra(s, ss, d, ds, w, h, alpha);
        });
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

// 16 pixels of BGR or BGRA encoded into 32 bytes of 4:2:2 in Packing's order.
template <class Isa, int kBytes, class Packing>
void Encode422Block(const uint8_t* s, uint8_t* d) {
    V quads[4], sums[4];
    Isa::template LoadQuads<kBytes>(s, quads);
    for (int k = 0; k < 4; ++k) {
        sums[k] = Isa::PairSums(quads[k]);
    }
    const V luma = Luma16<Isa>(quads);
    V chroma = Isa::AlternateChromaPairs(Chroma8<Isa, 17>(sums));  // Cb, Cr of each pair
    if constexpr (Packing::kVFirst) {
        chroma = Isa::SwapBytePairs(chroma);
    }
    Store(d, Packing::Low(luma, chroma));
    Store(d + 16, Packing::High(luma, chroma));
}

template <class Isa, int kBytes, class Packing>
int32_t Encode422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                  PackedFn scalar) {
    return PackedRows<16, 8 * kBytes, 16, true>(
        src, srcStep, dst, dstStep, width, height, scalar,
        [](const uint8_t* s, uint8_t* d) { Encode422Block<Isa, kBytes, Packing>(s, d); });
}

template <class Isa>
int32_t BgrToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Encode422<Isa, 3, Yuy2Packing>(src, srcStep, dst, dstStep, width, height, scalar::BgrToYuy2);
}

template <class Isa>
int32_t BgraToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Encode422<Isa, 4, Yuy2Packing>(src, srcStep, dst, dstStep, width, height, scalar::BgraToYuy2);
}

template <class Isa>
int32_t BgrToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Encode422<Isa, 3, UyvyPacking>(src, srcStep, dst, dstStep, width, height, scalar::BgrToUyvy);
}

template <class Isa>
int32_t BgraToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Encode422<Isa, 4, UyvyPacking>(src, srcStep, dst, dstStep, width, height, scalar::BgraToUyvy);
}

template <class Isa>
int32_t BgrToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Encode422<Isa, 3, YvyuPacking>(src, srcStep, dst, dstStep, width, height, scalar::BgrToYvyu);
}

template <class Isa>
int32_t BgraToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Encode422<Isa, 4, YvyuPacking>(src, srcStep, dst, dstStep, width, height, scalar::BgraToYvyu);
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

template <class Isa, int kBytes>
void GrayBlock(const uint8_t* s, uint8_t* d) {
    V quads[4];
    Isa::template LoadQuads<kBytes>(s, quads);
    Store(d, _mm_packus_epi16(Isa::Gray8(quads[0], quads[1]), Isa::Gray8(quads[2], quads[3])));
}

template <class Isa>
int32_t BgrToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedRows<16, 24, 8>(src, srcStep, dst, dstStep, width, height, scalar::BgrToGray, GrayBlock<Isa, 3>);
}

template <class Isa>
int32_t BgraToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedRows<16, 32, 8>(src, srcStep, dst, dstStep, width, height, scalar::BgraToGray, GrayBlock<Isa, 4>);
}

}  // namespace
}  // namespace prim::simd
