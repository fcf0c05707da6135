// The scalar (level 0) implementations of the dispatched primitives. They define the results
// every vector level is checked against, and vector levels fall back to them for edge columns.
#pragma once

#include "conversion/primitives.h"

namespace prim::scalar {

// Writes R first, where the other decoders here write B first. A width of 1 is accepted; that
// pixel's U then serves as its V as well.
int32_t UyvyToRgb(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
// alpha is stored unchanged as the fourth byte of each pixel written, after B, G and R.
int32_t UyvyToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   uint8_t alpha);
// Asks for a width of at least 2, so that an odd last pixel has a pair before it to take V from.
int32_t Yuy2ToBgr(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t Yuy2ToBgra(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   uint8_t alpha);
// src and srcStep are in Y, Cb, Cr order. An odd width or height returns kPartial: 5 x 4 writes 4
// x 4 pixels.
int32_t I420ToBgr(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep, int32_t width,
                  int32_t height);
int32_t I420ToBgra(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep, int32_t width,
                   int32_t height, uint8_t alpha);
// Needs at least 2 x 2 pixels. An odd size returns kPartial: 5 x 5 gives 4 x 4 luma samples and 2
// x 2 of each chroma.
int32_t BgrToI420(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                  int32_t height);
int32_t BgraToI420(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                   int32_t height);
// The samples are those of BgrToI420, but dst[1] and dstStep[1] belong to Cr, and index 2 to Cb.
int32_t BgrToYv12(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                  int32_t height);
int32_t BgraToYv12(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3], int32_t width,
                   int32_t height);
// Needs a width of at least 2. An odd last pixel gets Y and Cb but no Cr, and the result is still
// kOk.
int32_t BgrToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t BgraToYuy2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
// Leaves both bytes of an odd last pixel as they were and still returns kOk, so a caller who needs
// them filled must do it.
int32_t BgrToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t BgraToUyvy(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t BgrToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t BgraToYvyu(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
// Full range: white gives 255, where the luma of the YCbCr encoders above gives 235.
int32_t BgrToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
// Reads the first three bytes of each pixel; the fourth has no effect on the grey.
int32_t BgraToGray(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

int32_t CopyPlane(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t FillPlane(uint8_t value, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
// A single srcStep serves all the source planes, so they must share one row distance.
int32_t InterleaveGray3(const uint8_t* const src[3], int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height);
int32_t InterleaveGray4(const uint8_t* const src[4], int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height);
// Works in place: the one buffer and step are both source and destination.
int32_t SwapRedBlue(uint8_t* data, int32_t step, int32_t width, int32_t height, const int32_t order[3]);
int32_t SwapPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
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

int32_t Y41pToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* const dst[3], const int32_t dstStep[3],
                     int32_t width, int32_t height);
int32_t PlanarToY41p(const uint8_t* const src[3], const int32_t srcStep[3], uint8_t* dst, int32_t dstStep,
                     int32_t width, int32_t height);

}  // namespace prim::scalar
