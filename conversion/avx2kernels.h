// The 256-bit kernels of level 4, defined in the avx2*.cpp files (the only ones compiled for
// AVX2), and the entries of the level's table they take.
#pragma once

#include <type_traits>

#include "conversion/primitives.h"

namespace prim::avx2 {

// Every kernel is declared by its primitive's own type (primitives.h): one name per kernel.
template <typename Pointer>
using Kernel = std::remove_pointer_t<Pointer>;

// Colour (avx2colour.cpp).
Kernel<PackedFn> UyvyToRgb, Yuy2ToBgr;
// These names declare functions, not variables, because the alias strips the pointer off a
// function pointer type. A definition whose parameters differ becomes a separate overload and
// leaves the declared one unresolved at link time.
Kernel<PackedAlphaFn> UyvyToBgra, Yuy2ToBgra;
Kernel<PlanarToPackedFn> I420ToBgr;
Kernel<PlanarToPackedAlphaFn> I420ToBgra;
Kernel<PackedToPlanarFn> BgrToI420, BgraToI420, BgrToYv12, BgraToYv12;
Kernel<PackedFn> BgrToYuy2, BgraToYuy2, BgrToUyvy, BgraToUyvy, BgrToYvyu, BgraToYvyu, BgrToGray, BgraToGray;

// Demosaic (avx2bayer.cpp).
Kernel<DemosaicFn> BayerToBgr24;
Kernel<DemosaicBandFn> BayerBandToBgr24;

// Deeper and R-first layouts (avx2deep.cpp).
Kernel<DepthFn> NarrowWords, NarrowWordsToBgr24, WidenWords, NarrowBitStream, NarrowPairs, WidenBitStream, WidenPairs;
Kernel<PackedFn> RgbToBgr24, RgbToBgra32, RgbaToBgra32, RgbaToBgr24;

// Byte movers (avx2repack.cpp).
Kernel<SwapChannelsFn> SwapRedBlue;
Kernel<PackedFn> SwapPairs, UyvyToYvyu, YvyuToUyvy, SwapChroma;
Kernel<PackedToPlanarFn> UyvyToPlanar, Yuy2ToPlanar, YvyuToPlanar, Y41pToPlanar;
Kernel<PlanarToPackedFn> PlanarToUyvy, PlanarToYuy2, PlanarToYvyu, PlanarToY41p;
Kernel<PackedFn> UyvyToY41p, Yuy2ToY41p, YvyuToY41p, GrayToY41p, Y41pToUyvy, Y41pToYuy2, Y41pToYvyu, Y41pToGray;
Kernel<PackedFn> OddBytes, EvenBytes, GrayToUyvy, GrayToYuy2;
Kernel<Interleave3Fn> InterleaveGray3;
Kernel<Interleave4Fn> InterleaveGray4;
Kernel<PackedFn> GrayToBgra32, Bgr24ToBgra32, Bgra32ToBgr24;

// The level-3 table, recompiled for AVX2, with these kernels in their places.
constexpr void Override(PrimitiveTable& table) {
    // The right-hand name is the kernel in this namespace, the left one the table's entry. Entries
    // not assigned here keep what the caller put in them, so the table must be filled before this
    // runs.
    table.UyvyToRgb = UyvyToRgb;
    table.UyvyToBgra = UyvyToBgra;
    table.Yuy2ToBgr = Yuy2ToBgr;
    table.Yuy2ToBgra = Yuy2ToBgra;
    table.I420ToBgr = I420ToBgr;
    table.I420ToBgra = I420ToBgra;
    table.BgrToI420 = BgrToI420;
    table.BgraToI420 = BgraToI420;
    table.BgrToYv12 = BgrToYv12;
    table.BgraToYv12 = BgraToYv12;
    table.BgrToYuy2 = BgrToYuy2;
    table.BgraToYuy2 = BgraToYuy2;
    table.BgrToUyvy = BgrToUyvy;
    table.BgraToUyvy = BgraToUyvy;
    table.BgrToYvyu = BgrToYvyu;
    table.BgraToYvyu = BgraToYvyu;
    table.BgrToGray = BgrToGray;
    table.BgraToGray = BgraToGray;
    table.BayerToBgr24 = BayerToBgr24;
    table.BayerBandToBgr24 = BayerBandToBgr24;
    // The depth kernels call their level-3 counterparts directly as templates, not through the
    // table, so replacing an entry cannot make a kernel's fallback call itself.
    table.NarrowWords = NarrowWords;
    // At 10 bits a sample goes up by 6 and down by 4, and the two are joined: 1023 gives 65472 |
    // 63 = 65535, so full scale stays full scale.
    table.WidenWords = WidenWords;
    // Only depths 10 and 12 have a 256-bit path; another depth passes whole to level 3.
    table.NarrowBitStream = NarrowBitStream;
    // Pairs take 12 bytes per 8 samples whatever the depth, so here the depth reaches only the
    // level-3 kernel.
    table.NarrowPairs = NarrowPairs;
    table.NarrowWordsToBgr24 = NarrowWordsToBgr24;
    table.WidenBitStream = WidenBitStream;
    table.WidenPairs = WidenPairs;
    table.RgbToBgr24 = RgbToBgr24;
    // Alpha is set to 255 here, while RgbaToBgra32 carries the source's fourth byte over.
    table.RgbToBgra32 = RgbToBgra32;
    table.RgbaToBgra32 = RgbaToBgra32;
    table.RgbaToBgr24 = RgbaToBgr24;
    table.SwapRedBlue = SwapRedBlue;
    // Many entries share one function type, so a kernel assigned to the wrong one still compiles
    // and shows only in the pixels.
    table.SwapPairs = SwapPairs;
    table.UyvyToYvyu = UyvyToYvyu;
    table.YvyuToUyvy = YvyuToUyvy;
    table.SwapChroma = SwapChroma;
    table.UyvyToPlanar = UyvyToPlanar;
    table.Yuy2ToPlanar = Yuy2ToPlanar;
    table.YvyuToPlanar = YvyuToPlanar;
    table.PlanarToUyvy = PlanarToUyvy;
    table.PlanarToYuy2 = PlanarToYuy2;
    table.PlanarToYvyu = PlanarToYvyu;
    table.UyvyToY41p = UyvyToY41p;
    table.Yuy2ToY41p = Yuy2ToY41p;
    table.YvyuToY41p = YvyuToY41p;
    table.GrayToY41p = GrayToY41p;
    table.Y41pToUyvy = Y41pToUyvy;
    table.Y41pToYuy2 = Y41pToYuy2;
    table.Y41pToYvyu = Y41pToYvyu;
    table.Y41pToGray = Y41pToGray;
    table.Y41pToPlanar = Y41pToPlanar;
    table.PlanarToY41p = PlanarToY41p;
    table.OddBytes = OddBytes;
    table.EvenBytes = EvenBytes;
    table.GrayToUyvy = GrayToUyvy;
    table.GrayToYuy2 = GrayToYuy2;
    table.InterleaveGray3 = InterleaveGray3;
    table.InterleaveGray4 = InterleaveGray4;
    table.GrayToBgra32 = GrayToBgra32;
    table.Bgr24ToBgra32 = Bgr24ToBgra32;
    table.Bgra32ToBgr24 = Bgra32ToBgr24;
}

}  // namespace prim::avx2
