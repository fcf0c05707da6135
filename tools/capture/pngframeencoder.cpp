#include "tools/capture/pngframeencoder.h"

HRESULT PngFrameEncoder::Begin(IWICImagingFactory* factory, IStream* stream, UINT width, UINT height,
                               const WICPixelFormatGUID& pixelFormat) {
    HRESULT hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &m_encoder);
    if (SUCCEEDED(hr))
        hr = m_encoder->Initialize(stream, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr))
        hr = m_encoder->CreateNewFrame(&m_frame, nullptr);
    if (SUCCEEDED(hr))
        hr = m_frame->Initialize(nullptr);
    if (SUCCEEDED(hr))
        hr = m_frame->SetSize(width, height);
    WICPixelFormatGUID stored = pixelFormat;
    if (SUCCEEDED(hr))
        hr = m_frame->SetPixelFormat(&stored);
    if (SUCCEEDED(hr) && stored != pixelFormat)
        hr = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    return hr;
}

HRESULT PngFrameEncoder::BeginFile(const std::wstring& path, UINT width, UINT height,
                                   const WICPixelFormatGUID& pixelFormat) {
    Microsoft::WRL::ComPtr<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
    if (SUCCEEDED(hr))
        hr = factory->CreateStream(&m_file);
    if (SUCCEEDED(hr))
        hr = m_file->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(hr))
        hr = Begin(factory.Get(), m_file.Get(), width, height, pixelFormat);
    return hr;
}

HRESULT PngFrameEncoder::WriteRows(UINT rows, UINT stride, const BYTE* pixels) {
    return m_frame->WritePixels(rows, stride, rows * stride, const_cast<BYTE*>(pixels));
}

HRESULT PngFrameEncoder::Commit() {
    HRESULT hr = m_frame->Commit();
    if (SUCCEEDED(hr))
        hr = m_encoder->Commit();
    return hr;
}
