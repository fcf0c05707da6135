/*
 * Produces the moving test image of an emulated camera. Prepare renders the 256 distinct pattern
 * rows once, by way of RenderLine and the packing helpers, and repeats them into an image taller
 * than the frame. CopyFrame then copies a window of that image whose start moves down two lines
 * per frame, so no pixel is computed per frame. Prepare therefore has to run before CopyFrame, and
 * again when the layout changes.
 */
#include "platform/velto/testpattern.h"

#include <intrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/velto/pixeltypes.h"

namespace veltoimpl {

namespace {

using namespace Velto;

// The rows repeat after 256 because the samples are 8-bit sums, differences and xors of r. The low
// bits from DeepSample repeat too: they use 2r and keep at most 8 bits.
constexpr uint32_t kRowPeriod = 256;  // r = (y + 2n) mod 256
// Must stay even: BayerSample uses r in place of y, and an odd step would swap the filter lines on
// every other frame.
constexpr uint32_t kLinesPerFrameStep = 2;

struct Samples {
    uint8_t c0, c1, c2;
};

// Arithmetic wraps modulo 256. For x = 3 and r = 10 the samples are 13, 9 (3 xor 10) and 249 (3 -
// 10 + 256).
Samples SamplesAt(uint32_t x, uint32_t r) {
    return {uint8_t(x + r), uint8_t((x & 0xFF) ^ r), uint8_t(x - r)};
}

enum class Site { Red, Green, Blue };

// The filter arrangement of a Bayer format, by the colours of its first line.
enum class BayerTiling { None, RG, GR, GB, BG };

// The tiling depends on the colour order alone, not on depth or packing. None marks a format
// without a filter, which RenderLine then draws from c0.
BayerTiling BayerTilingOf(EPixelType type) {
    switch (type) {
        case PixelType_BayerRG8:
        case PixelType_BayerRG10:
        case PixelType_BayerRG12:
        case PixelType_BayerRG16:
        case PixelType_BayerRG10p:
        case PixelType_BayerRG12p:
            return BayerTiling::RG;
        case PixelType_BayerGR8:
        case PixelType_BayerGR10:
        case PixelType_BayerGR12:
        case PixelType_BayerGR16:
        case PixelType_BayerGR10p:
        case PixelType_BayerGR12p:
            return BayerTiling::GR;
        case PixelType_BayerGB8:
        case PixelType_BayerGB10:
        case PixelType_BayerGB12:
        case PixelType_BayerGB16:
        case PixelType_BayerGB10p:
        case PixelType_BayerGB12p:
            return BayerTiling::GB;
        case PixelType_BayerBG8:
        case PixelType_BayerBG10:
        case PixelType_BayerBG12:
        case PixelType_BayerBG16:
        case PixelType_BayerBG10p:
        case PixelType_BayerBG12p:
            return BayerTiling::BG;
        default:
            return BayerTiling::None;
    }
}

// Colour of the filter at (x, y).
Site BayerSite(BayerTiling tiling, uint32_t x, uint32_t y) {
    const bool oddX = x & 1, oddY = y & 1;
    // In GR and GB, green lies where x and y have equal parity; in RG and BG, where they differ.
    // For GR, (1, 0) is red and (0, 1) is blue; GB swaps the two.
    if (tiling == BayerTiling::GR || tiling == BayerTiling::GB) {
        if (oddX == oddY)
            return Site::Green;
        const bool redOnEvenLine = tiling == BayerTiling::GR;
        return (oddY ? !redOnEvenLine : redOnEvenLine) ? Site::Red : Site::Blue;
    }
    if (oddX != oddY)
        return Site::Green;
    // The remaining sites lie on the diagonal: for RG, (0, 0) is red and (1, 1) is blue, and for
    // BG the reverse.
    const bool redFirst = tiling == BayerTiling::RG;
    return (oddY ? !redFirst : redFirst) ? Site::Red : Site::Blue;
}

uint8_t BayerSample(BayerTiling tiling, uint32_t x, uint32_t r) {
    const Samples s = SamplesAt(x, r);
    switch (BayerSite(tiling, x, r)) {  // r and y have the same parity
        case Site::Red:
            return s.c0;
        case Site::Green:
            return s.c1;
        case Site::Blue:
            return s.c2;
    }
    return 0;
}

// How the samples of a format above 8 bits are stored.
// clang-format off
enum class Packing {
    None,      // 8-bit and the colour formats
    Word,      // 16-bit little-endian containers
    LsbFirst,  // one bit stream, each sample's least significant bit first
    PairIn3,   // two samples in three bytes: high bits of the first, the low bits of both, high
               // bits of the second
};
// clang-format on

struct Depth {
    uint32_t bits;
    Packing packing;
};

// Packing::None tells RenderLine that the type has no deep layout. The 8-bit and colour formats
// have their own cases there, so they do not get this far.
Depth DepthOf(EPixelType type) {
    switch (type) {
        case PixelType_Mono10:
        case PixelType_BayerGR10:
        case PixelType_BayerRG10:
        case PixelType_BayerGB10:
        case PixelType_BayerBG10:
            return {10, Packing::Word};
        case PixelType_Mono12:
        case PixelType_BayerGR12:
        case PixelType_BayerRG12:
        case PixelType_BayerGB12:
        case PixelType_BayerBG12:
            return {12, Packing::Word};
        case PixelType_Mono16:
        case PixelType_BayerGR16:
        case PixelType_BayerRG16:
        case PixelType_BayerGB16:
        case PixelType_BayerBG16:
            return {16, Packing::Word};
        case PixelType_Mono10p:
        case PixelType_BayerGR10p:
        case PixelType_BayerRG10p:
        case PixelType_BayerGB10p:
        case PixelType_BayerBG10p:
            return {10, Packing::LsbFirst};
        case PixelType_Mono12p:
        case PixelType_BayerGR12p:
        case PixelType_BayerRG12p:
        case PixelType_BayerGB12p:
        case PixelType_BayerBG12p:
            return {12, Packing::LsbFirst};
        case PixelType_Mono10packed:
            return {10, Packing::PairIn3};
        case PixelType_Mono12packed:
            return {12, Packing::PairIn3};
        default:
            return {8, Packing::None};
    }
}

// A sample at full depth: the 8-bit sample in the high bits, (x xor 2r) in the bits below.
uint32_t DeepSample(uint8_t high, uint32_t bits, uint32_t x, uint32_t r) {
    // Needs bits of at least 8, or the unsigned subtraction wraps. With 12 bits, high = 0xAB, x =
    // 5 and r = 3, the low part is 5 xor 6 = 3 and the sample 0xAB3.
    const uint32_t lowBits = bits - 8;
    return (uint32_t(high) << lowBits) | ((x ^ (2 * r)) & ((1u << lowBits) - 1));
}

// Stores `values` (one per pixel) packed as `depth` says.
void PackSamples(const std::vector<uint32_t>& values, Depth depth, uint8_t* out) {
    switch (depth.packing) {
        case Packing::Word:
            // The sample sits in the low bits of its container: 0xAB3 is stored as B3 0A.
            for (uint32_t v : values) {
                *out++ = uint8_t(v);
                *out++ = uint8_t(v >> 8);
            }
            return;
        case Packing::LsbFirst: {
            const size_t bytes = (values.size() * depth.bits + 7) / 8;
            // Cleared first because the loop below only sets bits, and Prepare reuses the same
            // line buffer for each row. Five 10-bit samples make 50 bits and take 7 bytes.
            std::memset(out, 0, bytes);
            for (size_t i = 0; i < values.size(); ++i)
                for (uint32_t b = 0; b < depth.bits; ++b)
                    if (values[i] >> b & 1) {
                        // Sample 1 at 10 bits starts at bit 10, which is bit 2 of byte 1.
                        const size_t bit = i * depth.bits + b;
                        out[bit / 8] |= uint8_t(1u << (bit % 8));
                    }
            return;
        }
        case Packing::PairIn3: {
            // At 12 bits the pair 0xAB3, 0xCD5 becomes AB 53 CD: the middle byte has the first
            // sample's low bits at the bottom and the second's from bit 4 up. At 10 bits, two bits
            // of each go to the same places.
            const uint32_t lowBits = depth.bits - 8;
            const uint32_t lowMask = (1u << lowBits) - 1;
            for (size_t i = 0; i < values.size(); i += 2) {
                // An odd last sample is paired with 0 and still writes three bytes. Three 12-bit
                // samples write 6 bytes though the line takes 5; the caller's buffer has room, and
                // Prepare copies just the line.
                const uint32_t first = values[i], second = i + 1 < values.size() ? values[i + 1] : 0;
                *out++ = uint8_t(first >> lowBits);
                *out++ = uint8_t((first & lowMask) | (second & lowMask) << 4);
                *out++ = uint8_t(second >> lowBits);
            }
            return;
        }
        case Packing::None:
            break;
    }
}

// Light samples (everything but the chroma of the YUV formats) after the brightness factor.
using LightTable = std::array<uint8_t, 256>;

LightTable LightTableFor(double brightness) {
    LightTable table;
    // Indexed by the unscaled sample. With a brightness of 2.0, 100 becomes 200 and 200 is capped
    // at 255; a negative brightness counts as 0 and gives black.
    for (uint32_t v = 0; v < table.size(); ++v)
        table[v] = uint8_t(std::min(255.0, std::round(v * std::max(brightness, 0.0))));
    return table;
}

// One line for pattern row r: `width` pixels of pattern, then `pixels - width` pixels of 0.
// `out` has room for whole chroma groups beyond the line.
void RenderLine(EPixelType type, uint32_t r, uint32_t width, uint32_t pixels, const LightTable& light, uint8_t* out) {
    // Tested per pixel, not per group, because the image may end inside a chroma group.
    const auto inImage = [width](uint32_t x) { return x < width; };
    switch (type) {
        case PixelType_Mono8:
            for (uint32_t x = 0; x < pixels; ++x)
                *out++ = inImage(x) ? light[SamplesAt(x, r).c0] : 0;
            return;
        case PixelType_BayerGR8:
        case PixelType_BayerRG8:
        case PixelType_BayerGB8:
        case PixelType_BayerBG8:
            for (uint32_t x = 0; x < pixels; ++x)
                *out++ = inImage(x) ? light[BayerSample(BayerTilingOf(type), x, r)] : 0;
            return;
        case PixelType_RGB8packed:
        case PixelType_BGR8packed:
        case PixelType_RGBA8packed:
        case PixelType_BGRA8packed:
        case PixelType_YUV444packed: {
            const bool blueFirst = type == PixelType_BGR8packed || type == PixelType_BGRA8packed;
            const bool alpha = type == PixelType_RGBA8packed || type == PixelType_BGRA8packed;
            // Scaling chroma would shift the colours instead of the brightness, so the table is
            // applied to c0 alone for this format.
            const bool chroma = type == PixelType_YUV444packed;  // U and V carry no light
            for (uint32_t x = 0; x < pixels; ++x) {
                Samples s = inImage(x) ? SamplesAt(x, r) : Samples{0, 0, 0};
                // Padding goes through the table as well and stays 0, since 0 times a finite
                // brightness is 0.
                s.c0 = light[s.c0];
                if (!chroma) {
                    s.c1 = light[s.c1];
                    s.c2 = light[s.c2];
                }
                *out++ = blueFirst ? s.c2 : s.c0;
                *out++ = s.c1;
                *out++ = blueFirst ? s.c0 : s.c2;
                // Alpha is not scaled by brightness: 255 in the image, 0 in the padding.
                if (alpha)
                    *out++ = inImage(x) ? 255 : 0;
            }
            return;
        }
        case PixelType_YUV422packed:
        case PixelType_YUV422_YUYV_Packed:
        case PixelType_YCbCr422_8: {
            const bool chromaFirst = type == PixelType_YUV422packed;
            // Two pixels share four bytes, with the chroma taken from the first of them. An odd
            // line still writes a whole last group: 5 pixels write 12 bytes, of which the line
            // keeps 10 at 16 bits per pixel.
            for (uint32_t x = 0; x < pixels; x += 2) {
                const Samples s = inImage(x) ? SamplesAt(x, r) : Samples{0, 0, 0};
                const uint8_t y0 = light[s.c0], y1 = inImage(x + 1) ? light[SamplesAt(x + 1, r).c0] : 0;
                const uint8_t bytes[4] = {chromaFirst ? s.c1 : y0, chromaFirst ? y0 : s.c1, chromaFirst ? s.c2 : y1,
                                          chromaFirst ? y1 : s.c2};
                std::memcpy(out, bytes, 4);
                out += 4;
            }
            return;
        }
        case PixelType_YUV411packed:
            // Eight pixels share twelve bytes. The chroma comes from pixels 0 and 4 of the group,
            // each standing for four pixels, and a group that starts in the image but ends beyond
            // it gets 0 for the missing luma.
            for (uint32_t x = 0; x < pixels; x += 8) {
                uint8_t y[8];
                for (uint32_t i = 0; i < 8; ++i)
                    y[i] = inImage(x + i) ? light[SamplesAt(x + i, r).c0] : 0;
                const Samples first = inImage(x) ? SamplesAt(x, r) : Samples{0, 0, 0};
                const Samples second = inImage(x + 4) ? SamplesAt(x + 4, r) : Samples{0, 0, 0};
                const uint8_t group[12] = {first.c1,  y[0], first.c2, y[1], second.c1, y[2],
                                           second.c2, y[3], y[4],     y[5], y[6],      y[7]};
                std::memcpy(out, group, 12);
                out += 12;
            }
            return;
        default:
            if (const Depth depth = DepthOf(type); depth.packing != Packing::None) {
                const BayerTiling tiling = BayerTilingOf(type);
                // Starts as zeros, which become the padding pixels, as the loop stops at the image
                // width.
                std::vector<uint32_t> values(pixels, 0);
                for (uint32_t x = 0; x < width && x < pixels; ++x) {
                    const uint8_t high = tiling == BayerTiling::None ? SamplesAt(x, r).c0 : BayerSample(tiling, x, r);
                    // Brightness acts on the high 8 bits; the low bits keep their pattern.
                    values[x] = DeepSample(light[high], depth.bits, x, r);
                }
                PackSamples(values, depth, out);
                return;
            }
            break;
    }
    // Reached by a type that has neither a case above nor a packing in DepthOf.
    GENICAM_THROW(LogicalErrorException, "no test pattern for pixel type 0x%08X", unsigned(type));
}

}  // namespace

void TestPattern::Prepare(const PatternLayout& layout) {
    // An unchanged layout keeps the rendered image. The test for emptiness covers the first call,
    // when the requested layout might equal the initial m_layout.
    if (layout == m_layout && !m_image.empty())
        return;
    m_layout = layout;
    const uint32_t pixels = layout.width + layout.linePadding;
    m_lineBytes = veltoimpl::LineBytes(layout.pixelType, pixels);

    // Room for whole chroma groups (8 pixels of up to 4 bytes) past the end of the line.
    std::vector<uint8_t> line(size_t(pixels + 8) * 4);
    std::vector<uint8_t> period(m_lineBytes * kRowPeriod);
    const LightTable light = LightTableFor(layout.brightness);
    for (uint32_t r = 0; r < kRowPeriod; ++r) {
        RenderLine(layout.pixelType, r, layout.width, pixels, light, line.data());
        // Rows are rendered into `line` and not straight into `period`, because a last chroma
        // group or sample pair can run past m_lineBytes and, in the last row, past the end of
        // `period`.
        std::memcpy(period.data() + r * m_lineBytes, line.data(), m_lineBytes);
    }
    // The start lines are even and at most 254, so 254 lines beyond the frame height suffice. A
    // height of 1080 needs 1334 lines, and the window starting at 254 ends exactly there.
    const size_t lines = size_t(layout.height) + kRowPeriod - kLinesPerFrameStep;
    m_image.resize(m_lineBytes * lines);
    // Repeats the period down the image and cuts the last copy short: 1334 lines are five periods
    // and 54 lines.
    for (size_t b = 0; b < lines; b += kRowPeriod) {
        const size_t count = std::min<size_t>(kRowPeriod, lines - b);
        std::memcpy(m_image.data() + b * m_lineBytes, period.data(), count * m_lineBytes);
    }
}

void TestPattern::CopyFrame(uint64_t frameNumber, uint8_t* destination) const {
    const size_t firstLine = (frameNumber * kLinesPerFrameStep) % kRowPeriod;
    // A string move, not memcpy: the runtime's memcpy under Wine takes about twice as long for a
    // frame-sized block, and this copy is the emulated camera's whole per-frame work.
    __movsb(destination, m_image.data() + firstLine * m_lineBytes, ImageBytes());
}

}  // namespace veltoimpl
