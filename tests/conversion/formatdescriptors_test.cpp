// The format-descriptor table, its lookups and its geometry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "conversion/formatconverter.h"
#include "conversion/formatdescriptors.h"

namespace {

using enum FormatIndex;

// Puts the FOURCC in the GUID's first field and leaves the rest as the fixed tail that FOURCC
// media subtypes share. For YUY2, 0x32595559, that gives 32595559-0000-0010-8000-00AA00389B71.
constexpr FormatGuid FourccSubtype(uint32_t fourcc) {
    return {fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// The FOURCC's four bytes in memory order, as text.
std::string Spelled(uint32_t fourcc) {
    // Four characters leave no room for a NUL, so the string is built with an explicit length. On
    // a little-endian machine 0x32595559 lies in memory as 59 55 59 32, which reads "YUY2".
    char text[4];
    std::memcpy(text, &fourcc, 4);
    return std::string(text, 4);
}

// The index stored in a row has to lead back to the row's position, so a row moved without its
// enumerator fails here.
TEST(FormatTable, RowsAreTheirOwnIndexAndFourccRowsSpellTheirNames) {
    for (int32_t i = 0; i < kFormatCount; ++i) {
        const FormatDescriptor& row = Descriptor(FormatIndexOfRow(i));
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RowOf(row.index), static_cast<uint32_t>(i));
        if (row.fourcc != 0) {
            std::string name = row.name;
            // Short names are padded with blanks as their codes are: "Y8" becomes "Y8" and two
            // blanks, the bytes of 0x20203859. A longer name is cut, so just its first four
            // characters are compared.
            name.resize(4, ' ');
            EXPECT_EQ(Spelled(row.fourcc), name);
            EXPECT_EQ(row.subtype, FourccSubtype(row.fourcc));
        }
        // The subtypes are unique: each maps back to its own row.
        EXPECT_EQ(IndexFromSubtype(row.subtype), row.index);
    }
}

TEST(FormatTable, GroupsAndLayouts) {
    // One entry per table row, in row order. An entry left out at the end would be zero-filled and
    // fail on its bit count, and one too many does not compile, so a new format needs its line
    // here as well.
    struct Expected {
        // The group is the row number of the group's first member: UYNV and Y422 carry 0, the row
        // of UYVY, and DKBY in row 23 carries 19, the row of BYBG.
        uint32_t group, bpp, rowAlign, palette, fourccCoded, planar, layout, planes;
    };
    // clang-format off
    const Expected expected[kFormatCount] = {
        {0, 16, 4, 0, 1, 0, 0, 1}, {0, 16, 4, 0, 1, 0, 0, 1}, {0, 16, 4, 0, 1, 0, 0, 1},     // UYVY UYNV Y422
        {3, 16, 4, 0, 1, 0, 0, 1}, {3, 16, 4, 0, 1, 0, 0, 1}, {3, 16, 4, 0, 1, 0, 0, 1},     // YUY2 YUYV YUNV
        {6, 16, 4, 0, 1, 0, 0, 1},                                                           // YVYU
        {7, 12, 4, 0, 1, 1, 4, 3}, {8, 12, 4, 0, 1, 1, 4, 3}, {8, 12, 4, 0, 1, 1, 4, 3},     // YV12 I420 IYUV
        {10, 12, 4, 0, 1, 1, 6, 2}, {11, 12, 12, 0, 1, 0, 0, 1},                             // NV12 Y41P
        {12, 32, 4, 0, 0, 0, 0, 1}, {12, 32, 4, 0, 0, 0, 0, 1}, {14, 24, 12, 0, 0, 0, 0, 1}, // RGB32 ARGB32 RGB24
        {15, 8, 4, 0, 1, 0, 0, 1}, {15, 8, 4, 0, 1, 0, 0, 1}, {15, 8, 4, 0, 1, 0, 0, 1},     // Y800 Y8 GREY
        {18, 8, 4, 1, 0, 0, 0, 1},                                                           // RGB8
        {19, 8, 4, 0, 1, 0, 0, 1}, {20, 8, 4, 0, 1, 0, 0, 1}, {21, 8, 4, 0, 1, 0, 0, 1},     // BYBG BYGB BYRG
        {22, 8, 4, 0, 1, 0, 0, 1}, {19, 8, 4, 0, 1, 0, 0, 1},                                // BYGR DKBY
        {24, 16, 4, 0, 1, 0, 0, 1},                                                          // Y16
        {25, 16, 4, 0, 1, 0, 0, 1}, {26, 16, 4, 0, 1, 0, 0, 1},                              // Mono10 Mono12
        {27, 10, 5, 0, 1, 0, 0, 1}, {28, 12, 3, 0, 1, 0, 0, 1},                              // Mono10p Mono12p
        {29, 12, 3, 0, 1, 0, 0, 1}, {30, 12, 3, 0, 1, 0, 0, 1},                              // Mono1xPacked
        {31, 16, 4, 0, 1, 0, 0, 1}, {32, 16, 4, 0, 1, 0, 0, 1}, {33, 16, 4, 0, 1, 0, 0, 1},  // Bayer10
        {34, 16, 4, 0, 1, 0, 0, 1},
        {35, 16, 4, 0, 1, 0, 0, 1}, {36, 16, 4, 0, 1, 0, 0, 1}, {37, 16, 4, 0, 1, 0, 0, 1},  // Bayer12
        {38, 16, 4, 0, 1, 0, 0, 1},
        {39, 16, 4, 0, 1, 0, 0, 1}, {40, 16, 4, 0, 1, 0, 0, 1}, {41, 16, 4, 0, 1, 0, 0, 1},  // Bayer16
        {42, 16, 4, 0, 1, 0, 0, 1},
        {43, 10, 5, 0, 1, 0, 0, 1}, {44, 10, 5, 0, 1, 0, 0, 1}, {45, 10, 5, 0, 1, 0, 0, 1},  // Bayer10p
        {46, 10, 5, 0, 1, 0, 0, 1},
        {47, 12, 3, 0, 1, 0, 0, 1}, {48, 12, 3, 0, 1, 0, 0, 1}, {49, 12, 3, 0, 1, 0, 0, 1},  // Bayer12p
        {50, 12, 3, 0, 1, 0, 0, 1},
        {51, 24, 4, 0, 1, 0, 0, 1}, {52, 32, 4, 0, 1, 0, 0, 1},                              // RGB8 RGBA8
    };
    // clang-format on
    for (int32_t i = 0; i < kFormatCount; ++i) {
        const FormatDescriptor& row = Descriptor(FormatIndexOfRow(i));
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RowOf(row.group), expected[i].group);
        EXPECT_EQ(row.bitsPerPixel, expected[i].bpp);
        EXPECT_EQ(row.rowAlign, expected[i].rowAlign);
        EXPECT_EQ(row.hasPalette, expected[i].palette);
        EXPECT_EQ(row.isFourcc, expected[i].fourccCoded);
        EXPECT_EQ(row.isPlanar, expected[i].planar);
        EXPECT_EQ(row.planarLayout, expected[i].layout);
        EXPECT_EQ(row.planes, expected[i].planes);
        // The chroma divisors have no column in the expected table because the planar rows all
        // halve both directions; for other rows they are not looked at.
        if (row.isPlanar) {
            EXPECT_EQ(row.chromaDivX, 2u);
            EXPECT_EQ(row.chromaDivY, 2u);
        }
    }
}

// The RGB rows have GUIDs of their own that do not follow the FOURCC pattern, so they are spelled
// out in full.
TEST(FormatTable, SubtypesOfTheRgbRowsAndOfDkby) {
    const CFormatConverter converter;
    EXPECT_EQ(converter.IndexFromSubtype(
                  FormatGuid{0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}}),
              kRgb32);
    EXPECT_EQ(converter.IndexFromSubtype(
                  FormatGuid{0x773C9AC0, 0x3274, 0x11D0, {0xB7, 0x24, 0x00, 0xAA, 0x00, 0x6C, 0x1A, 0x01}}),
              kArgb32);
    EXPECT_EQ(converter.IndexFromSubtype(
                  FormatGuid{0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}}),
              kRgb24);
    EXPECT_EQ(converter.IndexFromSubtype(
                  FormatGuid{0xE436EB7A, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}}),
              kRgb8);
    // DKBY shares its group with BYBG, yet the lookup has to return its own row and not the
    // group's first.
    EXPECT_EQ(converter.IndexFromSubtype(FourccSubtype(0x59424B44)), kDkby);
    EXPECT_EQ(converter.IndexFromSubtype(FourccSubtype(0x20203859)), kY8);    // "Y8" and two blanks
    EXPECT_EQ(converter.IndexFromSubtype(FourccSubtype(0x20363159)), kY16);   // "Y16 "
    EXPECT_EQ(converter.IndexFromSubtype(FourccSubtype(0x34363248)), kNone);  // "H264"
}

// A FOURCC of 0 means that the bit count decides. 32 bits resolve to ARGB32 rather than RGB32, and
// a count of 0 is taken as 8 bits.
TEST(FormatTable, IndexFromFourcc) {
    const CFormatConverter converter;
    EXPECT_EQ(converter.IndexFromFourcc(0, 32), kArgb32);
    EXPECT_EQ(converter.IndexFromFourcc(0, 24), kRgb24);
    EXPECT_EQ(converter.IndexFromFourcc(0, 8), kRgb8);
    EXPECT_EQ(converter.IndexFromFourcc(0, 16), kNone);
    EXPECT_EQ(converter.IndexFromFourcc(0, 0), kRgb8);
    EXPECT_EQ(converter.IndexFromFourcc(0x32595559, 0), kYuy2);   // YUY2
    EXPECT_EQ(converter.IndexFromFourcc(0x59424B44, 99), kDkby);  // a FOURCC row ignores the bit count
    // An unknown FOURCC does not fall back on the bit count, although 8 would give RGB8 with a
    // FOURCC of 0.
    EXPECT_EQ(converter.IndexFromFourcc(0x12345678, 8), kNone);
}

// The length counts the terminating NUL, so "ARGB32" needs 7.
TEST(FormatTable, GetFormatName) {
    const CFormatConverter converter;
    char buffer[8];
    EXPECT_EQ(converter.GetFormatName(kY8, buffer, sizeof buffer), S_OK);
    EXPECT_STREQ(buffer, "Y8");
    EXPECT_EQ(converter.GetFormatName(kArgb32, buffer, 7), S_OK);  // "ARGB32" and its NUL exactly
    EXPECT_STREQ(buffer, "ARGB32");

    // The fill makes a write visible: a call that fails for lack of room must not have put down
    // the start of the name.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(converter.GetFormatName(kArgb32, buffer, 6), E_INVALIDARG);  // no room for the NUL
    EXPECT_EQ(buffer[0], 'x');
    // kFormatCount is one past the last row, the smallest value that a bounds check has to turn
    // away.
    EXPECT_EQ(converter.GetFormatName(static_cast<FormatIndex>(kFormatCount), buffer, sizeof buffer), E_INVALIDARG);
    EXPECT_EQ(converter.GetFormatName(kNone, buffer, sizeof buffer), E_INVALIDARG);
    EXPECT_EQ(converter.GetFormatName(kUyvy, nullptr, 8), E_INVALIDARG);
    EXPECT_EQ(converter.GetFormatName(kUyvy, buffer, -1), E_INVALIDARG);
}

// The rounded width is the number of whole pixels that fit once the row's bytes are rounded up to
// rowAlign. YV12 at 643 pixels takes 964.5 bytes, which rounds to 968 and holds 645 pixels; RGB24
// at 641 goes from 1923 to 1932 bytes, or 644 pixels.
TEST(FormatGeometry, WidthRounding) {
    struct Case {
        FormatIndex index;
        uint32_t width, rounded;
    } cases[] = {
        {kRgb24, 641, 644}, {kUyvy, 641, 642}, {kY800, 641, 644}, {kYv12, 641, 642}, {kYv12, 643, 645},
        {kRgb32, 641, 641}, {kRgb32, 1, 1},    {kY41p, 640, 640}, {kY41p, 641, 648}, {kRgb24, 640, 640},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundWidth(Descriptor(c.index), c.width), c.rounded) << Descriptor(c.index).name << " " << c.width;
    }
}

// The stride is that of the rounded width and need not be a multiple of rowAlign itself. YV12 at
// 642 pixels stays at 642, since 964 bytes hold no further whole pixel, and so gives 963. At 641
// pixels kY10p goes from 802 bytes to 805, the next multiple of 5.
TEST(FormatGeometry, Strides) {
    const CFormatConverter converter;
    struct Case {
        FormatIndex index;
        uint32_t width, stride;
    } cases[] = {
        {kUyvy, 640, 1280},
        {kRgb24, 640, 1920},
        {kRgb32, 640, 2560},
        {kY800, 640, 640},
        {kYv12, 640, 960},
        {kY41p, 640, 960},
        {kRgb24, 641, 1932},
        {kYv12, 642, 963},
        // Packed rows hold whole groups: 4 pixels in 5 bytes, 2 in 3.
        {kY16, 641, 1284},
        {kY10p, 641, 805},
        {kY12p, 641, 963},
        {kY10g, 641, 963},
        {kRgb8Packed, 641, 1923},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(converter.GetStride(c.index, c.width), c.stride) << Descriptor(c.index).name << " " << c.width;
    }
    // An index outside the table gives a stride of 0 instead of an error code.
    EXPECT_EQ(converter.GetStride(static_cast<FormatIndex>(kFormatCount), 640), 0u);
    EXPECT_EQ(converter.GetStride(kNone, 640), 0u);
}

TEST(FormatGeometry, ImageSizesUseTheHeadersOwnWidthAndBitCount) {
    // The DWORD-aligned DIB stride of the header times the absolute height, not GetStride.
    EXPECT_EQ(ImageSizeOf(Descriptor(kRgb24), 641, -480, 24), 923520u);
    // The bit count passed in wins over the 24 bits of the row.
    EXPECT_EQ(ImageSizeOf(Descriptor(kRgb24), 641, 480, 32), 641u * 4 * 480);
    // Planar: the luma plane plus two quarter-size chroma planes.
    EXPECT_EQ(ImageSizeOf(Descriptor(kYv12), 642, 482, 12), 464166u);
    EXPECT_EQ(ImageSizeOf(Descriptor(kI420), 640, -480, 12), 460800u);  // a top-down header counts the same
    // Two planes instead of three, but the same bytes: 307200 of luma and 153600 of interleaved
    // chroma.
    EXPECT_EQ(ImageSizeOf(Descriptor(kNv12), 640, 480, 12), 460800u);
}

}  // namespace
