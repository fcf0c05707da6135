#pragma once
// The imaging component's PNG encoder writing one picture of a given size and pixel format into a
// stream: Begin, the rows top first in one or more WriteRows, then Commit.

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <string>

class PngFrameEncoder {
public:
    // S_OK or the encoder's failure; WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT when it would store the
    // picture in another pixel format than the one given.
    HRESULT Begin(IWICImagingFactory* factory, IStream* stream, UINT width, UINT height,
                  const WICPixelFormatGUID& pixelFormat);
    // The same into a new file at `path`, with an imaging factory of its own.
    HRESULT BeginFile(const std::wstring& path, UINT width, UINT height, const WICPixelFormatGUID& pixelFormat);
    HRESULT WriteRows(UINT rows, UINT stride, const BYTE* pixels);
    HRESULT Commit();

private:
    Microsoft::WRL::ComPtr<IWICStream> m_file;
    Microsoft::WRL::ComPtr<IWICBitmapEncoder> m_encoder;
    Microsoft::WRL::ComPtr<IWICBitmapFrameEncode> m_frame;
};
