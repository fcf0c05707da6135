#include "tests/camera/pngfile.h"

#include "tools/capture/pngframeencoder.h"

HRESULT WriteBottomUpBgr32Png(const std::wstring& folder, const std::wstring& fileName, const uint8_t* pixels,
                              uint32_t width, uint32_t height, uint32_t stride) {
    CreateDirectoryW(folder.c_str(), nullptr);
    PngFrameEncoder encoder;
    HRESULT hr = encoder.BeginFile(folder + L"\\" + fileName, width, height, GUID_WICPixelFormat32bppBGR);
    // The encoder takes rows top-down.
    for (uint32_t row = 0; SUCCEEDED(hr) && row < height; ++row)
        hr = encoder.WriteRows(1, stride, pixels + size_t(height - 1 - row) * stride);
    if (SUCCEEDED(hr))
        hr = encoder.Commit();
    return hr;
}

std::wstring TestOutputFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.resize(folder.find_last_of(L"\\/"));
    folder.resize(folder.find_last_of(L"\\/"));
    return folder + L"\\test-output";
}
