// The PNG writer through the real encoder and decoder of the imaging component: rows come out top
// row first whatever the frame's row order, files are numbered and complete, and a folder that
// cannot take files is refused before anything runs.
#include <windows.h>
#include <uuids.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/capture/errortext.h"
#include "tools/capture/pngwriter.h"
#include "tools/capture/subtypenames.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr UINT kWidth = 5;
constexpr UINT kHeight = 3;

class ComScope {
public:
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

std::wstring TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"pngwriter_test_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// The decoded picture's bytes, top row first, in the pixel format of the frame written (PNG
// stores 32-bit RGB as 24-bit).
std::vector<BYTE> Decode(const std::wstring& file, REFWICPixelFormatGUID pixelFormat, UINT bytesPerPixel) {
    ComPtr<IWICImagingFactory> factory;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)));
    ComPtr<IWICBitmapDecoder> decoder;
    EXPECT_EQ(S_OK, factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ,
                                                       WICDecodeMetadataCacheOnDemand, &decoder));
    if (!decoder)
        return {};
    ComPtr<IWICBitmapFrameDecode> frame;
    EXPECT_EQ(S_OK, decoder->GetFrame(0, &frame));
    ComPtr<IWICBitmapSource> converted;
    EXPECT_EQ(S_OK, WICConvertBitmapSource(pixelFormat, frame.Get(), &converted));
    if (!converted)
        return {};
    UINT width = 0, height = 0;
    converted->GetSize(&width, &height);
    EXPECT_EQ(kWidth, width);
    EXPECT_EQ(kHeight, height);
    std::vector<BYTE> pixels(size_t(kWidth) * kHeight * bytesPerPixel);
    EXPECT_EQ(S_OK,
              converted->CopyPixels(nullptr, kWidth * bytesPerPixel, static_cast<UINT>(pixels.size()), pixels.data()));
    return pixels;
}

BITMAPINFOHEADER Header(LONG height, WORD bitCount, DWORD compression) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = kWidth;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = compression;
    return header;
}

struct RowOrderCase {
    const wchar_t* subtype;
    WORD bitCount;
    LONG height;  // negative: a top-down RGB frame
    UINT stride;  // bytes per row in memory
    bool lastRowFirst;
};

class PngRowOrder : public testing::TestWithParam<RowOrderCase> {};

TEST_P(PngRowOrder, TopRowOfThePictureIsTheFramesFirstRowShown) {
    ComScope com;
    const RowOrderCase& c = GetParam();
    const UINT bytesPerPixel = c.bitCount / 8;
    VideoFormat format;
    format.subtype = *SubtypeFromName(c.subtype);
    const DWORD compression = c.bitCount == 8    ? MAKEFOURCC('Y', '8', '0', '0')
                              : c.bitCount == 16 ? MAKEFOURCC('Y', '1', '6', ' ')
                                                 : BI_RGB;
    format.header = Header(c.height, c.bitCount, compression);
    // Every byte tells its row in memory and its place in the row.
    std::vector<BYTE> frame(size_t(c.stride) * kHeight, 0xEE);
    for (UINT row = 0; row < kHeight; ++row) {
        for (UINT i = 0; i < kWidth * bytesPerPixel; ++i)
            frame[row * c.stride + i] = BYTE(row * 64 + i);
    }

    const std::wstring folder = TempFolder();
    PngWriter writer(folder + L"\\shot.png");
    ASSERT_TRUE(writer.Accepts(format));
    writer.Begin(format);
    std::wstring error;
    ASSERT_EQ(S_OK, writer.Write(frame.data(), frame.size(), &error)) << error;

    // 16-bit grey comes back at its full depth, as little-endian words.
    const WICPixelFormatGUID pixelFormat = bytesPerPixel == 4   ? GUID_WICPixelFormat32bppBGR
                                           : bytesPerPixel == 3 ? GUID_WICPixelFormat24bppBGR
                                           : bytesPerPixel == 2 ? GUID_WICPixelFormat16bppGray
                                                                : GUID_WICPixelFormat8bppGray;
    const std::vector<BYTE> pixels = Decode(writer.FileName(0), pixelFormat, bytesPerPixel);
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight * bytesPerPixel);
    for (UINT row = 0; row < kHeight; ++row) {
        const UINT memoryRow = c.lastRowFirst ? kHeight - 1 - row : row;
        for (UINT i = 0; i < kWidth * bytesPerPixel; ++i) {
            if (bytesPerPixel == 4 && i % 4 == 3)
                continue;  // the unused byte of 32-bit RGB
            ASSERT_EQ(pixels[row * kWidth * bytesPerPixel + i], BYTE(memoryRow * 64 + i))
                << "picture row " << row << ", byte " << i;
        }
    }
    DeleteFileW(writer.FileName(0).c_str());
    RemoveDirectoryW(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(Formats, PngRowOrder,
                         testing::Values(
                             // Bottom-up DIBs with rows padded to 32 bits.
                             RowOrderCase{L"RGB24", 24, LONG(kHeight), 16, true},
                             RowOrderCase{L"RGB32", 32, LONG(kHeight), 20, true},
                             // A negative height is a top-down DIB.
                             RowOrderCase{L"RGB24", 24, -LONG(kHeight), 16, false},
                             // Four-character-code layouts are always top-down.
                             RowOrderCase{L"Y800", 8, LONG(kHeight), kWidth, false},
                             RowOrderCase{L"Y16", 16, LONG(kHeight), 2 * kWidth, false}));

TEST(PngWriter, NumbersFilesAndLeavesNoPartialOnes) {
    ComScope com;
    VideoFormat format;
    format.subtype = *SubtypeFromName(L"Y800");
    format.header = Header(LONG(kHeight), 8, MAKEFOURCC('Y', '8', '0', '0'));
    const std::wstring folder = TempFolder();
    PngWriter writer(folder + L"\\frame.png");
    writer.Begin(format);
    const std::vector<BYTE> frame(kWidth * kHeight, 0x80);
    std::wstring error;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(S_OK, writer.Write(frame.data(), frame.size(), &error));
    // A frame shorter than its format is refused, and no file is made for it.
    EXPECT_EQ(E_UNEXPECTED, writer.Write(frame.data(), frame.size() - 1, &error));

    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"frame-000000.png", L"frame-000001.png", L"frame-000002.png"}));
    EXPECT_EQ(writer.Destination(), writer.FileName(0) + L" to " + writer.FileName(2));
    for (const std::wstring& name : names)
        DeleteFileW((folder + L"\\" + name).c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST(PngWriter, RefusesAFolderThatCannotTakeFiles) {
    ComScope com;
    try {
        PngWriter writer(TempFolder() + L"\\no\\such\\folder\\frame.png");
        FAIL() << "a missing folder was accepted";
    } catch (const CaptureError& error) {
        EXPECT_NE(error.Message().find(L"file not writable"), std::wstring::npos);
    }
}

}  // namespace
