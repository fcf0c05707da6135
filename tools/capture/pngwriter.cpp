#include "tools/capture/pngwriter.h"

#include <uuids.h>

#include <cwchar>
#include <vector>

#include "tools/capture/errortext.h"
#include "tools/capture/pngframeencoder.h"
#include "tools/capture/subtypenames.h"

using Microsoft::WRL::ComPtr;

namespace {

// One byte of grey per pixel, under any of its names.
bool IsGrey8(const GUID& subtype) {
    const std::wstring name = SubtypeName(subtype);
    return name == L"Y800" || name == L"Y8  " || name == L"GREY";
}

// 16-bit little-endian grey, stored in the file at its full depth.
bool IsGrey16(const GUID& subtype) {
    return SubtypeName(subtype) == L"Y16 ";
}

WICPixelFormatGUID PixelFormatFor(const VideoFormat& format) {
    const WORD bits = format.header.biBitCount;
    if (format.subtype == MEDIASUBTYPE_RGB24 && bits == 24)
        return GUID_WICPixelFormat24bppBGR;
    if (format.subtype == MEDIASUBTYPE_RGB32 && bits == 32)
        return GUID_WICPixelFormat32bppBGR;
    if (format.subtype == MEDIASUBTYPE_ARGB32 && bits == 32)
        return GUID_WICPixelFormat32bppBGRA;
    if (IsGrey8(format.subtype) && bits == 8)
        return GUID_WICPixelFormat8bppGray;
    if (IsGrey16(format.subtype) && bits == 16)
        return GUID_WICPixelFormat16bppGray;
    return GUID_NULL;
}

// Whether the PNG encoder stores 16-bit samples in the byte order it is given instead of turning
// them big-endian as the file wants (Wine's does): a 1 x 1 picture written and read back.
bool EncoderKeepsWordOrder(IWICImagingFactory* factory) {
    ComPtr<IStream> memory;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &memory)))
        return false;
    const BYTE sample[2] = {0x01, 0x02};
    PngFrameEncoder encoder;
    HRESULT hr = encoder.Begin(factory, memory.Get(), 1, 1, GUID_WICPixelFormat16bppGray);
    if (SUCCEEDED(hr))
        hr = encoder.WriteRows(1, 2, sample);
    if (SUCCEEDED(hr))
        hr = encoder.Commit();
    const LARGE_INTEGER start = {};
    if (SUCCEEDED(hr))
        hr = memory->Seek(start, STREAM_SEEK_SET, nullptr);
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> decoded;
    ComPtr<IWICBitmapSource> grey;
    if (SUCCEEDED(hr))
        hr = factory->CreateDecoderFromStream(memory.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
    if (SUCCEEDED(hr))
        hr = decoder->GetFrame(0, &decoded);
    if (SUCCEEDED(hr))
        hr = WICConvertBitmapSource(GUID_WICPixelFormat16bppGray, decoded.Get(), &grey);
    BYTE back[2] = {};
    if (SUCCEEDED(hr))
        hr = grey->CopyPixels(nullptr, 2, 2, back);
    return SUCCEEDED(hr) && back[0] == sample[1] && back[1] == sample[0];
}

}  // namespace

PngWriter::PngWriter(const std::wstring& path) : m_stem(path.substr(0, path.size() - 4)) {
    ThrowIfFailed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_factory)),
                  L"the PNG encoder (Windows imaging component) is not available");
    // A probe file that vanishes again: the folder must take new files.
    const std::wstring probe = FileName(0) + L".tmp";
    const HANDLE file =
        CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw CaptureError(L"file not writable: \"" + FileName(0) + L"\" cannot be created: " +
                           HResultText(HRESULT_FROM_WIN32(GetLastError())));
    }
    CloseHandle(file);
}

bool PngWriter::Accepts(const VideoFormat& format) const {
    return PixelFormatFor(format) != GUID_NULL && format.Width() > 0 && format.Height() > 0;
}

void PngWriter::Begin(const VideoFormat& format) {
    m_pixelFormat = PixelFormatFor(format);
    m_width = format.Width();
    m_height = format.Height();
    // DIB rows are padded to 32 bits; grey rows are biWidth samples (the source pads biWidth).
    const UINT rowBits = m_width * format.header.biBitCount;
    const bool grey = IsGrey8(format.subtype) || IsGrey16(format.subtype);
    m_stride = grey ? rowBits / 8 : (rowBits + 31) / 32 * 4;
    m_bottomUp = format.BottomUp();
    m_swapWords = m_pixelFormat == GUID_WICPixelFormat16bppGray && EncoderKeepsWordOrder(m_factory.Get());
}

std::wstring PngWriter::FileName(uint64_t number) const {
    wchar_t suffix[32];
    swprintf(suffix, ARRAYSIZE(suffix), L"-%06llu.png", static_cast<unsigned long long>(number));
    return m_stem + suffix;
}

HRESULT PngWriter::Encode(const std::wstring& file, const BYTE* data, std::wstring* error) const {
    auto failed = [&](HRESULT hr, const wchar_t* step) {
        *error = L"file not writable: " + std::wstring(step) + L" \"" + file + L"\" failed: " + HResultText(hr);
        return hr;
    };
    ComPtr<IWICStream> stream;
    HRESULT hr = m_factory->CreateStream(&stream);
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromFilename(file.c_str(), GENERIC_WRITE);
    if (FAILED(hr))
        return failed(hr, L"creating");

    PngFrameEncoder encoder;
    hr = encoder.Begin(m_factory.Get(), stream.Get(), m_width, m_height, m_pixelFormat);
    if (m_swapWords) {
        // Handed over big-endian, so that the file holds the samples as they are.
        std::vector<BYTE> line(m_stride);
        for (UINT row = 0; SUCCEEDED(hr) && row < m_height; ++row) {
            const BYTE* samples = data + size_t(row) * m_stride;
            for (UINT i = 0; i + 1 < m_stride; i += 2) {
                line[i] = samples[i + 1];
                line[i + 1] = samples[i];
            }
            hr = encoder.WriteRows(1, m_stride, line.data());
        }
    } else if (m_bottomUp) {
        for (UINT row = 0; SUCCEEDED(hr) && row < m_height; ++row) {
            hr = encoder.WriteRows(1, m_stride, data + size_t(m_height - 1 - row) * m_stride);
        }
    } else if (SUCCEEDED(hr)) {
        hr = encoder.WriteRows(m_height, m_stride, data);
    }
    if (SUCCEEDED(hr))
        hr = encoder.Commit();
    return FAILED(hr) ? failed(hr, L"encoding") : S_OK;
}

HRESULT PngWriter::Write(const BYTE* data, size_t length, std::wstring* error) {
    if (length < size_t(m_stride) * m_height) {
        *error = L"the device delivered a frame of " + std::to_wstring(length) +
                 L" bytes, too few "
                 L"for its format; the capture stopped";
        return E_UNEXPECTED;
    }
    const std::wstring file = FileName(m_written);
    const std::wstring partial = file + L".tmp";
    HRESULT hr = Encode(partial, data, error);
    if (SUCCEEDED(hr) && !MoveFileExW(partial.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        hr = HRESULT_FROM_WIN32(GetLastError());
        *error = L"file not writable: \"" + file + L"\" cannot be replaced: " + HResultText(hr);
    }
    if (FAILED(hr)) {
        DeleteFileW(partial.c_str());
        return hr;
    }
    ++m_written;
    return S_OK;
}

std::wstring PngWriter::Destination() const {
    if (m_written == 0)
        return FileName(0) + L" (none written)";
    if (m_written == 1)
        return FileName(0);
    return FileName(0) + L" to " + FileName(m_written - 1);
}
