#include "formatdescriptors.h"

#include <cstdlib>
#include <cstring>

namespace {

// {XXXXXXXX-0000-0010-8000-00AA00389B71}: the subtype the platform derives from a FOURCC.
constexpr FormatGuid FourccGuid(uint32_t fourcc) {
    return {fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
constexpr FormatGuid kRgb32Guid = {0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr FormatGuid kArgb32Guid = {0x773C9AC0, 0x3274, 0x11D0, {0xB7, 0x24, 0x00, 0xAA, 0x00, 0x6C, 0x1A, 0x01}};
constexpr FormatGuid kRgb24Guid = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr FormatGuid kRgb8Guid = {0xE436EB7A, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

constexpr FormatDescriptor kDescriptors[kFormatCount] = {
    // subtype                 fourcc      idx grp name      bpp align pal 4cc planar layout planes divX divY
    {FourccGuid(0x59565955), 0x59565955, 0, 0, "UYVY", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x564E5955), 0x564E5955, 1, 0, "UYNV", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x32323459), 0x32323459, 2, 0, "Y422", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x32595559), 0x32595559, 3, 3, "YUY2", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x56595559), 0x56595559, 4, 3, "YUYV", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x564E5559), 0x564E5559, 5, 3, "YUNV", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x55595659), 0x55595659, 6, 6, "YVYU", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x32315659), 0x32315659, 7, 7, "YV12", 12, 4, 0, 1, 1, 4, 3, 2, 2},
    {FourccGuid(0x30323449), 0x30323449, 8, 8, "I420", 12, 4, 0, 1, 1, 4, 3, 2, 2},
    {FourccGuid(0x56555949), 0x56555949, 9, 8, "IYUV", 12, 4, 0, 1, 1, 4, 3, 2, 2},
    {FourccGuid(0x3231564E), 0x3231564E, 10, 10, "NV12", 12, 4, 0, 1, 1, 6, 2, 2, 2},
    {FourccGuid(0x50313459), 0x50313459, 11, 11, "Y41P", 12, 12, 0, 1, 0, 0, 1, 1, 1},
    {kRgb32Guid, 0, 12, 12, "RGB32", 32, 4, 0, 0, 0, 0, 1, 4, 1},
    {kArgb32Guid, 0, 13, 12, "ARGB32", 32, 4, 0, 0, 0, 0, 1, 1, 1},
    {kRgb24Guid, 0, 14, 14, "RGB24", 24, 12, 0, 0, 0, 0, 1, 1, 1},
    {FourccGuid(0x30303859), 0x30303859, 15, 15, "Y800", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x20203859), 0x20203859, 16, 15, "Y8", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x59455247), 0x59455247, 17, 15, "GREY", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {kRgb8Guid, 0, 18, 18, "RGB8", 8, 4, 1, 0, 0, 0, 1, 1, 1},
    {FourccGuid(0x47425942), 0x47425942, 19, 19, "BYBG", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x42475942), 0x42475942, 20, 20, "BYGB", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x47525942), 0x47525942, 21, 21, "BYRG", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x52475942), 0x52475942, 22, 22, "BYGR", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x59424B44), 0x59424B44, 23, 19, "DKBY", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    // Above 8 bits, and R, G, B order: rows stored top-down as the camera sends them. Lower-case
    // Bayer names and a "p" are the least-significant-bit-first packings, a "g" the older
    // two-pixels-in-three-bytes one; packed rows align to whole groups (4 pixels in 5 bytes, or
    // 2 in 3).
    {FourccGuid(0x20363159), 0x20363159, 24, 24, "Y16", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x20303159), 0x20303159, 25, 25, "Y10", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x20323159), 0x20323159, 26, 26, "Y12", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x70303159), 0x70303159, 27, 27, "Y10p", 10, 5, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x70323159), 0x70323159, 28, 28, "Y12p", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x67303159), 0x67303159, 29, 29, "Y10g", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x67323159), 0x67323159, 30, 30, "Y12g", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30314742), 0x30314742, 31, 31, "BG10", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30314247), 0x30314247, 32, 32, "GB10", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30314752), 0x30314752, 33, 33, "RG10", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30315247), 0x30315247, 34, 34, "GR10", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32314742), 0x32314742, 35, 35, "BG12", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32314247), 0x32314247, 36, 36, "GB12", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32314752), 0x32314752, 37, 37, "RG12", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32315247), 0x32315247, 38, 38, "GR12", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x36314742), 0x36314742, 39, 39, "BG16", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x36314247), 0x36314247, 40, 40, "GB16", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x36314752), 0x36314752, 41, 41, "RG16", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x36315247), 0x36315247, 42, 42, "GR16", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30316762), 0x30316762, 43, 43, "bg10", 10, 5, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30316267), 0x30316267, 44, 44, "gb10", 10, 5, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30316772), 0x30316772, 45, 45, "rg10", 10, 5, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30317267), 0x30317267, 46, 46, "gr10", 10, 5, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32316762), 0x32316762, 47, 47, "bg12", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32316267), 0x32316267, 48, 48, "gb12", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32316772), 0x32316772, 49, 49, "rg12", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32317267), 0x32317267, 50, 50, "gr12", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x33424752), 0x33424752, 51, 51, "RGB3", 24, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x41424752), 0x41424752, 52, 52, "RGBA", 32, 4, 0, 1, 0, 0, 1, 1, 1},
};

}  // namespace

bool operator==(const FormatGuid& a, const FormatGuid& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

const FormatDescriptor* FindDescriptor(int64_t index) {
    return index >= 0 && index < kFormatCount ? &kDescriptors[index] : nullptr;
}

const FormatDescriptor& Descriptor(int32_t index) {
    return kDescriptors[index];
}

uint32_t IndexFromSubtype(const FormatGuid& subtype) {
    for (const FormatDescriptor& row : kDescriptors) {
        if (row.subtype == subtype) {
            return row.index;
        }
    }
    return kNoFormat;
}

uint32_t IndexFromFourcc(uint32_t fourcc, int32_t bitCount) {
    uint32_t found = kNoFormat;
    for (const FormatDescriptor& row : kDescriptors) {
        const bool bitsMatch = row.fourcc != 0 || bitCount < 1 || row.bitsPerPixel == static_cast<uint32_t>(bitCount);
        if (row.fourcc == fourcc && bitsMatch) {
            found = row.index;
        }
    }
    return found;
}

uint32_t RoundWidth(const FormatDescriptor& row, uint32_t width) {
    const uint32_t bits = width * row.bitsPerPixel;
    const uint32_t unit = row.rowAlign * 8;
    if (bits % unit == 0) {
        return width;
    }
    return (bits / unit + 1) * unit / row.bitsPerPixel;
}

uint32_t StrideOf(const FormatDescriptor& row, uint32_t width) {
    const uint32_t unit = row.rowAlign * 8;
    if (row.bitsPerPixel == 0 || unit == 0) {
        return 0;
    }
    const uint32_t bits = row.bitsPerPixel * width;
    const uint32_t rounded = (bits + unit - 1) / unit * unit;
    return (rounded - rounded % row.bitsPerPixel) / 8;
}

uint32_t DibStride(uint16_t biBitCount, int32_t biWidth) {
    return (biBitCount * static_cast<uint32_t>(biWidth) + 31) / 32 * 4;
}

uint32_t ImageSizeOf(const FormatDescriptor& row, int32_t biWidth, int32_t biHeight, uint16_t biBitCount) {
    // A top-down header describes as many bytes as a bottom-up one.
    const uint32_t width = static_cast<uint32_t>(biWidth);
    const uint32_t height = static_cast<uint32_t>(std::abs(static_cast<int64_t>(biHeight)));
    if (row.isPlanar) {
        const uint32_t luma = width * height;
        if (row.planes != 3 && row.planes != 2) {
            return luma;
        }
        return luma + (width / row.chromaDivX) * (height / row.chromaDivY) * 2;
    }
    return DibStride(biBitCount, biWidth) * height;
}
