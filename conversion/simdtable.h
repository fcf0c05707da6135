// The primitive table of one vector level, every entry instantiated for that level's
// instruction set.
#pragma once

#include "conversion/primitives.h"
#include "conversion/simdbayer.h"
#include "conversion/simdcolour.h"
#include "conversion/simddeep.h"
#include "conversion/simdreorder.h"
#include "conversion/simdrepack.h"

namespace prim::simd {
namespace {

// Adapts the shared encode and 4:2:2 repack kernels to the plain signatures that a primitive table
// stores, then gathers them into one table per vector level. Each wrapper fixes its kernel's
// template arguments and passes the scalar function of the same name as the fallback. VectorTable
// takes the addresses of these wrappers and of the kernels in the included headers, which
// instantiates them for Isa. Nothing here checks the processor, so the caller must pick a level it
// supports. The unnamed namespace gives each including source file its own copies, so the linker
// cannot merge code built for different instruction sets.
template <class Isa>
int32_t BgrToI420(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                  int32_t height) {
    return EncodePlanar<Isa, 3, 1>(src, srcStep, dst, dstStep, width, height, scalar::BgrToI420);
}
// The 4 here against the 3 in BgrToI420 is all that tells the vector kernel the source format, so
// it must change together with the scalar fallback.
template <class Isa>
int32_t BgraToI420(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                   int32_t height) {
    return EncodePlanar<Isa, 4, 1>(src, srcStep, dst, dstStep, width, height, scalar::BgraToI420);
}
// Differs from BgrToI420 in the last template argument, 2 instead of 1, and in the fallback; dst
// and dstStep pass through in the caller's order.
template <class Isa>
int32_t BgrToYv12(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                  int32_t height) {
    return EncodePlanar<Isa, 3, 2>(src, srcStep, dst, dstStep, width, height, scalar::BgrToYv12);
}
template <class Isa>
int32_t BgraToYv12(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                   int32_t height) {
    return EncodePlanar<Isa, 4, 2>(src, srcStep, dst, dstStep, width, height, scalar::BgraToYv12);
}
// UyvyBytes takes luma from the high byte of each 16-bit lane. Source bytes 10 80 20 81 give luma
// 80 81, with 10 going to dst[2] and 20 to dst[1].
template <class Isa>
int32_t UyvyToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    return PackedToPlanar<Isa, UyvyBytes>(src, srcStep, dst, dstStep, width, height, scalar::UyvyToPlanar);
}
// Luma is the low byte of each lane here. With width 35 and height 5, blocks start at pixels 0, 16
// and 18, the last repeating pixels 18 to 31; the odd last column and row 4 are not written.
template <class Isa>
int32_t Yuy2ToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    return PackedToPlanar<Isa, Yuy2Bytes>(src, srcStep, dst, dstStep, width, height, scalar::Yuy2ToPlanar);
}
// Shares Yuy2Bytes' byte split, but kVFirst sends the even chroma bytes to dst[1]: source bytes 80
// 30 81 40 put 30 in dst[1] and 40 in dst[2].
template <class Isa>
int32_t YvyuToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    return PackedToPlanar<Isa, YvyuBytes>(src, srcStep, dst, dstStep, width, height, scalar::YvyuToPlanar);
}
// Each chroma row serves two output rows: rows 2 and 3 both read chroma row 1. An odd last row or
// column is left unwritten by the vector path.
template <class Isa>
int32_t PlanarToUyvy(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    return PlanarToPacked<Isa, UyvyPacking>(src, srcStep, dst, dstStep, width, height, scalar::PlanarToUyvy);
}
// The width is rounded down to even so that the moved-back last block still starts on a pixel
// pair: at width 18 it starts at pixel 2 and chroma sample 1.
template <class Isa>
int32_t PlanarToYuy2(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    return PlanarToPacked<Isa, Yuy2Packing>(src, srcStep, dst, dstStep, width, height, scalar::PlanarToYuy2);
}
// The source planes stay in the order Y, Cr, Cb for this packing too; the packing type's kVFirst
// decides the chroma order, so the planes must not be swapped by the caller.
template <class Isa>
int32_t PlanarToYvyu(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    return PlanarToPacked<Isa, YvyuPacking>(src, srcStep, dst, dstStep, width, height, scalar::PlanarToYvyu);
}

// Being constexpr, the table can be a compile-time constant with no start-up order to mind.
template <class Isa>
constexpr PrimitiveTable VectorTable() {
    // Designated initialisers must follow the member order of PrimitiveTable. A pointer member
    // without a default of its own that is left out here still compiles and is null, so a new
    // primitive needs its entry in each level's table.
    return {
        .UyvyToRgb = UyvyToRgb<Isa>,
        .UyvyToBgra = UyvyToBgra<Isa>,
        .Yuy2ToBgr = Yuy2ToBgr<Isa>,
        .Yuy2ToBgra = Yuy2ToBgra<Isa>,
        .I420ToBgr = I420ToBgr<Isa>,
        .I420ToBgra = I420ToBgra<Isa>,
        .BgrToI420 = BgrToI420<Isa>,
        .BgraToI420 = BgraToI420<Isa>,
        .BgrToYv12 = BgrToYv12<Isa>,
        .BgraToYv12 = BgraToYv12<Isa>,
        .BgrToYuy2 = BgrToYuy2<Isa>,
        .BgraToYuy2 = BgraToYuy2<Isa>,
        .BgrToUyvy = BgrToUyvy<Isa>,
        .BgraToUyvy = BgraToUyvy<Isa>,
        .BgrToYvyu = BgrToYvyu<Isa>,
        .BgraToYvyu = BgraToYvyu<Isa>,
        .BgrToGray = BgrToGray<Isa>,
        .BgraToGray = BgraToGray<Isa>,
        // Copies and fills need no kernel of ours: level 0's are the C library's memcpy and
        // memset, tuned to the processor (wide registers, their own cache-bypassing threshold),
        // once for a whole frame whose rows are contiguous.
        .CopyPlane = scalar::CopyPlane,
        .FillPlane = scalar::FillPlane,
        .InterleaveGray3 = InterleaveGray3<Isa>,
        .InterleaveGray4 = InterleaveGray4<Isa>,
        .SwapRedBlue = SwapRedBlue<Isa>,
        .SwapPairs = SwapPairs<Isa>,
        .UyvyToPlanar = UyvyToPlanar<Isa>,
        .Yuy2ToPlanar = Yuy2ToPlanar<Isa>,
        .YvyuToPlanar = YvyuToPlanar<Isa>,
        .PlanarToUyvy = PlanarToUyvy<Isa>,
        .PlanarToYuy2 = PlanarToYuy2<Isa>,
        .PlanarToYvyu = PlanarToYvyu<Isa>,
        .Y41pToPlanar = Y41pToPlanar<Isa>,
        .PlanarToY41p = PlanarToY41p<Isa>,
        .UyvyToYvyu = UyvyToYvyu<Isa>,
        .YvyuToUyvy = YvyuToUyvy<Isa>,
        .SwapChroma = SwapChroma<Isa>,
        .UyvyToY41p = UyvyToY41p<Isa>,
        .Yuy2ToY41p = Yuy2ToY41p<Isa>,
        .YvyuToY41p = YvyuToY41p<Isa>,
        .GrayToY41p = GrayToY41p<Isa>,
        .Y41pToUyvy = Y41pToUyvy<Isa>,
        .Y41pToYuy2 = Y41pToYuy2<Isa>,
        .Y41pToYvyu = Y41pToYvyu<Isa>,
        .Y41pToGray = Y41pToGray<Isa>,
        .OddBytes = OddBytes<Isa>,
        .EvenBytes = EvenBytes<Isa>,
        .GrayToUyvy = GrayToUyvy<Isa>,
        .GrayToYuy2 = GrayToYuy2<Isa>,
        .GrayToBgra32 = GrayToBgra32<Isa>,
        .Bgr24ToBgra32 = Bgr24ToBgra32<Isa>,
        .Bgra32ToBgr24 = Bgra32ToBgr24<Isa>,
        .BayerToBgr24 = BayerToBgr24<Isa>,
        .BayerBandToBgr24 = BayerBandToBgr24<Isa>,
        .NarrowWords = NarrowWords<Isa>,
        .NarrowBitStream = NarrowBitStream<Isa>,
        .NarrowPairs = NarrowPairs<Isa>,
        .NarrowWordsToBgr24 = NarrowWordsToBgr24<Isa>,
        .WidenWords = WidenWords<Isa>,
        .WidenBitStream = WidenBitStream<Isa>,
        .WidenPairs = WidenPairs<Isa>,
        .RgbToBgr24 = RgbToBgr24<Isa>,
        .RgbToBgra32 = RgbToBgra32<Isa>,
        .RgbaToBgra32 = RgbaToBgra32<Isa>,
        .RgbaToBgr24 = RgbaToBgr24<Isa>,
    };
}

}  // namespace
}  // namespace prim::simd
