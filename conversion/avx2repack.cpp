// Level 4 byte movers: the 4:2:2 reorders, 4:2:2 <-> 4:2:0, Y41P, luma extraction, grey into
// 4:2:2 and RGB, and 24 <-> 32-bit RGB, 32 or 64 pixels a step. They give the same bytes as level 0; rows narrower than
// a block and the rest of each row go to the level-3 kernel, which hands what it cannot take to level 0 in turn.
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

// 4:2:2 to planes (Y, Cr, Cb): each pair of rows gives both luma rows and the chroma of its first,
// 64 pixels a step so that each chroma plane takes whole registers.
template <layout::Pair kPair>
int32_t PackedToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                       int32_t width, int32_t height, PackedToPlanarFn narrow) {
    if (!src || !dst || !dstStep || !dst[0] || !dst[1] || !dst[2] || width < 64 || height < 2) {
        return narrow(src, srcStep, dst, dstStep, width, height);
    }
    constexpr bool kLumaOdd = kPair.y0 == 1;
    constexpr bool kVFirst = kPair.v < kPair.u;
    const size_t evenWidth = static_cast<size_t>(width & ~1);
    // The 128 bytes of 64 pixels, loaded once: stores to the planes may alias the source.
    const auto load = [](const uint8_t* s, W block[4]) {
        for (int i = 0; i < 4; ++i) {
            block[i] = Load(s + 32 * i);
        }
    };
    const auto storeLuma = [](const W block[4], uint8_t* luma) {
        Store(luma, PackBytes(Luma<kLumaOdd>(block[0]), Luma<kLumaOdd>(block[1])));
        Store(luma + 32, PackBytes(Luma<kLumaOdd>(block[2]), Luma<kLumaOdd>(block[3])));
    };
    for (int32_t pair = 0; pair < height / 2; ++pair) {
        const uint8_t* first = rows::At(src, srcStep, 2 * pair);
        const uint8_t* second = rows::At(src, srcStep, 2 * pair + 1);
        uint8_t* lumaFirst = rows::At(dst[0], dstStep[0], 2 * pair);
        uint8_t* lumaSecond = rows::At(dst[0], dstStep[0], 2 * pair + 1);
        uint8_t* cr = rows::At(dst[1], dstStep[1], pair);
        uint8_t* cb = rows::At(dst[2], dstStep[2], pair);
        simd::WalkRow<64>(evenWidth, simd::kNoStreaming, [&](size_t x, bool) {
            simd::PrefetchBlockTwoRowsAhead<128>(first + 2 * x, srcStep);
            simd::PrefetchBlockTwoRowsAhead<128>(second + 2 * x, srcStep);
            W block[4];
            load(first + 2 * x, block);
            // Chroma of pixels (0..7, 16..23 | 8..15, 24..31) and the same 32 on; split into
            // firsts and seconds, whose dwords the permute puts in order.
            const W low = _mm256_packus_epi16(Chroma<kLumaOdd>(block[0]), Chroma<kLumaOdd>(block[1]));
            const W high = _mm256_packus_epi16(Chroma<kLumaOdd>(block[2]), Chroma<kLumaOdd>(block[3]));
            const W order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
            const W firsts = _mm256_permutevar8x32_epi32(
                _mm256_packus_epi16(_mm256_and_si256(low, LowBytes16()), _mm256_and_si256(high, LowBytes16())), order);
            const W seconds = _mm256_permutevar8x32_epi32(
                _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8)), order);
            storeLuma(block, lumaFirst + x);
            Store(cb + x / 2, kVFirst ? seconds : firsts);
            Store(cr + x / 2, kVFirst ? firsts : seconds);
            load(second + 2 * x, block);
            storeLuma(block, lumaSecond + x);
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
// Blocks of four groups (32 pixels, 48 bytes) as two registers, (group 0 | group 1) and
// (group 2 | group 3), each group in bytes 4..15 of lane 0 and 0..11 of lane 1: the layout of
// plain loads 4 bytes before the block and 20 bytes into it, which need no permute. Blocks at
// either end of a row, where those loads would pass the row, get the layout from loads within it.
template <bool kAwayFromEnds>
void LoadY41pGroups(const uint8_t* s, W groups[2]) {
    if constexpr (kAwayFromEnds) {
        groups[0] = Load(s - 4);
        groups[1] = Load(s + 20);
    } else {
        groups[0] = _mm256_permutevar8x32_epi32(Load(s), _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
        groups[1] = _mm256_permutevar8x32_epi32(Load(s + 16), _mm256_setr_epi32(0, 2, 3, 4, 5, 6, 7, 7));
    }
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

// A shuffle written for a group in bytes 0..11, for the groups of a loaded block.
inline W GroupLanes(const std::array<int8_t, 16>& control) {
    std::array<int8_t, 16> low = control;
    for (int8_t& index : low) {
        index = index < 0 ? index : static_cast<int8_t>(index + 4);
    }
    return Lanes(low, control);
}

// Calls block(awayFromEnds, x) for the blocks of a row of `blocks` (at least one), as
// std::bool_constant, so that the loads of each block are chosen at compile time.
template <typename Block>
void WalkY41pBlocks(int32_t blocks, Block block) {
    block(std::false_type{}, 0);
    for (int32_t i = 1; i < blocks - 1; ++i) {
        block(std::true_type{}, 32 * i);
    }
    if (blocks > 1) {
        block(std::false_type{}, 32 * (blocks - 1));
    }
}

// PackedRows for Y41P sources: block(awayFromEnds, s, d) converts the block at s.
template <int32_t kDstBytesPer8, typename Block>
int32_t Y41pRows(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                 PackedFn narrow, Block block) {
    if (!src || !dst || width < 32 || height < 1) {
        return narrow(src, srcStep, dst, dstStep, width, height);
    }
    const int32_t blocks = width / 32;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = rows::At(src, srcStep, row);
        uint8_t* d = rows::At(dst, dstStep, row);
        WalkY41pBlocks(blocks, [&](auto awayFromEnds, int32_t x) {
            simd::PrefetchBlockTwoRowsAhead<48>(s + x * 12 / 8, srcStep);
            simd::PrefetchBlockTwoRowsAhead<4 * kDstBytesPer8>(d + x * kDstBytesPer8 / 8, dstStep);
            block(awayFromEnds, s + x * 12 / 8, d + x * kDstBytesPer8 / 8);
        });
        if (32 * blocks < width) {
            narrow(s + 48 * blocks, srcStep, d + 4 * kDstBytesPer8 * blocks, dstStep, width - 32 * blocks, 1);
        }
    }
    return kOk;
}

// A group's luma at bytes lumaAt..lumaAt + 7 and its 4:2:0 chroma, Cb Cb Cb Cb Cr Cr Cr Cr (each
// kept sample for two pairs), in the other eight bytes.
constexpr std::array<int8_t, 16> Y41pSplitControl(int lumaAt) {
    std::array<int8_t, 16> control{};
    const int chromaAt = 8 - lumaAt;
    for (int i = 0; i < 8; ++i) {
        control[lumaAt + i] = static_cast<int8_t>(layout::kY41pLuma[i]);
    }
    for (int pair = 0; pair < 4; ++pair) {
        control[chromaAt + pair] = static_cast<int8_t>(layout::kY41pU[pair / 2]);
        control[chromaAt + 4 + pair] = static_cast<int8_t>(layout::kY41pV[pair / 2]);
    }
    return control;
}

// The 32 luma bytes of a block in order, and its 16 Cb and 16 Cr samples (lane 0 Cb, lane 1 Cr).
inline void SplitY41pBlock(const W groups[2], W& luma, W& chroma) {
    // Groups 0, 1 put their luma first, groups 2, 3 last: one dword blend takes all of it.
    const W first = _mm256_shuffle_epi8(groups[0], GroupLanes(Y41pSplitControl(0)));
    const W second = _mm256_shuffle_epi8(groups[1], GroupLanes(Y41pSplitControl(8)));
    luma = InOrder(_mm256_blend_epi32(first, second, 0xCC));
    // Dwords Cb2 Cr2 Cb0 Cr0 | Cb3 Cr3 Cb1 Cr1.
    chroma =
        _mm256_permutevar8x32_epi32(_mm256_blend_epi32(first, second, 0x33), _mm256_setr_epi32(2, 6, 0, 4, 3, 7, 1, 5));
}

// Where byte j of a row of Y41P comes from: luma pixel `index` (plane 0), or (plane 1) byte
// `index` of a lane of (Cb, Cr) pairs of the samples Y41P keeps, those of one half of 32 pixels.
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
    return {1, 2 * (2 * (group % 4) + half) + (place == layout::kY41pV[half] ? 1 : 0)};
}

// The shuffle of output lane `lane` (bytes 16 lane .. 16 lane + 15) from the 16 bytes of `plane`
// starting at `window`; -128 (zero) for bytes of the other plane. The luma of output lanes 0, 1
// and 2 lies within 16 pixels from 0, 8 and 16; their chroma all lies in the first half.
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
    luma[1] = Load(y + 16);
    luma[2] = LoadLanes(y + 40, y + 48);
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
    return Y41pRows<16>(src, srcStep, dst, dstStep, width, height, narrow,
                        [](auto awayFromEnds, const uint8_t* s, uint8_t* d) {
                            W groups[2];
                            LoadY41pGroups<decltype(awayFromEnds)::value>(s, groups);
                            const W control = GroupLanes(simd::kFromY41pControl<kTo>);
                            Store(d, _mm256_shuffle_epi8(groups[0], control));
                            Store(d + 32, _mm256_shuffle_epi8(groups[1], control));
                        });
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
    return Y41pRows<8>(src, srcStep, dst, dstStep, width, height, simd::Y41pToGray<Level3>,
                       [](auto awayFromEnds, const uint8_t* s, uint8_t* d) {
                           W groups[2], luma, chroma;
                           LoadY41pGroups<decltype(awayFromEnds)::value>(s, groups);
                           SplitY41pBlock(groups, luma, chroma);
                           Store(d, luma);
                       });
}

// Y41P to planes (Y, Cr, Cb) as through UYVY: each chroma sample serves two pairs, and the first
// row of each pair of rows gives the chroma.
int32_t Y41pToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    if (!src || !dst || !dstStep || !dst[0] || !dst[1] || !dst[2] || width < 32 || height < 2) {
        return simd::Y41pToPlanar<Level3>(src, srcStep, dst, dstStep, width, height);
    }
    const int32_t blocks = width / 32, vectorWidth = 32 * blocks;
    for (int32_t pair = 0; pair < height / 2; ++pair) {
        uint8_t* cr = rows::At(dst[1], dstStep[1], pair);
        uint8_t* cb = rows::At(dst[2], dstStep[2], pair);
        for (int32_t i = 0; i < 2; ++i) {
            const uint8_t* s = rows::At(src, srcStep, 2 * pair + i);
            uint8_t* luma = rows::At(dst[0], dstStep[0], 2 * pair + i);
            WalkY41pBlocks(blocks, [&](auto awayFromEnds, int32_t x) {
                simd::PrefetchBlockTwoRowsAhead<48>(s + x * 12 / 8, srcStep);
                W groups[2], y, chroma;
                LoadY41pGroups<decltype(awayFromEnds)::value>(s + x * 12 / 8, groups);
                SplitY41pBlock(groups, y, chroma);
                Store(luma + x, y);
                if (i == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + x / 2), _mm256_castsi256_si128(chroma));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + x / 2), _mm256_extracti128_si256(chroma, 1));
                }
            });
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
    W luma[3], chroma[3];
    Y41pRegisterControls<0>(luma);
    Y41pRegisterControls<1>(chroma);
    const int32_t vectorWidth = width & ~63;
    // Both rows of a pair at once: their chroma is loaded and paired once.
    for (int32_t pair = 0; pair < height / 2; ++pair) {
        const uint8_t* y[2] = {rows::At(src[0], srcStep[0], 2 * pair), rows::At(src[0], srcStep[0], 2 * pair + 1)};
        const uint8_t* cr = rows::At(src[1], srcStep[1], pair);
        const uint8_t* cb = rows::At(src[2], srcStep[2], pair);
        uint8_t* d[2] = {rows::At(dst, dstStep, 2 * pair), rows::At(dst, dstStep, 2 * pair + 1)};
        for (int32_t x = 0; x < vectorWidth; x += 64) {
            // The kept (even) samples of 32 of each plane as (Cb, Cr) words; lanes 0 to 2 take
            // the first 16, lanes 3 to 5 the rest.
            const W both = _mm256_or_si256(_mm256_and_si256(Load(cb + x / 2), LowBytes16()),
                                           _mm256_slli_epi16(Load(cr + x / 2), 8));
            const W uv[3] = {_mm256_permute2x128_si256(both, both, 0x00), both,
                             _mm256_permute2x128_si256(both, both, 0x11)};
            for (int i = 0; i < 2; ++i) {
                simd::PrefetchBlockTwoRowsAhead<64>(y[i] + x, srcStep[0]);
                W samples[3];
                LoadY41pLuma(y[i] + x, samples);
                for (int k = 0; k < 3; ++k) {
                    Store(d[i] + x * 12 / 8 + 32 * k, _mm256_or_si256(_mm256_shuffle_epi8(samples[k], luma[k]),
                                                                      _mm256_shuffle_epi8(uv[k], chroma[k])));
                }
            }
        }
        if (vectorWidth < width) {
            const uint8_t* const rest[3] = {y[0] + vectorWidth, cr + vectorWidth / 2, cb + vectorWidth / 2};
            simd::PlanarToY41p<Level3>(rest, srcStep, d[0] + vectorWidth * 12 / 8, dstStep, width - vectorWidth, 2);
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
