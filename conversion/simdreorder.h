// Vector forms of the plain repacks (repack.h): the 4:2:2 reorders, Y41P packing and unpacking,
// luma extraction, grey expansion and the 24/32-bit RGB repacks. They give the same bytes as
// level 0; the rest of a row and rows narrower than a block go to the level-0 routine.
#pragma once

#include "conversion/pairlayout.h"
#include "conversion/repack.h"
#include "conversion/rowaccess.h"
#include "conversion/scalar.h"
#include "conversion/simdops.h"

namespace prim::simd {
namespace {

// ---- 4:2:2 reorders -----------------------------------------------------------------------

// Output byte k of a pair takes the input byte holding the same sample.
template <class Isa, layout::Pair kFrom, layout::Pair kTo>
V ReorderPairs(V v) {
    // Maps an output position to the input byte with the same sample. UYVY to YVYU asks for Y0, V,
    // Y1, U, which sit at input bytes 1, 2, 3 and 0, so PickInQuads gets <1, 2, 3, 0>. The lambda
    // is constexpr because its results are template arguments.
    constexpr auto source = [](int to) {
        return to == kTo.y0 ? kFrom.y0 : to == kTo.u ? kFrom.u : to == kTo.y1 ? kFrom.y1 : kFrom.v;
    };
    return Isa::template PickInQuads<source(0), source(1), source(2), source(3)>(v);
}

// PackedRows takes pixels per block, then source and destination bits per pixel: 8 pixels at 16
// bits are one 16-byte register on each side. The scalar routine must do the same reorder as kFrom
// to kTo, since it finishes the rows that the vector blocks start.
template <class Isa, layout::Pair kFrom, layout::Pair kTo>
int32_t Reorder422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   PackedFn scalar) {
    return PackedRows<8, 16, 16>(src, srcStep, dst, dstStep, width, height, scalar, [](const uint8_t* s, uint8_t* d) {
        Store(d, ReorderPairs<Isa, kFrom, kTo>(Isa::Load(s)));
    });
}

template <class Isa>
int32_t UyvyToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Reorder422<Isa, layout::kUyvy, layout::kYvyu>(src, srcStep, dst, dstStep, width, height, repack::UyvyToYvyu);
}

// The inverse of UyvyToYvyu: the picks become <3, 0, 1, 2>, so running one after the other
// restores the row.
template <class Isa>
int32_t YvyuToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Reorder422<Isa, layout::kYvyu, layout::kUyvy>(src, srcStep, dst, dstStep, width, height, repack::YvyuToUyvy);
}

// Going from YUY2 to YVYU exchanges bytes 1 and 3 of each pair and leaves luma in place. The
// exchange undoes itself, so the same routine also turns YVYU into YUY2.
template <class Isa>
int32_t SwapChroma(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Reorder422<Isa, layout::kYuy2, layout::kYvyu>(src, srcStep, dst, dstStep, width, height, repack::SwapChroma);
}

// ---- Y41P -----------------------------------------------------------------------------------

// A Y41P group holds U0 Y0 V0 Y1 U4 Y2 V4 Y3 Y4 Y5 Y6 Y7. Blocks are four groups (32 pixels):
// 64 bytes of 4:2:2, 48 of Y41P, each group worked on in a register of its own.

// The four groups of 48 bytes, one per register in bytes 0..11.
inline void SplitTwelves(const uint8_t* s, V groups[4]) {
    // Three unaligned loads cover exactly the 48 bytes of a block, so nothing past its end is
    // read.
    const V a = _mm_loadu_si128(reinterpret_cast<const V*>(s));
    const V b = _mm_loadu_si128(reinterpret_cast<const V*>(s + 16));
    const V c = _mm_loadu_si128(reinterpret_cast<const V*>(s + 32));
    groups[0] = a;
    // Group 1 is bytes 12..23: the last 4 bytes of a, then the first 8 of b. Bytes 12..15 of the
    // register then hold the start of group 2, not zeros. Groups 0 and 2 carry such leftovers too,
    // and group 3 alone ends in zeros, so code that takes these registers must use bytes 0..11
    // only.
    groups[1] = _mm_or_si128(_mm_srli_si128(a, 12), _mm_slli_si128(b, 4));
    groups[2] = _mm_or_si128(_mm_srli_si128(b, 8), _mm_slli_si128(c, 8));
    groups[3] = _mm_srli_si128(c, 4);
}

// Words of a group: luma Y0..Y7, and chroma per pair (U0 V0 U0 V0 U4 V4 U4 V4).
struct Y41pWords {
    // Eight 16-bit words each, with the sample in the low byte and zero above it. That lets
    // callers shift one by 8 and OR it with the other without the two overlapping.
    V luma, chroma;
};
inline Y41pWords UnpackY41p(V group) {
    const V zero = _mm_setzero_si128();
    // Widening the first eight bytes puts chroma in the even words and luma in the odd ones, so
    // each 32-bit lane has a luma sample in its upper half.
    const V head = _mm_unpacklo_epi8(group, zero);  // U0 Y0 V0 Y1 U4 Y2 V4 Y3
    // The low four words are Y4..Y7. The upper four may hold bytes of the next group left by
    // SplitTwelves, and the unpacklo below discards them.
    const V tail = _mm_unpackhi_epi8(group, zero);  // Y4 Y5 Y6 Y7, 0...
    constexpr int kChroma = _MM_SHUFFLE(2, 0, 2, 0);
    // The shift leaves Y0..Y3 as 32-bit values and the unpack widens Y4..Y7 the same way, so one
    // pack gives all eight in order. Values are at most 255, so the signed saturation never acts.
    // The chroma shuffle takes words 0, 2, 0, 2 of each half, which repeats each U V for two pixel
    // pairs.
    return {_mm_packs_epi32(_mm_srli_epi32(head, 16), _mm_unpacklo_epi16(tail, zero)),
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(head, kChroma), kChroma)};
}

using layout::kY41pLuma;
using layout::kY41pU;
using layout::kY41pV;

// With byte shuffles: a group of 16 4:2:2 bytes into bytes 0..11, and back.
template <layout::Pair kFrom>
constexpr std::array<int8_t, 16> kToY41pControl = ShuffleControl(0, 0, [](int j) {
    // Looks for the pixel whose luma belongs at output byte j. Byte 9 holds Y5, so i = 5 gives
    // pair 2 and its second luma: 4 * 2 + y1, which is byte 11 of UYVY input.
    for (int i = 0; i < 8; ++i) {
        if (kY41pLuma[i] == j) {
            return 4 * (i / 2) + (i % 2 ? kFrom.y1 : kFrom.y0);
        }
    }
    // Chroma is taken from pairs 0 and 2 and that of pairs 1 and 3 is dropped, not averaged. For
    // U4, j = 4 gives 8 + u, and for V4, j = 6 gives 8 + v. The -1 left for bytes 12..15 makes the
    // shuffle write zero.
    return j == 0 || j == 4 ? 2 * j + kFrom.u : j == 2 || j == 6 ? 2 * (j - 2) + kFrom.v : -1;
});
template <layout::Pair kTo>
constexpr std::array<int8_t, 16> kFromY41pControl = ShuffleControl(0, 0, [](int j) {
    // Two neighbouring pairs share one half and so read the same U and V. Output byte 10 of UYVY
    // is pair 2, place 2, half 1: the V4 of the group. No index goes above 11, so leftovers in
    // bytes 12..15 of the group are never picked.
    const int pair = j / 4, place = j % 4, half = pair / 2;
    return place == kTo.y0   ? kY41pLuma[2 * pair]
           : place == kTo.y1 ? kY41pLuma[2 * pair + 1]
           : place == kTo.u  ? kY41pU[half]
                             : kY41pV[half];
});
// Gathers Y0..Y7 into the low eight bytes and clears the rest, leaving out the four chroma bytes
// among the first eight.
constexpr std::array<int8_t, 16> kY41pLumaControl =
    ShuffleControl(0, 0, [](int j) { return j < 8 ? kY41pLuma[j] : -1; });

// 16 bytes of 4:2:2 (eight pixels) as one Y41P group in bytes 0..11, bytes 12..15 zero.
template <class Isa, layout::Pair kFrom>
V PackY41p(V pairs) {
    // Isa is a template parameter, so the branch not taken is never instantiated, and an Isa
    // without byte shuffles needs no Shuffle. The code below gives the same bytes with word
    // operations.
    if constexpr (Isa::kByteShuffles) {
        return Isa::Shuffle(pairs, kToY41pControl<kFrom>);
    }
    const V low = LowBytes16();
    // y0 at byte 0 means luma sits in the even bytes and chroma in the odd ones; otherwise it is
    // the other way round. Either way both end up as words of at most 255.
    const V luma = kFrom.y0 == 0 ? _mm_and_si128(pairs, low) : _mm_srli_epi16(pairs, 8);
    const V chroma = kFrom.y0 == 0 ? _mm_srli_epi16(pairs, 8) : _mm_and_si128(pairs, low);  // U0 V0 U2 V2 U4 V4 ...
    V kept = _mm_shuffle_epi32(chroma, _MM_SHUFFLE(3, 1, 2, 0));  // U0 V0 U4 V4 in the low half
    // With V ahead of U, as in YVYU, the words are V0 U0 V4 U4 here. Swapping neighbours restores
    // the U-first order that a Y41P group needs.
    if constexpr (kFrom.v < kFrom.u) {
        kept = _mm_shufflelo_epi16(kept, _MM_SHUFFLE(2, 3, 0, 1));
    }
    // The interleave gives U0 Y0 V0 Y1 U4 Y2 V4 Y3. The shifted luma gives Y4..Y7 followed by four
    // zero words, which become the zero bytes 12..15.
    return _mm_packus_epi16(_mm_unpacklo_epi16(kept, luma), _mm_srli_si128(luma, 8));
}

template <class Isa, layout::Pair kFrom>
int32_t PackedToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                     PackedFn scalar) {
    // Four groups of 12 bytes fill three registers exactly, which is why a block is 32 pixels and
    // not 8: 64 bytes are read and 48 written, with no partial store.
    return PackedRows<32, 16, 12>(src, srcStep, dst, dstStep, width, height, scalar, [](const uint8_t* s, uint8_t* d) {
        V groups[4], out[3];
        for (int g = 0; g < 4; ++g) {
            groups[g] = PackY41p<Isa, kFrom>(Isa::Load(s + 16 * g));
        }
        JoinTwelves(groups, out);
        Store(d, out[0]), Store(d + 16, out[1]), Store(d + 32, out[2]);
    });
}

template <class Isa>
int32_t UyvyToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedToY41p<Isa, layout::kUyvy>(src, srcStep, dst, dstStep, width, height, repack::UyvyToY41p);
}

template <class Isa>
int32_t Yuy2ToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedToY41p<Isa, layout::kYuy2>(src, srcStep, dst, dstStep, width, height, repack::Yuy2ToY41p);
}

// The one packing layout with V before U, so without byte shuffles it takes the swapping branch of
// PackY41p.
template <class Isa>
int32_t YvyuToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedToY41p<Isa, layout::kYvyu>(src, srcStep, dst, dstStep, width, height, repack::YvyuToY41p);
}

// Grey becomes YUY2 pairs in registers, then Y41P groups.
template <class Isa>
int32_t GrayToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedRows<32, 8, 12>(
        src, srcStep, dst, dstStep, width, height, repack::GrayToY41p, [](const uint8_t* s, uint8_t* d) {
            const V neutral = Splat8(128);
            V groups[4], out[3];
            // Each load of 16 grey pixels widens to two registers of eight pixels, and each of
            // those becomes one group. Both chroma bytes are 128, so dropping every second pair
            // loses nothing.
            for (int half = 0; half < 2; ++half) {
                const V grey = Isa::Load(s + 16 * half);
                groups[2 * half] = PackY41p<Isa, layout::kYuy2>(_mm_unpacklo_epi8(grey, neutral));
                groups[2 * half + 1] = PackY41p<Isa, layout::kYuy2>(_mm_unpackhi_epi8(grey, neutral));
            }
            JoinTwelves(groups, out);
            Store(d, out[0]), Store(d + 16, out[1]), Store(d + 32, out[2]);
        });
}

// One Y41P group (bytes 0..11) as 16 bytes of 4:2:2 pairs.
template <class Isa, layout::Pair kTo>
V Y41pToPairs(V group) {
    if constexpr (Isa::kByteShuffles) {
        return Isa::Shuffle(group, kFromY41pControl<kTo>);
    }
    Y41pWords words = UnpackY41p(group);
    if constexpr (kTo.v < kTo.u) {
        // Exchanging the 16-bit halves of each 32-bit lane turns U V into V U for layouts that
        // store V first.
        words.chroma = _mm_or_si128(_mm_slli_epi32(words.chroma, 16), _mm_srli_epi32(words.chroma, 16));
    }
    // The samples meant for the odd bytes are shifted up by 8. Both inputs have zero high bytes,
    // so the OR merges them without loss.
    return kTo.y0 == 0 ? _mm_or_si128(words.luma, _mm_slli_epi16(words.chroma, 8))
                       : _mm_or_si128(words.chroma, _mm_slli_epi16(words.luma, 8));
}

template <class Isa, layout::Pair kTo>
int32_t Y41pToPacked(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                     PackedFn scalar) {
    // The reverse block: 48 bytes in, 64 out. All three source registers are loaded by
    // SplitTwelves before the first store.
    return PackedRows<32, 12, 16>(src, srcStep, dst, dstStep, width, height, scalar, [](const uint8_t* s, uint8_t* d) {
        V groups[4];
        SplitTwelves(s, groups);
        for (int g = 0; g < 4; ++g) {
            Store(d + 16 * g, Y41pToPairs<Isa, kTo>(groups[g]));
        }
    });
}

template <class Isa>
int32_t Y41pToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Y41pToPacked<Isa, layout::kUyvy>(src, srcStep, dst, dstStep, width, height, repack::Y41pToUyvy);
}

template <class Isa>
int32_t Y41pToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Y41pToPacked<Isa, layout::kYuy2>(src, srcStep, dst, dstStep, width, height, repack::Y41pToYuy2);
}

template <class Isa>
int32_t Y41pToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Y41pToPacked<Isa, layout::kYvyu>(src, srcStep, dst, dstStep, width, height, repack::Y41pToYvyu);
}

template <class Isa>
int32_t Y41pToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedRows<32, 12, 8>(src, srcStep, dst, dstStep, width, height, repack::Y41pToGray,
                                 [](const uint8_t* s, uint8_t* d) {
                                     V groups[4];
                                     SplitTwelves(s, groups);
                                     // Both ways leave the eight luma bytes of group g in the low
                                     // half of the register. The stores below join two such halves
                                     // into 16 pixels.
                                     const auto luma = [&](int g) {
                                         if constexpr (Isa::kByteShuffles) {
                                             return Isa::Shuffle(groups[g], kY41pLumaControl);
                                         }
                                         return _mm_packus_epi16(UnpackY41p(groups[g]).luma, _mm_setzero_si128());
                                     };
                                     Store(d, _mm_unpacklo_epi64(luma(0), luma(1)));
                                     Store(d + 16, _mm_unpacklo_epi64(luma(2), luma(3)));
                                 });
}

// ---- Y41P and 4:2:0 planes ------------------------------------------------------------------

// Both as through UYVY, in blocks of 32 pixels per pair of rows; the rest of a row pair and
// frames narrower than a block go to level 0. Planes in the order (Y, Cr, Cb).
template <class Isa>
int32_t Y41pToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    // Null pointers and frames smaller than one block go to the scalar routine with the arguments
    // untouched, and its result is returned. The loops below can therefore rely on at least one
    // full block and one row pair.
    if (!src || !dst || !dstStep || !dst[0] || !dst[1] || !dst[2] || width < 32 || height < 2) {
        return scalar::Y41pToPlanar(src, srcStep, dst, dstStep, width, height);
    }
    // Rounds down to whole blocks: a width of 70 gives 64 here and leaves 6 pixels for the scalar
    // call.
    const int32_t vectorWidth = width & ~31;
    const V zero = _mm_setzero_si128();
    for (int32_t pair = 0; pair < height / 2; ++pair) {
        // Chroma planes have one row for each pair of luma rows, so they are indexed by pair while
        // luma uses 2 * pair + i.
        uint8_t* cr = rows::At(dst[1], dstStep[1], pair);
        uint8_t* cb = rows::At(dst[2], dstStep[2], pair);
        for (int32_t i = 0; i < 2; ++i) {
            const uint8_t* s = rows::At(src, srcStep, 2 * pair + i);
            uint8_t* luma = rows::At(dst[0], dstStep[0], 2 * pair + i);
            for (int32_t x = 0; x < vectorWidth; x += 32) {
                PrefetchTwoRowsAhead(s + x * 12 / 8, srcStep);
                V groups[4], pairs[4];
                // Y41P takes 12 bits per pixel, so the byte offset is x * 12 / 8. With x a
                // multiple of 32 the division is exact: x = 32 gives 48.
                SplitTwelves(s + x * 12 / 8, groups);
                for (int g = 0; g < 4; ++g) {
                    pairs[g] = Y41pToPairs<Isa, layout::kUyvy>(groups[g]);
                }
                for (int h = 0; h < 2; ++h) {
                    const V a = pairs[2 * h], b = pairs[2 * h + 1];
                    // UYVY has luma in the high byte of each word, so shifting and packing two
                    // registers gives 16 luma bytes.
                    Store(luma + x + 16 * h, _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
                    // Chroma comes from the upper row of the pair; that of the lower row is
                    // ignored. Each Y41P sample covers four pixels and was already repeated by
                    // Y41pToPairs, so U0 fills the first two Cb bytes.
                    if (i == 0) {
                        // The low bytes of the UYVY words are chroma, so this holds U V U V and so
                        // on for 16 pixels. The even bytes then go to Cb and the odd ones to Cr,
                        // eight of each.
                        const V chroma =
                            _mm_packus_epi16(_mm_and_si128(a, LowBytes16()), _mm_and_si128(b, LowBytes16()));
                        Store8(cb + x / 2 + 8 * h, _mm_packus_epi16(_mm_and_si128(chroma, LowBytes16()), zero));
                        Store8(cr + x / 2 + 8 * h, _mm_packus_epi16(_mm_srli_epi16(chroma, 8), zero));
                    }
                }
            }
        }
        if (vectorWidth < width) {
            // The rest is passed on as a frame two rows high. Luma moves on by vectorWidth, chroma
            // by half of that and the source by 12 bits per pixel: for a width of 40 these are 32,
            // 16 and 48 bytes, with 8 pixels left. Plane order stays Y, Cr, Cb.
            uint8_t* const rest[3] = {rows::At(dst[0], dstStep[0], 2 * pair) + vectorWidth, cr + vectorWidth / 2,
                                      cb + vectorWidth / 2};
            scalar::Y41pToPlanar(rows::At(src, srcStep, 2 * pair) + vectorWidth * 12 / 8, srcStep, rest, dstStep,
                                 width - vectorWidth, 2);
        }
    }
    return kOk;
}

template <class Isa>
int32_t PlanarToY41p(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    // The same gate as in Y41pToPlanar: after it, the 16-byte chroma loads below stay within the
    // 16 samples that 32 pixels own.
    if (!src || !srcStep || !src[0] || !src[1] || !src[2] || !dst || width < 32 || height < 2) {
        return scalar::PlanarToY41p(src, srcStep, dst, dstStep, width, height);
    }
    const int32_t vectorWidth = width & ~31;
    for (int32_t pair = 0; pair < height / 2; ++pair) {
        const uint8_t* cr = rows::At(src[1], srcStep[1], pair);
        const uint8_t* cb = rows::At(src[2], srcStep[2], pair);
        // Both rows of the pair read the same Cr and Cb row, so the chroma of 4:2:0 is repeated
        // vertically without interpolation.
        for (int32_t i = 0; i < 2; ++i) {
            const uint8_t* luma = rows::At(src[0], srcStep[0], 2 * pair + i);
            uint8_t* d = rows::At(dst, dstStep, 2 * pair + i);
            for (int32_t x = 0; x < vectorWidth; x += 32) {
                PrefetchTwoRowsAhead(luma + x, srcStep[0]);
                PrefetchTwoRowsAhead(d + x * 12 / 8, dstStep);
                const V u = Isa::Load(cb + x / 2), v = Isa::Load(cr + x / 2);
                // Interleaved as U V, matching the UYVY order used below. The first register
                // serves pixels 0..15 of the block and the second pixels 16..31.
                const V chroma[2] = {_mm_unpacklo_epi8(u, v), _mm_unpackhi_epi8(u, v)};
                V groups[4], out[3];
                for (int h = 0; h < 2; ++h) {
                    const V y = Isa::Load(luma + x + 16 * h);
                    // Going through UYVY lets PackY41p choose the chroma: it keeps pairs 0 and 2
                    // of each eight pixels, so of plane samples 0..3 the group stores 0 and 2.
                    groups[2 * h] = PackY41p<Isa, layout::kUyvy>(UyvyPacking::Low(y, chroma[h]));
                    groups[2 * h + 1] = PackY41p<Isa, layout::kUyvy>(UyvyPacking::High(y, chroma[h]));
                }
                JoinTwelves(groups, out);
                uint8_t* o = d + x * 12 / 8;
                Store(o, out[0]), Store(o + 16, out[1]), Store(o + 32, out[2]);
            }
        }
        if (vectorWidth < width) {
            // Offsets for the columns after the last whole block, mirroring Y41pToPlanar: full
            // steps in luma, half steps in chroma. The scalar call then writes both rows of this
            // pair.
            const uint8_t* const rest[3] = {rows::At(src[0], srcStep[0], 2 * pair) + vectorWidth, cr + vectorWidth / 2,
                                            cb + vectorWidth / 2};
            scalar::PlanarToY41p(rest, srcStep, rows::At(dst, dstStep, 2 * pair) + vectorWidth * 12 / 8, dstStep,
                                 width - vectorWidth, 2);
        }
    }
    return kOk;
}

// ---- Luma and grey --------------------------------------------------------------------------

// The luma of 16 pixels of 4:2:2, at the odd (UYVY) or even (YUY2, YVYU) bytes.
template <class Isa, bool kOdd>
int32_t LumaOf422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                  PackedFn scalar) {
    return PackedRows<16, 16, 8>(src, srcStep, dst, dstStep, width, height, scalar, [](const uint8_t* s, uint8_t* d) {
        // Either form leaves luma in words of at most 255, so the unsigned pack below narrows them
        // without clamping.
        const auto luma = [](V v) { return kOdd ? _mm_srli_epi16(v, 8) : _mm_and_si128(v, LowBytes16()); };
        Store(d, _mm_packus_epi16(luma(Isa::Load(s)), luma(Isa::Load(s + 16))));
    });
}

template <class Isa>
int32_t OddBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return LumaOf422<Isa, true>(src, srcStep, dst, dstStep, width, height, repack::OddBytes);
}

// Serves YUY2 and YVYU alike, because the order of the chroma bytes does not matter once they are
// dropped.
template <class Isa>
int32_t EvenBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return LumaOf422<Isa, false>(src, srcStep, dst, dstStep, width, height, repack::EvenBytes);
}

// Grey with neutral chroma: luma at the odd (UYVY) or even (YUY2) bytes.
template <class Isa, bool kLumaOdd>
int32_t GrayTo422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                  PackedFn scalar) {
    return PackedRows<16, 8, 16>(src, srcStep, dst, dstStep, width, height, scalar, [](const uint8_t* s, uint8_t* d) {
        const V grey = Isa::Load(s), neutral = Splat8(128);
        // The first operand of the unpack lands in the even bytes, so the operand order alone
        // decides where luma goes. The low half yields pixels 0..7 and the high half pixels 8..15.
        Store(d, kLumaOdd ? _mm_unpacklo_epi8(neutral, grey) : _mm_unpacklo_epi8(grey, neutral));
        Store(d + 16, kLumaOdd ? _mm_unpackhi_epi8(neutral, grey) : _mm_unpackhi_epi8(grey, neutral));
    });
}

template <class Isa>
int32_t GrayToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return GrayTo422<Isa, true>(src, srcStep, dst, dstStep, width, height, repack::GrayToUyvy);
}

// With U and V both 128 the result reads the same as YVYU.
template <class Isa>
int32_t GrayToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return GrayTo422<Isa, false>(src, srcStep, dst, dstStep, width, height, repack::GrayToYuy2);
}

// ---- 24- and 32-bit RGB ---------------------------------------------------------------------

inline V OpaqueAlpha() {
    // On little-endian x86 the top byte of each 32-bit lane is byte 3 of the pixel, the alpha of
    // BGRA.
    return Splat32(static_cast<int>(0xFF000000u));
}

template <class Isa>
int32_t GrayToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                     int32_t height) {
    return PackedRows<16, 8, 32>(src, srcStep, dst, dstStep, width, height, repack::GrayToBgra32,
                                 [](const uint8_t* s, uint8_t* d) {
                                     const V grey = Isa::Load(s);
                                     V quads[4];
                                     // Using grey for three channels turns a value v into the
                                     // bytes v v v 255. Sixteen pixels fill four registers, in
                                     // pixel order.
                                     InterleaveQuads(grey, grey, grey, Splat8(255), quads);
                                     for (int k = 0; k < 4; ++k) {
                                         Store(d + 16 * k, quads[k]);
                                     }
                                 });
}

template <class Isa>
int32_t Bgr24ToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                      int32_t height) {
    return PackedRows<16, 24, 32>(src, srcStep, dst, dstStep, width, height, repack::Bgr24ToBgra32,
                                  [](const uint8_t* s, uint8_t* d) {
                                      V quads[4];
                                      Isa::template LoadQuads<3>(s, quads);
                                      for (int k = 0; k < 4; ++k) {
                                          // The OR forces alpha to 255 whatever LoadQuads leaves
                                          // in the fourth byte, and leaves the three colour bytes
                                          // unchanged.
                                          Store(d + 16 * k, _mm_or_si128(quads[k], OpaqueAlpha()));
                                      }
                                  });
}

template <class Isa>
int32_t Bgra32ToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                      int32_t height) {
    return PackedRows<16, 32, 24>(
        src, srcStep, dst, dstStep, width, height, repack::Bgra32ToBgr24, [](const uint8_t* s, uint8_t* d) {
            // The whole 64-byte block is loaded before anything is stored. PackTriplets then drops
            // the alpha bytes, and 16 pixels of 3 bytes fill the three output registers exactly.
            const V quads[4] = {Isa::Load(s), Isa::Load(s + 16), Isa::Load(s + 32), Isa::Load(s + 48)};
            V out[3];
            Isa::PackTriplets(quads, out);
            Store(d, out[0]), Store(d + 16, out[1]), Store(d + 32, out[2]);
        });
}

}  // namespace
}  // namespace prim::simd
