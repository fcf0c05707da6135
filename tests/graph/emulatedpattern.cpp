/*
 * Computes the picture an emulated camera makes for a frame number and finds the frame number a
 * delivered sample shows. PatternFrame writes the three values SamplesAt gives for a pixel in the
 * byte layout of the camera format. MatchingPatternFrame builds such frames one after another,
 * converts each into the delivered type and compares the bytes. A new pixel format needs both a
 * layout in PatternFrame and an index in FormatIndexOfPixelFormat, as both throw on a name they
 * don't know.
 */
#include "tests/graph/emulatedpattern.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "conversion/formatconverter.h"
#include "platform/dshow/mediatypes.h"

namespace {

// Each frame number moves the pattern on by two rows and the row term wraps at 256, so frame n +
// 128 repeats frame n.
constexpr uint64_t kPatternPeriod = 128;

struct Samples {
    uint8_t c0, c1, c2;
};

// Sum, XOR and difference of the column and the moved row, each kept to 8 bits. For x = 3, y = 1,
// n = 2, r is 5, which gives c0 = 8, c1 = 3 ^ 5 = 6 and c2 = -2 & 0xFF = 254.
Samples SamplesAt(int x, int y, uint64_t n) {
    const int r = static_cast<int>((y + 2 * n) % 256);
    return {static_cast<uint8_t>((x + r) & 0xFF), static_cast<uint8_t>((x & 0xFF) ^ r),
            static_cast<uint8_t>((x - r) & 0xFF)};
}

// `frame` must hold at least stride * height bytes; row 0 becomes row height - 1.
std::vector<uint8_t> RowsReversed(const std::vector<uint8_t>& frame, int32_t stride, int height) {
    std::vector<uint8_t> reversed(frame.size());
    for (int y = 0; y < height; ++y) {
        std::copy_n(&frame[static_cast<size_t>(y) * stride], stride,
                    &reversed[static_cast<size_t>(height - 1 - y) * stride]);
    }
    return reversed;
}

// The two names cameras give the Y0 U Y1 V layout.
bool IsYuyv(const std::string& pixelFormat) {
    return pixelFormat == "YUV422_YUYV_Packed" || pixelFormat == "YCbCr422_8";
}

// The filter colours of an 8-bit Bayer format's top-left 2 x 2 block, row by row; null for
// other formats.
const char* BayerSites(const std::string& pixelFormat) {
    if (pixelFormat == "BayerRG8")
        return "RGGB";
    if (pixelFormat == "BayerBG8")
        return "BGGR";
    if (pixelFormat == "BayerGB8")
        return "GBRG";
    if (pixelFormat == "BayerGR8")
        return "GRBG";
    return nullptr;
}

}  // namespace

std::vector<uint8_t> PatternFrame(const std::string& pixelFormat, int width, int height, uint64_t n) {
    std::vector<uint8_t> frame;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Samples s = SamplesAt(x, y, n);
            if (pixelFormat == "Mono8") {
                frame.push_back(s.c0);
            } else if (const char* sites = BayerSites(pixelFormat)) {
                // Row parity picks the half of the string, column parity the letter: in BayerRG8,
                // x = 1, y = 0 gives index 1, a G, so c1 is stored.
                const char site = sites[(y % 2) * 2 + x % 2];
                frame.push_back(site == 'R' ? s.c0 : site == 'G' ? s.c1 : s.c2);
            } else if (pixelFormat == "BGR8Packed") {
                frame.insert(frame.end(), {s.c2, s.c1, s.c0});
            } else if (pixelFormat == "YUV422Packed") {
                // Two neighbouring pixels share the chroma of the even one: x = 5 reads it from x
                // = 4. The even pixel carries c1, the odd one c2.
                const Samples pair = SamplesAt(x & ~1, y, n);
                frame.insert(frame.end(), {x % 2 == 0 ? pair.c1 : pair.c2, s.c0});
            } else if (IsYuyv(pixelFormat)) {
                const Samples pair = SamplesAt(x & ~1, y, n);
                frame.insert(frame.end(), {s.c0, x % 2 == 0 ? pair.c1 : pair.c2});
            } else {
                throw std::invalid_argument("no pattern for " + pixelFormat);
            }
        }
    }
    return frame;
}

FormatIndex FormatIndexOfPixelFormat(const std::string& pixelFormat) {
    using enum FormatIndex;
    if (pixelFormat == "Mono8")
        return kY800;
    if (pixelFormat == "BayerBG8")
        return kBybg;
    if (pixelFormat == "BayerGB8")
        return kBygb;
    if (pixelFormat == "BayerRG8")
        return kByrg;
    if (pixelFormat == "BayerGR8")
        return kBygr;
    if (pixelFormat == "BGR8Packed")
        return kRgb24;
    if (pixelFormat == "YUV422Packed")
        return kUyvy;
    if (IsYuyv(pixelFormat))
        return kYuy2;
    throw std::invalid_argument("no format index for " + pixelFormat);
}

std::optional<uint64_t> MatchingPatternFrame(const std::string& pixelFormat, int width, int height,
                                             const AM_MEDIA_TYPE& delivered, const std::vector<uint8_t>& bytes) {
    CFormatConverter converter;
    const BITMAPINFOHEADER* header = BitmapHeaderOf(delivered);
    if (!header)
        return std::nullopt;
    const FormatIndex target = converter.IndexFromMediaType(&delivered);
    const FormatIndex source = FormatIndexOfPixelFormat(pixelFormat);
    const auto targetStride = static_cast<int32_t>(converter.GetStride(target, header->biWidth));
    // Sized like the delivered sample, so the comparison covers its full length. Any byte Convert
    // leaves unwritten stays 0 here and must be 0 in `bytes` to match.
    std::vector<uint8_t> expected(bytes.size());
    for (uint64_t n = 0; n < kPatternPeriod; ++n) {
        std::vector<uint8_t> frame = PatternFrame(pixelFormat, width, height, n);
        // The camera's lines end with their last pixel.
        const auto sourceStride = static_cast<int32_t>(frame.size() / height);
        // The camera sends rows top-down; the converter reads RGB rows bottom-up.
        if (!Descriptor(source).isFourcc)
            frame = RowsReversed(frame, sourceStride, height);
        // Only the pixel values differ between rounds, so a failed conversion ends the search.
        if (FAILED(converter.Convert(frame.data(), static_cast<int32_t>(frame.size()), width, height, sourceStride,
                                     source, expected.data(), static_cast<int32_t>(expected.size()), header->biWidth,
                                     header->biHeight, targetStride, target))) {
            return std::nullopt;
        }
        if (expected == bytes)
            return n;
    }
    return std::nullopt;
}
