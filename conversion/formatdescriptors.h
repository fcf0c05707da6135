// The format-descriptor table: one constant row per pixel layout the library knows. A format
// index is a row number; camera formats, negotiated media types and the conversion table all
// use it. Plain data, free of platform types.
#pragma once

#include <cstdint>

// Same layout as the platform's GUID, so a subtype can be compared byte for byte.
struct FormatGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
bool operator==(const FormatGuid& a, const FormatGuid& b);

struct FormatDescriptor {
    FormatGuid subtype;
    uint32_t fourcc;        // biCompression; 0 for the BI_RGB rows
    uint32_t index;
    uint32_t group;         // first row with the same memory layout
    const char* name;
    uint32_t bitsPerPixel;  // average; also biBitCount
    uint32_t rowAlign;      // bytes
    uint32_t hasPalette;
    uint32_t isFourcc;      // 1: rows top-down; 0: BI_RGB, bottom-up for a positive height
    uint32_t isPlanar;
    uint32_t planarLayout;  // 0 packed, 4 three planes, 6 luma plus interleaved chroma
    uint32_t planes;
    uint32_t chromaDivX;
    uint32_t chromaDivY;
};

constexpr int32_t kFormatCount = 24;
constexpr uint32_t kNoFormat = 0xFFFFFFFFu;

// Rows the rest of the system names.
enum FormatIndex : int32_t {
    kUyvy = 0, kUynv, kY422, kYuy2, kYuyv, kYunv, kYvyu, kYv12, kI420, kIyuv, kNv12, kY41p,
    kRgb32, kArgb32, kRgb24, kY800, kY8, kGrey, kRgb8, kBybg, kBygb, kByrg, kBygr, kDkby,
};

// Null for an index outside 0..23.
const FormatDescriptor* FindDescriptor(int64_t index);
// The row of a valid index.
const FormatDescriptor& Descriptor(int32_t index);

uint32_t IndexFromSubtype(const FormatGuid& subtype);
uint32_t IndexFromFourcc(uint32_t fourcc, int32_t bitCount);

// Widths of built media types: the smallest width at or above `width` whose row fills whole
// alignment units.
uint32_t RoundWidth(const FormatDescriptor& row, uint32_t width);
uint32_t StrideOf(const FormatDescriptor& row, uint32_t width);
// Image size for a bitmap header's own width, height and bit count.
uint32_t ImageSizeOf(const FormatDescriptor& row, int32_t biWidth, int32_t biHeight, uint16_t biBitCount);
// DWORD-aligned row of a device-independent bitmap.
uint32_t DibStride(uint16_t biBitCount, int32_t biWidth);
