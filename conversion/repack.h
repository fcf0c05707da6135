// Level 0 of the plain byte-moving routines of the conversion chains. Each walks `height` rows;
// steps are byte distances between rows and may be negative. They check nothing (the chains hand
// them valid frames) and always return prim::kOk.
#pragma once

#include <cstdint>

namespace repack {

// 4:2:2 reorders work on pairs; an odd last pixel is left unwritten.
int32_t UyvyToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t YvyuToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t SwapChroma(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

// Y41P routines convert whole groups of 8 pixels; the last width mod 8 pixels stay unwritten.
int32_t UyvyToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t Yuy2ToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t YvyuToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
// Grey with neutral chroma.
int32_t GrayToY41p(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t Y41pToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t Y41pToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t Y41pToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t Y41pToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

// Luma of UYVY (odd bytes) and of YUY2 or YVYU (even bytes), every pixel.
int32_t OddBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t EvenBytes(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

// Grey with neutral chroma; GrayToYuy2 serves YVYU as well.
int32_t GrayToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t GrayToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

// 32-bit RGB gets an opaque fourth byte.
int32_t GrayToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t Bgr24ToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                      int32_t height);
int32_t Bgra32ToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                      int32_t height);

}  // namespace repack
