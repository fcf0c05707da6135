// The format-descriptor table: one constant row per pixel layout the library knows, named by its
// format index. Plain data, free of platform types.
#pragma once

#include <array>
#include <cstdint>

// Same layout as the platform's GUID, so a subtype can be compared byte for byte.
struct FormatGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
bool operator==(const FormatGuid& a, const FormatGuid& b);

constexpr int32_t kFormatCount = 53;

// A format index names one row of the table; kNone stands for no format at all. Camera formats,
// negotiated media types and the conversion table all speak of pixel layouts this way.
// clang-format off
enum class FormatIndex : uint32_t {
    kUyvy = 0, kUynv, kY422, kYuy2, kYuyv, kYunv, kYvyu, kYv12, kI420, kIyuv, kNv12, kY41p,
    kRgb32, kArgb32, kRgb24, kY800, kY8, kGrey, kRgb8, kBybg, kBygb, kByrg, kBygr, kDkby,
    // 16-bit grey: the deep target, and the layout of Mono16 cameras.
    kY16,
    // Camera-only layouts above 8 bits and in R, G, B order; nothing converts into them. Bayer
    // rows come in the order of the 8-bit ones (BG, GB, RG, GR) for each depth.
    kY10, kY12, kY10p, kY12p, kY10g, kY12g,
    kBg10, kGb10, kRg10, kGr10, kBg12, kGb12, kRg12, kGr12, kBg16, kGb16, kRg16, kGr16,
    kBg10p, kGb10p, kRg10p, kGr10p, kBg12p, kGb12p, kRg12p, kGr12p,
    kRgb8Packed, kRgba8Packed,
    kNone = 0xFFFFFFFFu,
};
// clang-format on
static_assert(static_cast<int32_t>(FormatIndex::kRgba8Packed) + 1 == kFormatCount);

// Between format indices and the positions of arrays laid out like the table (the converter's
// own table, loops over every row); nothing else needs the number.
constexpr uint32_t RowOf(FormatIndex index) {
    return static_cast<uint32_t>(index);
}
// kNone for a position outside the table.
constexpr FormatIndex FormatIndexOfRow(int64_t row) {
    return row >= 0 && row < kFormatCount ? static_cast<FormatIndex>(row) : FormatIndex::kNone;
}
// Every format index of the table, in row order.
inline constexpr std::array<FormatIndex, kFormatCount> kEveryFormat = [] {
    std::array<FormatIndex, kFormatCount> every{};
    for (int32_t row = 0; row < kFormatCount; ++row) {
        every[row] = FormatIndexOfRow(row);
    }
    return every;
}();

struct FormatDescriptor {
    FormatGuid subtype;
    uint32_t fourcc;  // biCompression; 0 for the BI_RGB rows
    FormatIndex index;
    FormatIndex group;  // first row with the same memory layout
    const char* name;
    uint32_t bitsPerPixel;  // average; also biBitCount
    uint32_t rowAlign;      // bytes
    uint32_t hasPalette;
    uint32_t isFourcc;  // 1: FOURCC-coded; 0: BI_RGB (RowsRunTopDown tells their row order)
    uint32_t isPlanar;
    uint32_t planarLayout;  // 0 packed, 4 three planes, 6 luma plus interleaved chroma
    uint32_t planes;
    uint32_t chromaDivX;
    uint32_t chromaDivY;
};

// Null for kNone and any value outside the table.
const FormatDescriptor* FindDescriptor(FormatIndex index);
// The row of a valid index.
const FormatDescriptor& Descriptor(FormatIndex index);

// Whether the rows of a frame of this layout and height run top-down in memory: FOURCC layouts
// always do; BI_RGB ones run bottom-up for a positive height and top-down for a negative one, as
// a bitmap header says. Media types, camera frames and the converter all follow this one rule.
bool RowsRunTopDown(const FormatDescriptor& row, int32_t height);

FormatIndex IndexFromSubtype(const FormatGuid& subtype);
FormatIndex IndexFromFourcc(uint32_t fourcc, int32_t bitCount);

// Bytes of a row of `pixels` pixels of `bitsPerPixel` with nothing between them. A row ends on a
// whole byte: one whose last pixel ends inside a byte takes that byte too. Camera lines are laid
// out so, and the kernels read no further.
constexpr uint64_t PackedRowBytes(uint32_t bitsPerPixel, uint64_t pixels) {
    return (pixels * bitsPerPixel + 7) / 8;
}

// Widths of built media types: the smallest width at or above `width` whose row fills whole
// alignment units.
uint32_t RoundWidth(const FormatDescriptor& row, uint32_t width);
uint32_t StrideOf(const FormatDescriptor& row, uint32_t width);
// Image size for a bitmap header's own width, height and bit count.
uint32_t ImageSizeOf(const FormatDescriptor& row, int32_t biWidth, int32_t biHeight, uint16_t biBitCount);
// DWORD-aligned row of a device-independent bitmap.
uint32_t DibStride(uint16_t biBitCount, int32_t biWidth);
