// Convert never reads or writes outside the buffers it is given. Every buffer here is a heap
// block of exactly the size passed, so under AddressSanitizer one byte too far is a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "conversion/formatconverter.h"
#include "conversion/primitives.h"

namespace {

using enum FormatIndex;

// An exactly sized heap buffer, filled with a marker.
struct Buffer {
    explicit Buffer(size_t size, uint8_t fill = 0xEE) : size(size), bytes(new uint8_t[size]) {
        std::fill_n(bytes.get(), size, fill);
    }
    bool Untouched(uint8_t fill = 0xEE) const {
        return std::all_of(bytes.get(), bytes.get() + size, [fill](uint8_t b) { return b == fill; });
    }
    size_t size;
    std::unique_ptr<uint8_t[]> bytes;
};

struct Request {
    const char* what;
    FormatIndex srcIndex;
    int32_t width, srcHeight, srcStride, srcSize;
    FormatIndex dstIndex;
    int32_t dstWidth, dstHeight, dstStride, dstSize;
};

// With a negative stride the pointer names the highest row, the last one in the buffer.
uint8_t* DestinationPointer(Buffer& dst, int32_t stride) {
    return dst.bytes.get() + (stride < 0 ? dst.size - static_cast<size_t>(-stride) : 0);
}

void PrintTo(const Request& r, std::ostream* out) {
    *out << r.what;
}

// Requests that pass the basic checks (sizes cover |height| x |stride|) but that no conversion
// can carry out inside the buffers: most would read or write past them.
const Request kOutOfBounds[] = {
    {"source taller than the destination", kRgb24, 16, 8, 48, 8 * 48, kRgb24, 16, 4, 48, 4 * 48},
    {"source taller, flipped upward past the start", kY800, 16, 4, 16, 64, kRgb24, 16, 2, 48, 2 * 48},
    {"source wider than the destination", kUyvy, 16, 4, 32, 4 * 32, kRgb24, 8, 4, 24, 4 * 24},
    {"source stride below a row", kRgb24, 16, 4, 24, 4 * 24, kY800, 16, 4, 16, 64},
    {"Y41P source stride below a row", kY41p, 16, 4, 23, 4 * 23, kUyvy, 16, 4, 32, 4 * 32},
    {"Bayer source stride below a row", kBybg, 16, 4, 15, 4 * 15, kRgb24, 16, 4, 48, 4 * 48},
    {"destination stride below a row", kY800, 16, 4, 16, 64, kRgb24, 16, 4, 24, 4 * 24},
    {"copy into a narrower stride", kUyvy, 16, 4, 32, 4 * 32, kYuy2, 16, 4, 16, 4 * 16},
    {"planar source smaller than its planes", kYv12, 16, 4, 1, 4, kY800, 16, 4, 16, 64},
    {"planar source larger stride but short", kI420, 16, 4, 16, 64, kRgb24, 16, 4, 48, 4 * 48},
    {"planar destination smaller than its planes", kRgb24, 16, 4, 48, 4 * 48, kYv12, 16, 4, 16, 64},
    {"planar destination narrower than the source", kY800, 16, 4, 16, 64, kI420, 8, 4, 12, 48},
    {"planar destination upward with a negative height", kRgb24, 16, 4, 48, 4 * 48, kYv12, 16, -4, -24, 96},
    {"planar destination upward, planes longer than its rows", kRgb24, 16, 4, 48, 4 * 48, kI420, 16, 4, -20, 96},
    {"negative source stride", kY800, 16, 4, -16, 64, kY800, 16, 4, 16, 64},
    {"negative source height", kY800, 16, -4, 16, 64, kRgb24, 16, 4, 48, 4 * 48},
};

class ConvertBounds : public ::testing::TestWithParam<Request> {
protected:
    CFormatConverter m_converter;
};

TEST_P(ConvertBounds, IsRejectedWithoutTouchingTheDestination) {
    const Request& r = GetParam();
    const Buffer src(static_cast<size_t>(r.srcSize), 0x55);
    Buffer dst(static_cast<size_t>(r.dstSize));
    uint8_t* dstPointer = DestinationPointer(dst, r.dstStride);
    EXPECT_EQ(m_converter.Convert(src.bytes.get(), r.srcSize, r.width, r.srcHeight, r.srcStride, r.srcIndex, dstPointer,
                                  r.dstSize, r.dstWidth, r.dstHeight, r.dstStride, r.dstIndex),
              E_INVALIDARG);
    EXPECT_TRUE(dst.Untouched());
}

INSTANTIATE_TEST_SUITE_P(Geometries, ConvertBounds, ::testing::ValuesIn(kOutOfBounds),
                         [](const ::testing::TestParamInfo<Request>& info) {
                             std::string name = info.param.what;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

void ConvertIntoExactBuffers(CFormatConverter& converter, FormatIndex s, FormatIndex t, int32_t width, int32_t level) {
    const int32_t height = 6;
    const bool planarSource = Descriptor(s).isPlanar;
    // Packed sources come as a camera sends them: each row ends with the byte of its last pixel.
    const int32_t srcStride =
        planarSource ? width : static_cast<int32_t>(PackedRowBytes(Descriptor(s).bitsPerPixel, width));
    const int32_t srcSize = planarSource ? width * height + 2 * (width / 2) * (height / 2) : srcStride * height;
    const int32_t dstWidth = static_cast<int32_t>(RoundWidth(Descriptor(t), width));
    const int32_t dstStride = static_cast<int32_t>(converter.GetStride(t, dstWidth));
    const auto bitCount = static_cast<uint16_t>(Descriptor(t).bitsPerPixel);
    const int32_t dstSize = static_cast<int32_t>(ImageSizeOf(Descriptor(t), dstWidth, height, bitCount));
    // BI_RGB sources also with top-down rows (a negative height).
    std::vector<int32_t> srcHeights = {height};
    if (!Descriptor(s).isFourcc) {
        srcHeights.push_back(-height);
    }
    for (int32_t srcHeight : srcHeights) {
        for (int32_t dstHeight : {height, -height}) {
            const Buffer src(static_cast<size_t>(srcSize), 0x55);
            Buffer dst(static_cast<size_t>(dstSize));
            const HRESULT hr = converter.Convert(src.bytes.get(), srcSize, width, srcHeight, srcStride, s,
                                                 dst.bytes.get(), dstSize, dstWidth, dstHeight, dstStride, t);
            // Width 1 is below some chains' minimum; then nothing is written.
            EXPECT_TRUE(hr == S_OK || (hr == E_FAIL && width == 1 && dst.Untouched()))
                << Descriptor(s).name << " -> " << Descriptor(t).name << " width " << width << " level " << level
                << " heights " << srcHeight << ", " << dstHeight << " hr " << hr;
        }
    }
}

// What the pins do: a same-format copy with equal geometry, and a conversion into a sample of
// the negotiated size, whose width may be rounded up.
TEST(ConvertBoundsAccepted, TheSystemsOwnRequests) {
    CFormatConverter converter;
    const Request accepted[] = {
        {"camera copy", kUyvy, 41, 6, 84, 6 * 84, kUyvy, 41, 6, 84, 6 * 84},
        {"RGB24 641 into 644", kRgb24, 641, 4, 1923, 4 * 1923, kRgb24, 644, 4, 1932, 4 * 1932},
        {"grey 641 into RGB24 644", kY800, 641, 4, 641, 4 * 641, kRgb24, 644, 4, 1932, 4 * 1932},
        {"UYVY 641 into YV12 642", kUyvy, 641, 4, 1282, 4 * 1282, kYv12, 642, 4, 963, 4 * 963},
        {"RGB24 641 into I420 642 top-down request", kRgb24, 641, 4, 1923, 4 * 1923, kI420, 642, -4, 963, 4 * 963},
        {"Bayer 641 into RGB32 641", kBygr, 641, 4, 644, 4 * 644, kRgb32, 641, 4, 2564, 4 * 2564},
        {"grey into RGB24 upward", kY800, 16, 4, 16, 64, kRgb24, 16, 4, -48, 4 * 48},
        {"RGB24 into YV12 upward", kRgb24, 16, 4, 48, 4 * 48, kYv12, 16, 4, -24, 96},
    };
    for (const Request& r : accepted) {
        const Buffer src(static_cast<size_t>(r.srcSize), 0x55);
        Buffer dst(static_cast<size_t>(r.dstSize));
        uint8_t* dstPointer = DestinationPointer(dst, r.dstStride);
        EXPECT_EQ(converter.Convert(src.bytes.get(), r.srcSize, r.width, r.srcHeight, r.srcStride, r.srcIndex,
                                    dstPointer, r.dstSize, r.dstWidth, r.dstHeight, r.dstStride, r.dstIndex),
                  S_OK)
            << r.what;
        EXPECT_FALSE(dst.Untouched()) << r.what;
    }
}

// Every supported cell at odd widths from rows without padding into exactly sized, rounded-up
// destinations, both row orders, at every dispatch level the processor runs: nothing is read or
// written outside.
TEST(ConvertBoundsAccepted, EveryCellAtAnOddWidthStaysInside) {
    CFormatConverter converter;
    for (int32_t level = 0; level <= prim::ProcessorLevel(); ++level) {
        const prim::ScopedDispatchLevel atLevel(level);
        for (int32_t width : {1, 3, 13, 37}) {
            for (FormatIndex s : kEveryFormat) {
                for (FormatIndex t : kEveryFormat) {
                    if (converter.CanConvert(s, t)) {
                        ConvertIntoExactBuffers(converter, s, t, width, level);
                    }
                }
            }
        }
    }
}

}  // namespace
