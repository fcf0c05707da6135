/*
 * Translates between subtype GUIDs and the names shown to users. Both directions try the RGB table
 * first and then treat the first GUID field as four characters, lowest byte first. A code shorter
 * than four characters comes back padded: "Y16" is printed as "Y16 ".
 */
#include "tools/capture/subtypenames.h"

#include <objbase.h>
#include <uuids.h>

#include <cwctype>

namespace {

struct NamedSubtype {
    const wchar_t* name;
    const GUID* subtype;
};

const NamedSubtype kRgbSubtypes[] = {
    {L"RGB24", &MEDIASUBTYPE_RGB24}, {L"RGB32", &MEDIASUBTYPE_RGB32},   {L"ARGB32", &MEDIASUBTYPE_ARGB32},
    {L"RGB8", &MEDIASUBTYPE_RGB8},   {L"RGB565", &MEDIASUBTYPE_RGB565}, {L"RGB555", &MEDIASUBTYPE_RGB555},
};

// Subtypes made from a four-character code: {XXXXXXXX-0000-0010-8000-00AA00389B71}.
constexpr GUID kFourccBase = {0x00000000, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The GUID must match the base in all but its first field, and that field must hold four printable
// ASCII characters. Otherwise SubtypeName falls back to the GUID text.
bool IsFourccSubtype(const GUID& subtype) {
    GUID base = subtype;
    base.Data1 = 0;
    if (base != kFourccBase)
        return false;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = (subtype.Data1 >> (8 * i)) & 0xff;
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

bool EqualIgnoringCase(const std::wstring& a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    }
    // Both strings must end together, so "RGB" does not match "RGB8".
    return i == a.size() && !b[i];
}

}  // namespace

std::optional<GUID> SubtypeFromName(const std::wstring& name) {
    // The table has to come first, because "RGB8" is four characters long and would otherwise be
    // turned into a four-character code.
    for (const NamedSubtype& known : kRgbSubtypes) {
        if (EqualIgnoringCase(name, known.name))
            return *known.subtype;
    }
    // A shorter code stands for itself padded with blanks: "Y16" is "Y16 ".
    if (name.empty() || name.size() > 4)
        return std::nullopt;
    GUID subtype = kFourccBase;
    for (size_t i = 0; i < 4; ++i) {
        const wchar_t c = i < name.size() ? name[i] : L' ';
        // Besides keeping names printable, this limits each character to one byte, so it cannot
        // spill into its neighbour's bits.
        if (c < 0x20 || c > 0x7e)
            return std::nullopt;
        // "YUY2" gives 0x59, 0x55, 0x59 and 0x32 from the lowest byte up, so Data1 becomes
        // 0x32595559.
        subtype.Data1 |= static_cast<DWORD>(c) << (8 * i);
    }
    return subtype;
}

std::wstring SubtypeName(const GUID& subtype) {
    for (const NamedSubtype& known : kRgbSubtypes) {
        if (*known.subtype == subtype)
            return known.name;
    }
    if (IsFourccSubtype(subtype)) {
        std::wstring code;
        for (int i = 0; i < 4; ++i)
            code += static_cast<wchar_t>((subtype.Data1 >> (8 * i)) & 0xff);
        return code;
    }
    // A GUID in braces takes 38 characters and a terminator, so it fits.
    wchar_t text[40] = {};
    StringFromGUID2(subtype, text, ARRAYSIZE(text));
    return text;
}
