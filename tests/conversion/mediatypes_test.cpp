// Media types to format indices and back (Windows only).
#include <gtest/gtest.h>

#include "conversion/formatconverter.h"

#include <cstring>

#include <amvideo.h>
#include <dvdmedia.h>
#include <uuids.h>

namespace {

using enum FormatIndex;

// Owns the format block of a media type.
struct MediaType : AM_MEDIA_TYPE {
    // The base is zeroed so that pbFormat starts out null. A test that stops before a block is
    // built still runs the destructor, and CoTaskMemFree does nothing with a null pointer.
    MediaType() : AM_MEDIA_TYPE{} {}
    ~MediaType() { CoTaskMemFree(pbFormat); }
    // A copy would share pbFormat and both destructors would free the same block, so copying is
    // ruled out.
    MediaType(const MediaType&) = delete;
    MediaType& operator=(const MediaType&) = delete;

    // bmiHeader lies 48 bytes into a VIDEOINFOHEADER but 72 bytes into a VIDEOINFOHEADER2, so
    // formattype has to pick the cast. Any other formattype is read as a VIDEOINFOHEADER, and
    // pbFormat must not be null.
    const BITMAPINFOHEADER& Header() const {
        return formattype == FORMAT_VideoInfo2 ? reinterpret_cast<const VIDEOINFOHEADER2*>(pbFormat)->bmiHeader
                                               : reinterpret_cast<const VIDEOINFOHEADER*>(pbFormat)->bmiHeader;
    }
    // Neither this accessor nor Info2 looks at formattype: the test has to use the one that
    // matches the flag it passed when it had the type built.
    const VIDEOINFOHEADER& Info() const { return *reinterpret_cast<const VIDEOINFOHEADER*>(pbFormat); }
    const VIDEOINFOHEADER2& Info2() const { return *reinterpret_cast<const VIDEOINFOHEADER2*>(pbFormat); }
};

// FOURCC subtypes share one GUID tail and differ only in Data1, so putting a code into Data1 of a
// known one gives the subtype of that code.
GUID FourccSubtype(DWORD fourcc) {
    GUID guid = MEDIASUBTYPE_YUY2;
    guid.Data1 = fourcc;
    return guid;
}

// A media type over a caller-owned VIDEOINFOHEADER.
AM_MEDIA_TYPE Describing(VIDEOINFOHEADER& info, const GUID& subtype) {
    // The result points into `info`, which must outlive it, and its pbFormat must not be freed.
    // That is why a plain AM_MEDIA_TYPE is returned: the destructor of MediaType would hand the
    // address of a local variable to CoTaskMemFree.
    AM_MEDIA_TYPE mt = {};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = subtype;
    mt.formattype = FORMAT_VideoInfo;
    mt.cbFormat = sizeof info;
    mt.pbFormat = reinterpret_cast<BYTE*>(&info);
    return mt;
}

VIDEOINFOHEADER Frame(LONG width, LONG height, WORD bitCount, DWORD compression) {
    // Whatever is not set below stays 0, including biPlanes, biSizeImage and both rectangles.
    VIDEOINFOHEADER info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // The sign carries the row order of a BI_RGB frame: positive is bottom-up, negative is
    // top-down.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = bitCount;
    info.bmiHeader.biCompression = compression;
    // The unit is 100 ns, so 400000 is 40 ms or 25 frames a second.
    info.AvgTimePerFrame = 400000;
    return info;
}

class MediaTypes : public ::testing::Test {
protected:
    // GoogleTest constructs a new fixture for each test, so no converter state passes from one
    // test to the next.
    CFormatConverter m_converter;
};

// In 4:2:0 one chroma sample covers 2 x 2 pixels, so both dimensions have to be even: 641 x 481 is
// expected to become 642 x 482, and the header, image size and rectangles must agree on the
// rounded size.
TEST_F(MediaTypes, Yv12WithOddSizeIsRoundedUp) {
    MediaType mt;
    ASSERT_EQ(m_converter.BuildMediaType(kYv12, 641, 481, 25.0, &mt, FALSE), S_OK);
    EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_YV12);
    EXPECT_EQ(mt.formattype, FORMAT_VideoInfo);
    // The size of a bare VIDEOINFOHEADER: 48 bytes of rectangles, rates and interval, then the
    // 40-byte bitmap header.
    EXPECT_EQ(mt.cbFormat, 88u);
    EXPECT_TRUE(mt.bFixedSizeSamples);
    EXPECT_FALSE(mt.bTemporalCompression);
    const BITMAPINFOHEADER& h = mt.Header();
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 642);
    EXPECT_EQ(h.biHeight, 482);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 12);
    EXPECT_EQ(h.biCompression, 0x32315659u);
    // 642 * 482 = 309444 luma bytes, plus half as many for the two chroma planes together.
    EXPECT_EQ(h.biSizeImage, 464166u);
    EXPECT_EQ(mt.lSampleSize, 464166u);
    EXPECT_EQ(mt.Info().AvgTimePerFrame, 400000);
    const RECT whole = {0, 0, 642, 482};
    EXPECT_EQ(std::memcmp(&mt.Info().rcSource, &whole, sizeof whole), 0);
    EXPECT_EQ(std::memcmp(&mt.Info().rcTarget, &whole, sizeof whole), 0);
}

TEST_F(MediaTypes, Rgb8CarriesAGreyPaletteOnlyWithoutVideoInfo2) {
    MediaType plain;
    ASSERT_EQ(m_converter.BuildMediaType(kRgb8, 640, 480, 30.0, &plain, FALSE), S_OK);
    // The size of VIDEOINFO: 88 bytes of header, then a union whose largest member takes 1036
    // bytes (three masks and 256 colours). The sum, 1124, is padded to a multiple of 8.
    EXPECT_EQ(plain.cbFormat, 1128u);
    const auto& info = *reinterpret_cast<const VIDEOINFO*>(plain.pbFormat);
    EXPECT_EQ(info.bmiHeader.biWidth, 640);
    EXPECT_EQ(info.bmiHeader.biHeight, 480);
    EXPECT_EQ(info.bmiHeader.biBitCount, 8);
    EXPECT_EQ(info.bmiHeader.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(info.bmiHeader.biSizeImage, 307200u);
    EXPECT_EQ(info.bmiHeader.biClrUsed, 256u);
    EXPECT_EQ(info.bmiHeader.biClrImportant, 256u);
    // The first entry, one from the middle and the last are enough to show that entry i is the
    // grey level i.
    for (int i : {0, 77, 255}) {
        const RGBQUAD& entry = info.bmiColors[i];
        EXPECT_EQ(entry.rgbBlue, i);
        EXPECT_EQ(entry.rgbGreen, i);
        EXPECT_EQ(entry.rgbRed, i);
        EXPECT_EQ(entry.rgbReserved, 0);
    }

    MediaType two;
    ASSERT_EQ(m_converter.BuildMediaType(kRgb8, 640, 480, 30.0, &two, TRUE), S_OK);
    EXPECT_EQ(two.formattype, FORMAT_VideoInfo2);
    // A bare VIDEOINFOHEADER2 has no room for colours after it, so biClrUsed must be 0 as well, or
    // a reader would look for a palette past the end of the block.
    EXPECT_EQ(two.cbFormat, 112u);
    EXPECT_EQ(two.Header().biClrUsed, 0u);
    EXPECT_EQ(two.Header().biSizeImage, 307200u);
}

TEST_F(MediaTypes, BitRateFollowsFromTheFrameRateWhenTheSourceHasNone) {
    MediaType mt;
    ASSERT_EQ(m_converter.BuildMediaType(kRgb24, 640, 480, 30.0, &mt, FALSE), S_OK);
    EXPECT_EQ(mt.Info().AvgTimePerFrame, 333333);
    EXPECT_EQ(mt.lSampleSize, 921600u);
    // 921600 bytes are 7372800 bits, and 7372800 * 1000 / 33 is 223418181 after the cut. The
    // expected value therefore takes the interval as 33 whole milliseconds; with the full 33.3333
    // ms it would be about 221184000.
    EXPECT_EQ(mt.Info().dwBitRate, 223418181u);
    EXPECT_EQ(mt.Header().biHeight, 480);  // RGB rows are built bottom-up
    // A rate of 0 has no interval. The call gets the type filled above, so its format block is
    // still owned by `mt` and freed at the end of the test.
    EXPECT_EQ(m_converter.BuildMediaType(kRgb24, 640, 480, 0.0, &mt, FALSE), E_INVALIDARG);
}

// A type's rate is 1e7 / its interval; building a type from that rate must give the interval back
// (a camera set from a connection type offers types at the camera's rate), while a rate between
// intervals is cut.
TEST_F(MediaTypes, TheIntervalOfARateTakenFromAnIntervalIsThatInterval) {
    // The list runs from 6 frames a second down to the shortest interval there is, one unit of 100
    // ns.
    for (const REFERENCE_TIME interval : {REFERENCE_TIME(1666666), REFERENCE_TIME(833333), REFERENCE_TIME(333333),
                                          REFERENCE_TIME(128205), REFERENCE_TIME(5952), REFERENCE_TIME(1)}) {
        MediaType mt;
        // interval / 10000.0 is in milliseconds, so the argument is frames per second. The double
        // may land just beside the exact quotient, and a plain cut of its inverse could then give
        // interval - 1.
        ASSERT_EQ(m_converter.BuildMediaType(kYuy2, 640, 480, 1000.0 / (interval / 10000.0), &mt, FALSE), S_OK);
        EXPECT_EQ(mt.Info().AvgTimePerFrame, interval);
    }
    // Here 1e7 / rate is clearly between two integers or exact: 1e7 / 1680 is 5952.38 and gives
    // 5952, while 1e7 / 0.5 gives 20000000. The cut must survive whatever makes the loop above
    // pass.
    const struct {
        double rate;
        REFERENCE_TIME interval;
    } cut[] = {{30.0, 333333}, {29.97, 333667}, {12.0, 833333}, {1680.0, 5952}, {0.5, 20000000}};
    for (const auto& c : cut) {
        MediaType mt;
        ASSERT_EQ(m_converter.BuildMediaType(kYuy2, 640, 480, c.rate, &mt, FALSE), S_OK);
        EXPECT_EQ(mt.Info().AvgTimePerFrame, c.interval) << c.rate;
    }
}

TEST_F(MediaTypes, TargetTypesTakeGeometryAndTimingFromTheSource) {
    // Nearly every field gets its own nonzero value, so a field that is dropped or swapped on the
    // way to the target shows up.
    VIDEOINFOHEADER2 source = {};
    source.bmiHeader = Frame(640, -480, 24, BI_RGB).bmiHeader;  // top-down
    source.bmiHeader.biXPelsPerMeter = 11;
    source.AvgTimePerFrame = 666666;
    source.dwBitRate = 3000000;
    source.dwBitErrorRate = 5;
    source.dwInterlaceFlags = 1;
    source.dwCopyProtectFlags = 2;
    source.dwPictAspectRatioX = 4;
    source.dwPictAspectRatioY = 3;
    source.dwControlFlags = 7;
    source.rcSource = {1, 2, 3, 4};
    AM_MEDIA_TYPE sourceType = {};
    sourceType.subtype = MEDIASUBTYPE_RGB24;
    sourceType.formattype = FORMAT_VideoInfo2;
    sourceType.cbFormat = sizeof source;
    sourceType.pbFormat = reinterpret_cast<BYTE*>(&source);

    MediaType two;
    ASSERT_EQ(m_converter.BuildTargetMediaType(&sourceType, kRgb32, &two, TRUE), S_OK);
    // The height comes out positive although the source is top-down: the size is taken over, the
    // row order is not.
    EXPECT_EQ(two.Header().biHeight, 480);
    EXPECT_EQ(two.Header().biXPelsPerMeter, 11);
    EXPECT_EQ(two.Info2().AvgTimePerFrame, 666666);
    EXPECT_EQ(two.Info2().dwBitErrorRate, 5u);
    EXPECT_EQ(two.Info2().dwBitRate, 4000000u);  // scaled by the DIB sizes, 32 over 24 bits
    EXPECT_EQ(two.Info2().dwInterlaceFlags, 1u);
    EXPECT_EQ(two.Info2().dwCopyProtectFlags, 2u);
    EXPECT_EQ(two.Info2().dwPictAspectRatioX, 4u);
    EXPECT_EQ(two.Info2().dwPictAspectRatioY, 3u);
    EXPECT_EQ(two.Info2().dwControlFlags, 7u);
    EXPECT_EQ(two.Info2().rcSource.right, 3);
    EXPECT_EQ(two.Info2().rcTarget.right, 640);  // empty in the source: the whole frame

    // Built again into the same type, now as a VIDEOINFOHEADER: the old block is replaced.
    ASSERT_EQ(m_converter.BuildTargetMediaType(&sourceType, kYuy2, &two, FALSE), S_OK);
    EXPECT_EQ(two.formattype, FORMAT_VideoInfo);
    EXPECT_EQ(two.cbFormat, 88u);
    EXPECT_EQ(two.Header().biCompression, 0x32595559u);

    // A VIDEOINFOHEADER2 built from a VIDEOINFOHEADER has no interlace or aspect information.
    VIDEOINFOHEADER plain = Frame(320, 240, 16, 0x59565955);
    const AM_MEDIA_TYPE plainType = Describing(plain, MEDIASUBTYPE_UYVY);
    // `two` holds a VIDEOINFOHEADER at this point, so this also covers replacing a block by a
    // larger one.
    ASSERT_EQ(m_converter.BuildTargetMediaType(&plainType, kRgb24, &two, TRUE), S_OK);
    EXPECT_EQ(two.Info2().dwPictAspectRatioX, 0u);
    EXPECT_EQ(two.Info2().dwInterlaceFlags, 0u);
}

TEST_F(MediaTypes, SourceWithoutAHeaderIsRejectedAndTheOutputLeftAlone) {
    AM_MEDIA_TYPE source = {};
    source.subtype = MEDIASUBTYPE_RGB24;
    MediaType out;
    // A marker: if a rejected call reset or partly filled the output, this value would be gone.
    out.lSampleSize = 1234;
    EXPECT_EQ(m_converter.BuildTargetMediaType(&source, kRgb32, &out, FALSE), E_INVALIDARG);
    VIDEOINFOHEADER info = Frame(16, 16, 24, BI_RGB);
    AM_MEDIA_TYPE shortBlock = Describing(info, MEDIASUBTYPE_RGB24);
    // One byte less than a VIDEOINFOHEADER. The pointer is good and the memory is all there, so
    // only the check of cbFormat can reject it.
    shortBlock.cbFormat = 87;
    EXPECT_EQ(m_converter.BuildTargetMediaType(&shortBlock, kRgb32, &out, FALSE), E_INVALIDARG);
    EXPECT_EQ(out.lSampleSize, 1234u);
    EXPECT_EQ(out.pbFormat, nullptr);
}

TEST_F(MediaTypes, IndexFromMediaType) {
    // Without a subtype the compression code decides.
    auto byCompression = [this](WORD bitCount, DWORD compression) {
        // `info` lives only as long as this call, which is enough because the lambda returns an
        // index and not the media type.
        VIDEOINFOHEADER info = Frame(16, 16, bitCount, compression);
        const AM_MEDIA_TYPE mt = Describing(info, GUID_NULL);
        return m_converter.IndexFromMediaType(&mt);
    };
    EXPECT_EQ(byCompression(24, BI_RGB), kRgb8);  // BI_RGB is the palette row whatever the bit count
    EXPECT_EQ(byCompression(8, 0x20203859), kY8);
    EXPECT_EQ(byCompression(8, 0x59424B44), kDkby);
    EXPECT_EQ(byCompression(16, 0x50313459), kY41p);
    // A code without a row gives kNone; it does not fall back on the bit count.
    EXPECT_EQ(byCompression(24, 0x34363248), kNone);

    AM_MEDIA_TYPE bare = {};
    bare.subtype = MEDIASUBTYPE_RGB24;
    EXPECT_EQ(m_converter.IndexFromMediaType(&bare), kRgb24);  // no format block: the subtype decides
    bare.subtype = FourccSubtype(0x59424B44);
    EXPECT_EQ(m_converter.IndexFromMediaType(&bare), kDkby);
    bare.subtype = GUID_NULL;
    EXPECT_EQ(m_converter.IndexFromMediaType(&bare), kNone);
    EXPECT_EQ(m_converter.IndexFromMediaType(nullptr), kNone);
    EXPECT_EQ(m_converter.IndexFromSubtype(MEDIASUBTYPE_IYUV), kIyuv);
}

TEST_F(MediaTypes, TargetMediaTypesEnumerateTheRow) {
    VIDEOINFOHEADER uyvy = Frame(640, 480, 16, 0x59565955);
    const AM_MEDIA_TYPE source = Describing(uyvy, MEDIASUBTYPE_UYVY);
    const uint32_t count = m_converter.GetTargetCount(kUyvy);
    // Each target is looked up twice, by GetTarget and by way of a built media type, and both must
    // name the same format. n % 2 alternates between the two header kinds, so reading the type
    // back is tried with both.
    for (uint32_t n = 0; n < count; ++n) {
        MediaType mt;
        FormatIndex expected = kNone;
        ASSERT_EQ(m_converter.GetTarget(kUyvy, static_cast<int32_t>(n), &expected), S_OK);
        ASSERT_EQ(m_converter.GetTargetMediaType(&source, n, n % 2, &mt), S_OK);
        EXPECT_EQ(m_converter.IndexFromMediaType(&mt), expected);
    }
    MediaType mt;
    // `count` is the first position past the row, so this pins the upper bound.
    EXPECT_EQ(m_converter.GetTargetMediaType(&source, count, FALSE, &mt), E_INVALIDARG);
    EXPECT_EQ(m_converter.GetTargetMediaType(&source, 0, FALSE, nullptr), E_INVALIDARG);
    VIDEOINFOHEADER unknown = Frame(640, 480, 16, 0x34363248);
    const AM_MEDIA_TYPE unknownType = Describing(unknown, GUID_NULL);
    EXPECT_EQ(m_converter.GetTargetMediaType(&unknownType, 0, FALSE, &mt), E_INVALIDARG);
}

TEST_F(MediaTypes, CanConvertAndConvertMediaTypes) {
    VIDEOINFOHEADER rgb = Frame(2, 2, 24, BI_RGB);
    VIDEOINFOHEADER rgb32 = Frame(2, -2, 32, BI_RGB);
    const AM_MEDIA_TYPE from = Describing(rgb, MEDIASUBTYPE_RGB24);
    const AM_MEDIA_TYPE to = Describing(rgb32, MEDIASUBTYPE_RGB32);
    EXPECT_TRUE(m_converter.CanConvertMediaTypes(&from, &to));

    // Rows of 6 bytes padded to 8 (the DIB stride); the top-down target turns the rows over.
    const uint8_t src[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    uint8_t dst[16] = {};
    ASSERT_EQ(m_converter.ConvertMediaTypes(src, 16, &from, dst, 16, &to), S_OK);
    const uint8_t expected[16] = {7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255};
    EXPECT_EQ(std::memcmp(dst, expected, 16), 0);

    VIDEOINFOHEADER narrow = Frame(1, 2, 32, BI_RGB), shorter = Frame(2, 1, 32, BI_RGB);
    VIDEOINFOHEADER topDown = Frame(2, -2, 24, BI_RGB);
    const AM_MEDIA_TYPE narrowType = Describing(narrow, MEDIASUBTYPE_RGB32);
    const AM_MEDIA_TYPE shorterType = Describing(shorter, MEDIASUBTYPE_RGB32);
    const AM_MEDIA_TYPE topDownType = Describing(topDown, MEDIASUBTYPE_RGB24);
    // The header is the one of the accepted target `to`; only the subtype differs, so the subtype
    // alone causes the refusal.
    const AM_MEDIA_TYPE nv12 = Describing(rgb32, MEDIASUBTYPE_NV12);
    EXPECT_FALSE(m_converter.CanConvertMediaTypes(&from, &narrowType));
    EXPECT_FALSE(m_converter.CanConvertMediaTypes(&from, &shorterType));
    // A top-down RGB source is refused even though the target has the same negative height.
    EXPECT_FALSE(m_converter.CanConvertMediaTypes(&topDownType, &to));
    EXPECT_FALSE(m_converter.CanConvertMediaTypes(&from, &nv12));
    EXPECT_EQ(m_converter.ConvertMediaTypes(src, 16, &from, dst, 16, &narrowType), E_INVALIDARG);
}

TEST_F(MediaTypes, ImageSizeAndFreeingTheFormatBlock) {
    const BITMAPINFOHEADER header = Frame(641, -480, 24, BI_RGB).bmiHeader;
    // 641 * 3 = 1923 bytes are padded to a stride of 1924, times 480 rows. The negative height
    // counts by its magnitude.
    EXPECT_EQ(m_converter.GetImageSize(kRgb24, &header), 923520u);
    EXPECT_EQ(m_converter.GetImageSize(kRgb24, nullptr), 0u);
    EXPECT_EQ(m_converter.GetImageSize(static_cast<FormatIndex>(kFormatCount), &header), 0u);

    MediaType mt;
    ASSERT_EQ(m_converter.BuildMediaType(kY800, 8, 8, 10.0, &mt, FALSE), S_OK);
    m_converter.FreeMediaTypeFormat(&mt);
    EXPECT_EQ(mt.pbFormat, nullptr);
    EXPECT_EQ(mt.cbFormat, 0u);
    // Freeing again, and freeing null, must do nothing. The destructor of `mt` relies on the same
    // thing, as it then sees a null pbFormat.
    m_converter.FreeMediaTypeFormat(&mt);
    m_converter.FreeMediaTypeFormat(nullptr);
}

}  // namespace
