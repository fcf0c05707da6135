#include "tools/capture/pixelformatnames.h"

#include <uuids.h>

#include "tools/capture/subtypenames.h"

namespace {

struct NamedPixelFormat {
    const wchar_t* name;
    const wchar_t* subtype;  // as SubtypeFromName reads it
};

const NamedPixelFormat kPixelFormats[] = {
    {L"bgr24", L"RGB24"},  {L"bgr0", L"RGB32"},   {L"yuyv422", L"YUY2"},
    {L"uyvy422", L"UYVY"}, {L"yuv420p", L"I420"}, {L"gray", L"Y800"},
};

}  // namespace

std::optional<GUID> SubtypeFromPixelFormatName(const std::wstring& name) {
    for (const NamedPixelFormat& format : kPixelFormats) {
        if (name == format.name)
            return SubtypeFromName(format.subtype);
    }
    return std::nullopt;
}

std::wstring PixelFormatNames() {
    std::wstring names;
    for (const NamedPixelFormat& format : kPixelFormats) {
        names += (names.empty() ? L"" : L", ") + std::wstring(format.name);
    }
    return names;
}
