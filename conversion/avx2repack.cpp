// Level 4 byte movers: the 4:2:2 reorders, 4:2:2 <-> 4:2:0, Y41P, luma extraction, grey into
// 4:2:2 and RGB, and 24 <-> 32-bit RGB, 32 pixels a step. They give the same bytes as level 0; rows narrower than a
// block and the rest of each row go to the level-3 kernel, which hands what it cannot take to level 0 in turn.
#include "conversion/avx2kernels.h"
#include "conversion/avx2ops.h"
#include "conversion/pairlayout.h"
#include "conversion/repack.h"
#include "conversion/simdtable.h"

namespace prim::avx2 {

namespace {

using Level3 = simd::Sse41;

// ---- 4:2:2 reorders -------------------------------------------------------------------------

template <layout::Pair kFrom, layout::Pair kTo>
int32_t Reorder422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   PackedFn narrow) {
    static constexpr std::array<int8_t, 16> kControl = simd::ShuffleControl(0, 0, [](int j) {
        const int to = j % 4;
        const int from = to == kTo.y0 ? kFrom.y0 : to == kTo.u ? kFrom.u : to == kTo.y1 ? kFrom.y1 : kFrom.v;
        return j - to + from;
    });
    return simd::PackedRows<16, 16, 16>(
        src, srcStep, dst, dstStep, width, height, narrow,
        [](const uint8_t* s, uint8_t* d) { Store(d, _mm256_shuffle_epi8(Load(s), BothLanes(kControl))); });
}

// ---- 4:2:2 <-> 4:2:0 ------------------------------------------------------------------------

// Luma and chroma of 4:2:2 bytes as 16-bit lanes; the chroma alternates U, V or V, U.
template <bool kLumaOdd>
W Luma(W v) {
    return kLumaOdd ? _mm256_srli_epi16(v, 8) : _mm256_and_si256(v, LowBytes16());
}
template <bool kLumaOdd>
W Chroma(W v) {
    return kLumaOdd ? _mm256_and_si256(v, LowBytes16()) : _mm256_srli_epi16(v, 8);
}

// 4:2:2 to planes (Y, Cr, Cb): each pair of rows gives both luma rows and the chroma of its first.
template <layout::Pair kPair>
int32_t PackedToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                       int32_t width, int32_t height, PackedToPlanarFn narrow) {
    if (!src || !dst || !dstStep || !dst[0] || !dst[1] || !dst[2] || width < 32 || height < 2) {
        return narrow(src, srcStep, dst, dstStep, width, height);
    }
    constexpr bool kLumaOdd = kPair.y0 == 1;
    constexpr bool kVFirst = kPair.v < kPair.u;
    const size_t evenWidth = static_cast<size_t>(width & ~1);
    for (int32_t pair = 0; pair < height / 2; ++pair) {
        const uint8_t* first = rows::At(src, srcStep, 2 * pair);
        const uint8_t* second = rows::At(src, srcStep, 2 * pair + 1);
        uint8_t* lumaFirst = rows::At(dst[0], dstStep[0], 2 * pair);
        uint8_t* lumaSecond = rows::At(dst[0], dstStep[0], 2 * pair + 1);
        uint8_t* cr = rows::At(dst[1], dstStep[1], pair);
        uint8_t* cb = rows::At(dst[2], dstStep[2], pair);
        simd::WalkRow<32>(evenWidth, simd::kNoStreaming, [&](size_t x, bool) {
            simd::PrefetchTwoRowsAhead(first + 2 * x, srcStep);
            simd::PrefetchTwoRowsAhead(second + 2 * x, srcStep);
            const W a = Load(first + 2 * x), b = Load(first + 2 * x + 32);
            Store(lumaFirst + x, PackBytes(Luma<kLumaOdd>(a), Luma<kLumaOdd>(b)));
            const W chroma = PackBytes(Chroma<kLumaOdd>(a), Chroma<kLumaOdd>(b));  // 16 chroma pairs
            const W split = InOrder(_mm256_packus_epi16(_mm256_and_si256(chroma, LowBytes16()),
                                                        _mm256_srli_epi16(chroma, 8)));  // 16 first, 16 second
            const __m128i firsts = _mm256_castsi256_si128(split), seconds = _mm256_extracti128_si256(split, 1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + x / 2), kVFirst ? seconds : firsts);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + x / 2), kVFirst ? firsts : seconds);
            const W c = Load(second + 2 * x), d = Load(second + 2 * x + 32);
            Store(lumaSecond + x, PackBytes(Luma<kLumaOdd>(c), Luma<kLumaOdd>(d)));
        });
    }
    return kOk;
}

// Planes (Y, Cr, Cb) to 4:2:2: each chroma row serves two output rows.
template <layout::Pair kPair>
int32_t PlanarToPacked(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                       int32_t width, int32_t height, PlanarToPackedFn narrow) {
    if (!src || !srcStep || !src[0] || !src[1] || !src[2] || !dst || width < 32 || height < 2) {
        return narrow(src, srcStep, dst, dstStep, width, height);
    }
    constexpr bool kLumaOdd = kPair.y0 == 1;
    constexpr bool kVFirst = kPair.v < kPair.u;
    const size_t evenWidth = static_cast<size_t>(width & ~1);
    for (int32_t row = 0; row < height / 2 * 2; ++row) {
        const uint8_t* luma = rows::At(src[0], srcStep[0], row);
        const uint8_t* cr = rows::At(src[1], srcStep[1], row / 2);
        const uint8_t* cb = rows::At(src[2], srcStep[2], row / 2);
        uint8_t* d = rows::At(dst, dstStep, row);
        simd::WalkRow<32>(evenWidth, simd::kNoStreaming, [&](size_t x, bool) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + x / 2));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + x / 2));
            // 16 chroma pairs; lane k holds pairs 8k..8k+7, those of luma lane k.
            const __m128i pairsLow = kVFirst ? _mm_unpacklo_epi8(v, u) : _mm_unpacklo_epi8(u, v);
            const __m128i pairsHigh = kVFirst ? _mm_unpackhi_epi8(v, u) : _mm_unpackhi_epi8(u, v);
            const W chroma = _mm256_set_m128i(pairsHigh, pairsLow);
            const W y = Load(luma + x);
            W first, second;
            if constexpr (kLumaOdd) {
                first = _mm256_unpacklo_epi8(chroma, y);
                second = _mm256_unpackhi_epi8(chroma, y);
            } else {
                first = _mm256_unpacklo_epi8(y, chroma);
                second = _mm256_unpackhi_epi8(y, chroma);
            }
            // first: pixels 0..7 | 16..23, second: 8..15 | 24..31.
            Store(d + 2 * x, _mm256_permute2x128_si256(first, second, 0x20));
            Store(d + 2 * x + 32, _mm256_permute2x128_si256(first, second, 0x31));
        });
    }
    return kOk;
}

// ---- Y41P -----------------------------------------------------------------------------------
// Blocks of four groups (32 pixels): 48 bytes of Y41P, each group in a lane of its own (bytes 0..11).

// The groups of 48 bytes as (group 0 | group 1) and (group 2 | group 3).
void LoadY41pGroups(const uint8_t* s, W groups[2]) {
    groups[0] = _mm256_permutevar8x32_epi32(Load(s), _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0));
    groups[1] = _mm256_permutevar8x32_epi32(Load(s + 16), _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0));
}

// Groups in bytes 0..11 of each lane of `low` (groups 0, 1) and `high` (2, 3) stored as 48 bytes.
void StoreY41pGroups(uint8_t* d, W low, W high) {
    const W head =
        _mm256_blend_epi32(_mm256_permutevar8x32_epi32(low, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0)),
                           _mm256_permutevar8x32_epi32(high, _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1)), 0xC0);
    Store(d, head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
                                                             high, _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 0))));
}

template <layout::Pair kFrom>
int32_t PackedToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                     PackedFn narrow) {
    return simd::PackedRows<32, 16, 12>(
        src, srcStep, dst, dstStep, width, height, narrow, [](const uint8_t* s, uint8_t* d) {
            const W control = BothLanes(simd::kToY41pControl<kFrom>);
            StoreY41pGroups(d, _mm256_shuffle_epi8(Load(s), control), _mm256_shuffle_epi8(Load(s + 32), control));
        });
}

template <layout::Pair kTo>
int32_t Y41pToPacked(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                     PackedFn narrow) {
    return simd::PackedRows<32, 12, 16>(src, srcStep, dst, dstStep, width, height, narrow,
                                        [](const uint8_t* s, uint8_t* d) {
                                            W groups[2];
                                            LoadY41pGroups(s, groups);
                                            const W control = BothLanes(simd::kFromY41pControl<kTo>);
                                            Store(d, _mm256_shuffle_epi8(groups[0], control));
                                            Store(d + 32, _mm256_shuffle_epi8(groups[1], control));
                                        });
}

// Where byte j of a row of Y41P comes from in planes (luma, Cb, Cr) as through UYVY: plane 0 pixel
// `index`, or chroma sample `index` of a row of 4:2:0 (Y41P keeps every other one).
struct Y41pSource {
    int plane, index;
};
constexpr Y41pSource SourceOfY41pByte(int j) {
    const int group = j / 12, place = j % 12;
    for (int i = 0; i < 8; ++i) {
        if (layout::kY41pLuma[i] == place) {
            return {0, 8 * group + i};
        }
    }
    const int half = place / 4;
    return {place == layout::kY41pU[half] ? 1 : 2, 4 * group + 2 * half};
}

// The shuffle of output lane `lane` (bytes 16 lane .. 16 lane + 15) from the 16 bytes of `plane`
// starting at `window`; -128 (zero) for bytes of the other planes. The luma of output lanes 0, 1
// and 2 lies within 16 pixels from 0, 8 and 16; a row of 32 pixels has 16 chroma samples.
constexpr std::array<int8_t, 16> Y41pControl(int plane, int lane) {
    std::array<int8_t, 16> control{};
    const int window = plane == 0 ? 8 * lane : 0;
    for (int i = 0; i < 16; ++i) {
        const Y41pSource source = SourceOfY41pByte(16 * lane + i);
        control[i] = source.plane == plane ? static_cast<int8_t>(source.index - window) : int8_t{-128};
    }
    return control;
}
template <int kPlane>
constexpr std::array<std::array<int8_t, 16>, 3> kY41pControls = {Y41pControl(kPlane, 0), Y41pControl(kPlane, 1),
                                                                 Y41pControl(kPlane, 2)};

// 64 pixels make 96 bytes, three whole registers: lanes 3 to 5 repeat lanes 0 to 2 32 pixels on,
// so the registers' lanes take the controls (0, 1), (2, 0) and (1, 2), and their luma 16 pixels
// from (0, 8), (16, 32) and (40, 48).
template <int kPlane>
void Y41pRegisterControls(W controls[3]) {
    const auto& c = kY41pControls<kPlane>;
    controls[0] = Lanes(c[0], c[1]), controls[1] = Lanes(c[2], c[0]), controls[2] = Lanes(c[1], c[2]);
}
inline void LoadY41pLuma(const uint8_t* y, W luma[3]) {
    luma[0] = LoadLanes(y, y + 8);
    luma[1] = LoadLanes(y + 16, y + 32);
    luma[2] = LoadLanes(y + 40, y + 48);
}

// ---- Luma and grey --------------------------------------------------------------------------

template <bool kOdd>
int32_t LumaOf422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                  PackedFn narrow) {
    return simd::PackedRows<32, 16, 8>(
        src, srcStep, dst, dstStep, width, height, narrow,
        [](const uint8_t* s, uint8_t* d) { Store(d, PackBytes(Luma<kOdd>(Load(s)), Luma<kOdd>(Load(s + 32)))); });
}

template <bool kLumaOdd>
int32_t GrayTo422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                  PackedFn narrow) {
    return simd::PackedRows<32, 8, 16>(src, srcStep, dst, dstStep, width, height, narrow,
                                       [](const uint8_t* s, uint8_t* d) {
                                           const W grey = Load(s), neutral = Splat8(128);
                                           W first, second;
                                           if constexpr (kLumaOdd) {
                                               Interleave8(neutral, grey, first, second);
                                           } else {
                                               Interleave8(grey, neutral, first, second);
                                           }
                                           Store(d, first), Store(d + 32, second);
                                       });
}

// ---- Grey into RGB, 24 <-> 32-bit RGB ---------------------------------------------------------

}  // namespace

int32_t InterleaveGray3(const uint8_t* const src[3], int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height) {
    if (!src || !src[0] || !src[1] || !src[2] || !dst || width < 32 || height < 1) {
        return simd::InterleaveGray3<Level3>(src, srcStep, dst, dstStep, width, height);
    }
    // The chains pass one grey plane three times, which needs a third of the shuffling.
    const bool onePlane = src[0] == src[1] && src[1] == src[2];
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* p0 = rows::At(src[0], srcStep, row);
        const uint8_t* p1 = rows::At(src[1], srcStep, row);
        const uint8_t* p2 = rows::At(src[2], srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        simd::WalkRow<32>(static_cast<size_t>(width), simd::kNoStreaming, [&](size_t x, bool) {
            simd::PrefetchTwoRowsAhead(p0 + x, srcStep);
            simd::PrefetchBlockTwoRowsAhead<96>(d + 3 * x, dstStep);
            if (onePlane) {
                TripleBytes(d + 3 * x, Load(p0 + x));
            } else {
                StoreTriplets(d + 3 * x, Load(p0 + x), Load(p1 + x), Load(p2 + x));
            }
        });
    }
    return kOk;
}

// Frames past the cache keep level 3's kernel with its aligned streaming stores.
int32_t InterleaveGray4(const uint8_t* const src[4], int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height) {
    if (!src || !src[0] || !src[1] || !src[2] || !src[3] || !dst || width < 32 || height < 1 ||
        simd::StreamsPastCache(static_cast<size_t>(width) * 4 * static_cast<size_t>(height))) {
        return simd::InterleaveGray4<Level3>(src, srcStep, dst, dstStep, width, height);
    }
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* p[4];
        for (int i = 0; i < 4; ++i) {
            p[i] = rows::At(src[i], srcStep, row);
        }
        uint8_t* d = rows::At(dst, dstStep, row);
        simd::WalkRow<32>(static_cast<size_t>(width), simd::kNoStreaming, [&](size_t x, bool) {
            simd::PrefetchTwoRowsAhead(p[0] + x, srcStep);
            simd::PrefetchBlockTwoRowsAhead<128>(d + 4 * x, dstStep);
            StoreQuads(d + 4 * x, Load(p[0] + x), Load(p[1] + x), Load(p[2] + x), Load(p[3] + x));
        });
    }
    return kOk;
}

int32_t GrayToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                     int32_t height) {
    return simd::PackedRows<32, 8, 32>(src, srcStep, dst, dstStep, width, height, simd::GrayToBgra32<Level3>,
                                       [](const uint8_t* s, uint8_t* d) {
                                           const W grey = Load(s);
                                           StoreQuads(d, grey, grey, grey, Splat8(255));
                                       });
}

// Eight pixels a register: a dword permute gives each lane its 12 bytes (the last eight are
// loaded from 8 bytes early, so that no load passes the block), a shuffle spreads them.
int32_t Bgr24ToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                      int32_t height) {
    static constexpr std::array<int8_t, 16> kSpread =
        simd::ShuffleControl(0, 0, [](int j) { return j % 4 == 3 ? -1 : j / 4 * 3 + j % 4; });
    return simd::PackedRows<32, 24, 32>(
        src, srcStep, dst, dstStep, width, height, simd::Bgr24ToBgra32<Level3>, [](const uint8_t* s, uint8_t* d) {
            const W split = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
            const W lastSplit = _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0);
            for (int i = 0; i < 4; ++i) {
                const W pixels = i < 3 ? _mm256_permutevar8x32_epi32(Load(s + 24 * i), split)
                                       : _mm256_permutevar8x32_epi32(Load(s + 64), lastSplit);
                Store(d + 32 * i, _mm256_or_si256(Shuffle(pixels, kSpread), OpaqueAlpha()));
            }
        });
}

int32_t Bgra32ToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                      int32_t height) {
    static constexpr std::array<int8_t, 16> kKeep =
        simd::ShuffleControl(0, 0, [](int j) { return j < 12 ? j / 3 * 4 + j % 3 : -1; });
    return simd::PackedRows<32, 32, 24>(src, srcStep, dst, dstStep, width, height, simd::Bgra32ToBgr24<Level3>,
                                        [](const uint8_t* s, uint8_t* d) { StoreThreeOfFour(s, d, kKeep); });
}

// In place: each block reads and writes the same 96 bytes.
int32_t SwapRedBlue(uint8_t* data, int32_t step, int32_t width, int32_t height, const int32_t order[3]) {
    if (!order || order[0] != 2 || order[1] != 1 || order[2] != 0 || step <= 0) {
        return simd::SwapRedBlue<Level3>(data, step, width, height, order);
    }
    return simd::PackedRows<32, 24, 24>(
        data, step, data, step, width, height,
        [order](const uint8_t*, int32_t, uint8_t* d, int32_t dStep, int32_t w, int32_t h) {
            return simd::SwapRedBlue<Level3>(d, dStep, w, h, order);
        },
        [](const uint8_t*, uint8_t* p) {
            W block[3];
            LoadLaneTriplets(p, block);
            ReverseLaneTriplets(block);
            StoreLaneTriplets(p, block);
        });
}

int32_t SwapPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Reorder422<layout::kUyvy, layout::kYuy2>(src, srcStep, dst, dstStep, width, height, simd::SwapPairs<Level3>);
}
int32_t UyvyToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Reorder422<layout::kUyvy, layout::kYvyu>(src, srcStep, dst, dstStep, width, height,
                                                    simd::UyvyToYvyu<Level3>);
}
int32_t YvyuToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Reorder422<layout::kYvyu, layout::kUyvy>(src, srcStep, dst, dstStep, width, height,
                                                    simd::YvyuToUyvy<Level3>);
}
int32_t SwapChroma(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Reorder422<layout::kYuy2, layout::kYvyu>(src, srcStep, dst, dstStep, width, height,
                                                    simd::SwapChroma<Level3>);
}

int32_t UyvyToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    return PackedToPlanar<layout::kUyvy>(src, srcStep, dst, dstStep, width, height, simd::UyvyToPlanar<Level3>);
}
int32_t Yuy2ToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    return PackedToPlanar<layout::kYuy2>(src, srcStep, dst, dstStep, width, height, simd::Yuy2ToPlanar<Level3>);
}
int32_t YvyuToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    return PackedToPlanar<layout::kYvyu>(src, srcStep, dst, dstStep, width, height, simd::YvyuToPlanar<Level3>);
}
int32_t PlanarToUyvy(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    return PlanarToPacked<layout::kUyvy>(src, srcStep, dst, dstStep, width, height, simd::PlanarToUyvy<Level3>);
}
int32_t PlanarToYuy2(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    return PlanarToPacked<layout::kYuy2>(src, srcStep, dst, dstStep, width, height, simd::PlanarToYuy2<Level3>);
}
int32_t PlanarToYvyu(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    return PlanarToPacked<layout::kYvyu>(src, srcStep, dst, dstStep, width, height, simd::PlanarToYvyu<Level3>);
}

int32_t UyvyToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedToY41p<layout::kUyvy>(src, srcStep, dst, dstStep, width, height, simd::UyvyToY41p<Level3>);
}
int32_t Yuy2ToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedToY41p<layout::kYuy2>(src, srcStep, dst, dstStep, width, height, simd::Yuy2ToY41p<Level3>);
}
int32_t YvyuToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedToY41p<layout::kYvyu>(src, srcStep, dst, dstStep, width, height, simd::YvyuToY41p<Level3>);
}
// Grey into Y41P, chroma neutral: the luma controls are -128 exactly where chroma goes.
int32_t GrayToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    W controls[3];
    Y41pRegisterControls<0>(controls);
    return simd::PackedRows<64, 8, 12>(
        src, srcStep, dst, dstStep, width, height, simd::GrayToY41p<Level3>, [controls](const uint8_t* s, uint8_t* d) {
            W luma[3];
            LoadY41pLuma(s, luma);
            for (int k = 0; k < 3; ++k) {
                const W neutral = _mm256_and_si256(controls[k], Splat8(0x80));
                Store(d + 32 * k, _mm256_or_si256(_mm256_shuffle_epi8(luma[k], controls[k]), neutral));
            }
        });
}

int32_t Y41pToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Y41pToPacked<layout::kUyvy>(src, srcStep, dst, dstStep, width, height, simd::Y41pToUyvy<Level3>);
}
int32_t Y41pToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Y41pToPacked<layout::kYuy2>(src, srcStep, dst, dstStep, width, height, simd::Y41pToYuy2<Level3>);
}
int32_t Y41pToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Y41pToPacked<layout::kYvyu>(src, srcStep, dst, dstStep, width, height, simd::Y41pToYvyu<Level3>);
}

int32_t Y41pToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return simd::PackedRows<32, 12, 8>(
        src, srcStep, dst, dstStep, width, height, simd::Y41pToGray<Level3>, [](const uint8_t* s, uint8_t* d) {
            W groups[2];
            LoadY41pGroups(s, groups);
            const W control = BothLanes(simd::kY41pLumaControl);
            // (0 | 1) and (2 | 3) to (0, 2 | 1, 3), then in order.
            Store(d, InOrder(_mm256_unpacklo_epi64(_mm256_shuffle_epi8(groups[0], control),
                                                   _mm256_shuffle_epi8(groups[1], control))));
        });
}

// Y41P to planes (Y, Cr, Cb) as through UYVY: each chroma sample serves two pairs, and the first
// row of each pair of rows gives the chroma.
int32_t Y41pToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    if (!src || !dst || !dstStep || !dst[0] || !dst[1] || !dst[2] || width < 32 || height < 2) {
        return simd::Y41pToPlanar<Level3>(src, srcStep, dst, dstStep, width, height);
    }
    // Per group: luma in bytes 0..7, U0 U0 U4 U4 in 8..11, V0 V0 V4 V4 in 12..15.
    static constexpr std::array<int8_t, 16> kSplit = [] {
        std::array<int8_t, 16> control{};
        for (int i = 0; i < 8; ++i) {
            control[i] = static_cast<int8_t>(layout::kY41pLuma[i]);
        }
        for (int pair = 0; pair < 4; ++pair) {
            control[8 + pair] = static_cast<int8_t>(layout::kY41pU[pair / 2]);
            control[12 + pair] = static_cast<int8_t>(layout::kY41pV[pair / 2]);
        }
        return control;
    }();
    const int32_t vectorWidth = width & ~31;
    for (int32_t pair = 0; pair < height / 2; ++pair) {
        uint8_t* cr = rows::At(dst[1], dstStep[1], pair);
        uint8_t* cb = rows::At(dst[2], dstStep[2], pair);
        for (int32_t i = 0; i < 2; ++i) {
            const uint8_t* s = rows::At(src, srcStep, 2 * pair + i);
            uint8_t* luma = rows::At(dst[0], dstStep[0], 2 * pair + i);
            for (int32_t x = 0; x < vectorWidth; x += 32) {
                simd::PrefetchBlockTwoRowsAhead<48>(s + x * 12 / 8, srcStep);
                W groups[2];
                LoadY41pGroups(s + x * 12 / 8, groups);
                const W a = Shuffle(groups[0], kSplit), b = Shuffle(groups[1], kSplit);
                Store(luma + x, InOrder(_mm256_unpacklo_epi64(a, b)));
                if (i == 0) {
                    // Dwords U0, V0, U2, V2 | U1, V1, U3, V3 of the groups 0..3.
                    const W chroma = _mm256_permutevar8x32_epi32(_mm256_unpackhi_epi64(a, b),
                                                                 _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + x / 2), _mm256_castsi256_si128(chroma));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + x / 2), _mm256_extracti128_si256(chroma, 1));
                }
            }
        }
        if (vectorWidth < width) {
            uint8_t* const rest[3] = {rows::At(dst[0], dstStep[0], 2 * pair) + vectorWidth, cr + vectorWidth / 2,
                                      cb + vectorWidth / 2};
            simd::Y41pToPlanar<Level3>(rows::At(src, srcStep, 2 * pair) + vectorWidth * 12 / 8, srcStep, rest, dstStep,
                                       width - vectorWidth, 2);
        }
    }
    return kOk;
}

int32_t PlanarToY41p(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    if (!src || !srcStep || !src[0] || !src[1] || !src[2] || !dst || width < 32 || height < 2) {
        return simd::PlanarToY41p<Level3>(src, srcStep, dst, dstStep, width, height);
    }
    W luma[3], blue[3], red[3];
    Y41pRegisterControls<0>(luma);
    Y41pRegisterControls<1>(blue);
    Y41pRegisterControls<2>(red);
    const int32_t vectorWidth = width & ~63;
    for (int32_t row = 0; row < height / 2 * 2; ++row) {
        const uint8_t* y = rows::At(src[0], srcStep[0], row);
        const uint8_t* cr = rows::At(src[1], srcStep[1], row / 2);
        const uint8_t* cb = rows::At(src[2], srcStep[2], row / 2);
        uint8_t* d = rows::At(dst, dstStep, row);
        for (int32_t x = 0; x < vectorWidth; x += 64) {
            simd::PrefetchBlockTwoRowsAhead<64>(y + x, srcStep[0]);
            simd::PrefetchBlockTwoRowsAhead<96>(d + x * 12 / 8, dstStep);
            // The 32 chroma samples of each plane: the first 16 serve lanes 0 to 2, the rest 3 to 5.
            const auto chroma = [x](const uint8_t* plane, W out[3]) {
                out[0] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + x / 2)));
                out[1] = Load(plane + x / 2);
                out[2] =
                    _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + x / 2 + 16)));
            };
            W samples[3], u[3], v[3];
            LoadY41pLuma(y + x, samples);
            chroma(cb, u);
            chroma(cr, v);
            for (int k = 0; k < 3; ++k) {
                Store(d + x * 12 / 8 + 32 * k, _mm256_or_si256(_mm256_shuffle_epi8(samples[k], luma[k]),
                                                               _mm256_or_si256(_mm256_shuffle_epi8(u[k], blue[k]),
                                                                               _mm256_shuffle_epi8(v[k], red[k]))));
            }
        }
        if (vectorWidth < width && row % 2 == 1) {
            const uint8_t* const rest[3] = {rows::At(src[0], srcStep[0], row - 1) + vectorWidth, cr + vectorWidth / 2,
                                            cb + vectorWidth / 2};
            simd::PlanarToY41p<Level3>(rest, srcStep, rows::At(dst, dstStep, row - 1) + vectorWidth * 12 / 8, dstStep,
                                       width - vectorWidth, 2);
        }
    }
    return kOk;
}

int32_t OddBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return LumaOf422<true>(src, srcStep, dst, dstStep, width, height, simd::OddBytes<Level3>);
}
int32_t EvenBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return LumaOf422<false>(src, srcStep, dst, dstStep, width, height, simd::EvenBytes<Level3>);
}
int32_t GrayToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return GrayTo422<true>(src, srcStep, dst, dstStep, width, height, simd::GrayToUyvy<Level3>);
}
int32_t GrayToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return GrayTo422<false>(src, srcStep, dst, dstStep, width, height, simd::GrayToYuy2<Level3>);
}

}  // namespace prim::avx2
