// The 256-bit kernels of level 4, defined in the avx2*.cpp files (the only ones compiled for
// AVX2), and the entries of the level's table they take.
#pragma once

#include "primitives.h"

namespace prim::avx2 {

int32_t SwapPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t UyvyToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t YvyuToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t SwapChroma(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t UyvyToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height);
int32_t Yuy2ToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height);
int32_t YvyuToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height);
int32_t PlanarToUyvy(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height);
int32_t PlanarToYuy2(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height);
int32_t PlanarToYvyu(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height);
int32_t OddBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t EvenBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t GrayToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t GrayToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

// The level-3 table, recompiled for AVX2, with these kernels in their places.
constexpr void Override(PrimitiveTable& table) {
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
    table.OddBytes = OddBytes;
    table.EvenBytes = EvenBytes;
    table.GrayToUyvy = GrayToUyvy;
    table.GrayToYuy2 = GrayToYuy2;
}

}  // namespace prim::avx2
