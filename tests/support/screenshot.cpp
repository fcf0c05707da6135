/*
 * Copies a window's rectangle from the screen into a 32-bit bitmap, then into a vector, and passes
 * the rows to PngFrameEncoder. The source is the screen itself, so anything covering the window
 * appears in the picture. The GDI bitmap and memory context are freed before encoding starts.
 */
#include "tests/support/screenshot.h"

#include <vector>

#include "tools/capture/pngframeencoder.h"

namespace {

struct ScreenDc {
    ScreenDc() : dc(GetDC(nullptr)) {}
    ~ScreenDc() { ReleaseDC(nullptr, dc); }
    HDC dc;
};

}  // namespace

HRESULT SaveWindowPicture(HWND window, const std::wstring& path) {
    RECT bounds;
    if (!GetWindowRect(window, &bounds))
        return HRESULT_FROM_WIN32(GetLastError());
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;

    const ScreenDc screen;
    HDC memory = CreateCompatibleDC(screen.dc);
    BITMAPINFO info{};
    // The negative height asks for a top-down bitmap, so the first row in memory is the window's
    // top row. Rows of 32-bit pixels need no padding: a width of 5 gives a stride of 20 bytes.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!memory || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        if (memory)
            DeleteDC(memory);
        return E_OUTOFMEMORY;
    }
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen.dc, bounds.left, bounds.top, SRCCOPY);
    // GDI may batch the copy, so it has to be flushed before the bitmap's memory is read directly.
    GdiFlush();
    const UINT stride = UINT(width) * 4;
    // Deleting the bitmap frees the memory behind bits, so the pixels are copied out first.
    std::vector<BYTE> pixels(static_cast<const BYTE*>(bits),
                             static_cast<const BYTE*>(bits) + size_t(stride) * size_t(height));
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);

    PngFrameEncoder encoder;
    HRESULT hr = encoder.BeginFile(path, UINT(width), UINT(height), GUID_WICPixelFormat32bppBGR);
    if (SUCCEEDED(hr))
        hr = encoder.WriteRows(UINT(height), stride, pixels.data());
    if (SUCCEEDED(hr))
        hr = encoder.Commit();
    return hr;
}
