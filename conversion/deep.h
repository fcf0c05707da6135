// Camera layouts above 8 bits and in R, G, B order, to the library's own layouts: the top 8 bits
// of every sample into 8-bit grey or raw Bayer ("narrow"), the full value scaled to 16 bits
// ("widen"), and the colour byte orders. Level 0, which defines every result.
#pragma once

#include <cstdint>

namespace deep {

// `bits` is the sample depth (10, 12 or 16). Words are 16-bit little-endian containers; bit
// streams pack the samples one after another, each least significant bit first; pairs hold two
// samples in three bytes (the first's high 8 bits, both low parts, the second's high 8 bits).
// Bits above the depth in a word are ignored.
int32_t NarrowWords(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                    int32_t bits);
int32_t NarrowBitStream(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height, int32_t bits);
int32_t NarrowPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                    int32_t bits);
// Words narrowed as by NarrowWords, each byte three times: grey as 24-bit B, G, R.
int32_t NarrowWordsToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height, int32_t bits);

// 16-bit grey: the sample's bits repeated below it, so that the largest value becomes 65535.
int32_t WidenWords(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   int32_t bits);
int32_t WidenBitStream(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                       int32_t height, int32_t bits);
int32_t WidenPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   int32_t bits);

// R, G, B (and A) to B, G, R (and A, or an opaque fourth byte).
int32_t RgbToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t RgbToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t RgbaToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
int32_t RgbaToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

}  // namespace deep
