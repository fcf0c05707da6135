// The primitive table of one vector level, every entry instantiated for that level's
// instruction set.
#pragma once

#include "primitives.h"
#include "simdcolour.h"
#include "simdrepack.h"

namespace prim::simd {
namespace {

template <class Isa>
int32_t BgrToI420(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                  int32_t height) {
    return EncodePlanar<Isa, 3, 1>(src, srcStep, dst, dstStep, width, height, scalar::BgrToI420);
}
template <class Isa>
int32_t BgraToI420(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                   int32_t height) {
    return EncodePlanar<Isa, 4, 1>(src, srcStep, dst, dstStep, width, height, scalar::BgraToI420);
}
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
template <class Isa>
int32_t UyvyToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    return PackedToPlanar<Isa, UyvyBytes>(src, srcStep, dst, dstStep, width, height, scalar::UyvyToPlanar);
}
template <class Isa>
int32_t Yuy2ToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height) {
    return PackedToPlanar<Isa, Yuy2Bytes>(src, srcStep, dst, dstStep, width, height, scalar::Yuy2ToPlanar);
}
template <class Isa>
int32_t PlanarToUyvy(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    return PlanarToPacked<Isa, UyvyPacking>(src, srcStep, dst, dstStep, width, height, scalar::PlanarToUyvy);
}
template <class Isa>
int32_t PlanarToYuy2(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height) {
    return PlanarToPacked<Isa, Yuy2Packing>(src, srcStep, dst, dstStep, width, height, scalar::PlanarToYuy2);
}

template <class Isa>
constexpr PrimitiveTable VectorTable() {
    return {
        UyvyToRgb<Isa>,       UyvyToBgra<Isa>,      Yuy2ToBgr<Isa>,       Yuy2ToBgra<Isa>,
        I420ToBgr<Isa>,       BgrToI420<Isa>,       BgraToI420<Isa>,      BgrToYv12<Isa>,
        BgraToYv12<Isa>,      BgrToYuy2<Isa>,       BgraToYuy2<Isa>,      BgrToGray<Isa>,
        BgraToGray<Isa>,      CopyPlane<Isa>,       FillPlane<Isa>,       InterleaveGray3<Isa>,
        InterleaveGray4<Isa>, SwapRedBlue<Isa>,     SwapPairs<Isa>,       UyvyToPlanar<Isa>,
        Yuy2ToPlanar<Isa>,    PlanarToUyvy<Isa>,    PlanarToYuy2<Isa>,
    };
}

}  // namespace
}  // namespace prim::simd
