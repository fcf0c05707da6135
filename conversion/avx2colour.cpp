// Level 4 colour primitives: two blocks of 16 pixels at once, one in each 128-bit lane. Decoders,
// luma and grey compute per lane what level 3 computes for its block; the encoders' chroma uses
// 16-bit products instead of level 3's exact 32-bit sums. Every result stays within one of level 0
// per channel. Rows narrower than 32 pixels and the rest of each row go to the level-3 kernel.
#include "conversion/avx2kernels.h"
#include "conversion/avx2ops.h"
#include "conversion/simdtable.h"

namespace prim::avx2 {

namespace {

using Level3 = simd::Sse41;

// ---- Lane-wise forms of level 3's helpers -----------------------------------------------------

template <int kFirst, int kSecond>
W WordShuffle(W v) {
    static constexpr std::array<int8_t, 16> kControl = simd::ShuffleControl(0, 0, [](int j) {
        const int pair = j / 4, word = (j / 2) % 2 ? kSecond : kFirst;
        return 4 * pair + 2 * word + j % 2;
    });
    return Shuffle(v, kControl);
}

// Level 3's byte multiply-adds on samples made signed, weights at a scale of 256.
W WeighBytes(W q0, W q1, int weights, int bias) {
    const W sign = Splat8(0x80), w = _mm256_set1_epi32(weights);
    const W sums = _mm256_hadd_epi16(_mm256_maddubs_epi16(w, _mm256_xor_si256(q0, sign)),
                                     _mm256_maddubs_epi16(w, _mm256_xor_si256(q1, sign)));
    return _mm256_srli_epi16(_mm256_add_epi16(sums, Splat16(bias)), 8);
}
W Luma8(W q0, W q1) {
    return WeighBytes(q0, q1, 0x00428119, 32372);
}
W Gray8(W q0, W q1) {
    return WeighBytes(q0, q1, 0x004D961D, 32768);
}
W Luma16(const W quads[4]) {
    return _mm256_packus_epi16(Luma8(quads[0], quads[1]), Luma8(quads[2], quads[3]));
}

// Per lane the sums of its eight pixel pairs, one register a channel, times 64: at most
// 2 x 255 x 64 = 32640 fits a signed word, and the high half of its product with a weight at
// level 0's scale of 65536 is in 1/128 of a chroma unit.
struct PairSums {
    W b, g, r;
};

PairSums SumPairs(const W quads[4]) {
    // Four pixels' bytes by channel: B0 B1 B2 B3 G0 .. R3 x0 .. x3.
    static constexpr std::array<int8_t, 16> kByChannel =
        simd::ShuffleControl(0, 0, [](int j) { return j % 4 * 4 + j / 4; });
    W sums[4];  // dwords B, G, R, x, each the words of two pairs
    for (int k = 0; k < 4; ++k) {
        sums[k] = _mm256_maddubs_epi16(Shuffle(quads[k], kByChannel), Splat8(64));
    }
    const W bg01 = _mm256_unpacklo_epi32(sums[0], sums[1]), rx01 = _mm256_unpackhi_epi32(sums[0], sums[1]);
    const W bg23 = _mm256_unpacklo_epi32(sums[2], sums[3]), rx23 = _mm256_unpackhi_epi32(sums[2], sums[3]);
    return {_mm256_unpacklo_epi64(bg01, bg23), _mm256_unpackhi_epi64(bg01, bg23), _mm256_unpacklo_epi64(rx01, rx23)};
}

// 128 plus the weighted pair sums with level 0's weights and its rounding up by an eighth. The
// three truncated products lose less than 3/128, so a result is level 0's or one below it.
W ChromaWords(const PairSums& s, int16_t fromB, int16_t fromG, int16_t fromR) {
    const W products = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mulhi_epi16(s.b, Splat16(fromB)), _mm256_mulhi_epi16(s.g, Splat16(fromG))),
        _mm256_mulhi_epi16(s.r, Splat16(fromR)));
    return _mm256_srli_epi16(_mm256_add_epi16(products, Splat16(16 + (128 << 7))), 7);  // 16..240
}
W CbWords(const PairSums& s) {
    return ChromaWords(s, 28770, -19071, -9699);
}
W CrWords(const PairSums& s) {
    return ChromaWords(s, -4653, -24117, 28770);
}

// ---- Decoding -------------------------------------------------------------------------------

struct ChromaTerms {
    W r, g, b;
};

ChromaTerms DecodeChroma(W uv) {
    using simd::kBlueFromCb, simd::kRedFromCr, simd::kGreenFromCb, simd::kGreenFromCr;
    // Words (first, second) repeated: the Cb and the Cr factor of each pair.
    const auto factors = [](int16_t first, int16_t second) {
        return _mm256_unpacklo_epi16(Splat16(first), Splat16(second));
    };
    const W blueRed = _mm256_mulhi_epi16(uv, factors(kBlueFromCb, kRedFromCr));
    const W green = _mm256_mulhi_epi16(uv, factors(kGreenFromCb, kGreenFromCr));
    return {WordShuffle<1, 1>(blueRed), _mm256_add_epi16(green, WordShuffle<1, 0>(green)), WordShuffle<0, 0>(blueRed)};
}

W DecodeLuma(W lumaHigh, W bias) {
    return _mm256_add_epi16(_mm256_mulhi_epu16(lumaHigh, Splat16(simd::kLumaScale)), bias);
}

W DecodeChannel(W luma, W chroma) {
    return _mm256_srai_epi16(_mm256_adds_epi16(luma, chroma), 4);
}

// 32 pixels, each channel in the lane order of the loads (pixels 0..15 in lane 0 and 16..31 in
// lane 1, except for QuarteredBgraPixels).
struct Bgr32 {
    W b, g, r;
};

Bgr32 Decode32(W lumaLow, W lumaHigh, const ChromaTerms& low, const ChromaTerms& high) {
    return {_mm256_packus_epi16(DecodeChannel(lumaLow, low.b), DecodeChannel(lumaHigh, high.b)),
            _mm256_packus_epi16(DecodeChannel(lumaLow, low.g), DecodeChannel(lumaHigh, high.g)),
            _mm256_packus_epi16(DecodeChannel(lumaLow, low.r), DecodeChannel(lumaHigh, high.r))};
}

// 64 bytes of 4:2:2 as two registers whose lanes hold pixels in the order Put takes them.
struct LaneHalves {
    // Lane 0 the first 32 pixels' halves 0..7 and 8..15, lane 1 the second's.
    static void Load422(const uint8_t* s, W& a, W& b) { a = LoadLanes(s, s + 32), b = LoadLanes(s + 16, s + 48); }
};
struct RgbPixels : LaneHalves {
    static constexpr int kBytes = 3;
    static void Put(uint8_t* d, const Bgr32& c, W) { StoreTriplets(d, c.r, c.g, c.b); }
};
struct BgrPixels : LaneHalves {
    static constexpr int kBytes = 3;
    static void Put(uint8_t* d, const Bgr32& c, W) { StoreTriplets(d, c.b, c.g, c.r); }
};
struct BgraPixels {
    static constexpr int kBytes = 4;
    static void Put(uint8_t* d, const Bgr32& c, W alpha) { StoreQuads(d, c.b, c.g, c.r, alpha); }
};
// BGRA from 4:2:2 with the pixels' quarters of four taken out of order, lane 0 of every channel
// holding pixels 0..3, 8..11, 16..19, 24..27 and lane 1 the others, so that the in-lane interleave
// of the channels is already in memory order and needs no lane permutes.
struct QuarteredBgraPixels {
    static constexpr int kBytes = 4;
    static void Load422(const uint8_t* s, W& a, W& b) {
        a = _mm256_permute4x64_epi64(Load(s), _MM_SHUFFLE(3, 1, 2, 0));
        b = _mm256_permute4x64_epi64(Load(s + 32), _MM_SHUFFLE(3, 1, 2, 0));
    }
    static void Put(uint8_t* d, const Bgr32& c, W alpha) {
        const W lo = _mm256_unpacklo_epi8(c.b, c.g), hi = _mm256_unpackhi_epi8(c.b, c.g);
        const W loAlpha = _mm256_unpacklo_epi8(c.r, alpha), hiAlpha = _mm256_unpackhi_epi8(c.r, alpha);
        Store(d, _mm256_unpacklo_epi16(lo, loAlpha));
        Store(d + 32, _mm256_unpackhi_epi16(lo, loAlpha));
        Store(d + 64, _mm256_unpacklo_epi16(hi, hiAlpha));
        Store(d + 96, _mm256_unpackhi_epi16(hi, hiAlpha));
    }
};

struct UyvySamples {
    static constexpr int16_t kLumaBias = simd::kRoundedLumaBias;
    static W Luma(W v) { return _mm256_and_si256(v, Splat16(0xFF00)); }
    static W Chroma(W v) { return _mm256_xor_si256(_mm256_slli_epi16(v, 8), Splat16(0x8000)); }
};
struct Yuy2Samples {
    static constexpr int16_t kLumaBias = simd::kTruncatedLumaBias;
    static W Luma(W v) { return _mm256_slli_epi16(v, 8); }
    static W Chroma(W v) { return _mm256_xor_si256(_mm256_and_si256(v, Splat16(0xFF00)), Splat16(0x8000)); }
};

// 32 pixels of 4:2:2 (64 bytes), each lane of a and b holding whole pairs as level 3 takes them.
template <class Samples, class Pixels>
void Decode422Block(const uint8_t* s, uint8_t* d, W alpha) {
    const W bias = Splat16(Samples::kLumaBias);
    W a, b;
    Pixels::Load422(s, a, b);
    Pixels::Put(d,
                Decode32(DecodeLuma(Samples::Luma(a), bias), DecodeLuma(Samples::Luma(b), bias),
                         DecodeChroma(Samples::Chroma(a)), DecodeChroma(Samples::Chroma(b))),
                alpha);
}

template <class Samples, class Pixels, typename Narrow>
int32_t Decode422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                  uint8_t alpha, Narrow narrow) {
    const W alphas = Splat8(alpha);
    return simd::PackedRows<32, 16, 8 * Pixels::kBytes, true>(
        src, srcStep, dst, dstStep, width, height, narrow,
        [alphas](const uint8_t* s, uint8_t* d) { Decode422Block<Samples, Pixels>(s, d, alphas); });
}

// Planes (Y, Cb, Cr); whole 2 x 2 blocks only.
template <class Pixels, typename Narrow>
int32_t Decode420(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep, int32_t width,
                  int32_t height, uint8_t alpha, Narrow narrow) {
    if (!src || !srcStep || !src[0] || !src[1] || !src[2] || !dst || width < 32 || height < 2) {
        return narrow(src, srcStep, dst, dstStep, width, height);
    }
    const int32_t vectorWidth = width & ~31;
    const W zero = _mm256_setzero_si256();
    const W bias = Splat16(simd::kRoundedLumaBias);
    const W alphas = Splat8(alpha);
    for (int32_t block = 0; block < height / 2; ++block) {
        const uint8_t* luma[2] = {rows::At(src[0], srcStep[0], 2 * block), rows::At(src[0], srcStep[0], 2 * block + 1)};
        const uint8_t* cb = rows::At(src[1], srcStep[1], block);
        const uint8_t* cr = rows::At(src[2], srcStep[2], block);
        uint8_t* d[2] = {rows::At(dst, dstStep, 2 * block), rows::At(dst, dstStep, 2 * block + 1)};
        for (int32_t x = 0; x < vectorWidth; x += 32) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + x / 2));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + x / 2));
            // Cb, Cr alternating; lane k holds the pairs of luma lane k.
            const W chroma = _mm256_set_m128i(_mm_unpackhi_epi8(u, v), _mm_unpacklo_epi8(u, v));
            const ChromaTerms low = DecodeChroma(_mm256_xor_si256(_mm256_unpacklo_epi8(zero, chroma), Splat16(0x8000)));
            const ChromaTerms high =
                DecodeChroma(_mm256_xor_si256(_mm256_unpackhi_epi8(zero, chroma), Splat16(0x8000)));
            for (int i = 0; i < 2; ++i) {
                simd::PrefetchTwoRowsAhead(luma[i] + x, srcStep[0]);
                simd::PrefetchBlockTwoRowsAhead<32 * Pixels::kBytes>(d[i] + Pixels::kBytes * x, dstStep);
                const W y = Load(luma[i] + x);
                Pixels::Put(d[i] + Pixels::kBytes * x,
                            Decode32(DecodeLuma(_mm256_unpacklo_epi8(zero, y), bias),
                                     DecodeLuma(_mm256_unpackhi_epi8(zero, y), bias), low, high),
                            alphas);
            }
        }
        if (vectorWidth < width) {
            const uint8_t* rest[3] = {luma[0] + vectorWidth, cb + vectorWidth / 2, cr + vectorWidth / 2};
            narrow(rest, srcStep, d[0] + Pixels::kBytes * vectorWidth, dstStep, width - vectorWidth, 2);
        }
    }
    return (width | height) & 1 ? kPartial : kOk;
}

// ---- Encoding -------------------------------------------------------------------------------

// 32 pixels of BGR or BGRA into 64 bytes of 4:2:2: kLumaFirst for YUY2 and YVYU, kVFirst for
// YVYU and its chroma order.
template <int kBytes, bool kLumaFirst, bool kVFirst>
void Encode422Block(const uint8_t* s, uint8_t* d) {
    W quads[4];
    LoadQuads<kBytes>(s, s + 16 * kBytes, quads);
    const PairSums sums = SumPairs(quads);
    const W luma = Luma16(quads);
    const W cb = CbWords(sums), cr = CrWords(sums);
    // The first chroma byte of each pair in the low half of its word.
    const W chroma =
        kVFirst ? _mm256_or_si256(cr, _mm256_slli_epi16(cb, 8)) : _mm256_or_si256(cb, _mm256_slli_epi16(cr, 8));
    const W first = kLumaFirst ? _mm256_unpacklo_epi8(luma, chroma) : _mm256_unpacklo_epi8(chroma, luma);
    const W second = kLumaFirst ? _mm256_unpackhi_epi8(luma, chroma) : _mm256_unpackhi_epi8(chroma, luma);
    // first: pixels 0..7 | 16..23, second: 8..15 | 24..31.
    Store(d, _mm256_permute2x128_si256(first, second, 0x20));
    Store(d + 32, _mm256_permute2x128_si256(first, second, 0x31));
}

template <int kBytes, bool kLumaFirst, bool kVFirst>
int32_t Encode422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                  PackedFn narrow) {
    // A lambda, not the block's address: GCC inlines the one and calls the other per block.
    return simd::PackedRows<32, 8 * kBytes, 16, true>(
        src, srcStep, dst, dstStep, width, height, narrow,
        [](const uint8_t* s, uint8_t* d) { Encode422Block<kBytes, kLumaFirst, kVFirst>(s, d); });
}

// Luma bytes of plainly loaded BGRA, whose four-pixel groups run 0, 8, 16, 24 in lane 0 and
// 4, 12, 20, 28 in lane 1, in memory order; lane-split BGR is in order already.
template <int kBytes>
W InMemoryOrder(W luma) {
    if constexpr (kBytes == 4) {
        return _mm256_permutevar8x32_epi32(luma, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    } else {
        return luma;
    }
}

// BGR or BGRA to 4:2:0 planes; kCbPlane names the destination plane (1 or 2) that takes Cb.
template <int kBytes, int kCbPlane>
int32_t EncodePlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height, PackedToPlanarFn narrow) {
    if (!src || !dst || !dstStep || !dst[0] || !dst[1] || !dst[2] || width < 32 || height < 2) {
        return narrow(src, srcStep, dst, dstStep, width, height);
    }
    constexpr int kCrPlane = 3 - kCbPlane;
    const int32_t vectorWidth = width & ~31;
    for (int32_t block = 0; block < height / 2; ++block) {
        const uint8_t* s[2] = {rows::At(src, srcStep, 2 * block), rows::At(src, srcStep, 2 * block + 1)};
        uint8_t* luma[2] = {rows::At(dst[0], dstStep[0], 2 * block), rows::At(dst[0], dstStep[0], 2 * block + 1)};
        uint8_t* cb = rows::At(dst[kCbPlane], dstStep[kCbPlane], block);
        uint8_t* cr = rows::At(dst[kCrPlane], dstStep[kCrPlane], block);
        for (int32_t x = 0; x < vectorWidth; x += 32) {
            W top[4], bottom[4], rows[4];
            for (int i = 0; i < 2; ++i) {
                simd::PrefetchBlockTwoRowsAhead<32 * kBytes>(s[i] + kBytes * x, srcStep);
                simd::PrefetchTwoRowsAhead(luma[i] + x, dstStep[0]);
            }
            if constexpr (kBytes == 4) {
                // Plain loads: lane 0 of quads k holds pixels 8k..8k+3, lane 1 8k+4..8k+7. The
                // results come out in that order and are put back in memory order at the end.
                for (int k = 0; k < 4; ++k) {
                    top[k] = Load(s[0] + 4 * x + 32 * k);
                    bottom[k] = Load(s[1] + 4 * x + 32 * k);
                }
            } else {
                LoadQuads<kBytes>(s[0] + kBytes * x, s[0] + kBytes * (x + 16), top);
                LoadQuads<kBytes>(s[1] + kBytes * x, s[1] + kBytes * (x + 16), bottom);
            }
            Store(luma[0] + x, InMemoryOrder<kBytes>(Luma16(top)));
            Store(luma[1] + x, InMemoryOrder<kBytes>(Luma16(bottom)));
            // The rows' byte averages round up by at most a half, which moves a chroma value by
            // at most 0.44 x 0.5 = 0.22 of a unit: with the products' loss still within one of level 0.
            for (int k = 0; k < 4; ++k) {
                rows[k] = _mm256_avg_epu8(top[k], bottom[k]);
            }
            const PairSums sums = SumPairs(rows);
            // Per lane eight Cb then eight Cr; gathered to sixteen of each.
            W chroma =
                _mm256_permute4x64_epi64(_mm256_packus_epi16(CbWords(sums), CrWords(sums)), _MM_SHUFFLE(3, 1, 2, 0));
            if constexpr (kBytes == 4) {
                // Pairs 0 1, 4 5, 8 9, 12 13, 2 3, 6 7, 10 11, 14 15 in each lane, as two-byte words.
                static constexpr std::array<int8_t, 16> kPairsInOrder =
                    simd::ShuffleControl(0, 0, [](int j) { return (j / 2 % 2 * 4 + j / 4) * 2 + j % 2; });
                chroma = Shuffle(chroma, kPairsInOrder);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + x / 2), _mm256_castsi256_si128(chroma));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + x / 2), _mm256_extracti128_si256(chroma, 1));
        }
        if (vectorWidth < width) {
            uint8_t* rest[3];
            rest[0] = luma[0] + vectorWidth;
            rest[kCbPlane] = cb + vectorWidth / 2;
            rest[kCrPlane] = cr + vectorWidth / 2;
            narrow(s[0] + kBytes * vectorWidth, srcStep, rest, dstStep, width - vectorWidth, 2);
        }
    }
    return (width | height) & 1 ? kPartial : kOk;
}

// ---- Grey -----------------------------------------------------------------------------------

template <int kBytes>
void GrayBlock(const uint8_t* s, uint8_t* d) {
    W quads[4];
    LoadQuads<kBytes>(s, s + 16 * kBytes, quads);
    Store(d, _mm256_packus_epi16(Gray8(quads[0], quads[1]), Gray8(quads[2], quads[3])));
}

// Narrow calls of the primitives with an alpha byte, to level 3.
template <auto kLevel3>
auto WithAlpha(uint8_t alpha) {
    return [alpha](auto src, auto srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
        return kLevel3(src, srcStep, dst, dstStep, width, height, alpha);
    };
}

}  // namespace

int32_t UyvyToRgb(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Decode422<UyvySamples, RgbPixels>(src, srcStep, dst, dstStep, width, height, 0, simd::UyvyToRgb<Level3>);
}
int32_t UyvyToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   uint8_t alpha) {
    return Decode422<UyvySamples, QuarteredBgraPixels>(src, srcStep, dst, dstStep, width, height, alpha,
                                                       WithAlpha<simd::UyvyToBgra<Level3>>(alpha));
}
int32_t Yuy2ToBgr(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Decode422<Yuy2Samples, BgrPixels>(src, srcStep, dst, dstStep, width, height, 0, simd::Yuy2ToBgr<Level3>);
}
int32_t Yuy2ToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   uint8_t alpha) {
    return Decode422<Yuy2Samples, QuarteredBgraPixels>(src, srcStep, dst, dstStep, width, height, alpha,
                                                       WithAlpha<simd::Yuy2ToBgra<Level3>>(alpha));
}
int32_t I420ToBgr(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep, int32_t width,
                  int32_t height) {
    return Decode420<BgrPixels>(src, srcStep, dst, dstStep, width, height, 0, simd::I420ToBgr<Level3>);
}
int32_t I420ToBgra(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep, int32_t width,
                   int32_t height, uint8_t alpha) {
    return Decode420<BgraPixels>(src, srcStep, dst, dstStep, width, height, alpha,
                                 WithAlpha<simd::I420ToBgra<Level3>>(alpha));
}

int32_t BgrToI420(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                  int32_t height) {
    return EncodePlanar<3, 1>(src, srcStep, dst, dstStep, width, height, simd::BgrToI420<Level3>);
}
int32_t BgraToI420(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                   int32_t height) {
    return EncodePlanar<4, 1>(src, srcStep, dst, dstStep, width, height, simd::BgraToI420<Level3>);
}
int32_t BgrToYv12(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                  int32_t height) {
    return EncodePlanar<3, 2>(src, srcStep, dst, dstStep, width, height, simd::BgrToYv12<Level3>);
}
int32_t BgraToYv12(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                   int32_t height) {
    return EncodePlanar<4, 2>(src, srcStep, dst, dstStep, width, height, simd::BgraToYv12<Level3>);
}

int32_t BgrToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Encode422<3, true, false>(src, srcStep, dst, dstStep, width, height, simd::BgrToYuy2<Level3>);
}
int32_t BgraToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Encode422<4, true, false>(src, srcStep, dst, dstStep, width, height, simd::BgraToYuy2<Level3>);
}
int32_t BgrToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Encode422<3, false, false>(src, srcStep, dst, dstStep, width, height, simd::BgrToUyvy<Level3>);
}
int32_t BgraToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Encode422<4, false, false>(src, srcStep, dst, dstStep, width, height, simd::BgraToUyvy<Level3>);
}
int32_t BgrToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Encode422<3, true, true>(src, srcStep, dst, dstStep, width, height, simd::BgrToYvyu<Level3>);
}
int32_t BgraToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Encode422<4, true, true>(src, srcStep, dst, dstStep, width, height, simd::BgraToYvyu<Level3>);
}

int32_t BgrToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return simd::PackedRows<32, 24, 8>(src, srcStep, dst, dstStep, width, height, simd::BgrToGray<Level3>,
                                       GrayBlock<3>);
}
int32_t BgraToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return simd::PackedRows<32, 32, 8>(src, srcStep, dst, dstStep, width, height, simd::BgraToGray<Level3>,
                                       GrayBlock<4>);
}

}  // namespace prim::avx2
