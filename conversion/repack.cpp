/*
 * Moves 8-bit samples between the packed 4:2:2 orders, Y41P, grey and 24- or 32-bit BGR without
 * colour arithmetic; chroma or alpha the source lacks is filled with a constant. The public
 * functions mostly pick a template instance by byte layout, and the work runs through ForEachRow,
 * which hands one source and one destination row to a row converter. No state is kept between
 * calls. The functions check no operands and return kOk even when pixels beyond the last whole
 * pair or group stay unwritten, so callers must supply suitable widths.
 */
#include "conversion/repack.h"

#include <cstring>

#include "conversion/pairlayout.h"
#include "conversion/primitives.h"
#include "conversion/rowaccess.h"

namespace repack {

namespace {

// Four bytes as a little-endian word: a 4:2:2 pixel pair or a 32-bit pixel.
uint32_t LoadWord(const uint8_t* p) {
    // memcpy rather than a pointer cast, because rows and 3-byte pixels need not start on a 4-byte
    // boundary.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void StoreWord(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Calls `convert(sourceRow, destinationRow)` for every row.
template <typename RowFn>
void ForEachRow(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t height, RowFn convert) {
    // Each row is addressed afresh from its number, so a converter may advance its own pointers,
    // and negative steps work too. A height of 0 or less does nothing.
    for (int32_t row = 0; row < height; ++row) {
        convert(rows::At(src, srcStep, row), rows::At(dst, dstStep, row));
    }
}

// The byte permutation from one pair layout to another, on a little-endian pair word.
template <layout::Pair kFrom, layout::Pair kTo>
uint32_t ReorderPair(uint32_t pair) {
    // Each sample is isolated in the low byte and shifted to its new place. From UYVY to YVYU the
    // bytes 10 20 30 40 (hex), the word 0x40302010, become 20 30 40 10, the word 0x10403020.
    const auto move = [pair](int from, int to) { return ((pair >> (8 * from)) & 0xFFu) << (8 * to); };
    return move(kFrom.y0, kTo.y0) | move(kFrom.u, kTo.u) | move(kFrom.y1, kTo.y1) | move(kFrom.v, kTo.v);
}

template <layout::Pair kFrom, layout::Pair kTo>
int32_t Reorder422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        // Only whole pairs are converted: a width of 7 writes 6 pixels and leaves the last one
        // untouched.
        for (int32_t pair = 0; pair < width / 2; ++pair) {
            StoreWord(d + 4 * pair, ReorderPair<kFrom, kTo>(LoadWord(s + 4 * pair)));
        }
    });
    return prim::kOk;
}

using layout::kY41pLuma;
using layout::kY41pU;
using layout::kY41pV;

// Turns 16 bytes into 12 for every 8 pixels. All luma is kept but half of the chroma goes. Pixels
// after the last whole group are not written: a width of 20 converts 16.
template <layout::Pair kFrom>
int32_t PackedToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                     int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t group = 0; group < width / 8; ++group, s += 16, d += 12) {
            for (int pair = 0; pair < 4; ++pair) {
                d[kY41pLuma[2 * pair]] = s[4 * pair + kFrom.y0];
                d[kY41pLuma[2 * pair + 1]] = s[4 * pair + kFrom.y1];
            }
            // `8 * half` reaches pairs 0 and 2, so their chroma serves four pixels each; that of
            // pairs 1 and 3 is dropped, not averaged in.
            for (int half = 0; half < 2; ++half) {
                d[kY41pU[half]] = s[8 * half + kFrom.u];
                d[kY41pV[half]] = s[8 * half + kFrom.v];
            }
        }
    });
    return prim::kOk;
}

// The opposite of PackedToY41p, again in whole groups of 8 pixels. Going on to PackedToY41p with
// the same layout restores the group exactly, since the chroma that it drops is only a repeat.
template <layout::Pair kTo>
int32_t Y41pToPacked(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                     int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t group = 0; group < width / 8; ++group, s += 12, d += 16) {
            for (int pair = 0; pair < 4; ++pair) {
                uint8_t* out = d + 4 * pair;
                out[kTo.y0] = s[kY41pLuma[2 * pair]];
                out[kTo.y1] = s[kY41pLuma[2 * pair + 1]];
                // `pair / 2` runs 0, 0, 1, 1, so each chroma sample is written to two neighbouring
                // pairs.
                out[kTo.u] = s[kY41pU[pair / 2]];
                out[kTo.v] = s[kY41pV[pair / 2]];
            }
        }
    });
    return prim::kOk;
}

// kLumaOffset is the place of luma within each 2-byte pixel: 1 for UYVY, 0 for YUY2 and YVYU.
// Going pixel by pixel, it handles odd widths completely.
template <int kLumaOffset>
int32_t LumaOf422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t x = 0; x < width; ++x) {
            d[x] = s[2 * x + kLumaOffset];
        }
    });
    return prim::kOk;
}

template <int kLumaOffset>
int32_t GrayTo422(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    // Each pixel becomes its luma and a neutral chroma byte; two pixels make one word.
    constexpr uint8_t kNeutral = 128;
    // Places 128 in the two bytes that luma leaves free: 0x00800080 for offset 1, 0x80008000 for
    // offset 0.
    constexpr uint32_t kNeutralPair = uint32_t{kNeutral} << (8 * (1 - kLumaOffset)) | uint32_t{kNeutral}
                                                                                          << (8 * (3 - kLumaOffset));
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        int32_t x = 0;
        for (; x + 1 < width; x += 2) {
            // With offset 1, the greys 0x11 and 0x22 give 0x22001100; joined with the neutral word
            // this is 0x22801180, in memory 80 11 80 22.
            const uint32_t luma = uint32_t{s[x]} << (8 * kLumaOffset) | uint32_t{s[x + 1]} << (8 * (2 + kLumaOffset));
            StoreWord(d + 2 * x, luma | kNeutralPair);
        }
        // An odd last pixel writes just its own two bytes, half a pair, so the row ends at 2 *
        // width bytes.
        if (x < width) {
            d[2 * x + kLumaOffset] = s[x];
            d[2 * x + 1 - kLumaOffset] = kNeutral;
        }
    });
    return prim::kOk;
}

// B, G, R from the low byte up, alpha on top.
constexpr uint32_t kOpaqueAlpha = 0xFF000000u;

}  // namespace

int32_t UyvyToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Reorder422<layout::kUyvy, layout::kYvyu>(src, srcStep, dst, dstStep, width, height);
}

int32_t YvyuToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Reorder422<layout::kYvyu, layout::kUyvy>(src, srcStep, dst, dstStep, width, height);
}

int32_t SwapChroma(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    // Exchanging bytes 1 and 3 is its own inverse: YUY2 -> YVYU and back.
    return Reorder422<layout::kYuy2, layout::kYvyu>(src, srcStep, dst, dstStep, width, height);
}

int32_t UyvyToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedToY41p<layout::kUyvy>(src, srcStep, dst, dstStep, width, height);
}

int32_t Yuy2ToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedToY41p<layout::kYuy2>(src, srcStep, dst, dstStep, width, height);
}

int32_t YvyuToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return PackedToY41p<layout::kYvyu>(src, srcStep, dst, dstStep, width, height);
}

// Eight grey bytes become a 12-byte group: they fill the luma places in order and the four chroma
// bytes are set to 128. Pixels beyond the last multiple of 8 are not written.
int32_t GrayToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    constexpr uint8_t kNeutral = 128;
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t group = 0; group < width / 8; ++group, s += 8, d += 12) {
            for (int i = 0; i < 8; ++i) {
                d[kY41pLuma[i]] = s[i];
            }
            for (int half = 0; half < 2; ++half) {
                d[kY41pU[half]] = d[kY41pV[half]] = kNeutral;
            }
        }
    });
    return prim::kOk;
}

int32_t Y41pToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Y41pToPacked<layout::kUyvy>(src, srcStep, dst, dstStep, width, height);
}

int32_t Y41pToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Y41pToPacked<layout::kYuy2>(src, srcStep, dst, dstStep, width, height);
}

int32_t Y41pToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return Y41pToPacked<layout::kYvyu>(src, srcStep, dst, dstStep, width, height);
}

// Gathers the 8 luma bytes of each 12-byte group and ignores the chroma. Here too a width that is
// no multiple of 8 leaves the rest of the row untouched.
int32_t Y41pToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t group = 0; group < width / 8; ++group, s += 12, d += 8) {
            for (int i = 0; i < 8; ++i) {
                d[i] = s[kY41pLuma[i]];
            }
        }
    });
    return prim::kOk;
}

int32_t OddBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return LumaOf422<1>(src, srcStep, dst, dstStep, width, height);
}

int32_t EvenBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return LumaOf422<0>(src, srcStep, dst, dstStep, width, height);
}

int32_t GrayToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return GrayTo422<1>(src, srcStep, dst, dstStep, width, height);
}

int32_t GrayToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return GrayTo422<0>(src, srcStep, dst, dstStep, width, height);
}

int32_t GrayToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                     int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        for (int32_t x = 0; x < width; ++x) {
            // The multiplication copies the byte into B, G and R without a carry: 0x7F gives
            // 0x7F7F7F, and with alpha 0xFF7F7F7F.
            StoreWord(d + 4 * x, s[x] * 0x010101u | kOpaqueAlpha);
        }
    });
    return prim::kOk;
}

// Four 3-byte pixels are three words; the partial group at a row's end goes bytewise.
int32_t Bgr24ToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                      int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        int32_t x = 0;
        for (; x + 4 <= width; x += 4, s += 12, d += 16) {
            // In memory order `a` holds B0 G0 R0 B1, `b` holds G1 R1 B2 G2 and `c` holds R2 B3 G3
            // R3. The three loads cover exactly 12 bytes, so nothing past the group is read.
            const uint32_t a = LoadWord(s), b = LoadWord(s + 4), c = LoadWord(s + 8);
            StoreWord(d, a | kOpaqueAlpha);
            // B1 comes from the top of `a`, G1 and R1 from the bottom of `b`. The shift also
            // brings B2 into the top byte, where OR with 0xFF overrides it; the next pixel relies
            // on the same effect.
            StoreWord(d + 4, (a >> 24 | b << 8) | kOpaqueAlpha);
            StoreWord(d + 8, (b >> 16 | c << 16) | kOpaqueAlpha);
            StoreWord(d + 12, c >> 8 | kOpaqueAlpha);
        }
        for (; x < width; ++x, s += 3, d += 4) {
            // Reads three single bytes, because a word load at the row's last pixel would reach
            // one byte too far.
            StoreWord(d, s[0] | s[1] << 8 | s[2] << 16 | kOpaqueAlpha);
        }
    });
    return prim::kOk;
}

int32_t Bgra32ToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                      int32_t height) {
    ForEachRow(src, srcStep, dst, dstStep, height, [width](const uint8_t* s, uint8_t* d) {
        int32_t x = 0;
        for (; x + 4 <= width; x += 4, s += 16, d += 12) {
            // Alpha is masked off first; otherwise it would mix with the neighbouring pixel when
            // the words are joined.
            const uint32_t p0 = LoadWord(s) & 0xFFFFFF, p1 = LoadWord(s + 4) & 0xFFFFFF;
            const uint32_t p2 = LoadWord(s + 8) & 0xFFFFFF, p3 = LoadWord(s + 12) & 0xFFFFFF;
            // Packs the pixels without gaps: B0 G0 R0 B1, then G1 R1 B2 G2, then R2 B3 G3 R3.
            // Alpha is lost, so converting back with Bgr24ToBgra32 gives 0xFF.
            StoreWord(d, p0 | p1 << 24);
            StoreWord(d + 4, p1 >> 8 | p2 << 16);
            StoreWord(d + 8, p2 >> 16 | p3 << 8);
        }
        // The last one to three pixels are stored bytewise, since a word store would write a
        // fourth byte beyond the final pixel.
        for (; x < width; ++x, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    });
    return prim::kOk;
}

}  // namespace repack
