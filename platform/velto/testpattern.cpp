#include "platform/velto/testpattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/velto/pixeltypes.h"

namespace velto {

namespace {

using namespace Velto;

constexpr uint32_t kRowPeriod = 256;  // r = (y + 2n) mod 256
constexpr uint32_t kLinesPerFrameStep = 2;

struct Samples {
    uint8_t c0, c1, c2;
};

Samples samplesAt(uint32_t x, uint32_t r)
{
    return {uint8_t(x + r), uint8_t((x & 0xFF) ^ r), uint8_t(x - r)};
}

enum class Site { Red, Green, Blue };

// Colour of the filter at (x, y) for a pattern named by its first two sites ("RG": R G / G B).
Site bayerSite(EPixelType type, uint32_t x, uint32_t y)
{
    const bool oddX = x & 1, oddY = y & 1;
    const bool diagonalGreen = (type == PixelType_BayerGR8 || type == PixelType_BayerGB8);
    if (diagonalGreen) {
        if (oddX == oddY)
            return Site::Green;
        const bool redOnEvenLine = type == PixelType_BayerGR8;
        return (oddY ? !redOnEvenLine : redOnEvenLine) ? Site::Red : Site::Blue;
    }
    if (oddX != oddY)
        return Site::Green;
    const bool redFirst = (type == PixelType_BayerRG8 || type == PixelType_BayerRG12);
    return (oddY ? !redFirst : redFirst) ? Site::Red : Site::Blue;
}

uint8_t bayerSample(EPixelType type, uint32_t x, uint32_t r)
{
    const Samples s = samplesAt(x, r);
    switch (bayerSite(type, x, r)) {  // r and y have the same parity
    case Site::Red:
        return s.c0;
    case Site::Green:
        return s.c1;
    case Site::Blue:
        return s.c2;
    }
    return 0;
}

// Light samples (everything but the chroma of the YUV formats) after the brightness factor.
using LightTable = std::array<uint8_t, 256>;

LightTable lightTable(double brightness)
{
    LightTable table;
    for (uint32_t v = 0; v < table.size(); ++v)
        table[v] = uint8_t(std::min(255.0, std::round(v * std::max(brightness, 0.0))));
    return table;
}

void put16(uint8_t*& out, uint32_t value)
{
    *out++ = uint8_t(value);
    *out++ = uint8_t(value >> 8);
}

// One line for pattern row r: `width` pixels of pattern, then `pixels - width` pixels of 0.
// `out` has room for whole chroma groups beyond the line.
void renderLine(EPixelType type, uint32_t r, uint32_t width, uint32_t pixels, const LightTable& light, uint8_t* out)
{
    const auto inImage = [width](uint32_t x) { return x < width; };
    switch (type) {
    case PixelType_Mono8:
        for (uint32_t x = 0; x < pixels; ++x)
            *out++ = inImage(x) ? light[samplesAt(x, r).c0] : 0;
        return;
    case PixelType_Mono10:
    case PixelType_Mono12:
    case PixelType_Mono16: {
        const uint32_t shift = type == PixelType_Mono10 ? 2 : type == PixelType_Mono12 ? 4 : 8;
        for (uint32_t x = 0; x < pixels; ++x)
            put16(out, inImage(x) ? uint32_t(light[samplesAt(x, r).c0]) << shift : 0);
        return;
    }
    case PixelType_BayerGR8:
    case PixelType_BayerRG8:
    case PixelType_BayerGB8:
    case PixelType_BayerBG8:
        for (uint32_t x = 0; x < pixels; ++x)
            *out++ = inImage(x) ? light[bayerSample(type, x, r)] : 0;
        return;
    case PixelType_BayerRG12:
        for (uint32_t x = 0; x < pixels; ++x)
            put16(out, inImage(x) ? uint32_t(light[bayerSample(type, x, r)]) << 4 : 0);
        return;
    case PixelType_RGB8packed:
    case PixelType_BGR8packed:
    case PixelType_RGBA8packed:
    case PixelType_BGRA8packed:
    case PixelType_YUV444packed: {
        const bool blueFirst = type == PixelType_BGR8packed || type == PixelType_BGRA8packed;
        const bool alpha = type == PixelType_RGBA8packed || type == PixelType_BGRA8packed;
        const bool chroma = type == PixelType_YUV444packed;  // U and V carry no light
        for (uint32_t x = 0; x < pixels; ++x) {
            Samples s = inImage(x) ? samplesAt(x, r) : Samples{0, 0, 0};
            s.c0 = light[s.c0];
            if (!chroma) {
                s.c1 = light[s.c1];
                s.c2 = light[s.c2];
            }
            *out++ = blueFirst ? s.c2 : s.c0;
            *out++ = s.c1;
            *out++ = blueFirst ? s.c0 : s.c2;
            if (alpha)
                *out++ = inImage(x) ? 255 : 0;
        }
        return;
    }
    case PixelType_YUV422packed:
    case PixelType_YUV422_YUYV_Packed:
    case PixelType_YCbCr422_8: {
        const bool chromaFirst = type == PixelType_YUV422packed;
        for (uint32_t x = 0; x < pixels; x += 2) {
            const Samples s = inImage(x) ? samplesAt(x, r) : Samples{0, 0, 0};
            const uint8_t y0 = light[s.c0], y1 = inImage(x + 1) ? light[samplesAt(x + 1, r).c0] : 0;
            const uint8_t bytes[4] = {chromaFirst ? s.c1 : y0, chromaFirst ? y0 : s.c1, chromaFirst ? s.c2 : y1,
                                      chromaFirst ? y1 : s.c2};
            std::memcpy(out, bytes, 4);
            out += 4;
        }
        return;
    }
    case PixelType_YUV411packed:
        for (uint32_t x = 0; x < pixels; x += 8) {
            uint8_t y[8];
            for (uint32_t i = 0; i < 8; ++i)
                y[i] = inImage(x + i) ? light[samplesAt(x + i, r).c0] : 0;
            const Samples first = inImage(x) ? samplesAt(x, r) : Samples{0, 0, 0};
            const Samples second = inImage(x + 4) ? samplesAt(x + 4, r) : Samples{0, 0, 0};
            const uint8_t group[12] = {first.c1, y[0], first.c2, y[1], second.c1, y[2],
                                       second.c2, y[3], y[4], y[5], y[6], y[7]};
            std::memcpy(out, group, 12);
            out += 12;
        }
        return;
    case PixelType_Undefined:
        break;
    }
    GENICAM_THROW(LogicalErrorException, "no test pattern for pixel type 0x%08X", unsigned(type));
}

}  // namespace

void TestPattern::prepare(const PatternLayout& layout)
{
    if (layout == m_layout && !m_image.empty())
        return;
    m_layout = layout;
    const uint32_t pixels = layout.width + layout.linePadding;
    m_lineBytes = velto::lineBytes(layout.pixelType, pixels);

    // Room for whole chroma groups (8 pixels of up to 4 bytes) past the end of the line.
    std::vector<uint8_t> line(size_t(pixels + 8) * 4);
    std::vector<uint8_t> period(m_lineBytes * kRowPeriod);
    const LightTable light = lightTable(layout.brightness);
    for (uint32_t r = 0; r < kRowPeriod; ++r) {
        renderLine(layout.pixelType, r, layout.width, pixels, light, line.data());
        std::memcpy(period.data() + r * m_lineBytes, line.data(), m_lineBytes);
    }
    const size_t lines = size_t(layout.height) + kRowPeriod - kLinesPerFrameStep;
    m_image.resize(m_lineBytes * lines);
    for (size_t b = 0; b < lines; b += kRowPeriod) {
        const size_t count = std::min<size_t>(kRowPeriod, lines - b);
        std::memcpy(m_image.data() + b * m_lineBytes, period.data(), count * m_lineBytes);
    }
}

void TestPattern::copyFrame(uint64_t frameNumber, uint8_t* destination) const
{
    const size_t firstLine = (frameNumber * kLinesPerFrameStep) % kRowPeriod;
    std::memcpy(destination, m_image.data() + firstLine * m_lineBytes, imageBytes());
}

}  // namespace velto
