/*
 * Works out, one pixel at a time, the bytes a conversion between two pixel formats is expected to
 * give. Convert describes both formats, then either copies whole rows or has Read unpack the
 * source into a Picture of separate int planes, which Write packs into the target through a
 * Sampler. Sources with deeper samples are first narrowed to an 8-bit frame and converted again,
 * unless the target is 16-bit grey. The Sampler also records whether a colour formula was used,
 * and Convert reads that flag once Write has finished. Reads and writes of packed bytes on the
 * Picture path are bounds-checked and throw.
 */
#include "tests/conversion/pixelmodel.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace model {

namespace {

// Format rows, as the rest of the system numbers them.
// clang-format off
enum : int32_t {
    UYVY = 0, UYNV, Y422, YUY2, YUYV, YUNV, YVYU, YV12, I420, IYUV, NV12, Y41P,
    // BYBG to BYGR must stay consecutive and in the order of kBayerPatterns, because Narrowed
    // forms the 8-bit Bayer format as BYBG plus the pattern's index.
    RGB32, ARGB32, RGB24, Y800, Y8, GREY, RGB8, BYBG, BYGB, BYRG, BYGR, DKBY,
    // Each Bayer depth takes four consecutive values, one per pattern, which is why the next name
    // is set 4 further on. Counting from UYVY = 0, BAYER10 is 31, BAYER12 is 35 and BAYER16 is 39.
    Y16, Y10, Y12, Y10P, Y12P, Y10G, Y12G, BAYER10, BAYER12 = BAYER10 + 4, BAYER16 = BAYER12 + 4,
    BAYER10P = BAYER16 + 4, BAYER12P = BAYER10P + 4, RGB8PACKED = BAYER12P + 4, RGBA8PACKED,
};
// clang-format on

// Camera layouts above 8 bits and in R, G, B order are read into one of the 8-bit ones
// (`Layout::Deep`); Gray16 is 16-bit grey.
enum class Layout { Uyvy, Yuy2, Yvyu, Yv12, I420, Y41p, Bgra, Bgr, Gray, Palette, Bayer, Gray16, Deep };

// How a deeper layout stores its samples.
enum class Packing { None, Words, BitStream, Pairs };

// What the model knows of a format number. Formats that are only aliases of each other give equal
// descriptions, so Convert can tell a plain copy by comparing layout and pattern.
struct Format {
    Layout layout;
    bool topDown;              // FOURCC formats; the BI_RGB ones are bottom-up for a positive height
    // Null for formats without a mosaic, so it has to be tested before it is made into a
    // std::string.
    const char* bayerPattern;  // top-left 2 x 2 block, row by row
    int bits = 8;
    Packing packing = Packing::None;
};

// The four Bayer patterns in the order of their rows.
const char* const kBayerPatterns[4] = {"BGGR", "GBRG", "RGGB", "GRBG"};

// Turns a format number into its description. A number without a case, NV12 among them, throws
// instead of falling back to some default layout.
Format Describe(int32_t format) {
    if (format >= BAYER10 && format < RGB8PACKED) {
        static const struct {
            int bits;
            Packing packing;
        } kKinds[] = {{10, Packing::Words},
                      {12, Packing::Words},
                      {16, Packing::Words},
                      {10, Packing::BitStream},
                      {12, Packing::BitStream}};
        // The offset from BAYER10 splits into a depth (divide by 4) and a pattern (remainder). For
        // 37 the offset is 6: kind 1 is 12-bit words, and pattern 2 is RGGB.
        const auto kind = kKinds[(format - BAYER10) / 4];
        return {Layout::Deep, true, kBayerPatterns[(format - BAYER10) % 4], kind.bits, kind.packing};
    }
    switch (format) {
        case Y16:
            return {Layout::Gray16, true, nullptr, 16, Packing::Words};
        case Y10:
            return {Layout::Deep, true, nullptr, 10, Packing::Words};
        case Y12:
            return {Layout::Deep, true, nullptr, 12, Packing::Words};
        case Y10P:
            return {Layout::Deep, true, nullptr, 10, Packing::BitStream};
        case Y12P:
            return {Layout::Deep, true, nullptr, 12, Packing::BitStream};
        case Y10G:
            return {Layout::Deep, true, nullptr, 10, Packing::Pairs};
        case Y12G:
            return {Layout::Deep, true, nullptr, 12, Packing::Pairs};
        case RGB8PACKED:
        case RGBA8PACKED:
            // Packing stays None here, and that is how IsDeeperSample tells these 8-bit R-first
            // formats from the ones with deeper samples, although both are Layout::Deep.
            return {Layout::Deep, true, nullptr};
        default:
            break;
    }
    switch (format) {
        case UYVY:
        case UYNV:
        case Y422:
            return {Layout::Uyvy, true, nullptr};
        case YUY2:
        case YUYV:
        case YUNV:
            return {Layout::Yuy2, true, nullptr};
        case YVYU:
            return {Layout::Yvyu, true, nullptr};
        case YV12:
            return {Layout::Yv12, true, nullptr};
        case I420:
        case IYUV:
            return {Layout::I420, true, nullptr};
        case Y41P:
            return {Layout::Y41p, true, nullptr};
        case RGB32:
        case ARGB32:
            return {Layout::Bgra, false, nullptr};
        case RGB24:
            return {Layout::Bgr, false, nullptr};
        case Y800:
        case Y8:
        case GREY:
            return {Layout::Gray, true, nullptr};
        case RGB8:
            return {Layout::Palette, false, nullptr};
        case BYBG:
        case DKBY:
            return {Layout::Bayer, true, "BGGR"};
        case BYGB:
            return {Layout::Bayer, true, "GBRG"};
        case BYRG:
            return {Layout::Bayer, true, "RGGB"};
        case BYGR:
            return {Layout::Bayer, true, "GRBG"};
        default:
            throw std::invalid_argument("format " + std::to_string(format) + " has no model");
    }
}

bool IsPlanar(Layout l) {
    return l == Layout::Yv12 || l == Layout::I420;
}

// Which decoder constants a YUV source's conversions to RGB use.
enum class Decoder { None, Uyvy, Yuy2, I420 };

// One frame as pictures: rows top to bottom as the source stores them.
struct Picture {
    // The kind decides what c0 to c2 mean, so code must check it before reading them; for Rgb the
    // order is blue, green, red.
    enum class Kind { Yuv, Rgb, Gray } kind = Kind::Yuv;
    int32_t width = 0, height = 0;
    // Yuv: y, u, v per pixel (u, v those covering the pixel); Rgb: b, g, r, a; Gray: y.
    std::vector<int> c0, c1, c2, c3;
    Decoder decoder = Decoder::None;
    bool grayFromPalette = false;
    bool keepsAlpha = false;  // R, G, B, A sources keep their alpha in 32-bit RGB
    // Grey of a deeper source: every sample at full depth, and that depth.
    std::vector<int> deep;
    int bits = 8;
    // Planes are packed at `width` ints per row, whatever the stride of the frame was. There is no
    // bounds check, so callers keep x and y inside the picture.
    int& At(std::vector<int>& plane, int x, int y) { return plane[static_cast<size_t>(y) * width + x]; }
    int At(const std::vector<int>& plane, int x, int y) const { return plane[static_cast<size_t>(y) * width + x]; }
};

int Clamp(int v) {
    return std::clamp(v, 0, 255);
}

struct Rgb {
    int r, g, b;
};

// Fixed-point YUV to RGB with 16 fraction bits. The three sets differ slightly in factors and
// mainly in the constant added before the shift, so the same YUV can give results that differ by
// one. The shift of a negative sum rounds down, and Clamp then brings it to 0.
Rgb Decode(Decoder decoder, int y, int u, int v) {
    const int du = u - 128, dv = v - 128;
    switch (decoder) {
        case Decoder::Uyvy:
            return {Clamp((76282 * (y - 16) + 104593 * dv + 32768) >> 16),
                    Clamp((76282 * (y - 16) - 25689 * du - 53279 * dv + 32768) >> 16),
                    Clamp((76282 * (y - 16) + 132184 * du + 32768) >> 16)};
        case Decoder::Yuy2:
            // This set subtracts a little where the others add a half, so it rounds down. For y =
            // 235 and u = v = 128, 76284 * 219 - 57 = 16706139, which gives 254; the other two
            // sets give 255.
            return {Clamp((76284 * (y - 16) + 104595 * dv - 57) >> 16),
                    Clamp((76284 * (y - 16) - 25690 * du - 53281 * dv - 14) >> 16),
                    Clamp((76284 * (y - 16) + 132186 * du - 13) >> 16)};
        case Decoder::I420:
            return {Clamp((76284 * (y - 16) + 104595 * dv + 32768) >> 16),
                    Clamp((76284 * (y - 16) - 25690 * du - 53281 * dv + 32768) >> 16),
                    Clamp((76284 * (y - 16) + 132186 * du + 32768) >> 16)};
        case Decoder::None:
            break;
    }
    throw std::logic_error("no decoder");
}

int EncodeLuma(int b, int g, int r) {
    // Maps 0..255 to the 16..235 luma range, rounding to nearest. White: 56296 * 255 + 32768 =
    // 14388248, shifted right by 16 is 219, plus 16 is 235.
    return 16 + ((6423 * b + 33030 * g + 16843 * r + 32768) >> 16);
}

// Chroma of the sums over 2^(shift - 16) pixels, as the low byte of a folded sum.
int EncodeCb(int sb, int sg, int sr, int shift) {
    // Indexed by shift - 16, one constant per pixel count of 1, 2 or 4, so shift must be 16 to 18.
    // Each is 128 units of the result less an eighth of a unit, which leaves a small upward
    // rounding.
    const int folded[] = {8380416, 16760832, 33521664};
    // The offset of 128 is subtracted, not added, and the cast to a byte makes the two equal
    // modulo 256. The weights sum to zero, so two grey pixels leave -16760832, which shifted by 17
    // is -128 and becomes 128. Two pure blue pixels (sb = 510) give -2088132, then -16, then 240.
    return static_cast<uint8_t>((28770 * sb - 19071 * sg - 9699 * sr - folded[shift - 16]) >> shift);
}
int EncodeCr(int sb, int sg, int sr, int shift) {
    const int folded[] = {8380416, 16760832, 33521664};
    return static_cast<uint8_t>((28770 * sr - 24117 * sg - 4653 * sb - folded[shift - 16]) >> shift);
}

int GrayOf(int b, int g, int r) {
    // The weights sum to 4096, so equal b, g and r come back unchanged. There is no rounding term:
    // other results are cut off, not rounded.
    return (1225 * r + 2404 * g + 467 * b) >> 12;
}

const uint8_t& ByteAt(const Frame& f, size_t offset) {
    // A wrong offset or a frame that is too small ends in an exception here, not in a read past
    // the vector.
    if (offset >= f.bytes.size()) {
        throw std::out_of_range("model read outside the frame");
    }
    return f.bytes[offset];
}

// Offsets of the 4:2:0 planes at luma stride `stride`.
struct PlaneOffsets {
    size_t cb, cr, chromaStride;
};
// The planes follow each other without gaps, and YV12 and I420 differ only in which chroma plane
// comes first. With stride 34 and 14 rows the luma takes 476 bytes and each chroma plane 17 * 7 =
// 119, so the chroma planes start at 476 and 595: Cb first for I420, Cr first for YV12.
PlaneOffsets PlanesOf(Layout l, int32_t stride, int32_t rows) {
    const size_t lumaBytes = static_cast<size_t>(stride) * rows;
    const size_t chromaBytes = static_cast<size_t>(stride / 2) * (rows / 2);
    const size_t second = lumaBytes, third = lumaBytes + chromaBytes;
    return l == Layout::Yv12 ? PlaneOffsets{third, second, static_cast<size_t>(stride / 2)}
                             : PlaneOffsets{second, third, static_cast<size_t>(stride / 2)};
}

char BayerColour(const char* pattern, int x, int y) {
    // The 2 x 2 block repeats over the frame. For GRBG, (1, 0) is index 1, an R, and (0, 1) is
    // index 2, a B.
    return pattern[(y % 2) * 2 + (x % 2)];
}

// Bilinear demosaic: each inner pixel keeps its own sample and averages the missing two colours
// from its 3 x 3 neighbourhood.
Picture Demosaic(const Frame& f, const char* pattern) {
    Picture p;
    p.kind = Picture::Kind::Rgb;
    p.width = f.width;
    p.height = f.height;
    const size_t n = static_cast<size_t>(f.width) * f.height;
    p.c0.assign(n, 0), p.c1.assign(n, 0), p.c2.assign(n, 0), p.c3.assign(n, 255);
    auto s = [&](int x, int y) { return int{ByteAt(f, static_cast<size_t>(y) * f.stride + x)}; };
    // The outermost rows and columns lack neighbours and are skipped, so they stay at the assigned
    // 0, 0, 0 with alpha 255. A frame under 3 pixels in either direction is black throughout.
    for (int y = 1; y < f.height - 1; ++y) {
        for (int x = 1; x < f.width - 1; ++x) {
            int value[3] = {};  // indexed 'B', 'G', 'R' -> 0, 1, 2
            auto slot = [](char c) { return c == 'B' ? 0 : c == 'G' ? 1 : 2; };
            const char site = BayerColour(pattern, x, y);
            value[slot(site)] = s(x, y);
            if (site == 'G') {
                // At a green site the left and right neighbours share one colour and those above
                // and below share the other. Looking up x + 1 is enough, as the pattern has period
                // 2. Halves round up: 10 and 13 give 12.
                value[slot(BayerColour(pattern, x + 1, y))] = (s(x - 1, y) + s(x + 1, y) + 1) >> 1;
                value[slot(BayerColour(pattern, x, y + 1))] = (s(x, y - 1) + s(x, y + 1) + 1) >> 1;
            } else {
                // At a red or blue site the four direct neighbours are green and the four diagonal
                // ones hold the remaining colour; adding 2 before the shift rounds to nearest.
                value[1] = (s(x, y - 1) + s(x, y + 1) + s(x - 1, y) + s(x + 1, y) + 2) >> 2;
                value[slot(BayerColour(pattern, x + 1, y + 1))] =
                    (s(x - 1, y - 1) + s(x + 1, y - 1) + s(x - 1, y + 1) + s(x + 1, y + 1) + 2) >> 2;
            }
            p.At(p.c0, x, y) = value[0];
            p.At(p.c1, x, y) = value[1];
            p.At(p.c2, x, y) = value[2];
        }
    }
    return p;
}

// Sample x of row y of a deeper layout, at full depth, from the layout's own description.
int DeepSample(const Frame& f, const Format& fmt, int x, int y) {
    const size_t row = static_cast<size_t>(y) * f.stride;
    const int lowBits = fmt.bits - 8;
    switch (fmt.packing) {
        case Packing::Words:
            // Low byte first. The remainder drops bits above the sample's depth, so bytes 255, 255
            // read as 1023 at 10 bits.
            return (ByteAt(f, row + 2 * x) + 256 * ByteAt(f, row + 2 * x + 1)) % (1 << fmt.bits);
        case Packing::BitStream: {
            int value = 0;
            for (int i = 0; i < fmt.bits; ++i) {
                // Samples follow each other with no gaps, lowest bit first, and may straddle
                // bytes. At 10 bits sample 3 covers bits 30 to 39: its low two bits are the top of
                // byte 3, its high eight are byte 4.
                const size_t bit = static_cast<size_t>(x) * fmt.bits + i;
                value += ((ByteAt(f, row + bit / 8) >> (bit % 8)) & 1) << i;
            }
            return value;
        }
        case Packing::Pairs: {
            // Two samples share three bytes: the outer bytes hold the top 8 bits of the even and
            // the odd sample, the middle one their low bits, even sample in the low nibble. At 10
            // bits only the low two bits of a nibble count: bytes 200 and 7 give 200 * 4 + 7 % 4 =
            // 803 for the even sample.
            const size_t pair = row + 3 * (x / 2);
            const int lowNibble = x % 2 ? ByteAt(f, pair + 1) / 16 : ByteAt(f, pair + 1) % 16;
            return ByteAt(f, pair + 2 * (x % 2)) * (1 << lowBits) + lowNibble % (1 << lowBits);
        }
        case Packing::None:
            break;
    }
    throw std::logic_error("not a deeper layout");
}

// A deeper source as its 8-bit counterpart: grey or raw Bayer of the samples' top 8 bits.
Frame Narrowed(const Frame& f, const Format& fmt) {
    // The narrowed frame has no row padding, so its stride is its width. It stays Y800 unless the
    // loop below finds a Bayer pattern.
    Frame narrow{Y800, f.width, f.height, f.width, {}};
    for (int32_t row = 0; row < 4 && fmt.bayerPattern; ++row) {
        if (std::string(kBayerPatterns[row]) == fmt.bayerPattern) {
            narrow.format = BYBG + row;
        }
    }
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            // Keeps the top 8 bits without rounding: 803 at 10 bits becomes 200.
            narrow.bytes.push_back(static_cast<uint8_t>(DeepSample(f, fmt, x, y) >> (fmt.bits - 8)));
        }
    }
    return narrow;
}

bool IsDeeperSample(const Format& fmt) {
    return fmt.packing != Packing::None;
}

// A deeper grey source for 16-bit grey (its samples at full depth), or an R-first one as B, G, R.
Picture ReadDeep(const Frame& f, const Format& fmt) {
    Picture p;
    p.width = f.width, p.height = f.height;
    if (IsDeeperSample(fmt)) {
        // Only `deep` is filled for these sources and c0 to c3 stay empty, so the picture serves
        // Sampler::Gray16 alone. Convert ensures this by narrowing for every other target.
        p.kind = Picture::Kind::Gray;
        p.bits = fmt.bits;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                p.deep.push_back(DeepSample(f, fmt, x, y));
            }
        }
        return p;
    }
    const bool alpha = f.format == RGBA8PACKED;
    const int bytes = alpha ? 4 : 3;
    p.kind = Picture::Kind::Rgb;
    p.keepsAlpha = alpha;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const size_t px = static_cast<size_t>(y) * f.stride + bytes * x;
            // The bytes are stored R, G, B, so they are swapped into the planes' blue, green, red
            // order.
            p.c0.push_back(ByteAt(f, px + 2)), p.c1.push_back(ByteAt(f, px + 1)), p.c2.push_back(ByteAt(f, px));
            p.c3.push_back(alpha ? ByteAt(f, px + 3) : 255);
        }
    }
    return p;
}

// Unpacks a frame into planes in stored row order; flipping is left to Write. Deeper and Bayer
// layouts go to their own readers first, so the switches below handle the rest.
Picture Read(const Frame& f) {
    const Format fmt = Describe(f.format);
    if (fmt.layout == Layout::Deep || fmt.layout == Layout::Gray16) {
        return ReadDeep(f, fmt);
    }
    if (fmt.layout == Layout::Bayer) {
        return Demosaic(f, fmt.bayerPattern);
    }
    Picture p{};
    p.width = f.width;
    p.height = f.height;
    const size_t n = static_cast<size_t>(f.width) * f.height;
    p.c0.assign(n, 0), p.c1.assign(n, 0), p.c2.assign(n, 0), p.c3.assign(n, 255);
    auto row = [&](int y) { return static_cast<size_t>(y) * f.stride; };
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            int& c0 = p.At(p.c0, x, y);
            int& c1 = p.At(p.c1, x, y);
            int& c2 = p.At(p.c2, x, y);
            int& c3 = p.At(p.c3, x, y);
            // Start of the 4 bytes that two pixels share in the 4:2:2 layouts. For x = 5 it is 8
            // bytes into the row, and UYVY luma is then at 8 + 1 + 2 = 11.
            const size_t pair = row(y) + 4 * (x / 2);
            switch (fmt.layout) {
                case Layout::Uyvy:
                    c0 = ByteAt(f, pair + 1 + 2 * (x % 2)), c1 = ByteAt(f, pair), c2 = ByteAt(f, pair + 2);
                    break;
                case Layout::Yuy2:
                    c0 = ByteAt(f, pair + 2 * (x % 2)), c1 = ByteAt(f, pair + 1), c2 = ByteAt(f, pair + 3);
                    break;
                case Layout::Yvyu:
                    c0 = ByteAt(f, pair + 2 * (x % 2)), c1 = ByteAt(f, pair + 3), c2 = ByteAt(f, pair + 1);
                    break;
                case Layout::Y41p: {
                    static const int kLuma[8] = {1, 3, 5, 7, 8, 9, 10, 11};
                    // Eight pixels share 12 bytes, with one chroma pair for each four pixels. For
                    // x = 13 the group starts at 12, luma is at 12 + 9 = 21, and the second half's
                    // u and v are at 16 and 18.
                    const size_t group = row(y) + 12 * (x / 8);
                    const int half = (x % 8) / 4;
                    c0 = ByteAt(f, group + kLuma[x % 8]);
                    c1 = ByteAt(f, group + 4 * half);
                    c2 = ByteAt(f, group + 2 + 4 * half);
                    break;
                }
                case Layout::Yv12:
                case Layout::I420: {
                    // Planar frames are addressed by width, not by the frame's stride, here as in
                    // Write and FrameSize. Each chroma sample is repeated for the 2 x 2 pixels it
                    // covers.
                    const PlaneOffsets planes = PlanesOf(fmt.layout, f.width, f.height);
                    const size_t chroma = (y / 2) * planes.chromaStride + x / 2;
                    c0 = ByteAt(f, static_cast<size_t>(y) * f.width + x);
                    c1 = ByteAt(f, planes.cb + chroma);
                    c2 = ByteAt(f, planes.cr + chroma);
                    break;
                }
                case Layout::Bgra:
                    c3 = ByteAt(f, row(y) + 4 * x + 3);
                    [[fallthrough]];
                case Layout::Bgr: {
                    const size_t px = row(y) + (fmt.layout == Layout::Bgra ? 4 : 3) * x;
                    c0 = ByteAt(f, px), c1 = ByteAt(f, px + 1), c2 = ByteAt(f, px + 2);
                    break;
                }
                case Layout::Gray:
                case Layout::Palette:
                    c0 = ByteAt(f, row(y) + x);
                    break;
                case Layout::Bayer:
                case Layout::Gray16:
                case Layout::Deep:
                    break;  // read by Demosaic and ReadDeep
            }
        }
    }
    switch (fmt.layout) {
        case Layout::Uyvy:
        case Layout::Yvyu:
            // YVYU differs from YUY2 only in byte order but takes the UYVY constants, while Y41P
            // takes those of YUY2.
            p.kind = Picture::Kind::Yuv, p.decoder = Decoder::Uyvy;
            break;
        case Layout::Yuy2:
        case Layout::Y41p:
            p.kind = Picture::Kind::Yuv, p.decoder = Decoder::Yuy2;
            break;
        case Layout::Yv12:
        case Layout::I420:
            p.kind = Picture::Kind::Yuv, p.decoder = Decoder::I420;
            break;
        case Layout::Bgra:
        case Layout::Bgr:
            p.kind = Picture::Kind::Rgb;
            break;
        case Layout::Gray:
            p.kind = Picture::Kind::Gray;
            break;
        case Layout::Palette:
            p.kind = Picture::Kind::Gray, p.grayFromPalette = true;
            break;
        case Layout::Bayer:
        case Layout::Gray16:
        case Layout::Deep:
            break;
    }
    return p;
}

// What a target needs of the picture: luma per pixel, chroma per chroma unit (given by its
// top-left pixel and its width and height in pixels), or colour per pixel.
struct Sampler {
    // A reference, so the picture must outlive the sampler.
    const Picture& p;
    // Set by any method that runs a colour formula and not cleared again; values passed through
    // unchanged leave it false.
    bool arithmetic = false;

    int Luma(int x, int y) {
        if (p.kind == Picture::Kind::Rgb) {
            arithmetic = true;
            return EncodeLuma(p.At(p.c0, x, y), p.At(p.c1, x, y), p.At(p.c2, x, y));
        }
        return p.At(p.c0, x, y);
    }
    // Cb and Cr of the unit starting at (x, y), `cols` x `rows` pixels summed.
    std::pair<int, int> Chroma(int x, int y, int cols, int rows) {
        if (p.kind == Picture::Kind::Gray) {
            return {128, 128};
        }
        if (p.kind == Picture::Kind::Yuv) {
            // YUV sources are not averaged: the top-left pixel's chroma stands for the whole unit.
            // Going from 4:2:2 to 4:2:0 therefore ignores the chroma of every odd row.
            return {p.At(p.c1, x, y), p.At(p.c2, x, y)};
        }
        arithmetic = true;
        int sb = 0, sg = 0, sr = 0;
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < cols; ++i) {
                sb += p.At(p.c0, x + i, y + j), sg += p.At(p.c1, x + i, y + j), sr += p.At(p.c2, x + i, y + j);
            }
        }
        // The shift also divides by the pixel count: 18 for the four pixels of a 2 x 2 unit, 17
        // for the two of a 2 x 1 unit.
        const int shift = cols * rows == 4 ? 18 : 17;
        return {EncodeCb(sb, sg, sr, shift), EncodeCr(sb, sg, sr, shift)};
    }
    Rgb Colour(int x, int y) {
        switch (p.kind) {
            case Picture::Kind::Rgb:
                return {p.At(p.c2, x, y), p.At(p.c1, x, y), p.At(p.c0, x, y)};
            case Picture::Kind::Gray:
                return {p.At(p.c0, x, y), p.At(p.c0, x, y), p.At(p.c0, x, y)};
            case Picture::Kind::Yuv:
                arithmetic = true;
                return Decode(p.decoder, p.At(p.c0, x, y), p.At(p.c1, x, y), p.At(p.c2, x, y));
        }
        return {};
    }
    int Gray(int x, int y) {
        if (p.kind == Picture::Kind::Rgb) {
            arithmetic = true;
            return GrayOf(p.At(p.c0, x, y), p.At(p.c1, x, y), p.At(p.c2, x, y));
        }
        return p.At(p.c0, x, y);
    }
    // Only an identity copy keeps a source's alpha; everything else is opaque, except that
    // Y800 spreads its grey into all four bytes.
    int Alpha(int x, int y) {
        if (p.keepsAlpha) {
            return p.At(p.c3, x, y);
        }
        return p.kind == Picture::Kind::Gray && !p.grayFromPalette ? p.At(p.c0, x, y) : 255;
    }
    // 16-bit grey: the sample times 2^(16 - bits), plus its top bits again below.
    int Gray16(int x, int y) {
        if (p.deep.empty()) {
            throw std::logic_error("16-bit grey needs a deeper grey source");
        }
        const int v = p.At(p.deep, x, y);
        // Repeating the top bits below spreads the range to the full 16 bits. At 10 bits, 1023 *
        // 64 + (1023 >> 4) = 65472 + 63 = 65535. At 16 bits the factor is 1 and the added part is
        // 0, so the sample is unchanged.
        return v * (1 << (16 - p.bits)) + (v >> (2 * p.bits - 16));
    }
};

// Packs the picture into `out`, asking the sampler for each value. Bytes it does not put, such as
// row padding, keep what `out` held before.
void Write(Sampler& s, const Format& fmt, const Frame& target, std::vector<uint8_t>& out, bool flip) {
    const Picture& p = s.p;
    auto put = [&](size_t offset, int value) {
        if (offset >= out.size()) {
            throw std::out_of_range("model write outside the frame");
        }
        out[offset] = static_cast<uint8_t>(value);
    };
    const int rows = std::abs(target.height);
    if (IsPlanar(fmt.layout)) {
        const int32_t stride = target.width;
        const PlaneOffsets planes = PlanesOf(fmt.layout, stride, rows);
        for (int y = 0; y < p.height; ++y) {
            // A flip mirrors the row within the target's own height, and each plane is mirrored by
            // itself. With 14 rows, picture row 0 goes to luma row 13 and, below, to chroma row 6.
            const int memoryRow = flip ? rows - 1 - y : y;
            for (int x = 0; x < p.width; ++x) {
                put(static_cast<size_t>(memoryRow) * stride + x, s.Luma(x, y));
            }
        }
        for (int y = 0; y < p.height; y += 2) {
            const int memoryRow = flip ? rows / 2 - 1 - y / 2 : y / 2;
            for (int x = 0; x < p.width; x += 2) {
                const auto [cb, cr] = s.Chroma(x, y, 2, 2);
                const size_t at = memoryRow * planes.chromaStride + x / 2;
                put(planes.cb + at, cb);
                put(planes.cr + at, cr);
            }
        }
        return;
    }
    const size_t stride = static_cast<size_t>(std::abs(target.stride));
    for (int y = 0; y < p.height; ++y) {
        const size_t row = (flip ? rows - 1 - y : y) * stride;
        for (int x = 0; x < p.width; ++x) {
            const size_t pair = row + 4 * (x / 2);
            const bool second = x % 2;
            switch (fmt.layout) {
                case Layout::Uyvy:
                case Layout::Yuy2:
                case Layout::Yvyu: {
                    const int lumaAt = fmt.layout == Layout::Uyvy ? 1 : 0;
                    put(pair + lumaAt + 2 * second, s.Luma(x, y));
                    // Both pixels of a pair share the chroma, so it is computed and written once,
                    // at the even pixel.
                    if (!second) {
                        const auto [cb, cr] = s.Chroma(x, y, 2, 1);
                        const int cbAt = fmt.layout == Layout::Uyvy ? 0 : fmt.layout == Layout::Yuy2 ? 1 : 3;
                        const int crAt = fmt.layout == Layout::Uyvy ? 2 : fmt.layout == Layout::Yuy2 ? 3 : 1;
                        put(pair + cbAt, cb);
                        put(pair + crAt, cr);
                    }
                    break;
                }
                case Layout::Y41p: {
                    static const int kLuma[8] = {1, 3, 5, 7, 8, 9, 10, 11};
                    const size_t group = row + 12 * (x / 8);
                    put(group + kLuma[x % 8], s.Luma(x, y));
                    if (x % 4 == 0) {
                        // Each half of the group carries the chroma of its first pair.
                        const auto [cb, cr] = s.Chroma(x, y, 2, 1);
                        // Here x % 8 is 0 or 4, so Cb lands at byte 0 or 4 of the group and Cr at
                        // 2 or 6, the places Read takes them from.
                        put(group + (x % 8), cb);
                        put(group + (x % 8) + 2, cr);
                    }
                    break;
                }
                case Layout::Bgra:
                case Layout::Bgr: {
                    const int bytes = fmt.layout == Layout::Bgra ? 4 : 3;
                    const Rgb c = s.Colour(x, y);
                    put(row + bytes * x, c.b);
                    put(row + bytes * x + 1, c.g);
                    put(row + bytes * x + 2, c.r);
                    if (bytes == 4) {
                        put(row + 4 * x + 3, s.Alpha(x, y));
                    }
                    break;
                }
                case Layout::Gray:
                case Layout::Palette:
                    put(row + x, s.Gray(x, y));
                    break;
                case Layout::Gray16: {
                    const int v = s.Gray16(x, y);
                    // Low byte first, the order DeepSample reads for words.
                    put(row + 2 * x, v % 256);
                    put(row + 2 * x + 1, v / 256);
                    break;
                }
                default:
                    throw std::logic_error("no conversion into this layout");
            }
        }
    }
}

}  // namespace

// The bytes a frame takes, for either sign of height or stride. Planar formats ignore `stride`: 34
// x 14 gives 476 + 2 * 17 * 7 = 714.
size_t FrameSize(int32_t format, int32_t width, int32_t height, int32_t stride) {
    const Format fmt = Describe(format);
    const size_t rows = static_cast<size_t>(std::abs(height));
    if (IsPlanar(fmt.layout)) {
        return static_cast<size_t>(width) * rows + 2 * static_cast<size_t>(width / 2) * (rows / 2);
    }
    return static_cast<size_t>(std::abs(stride)) * rows;
}

// Entry point. The result starts as a copy of the target's bytes, so whatever the conversion
// leaves alone is expected to be unchanged.
Expected Convert(const Frame& source, const Frame& target) {
    const Format from = Describe(source.format);
    const Format to = Describe(target.format);
    // A negative height makes a bottom-up format top-down and changes nothing for the others. YUY2
    // to RGB24 at a positive height flips, at a negative one it does not.
    const bool targetTopDown = target.height < 0 || to.topDown;
    const bool flip = from.topDown != targetTopDown;
    Expected result{target.bytes, false};
    const bool sameLayout = from.layout == to.layout && std::string(from.bayerPattern ? from.bayerPattern : "") ==
                                                            std::string(to.bayerPattern ? to.bayerPattern : "");
    // Planar frames cannot take this path, since rows of one stride would cover the luma only;
    // they go through Read and Write even when both layouts agree.
    if (sameLayout && !IsPlanar(from.layout)) {
        // A copy of whole rows, as many bytes as both strides hold.
        const size_t bytes = std::min<size_t>(source.stride, std::abs(target.stride));
        const int rows = std::abs(target.height);
        for (int y = 0; y < source.height; ++y) {
            const size_t row = (flip ? rows - 1 - y : y) * static_cast<size_t>(std::abs(target.stride));
            std::copy_n(source.bytes.begin() + static_cast<ptrdiff_t>(y) * source.stride, bytes,
                        result.bytes.begin() + static_cast<ptrdiff_t>(row));
        }
        return result;
    }
    if (IsDeeperSample(from) && to.layout != Layout::Gray16) {
        // Recurses once at most: Narrowed returns an 8-bit grey or Bayer format, for which
        // IsDeeperSample is false.
        return Convert(Narrowed(source, from), target);
    }
    const Picture picture = Read(source);
    Sampler sampler{picture};
    Write(sampler, to, target, result.bytes, flip);
    // Must follow Write, because the flag is set while the values are being computed.
    result.arithmetic = sampler.arithmetic;
    return result;
}

}  // namespace model
