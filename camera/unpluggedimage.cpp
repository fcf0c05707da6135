/*
 * Paints a fixed message with GDI into a temporary memory bitmap and copies the finished pixels to
 * the caller's buffer. The owning pointers and Selection objects rely on reverse destruction
 * order: each selection is undone before the object it selected is deleted, and the device context
 * goes last. The copy comes after the last check that can return false, so a failed call writes
 * nothing to the caller.
 */
#include "camera/unpluggedimage.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using UniqueGdiObject = std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, GdiObjectDeleter>;

// Selects an object into a device context and selects the previous one back when it goes.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
    ~Selection() {
        // A null or HGDI_ERROR result means SelectObject replaced nothing, so there is nothing to
        // put back.
        if (m_previous && m_previous != HGDI_ERROR)
            SelectObject(m_dc, m_previous);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

constexpr COLORREF kTextColour = RGB(220, 220, 220);
constexpr int kBoldWeight = 700;

}  // namespace

bool CreateUnpluggedImage(uint8_t* destination, uint32_t width, int32_t height) {
    // Four bytes a pixel without row padding: 640 x 480 gives 1,228,800. Widening before abs keeps
    // the magnitude of INT32_MIN representable.
    const size_t imageSize = size_t(width) * 4 * size_t(std::abs(int64_t(height)));

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = LONG(width);
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = DWORD(imageSize);

    UniqueDc dc(CreateCompatibleDC(nullptr));
    if (!dc)
        return false;
    void* pixels = nullptr;
    UniqueGdiObject bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
    if (!bitmap || !pixels)
        return false;
    std::memset(pixels, 0, imageSize);

    const Selection bitmapSelection(dc.get(), bitmap.get());
    const Selection penSelection(dc.get(), GetStockObject(BLACK_PEN));
    RECT whole = {0, 0, LONG(width), LONG(height)};
    FillRect(dc.get(), &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    UniqueGdiObject font(CreateFontA(int(width / 10), 0, 0, 0, kBoldWeight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, "Arial"));
    // If CreateFontA gave null, nothing is selected and the text is drawn in the font the context
    // already has.
    const Selection fontSelection(dc.get(), font.get());
    SetBkColor(dc.get(), RGB(0, 0, 0));
    SetTextColor(dc.get(), kTextColour);

    char text[260] = "Device Unplugged!";
    RECT measured = {0, 0, 0, 0};
    // DT_CALCRECT draws nothing; it sizes the rectangle to the text in the selected font, so the
    // font must be selected first.
    DrawTextA(dc.get(), text, -1, &measured, DT_CALCRECT);
    const int64_t textWidth = measured.right - measured.left;
    const int64_t textHeight = measured.bottom - measured.top;
    RECT placed;
    // Half the leftover space goes to the left: a text 400 wide in a 640 image runs from 120 to
    // 520.
    placed.left = LONG((int64_t(width) - textWidth) / 2);
    placed.top = LONG((int64_t(height) - textHeight) / 2);
    placed.right = LONG(placed.left + textWidth);
    placed.bottom = LONG(placed.top + textHeight);
    DrawTextA(dc.get(), text, -1, &placed, DT_CENTER);

    // Drawing may be batched; the DIB's memory is current only after a flush.
    GdiFlush();
    std::memcpy(destination, pixels, imageSize);
    return true;
}
