#pragma once
// Writes every frame as a numbered PNG file with the imaging component's PNG encoder. Each file is
// written under a temporary name and renamed when complete, so that a stopped capture leaves only
// whole pictures.

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>

#include "tools/capture/framewriter.h"

class PngWriter : public FrameWriter {
public:
    // `path` ends in .png: "shots/frame.png" gives shots/frame-000000.png, frame-000001.png ...
    // Throws CaptureError when the folder cannot be written.
    explicit PngWriter(const std::wstring& path);

    // RGB24, RGB32, ARGB32, 8-bit grey (Y800, Y8, GREY) and 16-bit grey (Y16).
    bool Accepts(const VideoFormat& format) const override;
    void Begin(const VideoFormat& format) override;
    HRESULT Write(const BYTE* data, size_t length, std::wstring* error) override;
    void Finish() override {}
    std::wstring Destination() const override;

    std::wstring FileName(uint64_t number) const;

private:
    HRESULT Encode(const std::wstring& file, const BYTE* data, std::wstring* error) const;

    std::wstring m_stem;  // the path without ".png"
    Microsoft::WRL::ComPtr<IWICImagingFactory> m_factory;
    WICPixelFormatGUID m_pixelFormat = GUID_NULL;
    UINT m_width = 0;
    UINT m_height = 0;
    UINT m_stride = 0;
    bool m_bottomUp = false;
    bool m_swapWords = false;  // 16-bit grey for an encoder that would store it little-endian
    uint64_t m_written = 0;
};
