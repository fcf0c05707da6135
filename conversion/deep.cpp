/*
 * Converts pixel rows one pixel at a time: samples deeper than 8 bits are cut to 8 bits or
 * stretched to 16, and colour pixels have their first and third bytes exchanged. Deep samples come
 * as little-endian words, as a continuous bit stream, or as pairs sharing three bytes, and each
 * layout has its own reader. The public functions hand a small per-pixel lambda to one shared
 * loop, which validates the operands and returns the status.
 */
#include "conversion/deep.h"

#include "conversion/primitives.h"
#include "conversion/rowaccess.h"

namespace deep {

namespace {

// Runs pixel(s, d, x) for every pixel of every row after the common operand check.
template <typename Pixel>
int32_t EveryPixel(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   Pixel pixel) {
    // A failed check returns before any row is touched, so the destination keeps its contents.
    if (const int32_t status = prim::CheckOperands(!src || !dst, width, height, 1, 1); status != prim::kOk) {
        return status;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = rows::At(src, srcStep, y);
        uint8_t* d = rows::At(dst, dstStep, y);
        for (int32_t x = 0; x < width; ++x) {
            pixel(s, d, x);
        }
    }
    return prim::kOk;
}

// Mask(10) is 1023. The depth must stay below 32, since a shift by the full width is undefined.
uint32_t Mask(int32_t bits) {
    return (1u << bits) - 1;
}

// The low byte comes first. Bits above the depth are masked off, so stray high bits in a word
// cannot spill into the result.
uint32_t WordAt(const uint8_t* s, int32_t x, int32_t bits) {
    return (s[2 * x] | s[2 * x + 1] << 8) & Mask(bits);
}

// Sample x of a bit stream. A sample of 10 or 12 bits starts at most 6 bits into its first byte,
// so it lies within two bytes.
uint32_t StreamAt(const uint8_t* s, int32_t x, int32_t bits) {
    // For x = 3 at 10 bits the sample starts at bit 30: byte 3, shift 6. It takes the top two bits
    // of byte 3 and all of byte 4.
    const int32_t first = x * bits;
    const uint8_t* byte = s + first / 8;
    return ((byte[0] | byte[1] << 8) >> (first % 8)) & Mask(bits);
}

// Bytes 0 and 2 hold the high 8 bits of the even and odd sample; byte 1 holds their low bits, the
// even one in its lower nibble. At 12 bits, AB CD EF reads as 0xABD and 0xEFC.
uint32_t PairAt(const uint8_t* s, int32_t x, int32_t bits) {
    const uint8_t* pair = s + 3 * (x / 2);
    const int32_t lowBits = bits - 8;
    const uint32_t low = (x % 2 ? pair[1] >> 4 : pair[1]) & Mask(lowBits);
    return static_cast<uint32_t>(pair[x % 2 ? 2 : 0]) << lowBits | low;
}

void PutWidened(uint8_t* d, int32_t x, uint32_t value, int32_t bits) {
    // Refills the vacated low bits with the sample's own top bits, so full scale stays full scale:
    // at 10 bits, 1023 becomes 65472 | 63 = 65535, and 0 stays 0. The shifts need a depth from 8
    // to 16.
    const uint32_t wide = value << (16 - bits) | value >> (2 * bits - 16);
    d[2 * x] = static_cast<uint8_t>(wide);
    d[2 * x + 1] = static_cast<uint8_t>(wide >> 8);
}

}  // namespace

int32_t NarrowWords(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                    int32_t bits) {
    return EveryPixel(src, srcStep, dst, dstStep, width, height, [bits](const uint8_t* s, uint8_t* d, int32_t x) {
        // Drops the low bits without rounding: at 10 bits both 512 and 515 give 128.
        d[x] = static_cast<uint8_t>(WordAt(s, x, bits) >> (bits - 8));
    });
}

int32_t NarrowBitStream(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                        int32_t height, int32_t bits) {
    return EveryPixel(src, srcStep, dst, dstStep, width, height, [bits](const uint8_t* s, uint8_t* d, int32_t x) {
        d[x] = static_cast<uint8_t>(StreamAt(s, x, bits) >> (bits - 8));
    });
}

int32_t NarrowPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                    int32_t) {
    // The high 8 bits are whole bytes, whatever the depth.
    return EveryPixel(src, srcStep, dst, dstStep, width, height,
                      [](const uint8_t* s, uint8_t* d, int32_t x) { d[x] = s[3 * (x / 2) + 2 * (x % 2)]; });
}

int32_t NarrowWordsToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height, int32_t bits) {
    return EveryPixel(src, srcStep, dst, dstStep, width, height, [bits](const uint8_t* s, uint8_t* d, int32_t x) {
        const auto grey = static_cast<uint8_t>(WordAt(s, x, bits) >> (bits - 8));
        // One narrowed value fills all three channels, so the pixel is neutral grey.
        d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = grey;
    });
}

int32_t WidenWords(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   int32_t bits) {
    return EveryPixel(src, srcStep, dst, dstStep, width, height,
                      [bits](const uint8_t* s, uint8_t* d, int32_t x) { PutWidened(d, x, WordAt(s, x, bits), bits); });
}

// Output pixels are larger than input samples and rows run left to right, so converting in place
// would overwrite samples not yet read.
int32_t WidenBitStream(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                       int32_t height, int32_t bits) {
    return EveryPixel(src, srcStep, dst, dstStep, width, height, [bits](const uint8_t* s, uint8_t* d, int32_t x) {
        PutWidened(d, x, StreamAt(s, x, bits), bits);
    });
}

// With an odd width the last pixel is the even half of its pair, so only the first two bytes of
// that pair are read.
int32_t WidenPairs(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                   int32_t bits) {
    return EveryPixel(src, srcStep, dst, dstStep, width, height,
                      [bits](const uint8_t* s, uint8_t* d, int32_t x) { PutWidened(d, x, PairAt(s, x, bits), bits); });
}

int32_t RgbToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return EveryPixel(src, srcStep, dst, dstStep, width, height, [](const uint8_t* s, uint8_t* d, int32_t x) {
        const uint8_t* p = s + 3 * x;
        uint8_t* q = d + 3 * x;
        // q[0] is written before p[0] is read, so source and destination must not be the same
        // buffer, although the pixel sizes match.
        q[0] = p[2], q[1] = p[1], q[2] = p[0];
    });
}

int32_t RgbToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return EveryPixel(src, srcStep, dst, dstStep, width, height, [](const uint8_t* s, uint8_t* d, int32_t x) {
        const uint8_t* p = s + 3 * x;
        uint8_t* q = d + 4 * x;
        // The source has no fourth channel, so the pixel is made fully opaque.
        q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
    });
}

int32_t RgbaToBgra32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                     int32_t height) {
    return EveryPixel(src, srcStep, dst, dstStep, width, height, [](const uint8_t* s, uint8_t* d, int32_t x) {
        const uint8_t* p = s + 4 * x;
        uint8_t* q = d + 4 * x;
        // The fourth byte keeps its value and position; colour values are not scaled by it.
        q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
    });
}

int32_t RgbaToBgr24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
    return EveryPixel(src, srcStep, dst, dstStep, width, height, [](const uint8_t* s, uint8_t* d, int32_t x) {
        const uint8_t* p = s + 4 * x;
        uint8_t* q = d + 3 * x;
        // The fourth source byte is dropped without blending.
        q[0] = p[2], q[1] = p[1], q[2] = p[0];
    });
}

}  // namespace deep
