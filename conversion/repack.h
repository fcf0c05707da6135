// Plain byte-moving routines of the conversion chains (not dispatched). Each walks `height`
// rows; steps are byte distances between rows and may be negative.
#pragma once

#include <cstdint>

namespace repack {

using Routine = void (*)(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                         int32_t height);

// 4:2:2 reorders work on pairs; an odd last pixel is left unwritten.
void UyvyToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
void YvyuToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
void SwapChroma(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

// Y41P routines convert whole groups of 8 pixels; the last width mod 8 pixels stay unwritten.
void UyvyToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
void Yuy2ToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
void Y41pToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
void Y41pToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
void Y41pToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
void Y41pToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

// Luma of UYVY (odd bytes) and of YUY2 or YVYU (even bytes), every pixel.
void OddBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
void EvenBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

// Grey with neutral chroma; GrayToYuy2 serves YVYU as well.
void GrayToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
void GrayToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

// 32-bit RGB gets an opaque fourth byte.
void GrayToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
void Bgr24ToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
void Bgra32ToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

}  // namespace repack
