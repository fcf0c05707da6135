// The dispatched pixel primitives: one table of implementations per processor level.
// Level 0 is plain scalar code and defines every result; levels 1 to 4 (SSE2/SSE3, +SSSE3,
// +SSE4.1, +AVX2) must move bytes identically and may differ by at most one per colour channel.
// No Windows type may appear here: the library also builds natively.
#pragma once

#include <cstdint>

namespace prim {

// Status codes shared by all primitives.
enum : int32_t {
    kOk = 0,
    kNullPointer = -8,
    kTooSmall = -6,  // width or height below the primitive's minimum
    kPartial = 35,   // an odd width or height left the last column or row unwritten
};

// The entry check every primitive makes: kNullPointer for a missing operand, kTooSmall for a size
// below the primitive's minimum, otherwise kOk.
constexpr int32_t CheckOperands(bool missingOperand, int32_t width, int32_t height, int32_t minWidth,
                                int32_t minHeight) {
    if (missingOperand) {
        return kNullPointer;
    }
    return width < minWidth || height < minHeight ? kTooSmall : kOk;
}

// Steps are byte distances between row starts; a negative step walks upward.
// Planar operands are three plane pointers with three steps, in the order each primitive names.
using PackedFn = int32_t (*)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                             int32_t height);
using PackedAlphaFn = int32_t (*)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                  int32_t height, uint8_t alpha);
using PlanarToPackedFn = int32_t (*)(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst,
                                     int32_t dstStep, int32_t width, int32_t height);
using PackedToPlanarFn = int32_t (*)(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3],
                                     const int32_t dstStep[3], int32_t width, int32_t height);
using FillFn = int32_t (*)(uint8_t value, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
using Interleave3Fn = int32_t (*)(const uint8_t* const src[3], int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                  int32_t width, int32_t height);
using Interleave4Fn = int32_t (*)(const uint8_t* const src[4], int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                  int32_t width, int32_t height);
using SwapChannelsFn = int32_t (*)(uint8_t* data, int32_t step, int32_t width, int32_t height, const int32_t order[3]);
using PlanarToPackedAlphaFn = int32_t (*)(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst,
                                          int32_t dstStep, int32_t width, int32_t height, uint8_t alpha);
using DepthFn = int32_t (*)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                            int32_t height, int32_t bits);
using DemosaicFn = int32_t (*)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                               int32_t height, int32_t phase);
// Rows first .. first + rows - 1 of a frame of frameRows rows, src and dst naming row `first`.
using DemosaicBandFn = int32_t (*)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                   int32_t first, int32_t rows, int32_t frameRows, int32_t phase);

struct PrimitiveTable {
    // Colour arithmetic.
    PackedFn UyvyToRgb;                // UYVY -> R,G,B
    PackedAlphaFn UyvyToBgra;          // UYVY -> B,G,R,alpha
    PackedFn Yuy2ToBgr;                // YUY2 -> B,G,R (min 2 x 1)
    PackedAlphaFn Yuy2ToBgra;          // YUY2 -> B,G,R,alpha (min 2 x 1)
    PlanarToPackedFn I420ToBgr;        // planes (Y, Cb, Cr) -> B,G,R
    PlanarToPackedAlphaFn I420ToBgra;  // planes (Y, Cb, Cr) -> B,G,R,alpha
    PackedToPlanarFn BgrToI420;        // B,G,R -> planes (Y, Cb, Cr)
    PackedToPlanarFn BgraToI420;       // B,G,R,A -> planes (Y, Cb, Cr)
    PackedToPlanarFn BgrToYv12;        // B,G,R -> planes (Y, Cr, Cb)
    PackedToPlanarFn BgraToYv12;       // B,G,R,A -> planes (Y, Cr, Cb)
    PackedFn BgrToYuy2;
    PackedFn BgraToYuy2;
    PackedFn BgrToUyvy;
    PackedFn BgraToUyvy;
    PackedFn BgrToYvyu;
    PackedFn BgraToYvyu;
    PackedFn BgrToGray;
    PackedFn BgraToGray;
    // Repacking, copying and filling.
    PackedFn CopyPlane;
    FillFn FillPlane;
    Interleave3Fn InterleaveGray3;
    Interleave4Fn InterleaveGray4;
    SwapChannelsFn SwapRedBlue;     // in place, order always {2, 1, 0}, positive step
    PackedFn SwapPairs;             // (a,b,c,d) -> (b,a,d,c)
    PackedToPlanarFn UyvyToPlanar;  // UYVY -> planes (Y, Cr, Cb)
    PackedToPlanarFn Yuy2ToPlanar;  // YUY2 -> planes (Y, Cr, Cb)
    PackedToPlanarFn YvyuToPlanar;  // YVYU -> planes (Y, Cr, Cb)
    PlanarToPackedFn PlanarToUyvy;  // planes (Y, Cr, Cb) -> UYVY
    PlanarToPackedFn PlanarToYuy2;  // planes (Y, Cr, Cb) -> YUY2
    PlanarToPackedFn PlanarToYvyu;  // planes (Y, Cr, Cb) -> YVYU
    PackedToPlanarFn Y41pToPlanar;  // Y41P -> planes (Y, Cr, Cb), as through UYVY
    PlanarToPackedFn PlanarToY41p;  // planes (Y, Cr, Cb) -> Y41P, as through UYVY
    // The plain repacks (repack.h): no minimum size, no operand check.
    PackedFn UyvyToYvyu;
    PackedFn YvyuToUyvy;
    PackedFn SwapChroma;  // YUY2 <-> YVYU
    PackedFn UyvyToY41p;
    PackedFn Yuy2ToY41p;
    PackedFn YvyuToY41p;
    PackedFn GrayToY41p;
    PackedFn Y41pToUyvy;
    PackedFn Y41pToYuy2;
    PackedFn Y41pToYvyu;
    PackedFn Y41pToGray;
    PackedFn OddBytes;   // luma of UYVY
    PackedFn EvenBytes;  // luma of YUY2 and YVYU
    PackedFn GrayToUyvy;
    PackedFn GrayToYuy2;
    PackedFn GrayToBgra32;
    PackedFn Bgr24ToBgra32;
    PackedFn Bgra32ToBgr24;
    // Bilinear demosaic of raw Bayer frames (bayer.h); every level gives the same bytes.
    DemosaicFn BayerToBgr24;
    DemosaicBandFn BayerBandToBgr24;  // a band of rows, for frames converted by several threads
    // Layouts above 8 bits and in R, G, B order (deep.h); every level gives the same bytes.
    DepthFn NarrowWords;
    DepthFn NarrowBitStream;
    DepthFn NarrowPairs;
    DepthFn NarrowWordsToBgr24;  // grey as B = G = R in one pass, for the deeper mono words
    DepthFn WidenWords;
    DepthFn WidenBitStream;
    DepthFn WidenPairs;
    PackedFn RgbToBgr24;
    PackedFn RgbToBgra32;
    PackedFn RgbaToBgra32;
    PackedFn RgbaToBgr24;
};

// One table per level, defined in the level's own translation unit.
extern const PrimitiveTable kLevel0;  // scalar
extern const PrimitiveTable kLevel1;  // SSE2 + SSE3
extern const PrimitiveTable kLevel2;  // + SSSE3
extern const PrimitiveTable kLevel3;  // + SSE4.1
extern const PrimitiveTable kLevel4;  // + AVX2, only where the OS saves the 256-bit registers
constexpr int32_t kTopLevel = 4;
// Level 4 before its own kernels replace entries: the level-3 kernels encoded with VEX. What an
// entry of kLevel4 is not taken from here is a 256-bit kernel of its own.
extern const PrimitiveTable kLevel4Inherited;

// The table of the processor's level, probed once on first use, unless a ScopedDispatchLevel
// holds another.
const PrimitiveTable& Active();
int32_t ProcessorLevel();
const PrimitiveTable& AtLevel(int32_t level);  // clamped to 0..kTopLevel

// Tests only: from now on the processor's level is at most `highest`, as on a processor without
// the instruction sets above it (the conversion tests run once so at level 3, as without AVX2).
void LimitProcessorLevel(int32_t highest);

// Tests and benchmarks: every primitive runs at `level` (clamped to 0..kTopLevel) while this
// lives; the level in force before comes back with its end.
class ScopedDispatchLevel {
public:
    explicit ScopedDispatchLevel(int32_t level);
    explicit ScopedDispatchLevel(const PrimitiveTable& table);  // one of the caller's own, which outlives this
    ~ScopedDispatchLevel();
    ScopedDispatchLevel(const ScopedDispatchLevel&) = delete;
    ScopedDispatchLevel& operator=(const ScopedDispatchLevel&) = delete;

private:
    const PrimitiveTable* m_previous;
};

}  // namespace prim
