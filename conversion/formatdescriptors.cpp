/*
 * Looks up pixel layouts in one constant table and derives row order, row widths and byte sizes
 * from the row found. A caller goes from a media subtype or FOURCC to a format index, from the
 * index to its descriptor, and hands that to the row-order and size helpers. The table is fixed at
 * compile time, so lookups need no set-up and no locking. Direct indexing rests on a row's
 * position being equal to its index, which the build checks.
 */
#include "conversion/formatdescriptors.h"

#include <cstdlib>
#include <cstring>

namespace {

using enum FormatIndex;

// {XXXXXXXX-0000-0010-8000-00AA00389B71}: the subtype the platform derives from a FOURCC.
constexpr FormatGuid FourccGuid(uint32_t fourcc) {
    // Only the first field varies between these subtypes, so two FOURCC rows differ in their GUID
    // exactly when their codes differ.
    return {fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
constexpr FormatGuid kRgb32Guid = {0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr FormatGuid kArgb32Guid = {0x773C9AC0, 0x3274, 0x11D0, {0xB7, 0x24, 0x00, 0xAA, 0x00, 0x6C, 0x1A, 0x01}};
constexpr FormatGuid kRgb24Guid = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr FormatGuid kRgb8Guid = {0xE436EB7A, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// The order must follow the FormatIndex enumerators. The converter copies between packed rows of
// one group and picks other conversions by the two groups, so an alias such as UYNV works by
// naming kUyvy as its group, while a wrong group would have bytes copied or converted as another
// layout.
constexpr FormatDescriptor kDescriptors[kFormatCount] = {
    // subtype             fourcc      index  group  name  bpp align pal 4cc planar layout planes divX divY
    {FourccGuid(0x59565955), 0x59565955, kUyvy, kUyvy, "UYVY", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x564E5955), 0x564E5955, kUynv, kUyvy, "UYNV", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x32323459), 0x32323459, kY422, kUyvy, "Y422", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x32595559), 0x32595559, kYuy2, kYuy2, "YUY2", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x56595559), 0x56595559, kYuyv, kYuy2, "YUYV", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x564E5559), 0x564E5559, kYunv, kYuy2, "YUNV", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x55595659), 0x55595659, kYvyu, kYvyu, "YVYU", 16, 4, 0, 1, 0, 0, 1, 2, 1},
    {FourccGuid(0x32315659), 0x32315659, kYv12, kYv12, "YV12", 12, 4, 0, 1, 1, 4, 3, 2, 2},
    {FourccGuid(0x30323449), 0x30323449, kI420, kI420, "I420", 12, 4, 0, 1, 1, 4, 3, 2, 2},
    {FourccGuid(0x56555949), 0x56555949, kIyuv, kI420, "IYUV", 12, 4, 0, 1, 1, 4, 3, 2, 2},
    {FourccGuid(0x3231564E), 0x3231564E, kNv12, kNv12, "NV12", 12, 4, 0, 1, 1, 6, 2, 2, 2},
    {FourccGuid(0x50313459), 0x50313459, kY41p, kY41p, "Y41P", 12, 12, 0, 1, 0, 0, 1, 1, 1},
    {kRgb32Guid, 0, kRgb32, kRgb32, "RGB32", 32, 4, 0, 0, 0, 0, 1, 4, 1},
    {kArgb32Guid, 0, kArgb32, kRgb32, "ARGB32", 32, 4, 0, 0, 0, 0, 1, 1, 1},
    {kRgb24Guid, 0, kRgb24, kRgb24, "RGB24", 24, 12, 0, 0, 0, 0, 1, 1, 1},
    {FourccGuid(0x30303859), 0x30303859, kY800, kY800, "Y800", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x20203859), 0x20203859, kY8, kY800, "Y8", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x59455247), 0x59455247, kGrey, kY800, "GREY", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {kRgb8Guid, 0, kRgb8, kRgb8, "RGB8", 8, 4, 1, 0, 0, 0, 1, 1, 1},
    {FourccGuid(0x47425942), 0x47425942, kBybg, kBybg, "BYBG", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x42475942), 0x42475942, kBygb, kBygb, "BYGB", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x47525942), 0x47525942, kByrg, kByrg, "BYRG", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x52475942), 0x52475942, kBygr, kBygr, "BYGR", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x59424B44), 0x59424B44, kDkby, kBybg, "DKBY", 8, 4, 0, 1, 0, 0, 1, 1, 1},
    // Above 8 bits, and R, G, B order: rows stored top-down as the camera sends them. Lower-case
    // Bayer names and a "p" are the least-significant-bit-first packings, a "g" the older
    // two-pixels-in-three-bytes one; packed rows align to whole groups (4 pixels in 5 bytes, or
    // 2 in 3).
    {FourccGuid(0x20363159), 0x20363159, kY16, kY16, "Y16", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x20303159), 0x20303159, kY10, kY10, "Y10", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x20323159), 0x20323159, kY12, kY12, "Y12", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x70303159), 0x70303159, kY10p, kY10p, "Y10p", 10, 5, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x70323159), 0x70323159, kY12p, kY12p, "Y12p", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x67303159), 0x67303159, kY10g, kY10g, "Y10g", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x67323159), 0x67323159, kY12g, kY12g, "Y12g", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30314742), 0x30314742, kBg10, kBg10, "BG10", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30314247), 0x30314247, kGb10, kGb10, "GB10", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30314752), 0x30314752, kRg10, kRg10, "RG10", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30315247), 0x30315247, kGr10, kGr10, "GR10", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32314742), 0x32314742, kBg12, kBg12, "BG12", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32314247), 0x32314247, kGb12, kGb12, "GB12", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32314752), 0x32314752, kRg12, kRg12, "RG12", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32315247), 0x32315247, kGr12, kGr12, "GR12", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x36314742), 0x36314742, kBg16, kBg16, "BG16", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x36314247), 0x36314247, kGb16, kGb16, "GB16", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x36314752), 0x36314752, kRg16, kRg16, "RG16", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x36315247), 0x36315247, kGr16, kGr16, "GR16", 16, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30316762), 0x30316762, kBg10p, kBg10p, "bg10", 10, 5, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30316267), 0x30316267, kGb10p, kGb10p, "gb10", 10, 5, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30316772), 0x30316772, kRg10p, kRg10p, "rg10", 10, 5, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x30317267), 0x30317267, kGr10p, kGr10p, "gr10", 10, 5, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32316762), 0x32316762, kBg12p, kBg12p, "bg12", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32316267), 0x32316267, kGb12p, kGb12p, "gb12", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32316772), 0x32316772, kRg12p, kRg12p, "rg12", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x32317267), 0x32317267, kGr12p, kGr12p, "gr12", 12, 3, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x33424752), 0x33424752, kRgb8Packed, kRgb8Packed, "RGB3", 24, 4, 0, 1, 0, 0, 1, 1, 1},
    {FourccGuid(0x41424752), 0x41424752, kRgba8Packed, kRgba8Packed, "RGBA", 32, 4, 0, 1, 0, 0, 1, 1, 1},
};

// Compares position and index for the whole array. A row left out at the end would be zero-filled
// and carry index kUyvy, so it fails here too.
constexpr bool EveryRowIsItsOwnIndex() {
    for (int32_t row = 0; row < kFormatCount; ++row) {
        if (kDescriptors[row].index != FormatIndexOfRow(row)) {
            return false;
        }
    }
    return true;
}
static_assert(EveryRowIsItsOwnIndex());

}  // namespace

bool operator==(const FormatGuid& a, const FormatGuid& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

const FormatDescriptor* FindDescriptor(FormatIndex index) {
    // RowOf is unsigned, so one comparison rejects kNone (0xFFFFFFFF) along with every other value
    // from 53 up.
    return RowOf(index) < kFormatCount ? &kDescriptors[RowOf(index)] : nullptr;
}

const FormatDescriptor& Descriptor(FormatIndex index) {
    // There is no range check: the index must already be known to be in the table, as in
    // FillTable's loops. For an index from outside, use FindDescriptor.
    return kDescriptors[RowOf(index)];
}

bool RowsRunTopDown(const FormatDescriptor& row, int32_t height) {
    // The sign of the height counts for BI_RGB rows only. At height 480 UYVY gives true and RGB24
    // false; the converter sees the two differ and walks the destination upward.
    return row.isFourcc != 0 || height < 0;
}

FormatIndex IndexFromSubtype(const FormatGuid& subtype) {
    // An alias keeps its own index: the UYNV subtype gives kUynv, not its group kUyvy.
    for (const FormatDescriptor& row : kDescriptors) {
        if (row.subtype == subtype) {
            return row.index;
        }
    }
    return kNone;
}

FormatIndex IndexFromFourcc(uint32_t fourcc, int32_t bitCount) {
    FormatIndex found = kNone;
    for (const FormatDescriptor& row : kDescriptors) {
        // A nonzero FOURCC identifies the layout alone, so the bit count is ignored. The BI_RGB
        // rows share code 0 and are told apart by depth, unless the caller passes a count below 1,
        // which accepts any depth.
        const bool bitsMatch = row.fourcc != 0 || bitCount < 1 || row.bitsPerPixel == static_cast<uint32_t>(bitCount);
        if (row.fourcc == fourcc && bitsMatch) {
            // The search goes on after a match, so the last one wins: code 0 with 32 bits matches
            // kRgb32, then kArgb32, and returns kArgb32. Table order therefore affects the result.
            found = row.index;
        }
    }
    return found;
}

uint32_t RoundWidth(const FormatDescriptor& row, uint32_t width) {
    // The product is 32 bits wide, so at 32 bits per pixel the width must stay below 2^27.
    const uint32_t bits = width * row.bitsPerPixel;
    const uint32_t unit = row.rowAlign * 8;
    if (bits % unit == 0) {
        return width;
    }
    // Goes up to the next whole unit and back to pixels. RGB24 at width 5 has 120 bits against a
    // unit of 96, so two units, 192 bits, give width 8.
    return (bits / unit + 1) * unit / row.bitsPerPixel;
}

uint32_t StrideOf(const FormatDescriptor& row, uint32_t width) {
    const uint32_t unit = row.rowAlign * 8;
    // Both values are divisors below; a descriptor with either at zero gets stride 0 instead of a
    // division by zero.
    if (row.bitsPerPixel == 0 || unit == 0) {
        return 0;
    }
    const uint32_t bits = row.bitsPerPixel * width;
    const uint32_t rounded = (bits + unit - 1) / unit * unit;
    // Where the unit is not a multiple of the pixel size, padding can end inside a pixel, and that
    // part is cut off. RGB3 at width 5: 120 bits round up to 128, the remainder 8 is dropped, and
    // the stride is 15 bytes.
    return (rounded - rounded % row.bitsPerPixel) / 8;
}

uint32_t DibStride(uint16_t biBitCount, int32_t biWidth) {
    // Rounds up to whole 32-bit words whatever the table's rowAlign says: 24 bits at width 5 gives
    // (120 + 31) / 32 = 4 words, 16 bytes, where StrideOf gives 24 for RGB24.
    return (biBitCount * static_cast<uint32_t>(biWidth) + 31) / 32 * 4;
}

uint32_t ImageSizeOf(const FormatDescriptor& row, int32_t biWidth, int32_t biHeight, uint16_t biBitCount) {
    // A top-down header describes as many bytes as a bottom-up one.
    const uint32_t width = static_cast<uint32_t>(biWidth);
    // Widened before the sign is dropped, because the magnitude of the lowest 32-bit value does
    // not fit in 32 bits.
    const uint32_t height = static_cast<uint32_t>(std::abs(static_cast<int64_t>(biHeight)));
    if (row.isPlanar) {
        const uint32_t luma = width * height;
        if (row.planes != 3 && row.planes != 2) {
            return luma;
        }
        // Two separate chroma planes and one interleaved plane take the same bytes, so both kinds
        // share this sum. I420 or NV12 at 640 x 480: 307200 + 320 * 240 * 2 = 460800. The
        // divisions round down for odd sizes.
        return luma + (width / row.chromaDivX) * (height / row.chromaDivY) * 2;
    }
    // Packed layouts are sized by the header's bit count, not the table's; the planar branch above
    // ignores that count.
    return DibStride(biBitCount, biWidth) * height;
}
