#pragma once
// Names of video subtypes as users type and read them: "RGB24", "YUY2", "Y800", "BYRG" ...

#include <windows.h>

#include <optional>
#include <string>

// The subtype a name stands for: a known RGB name, or any four-character code. Case is ignored
// for the RGB names only, since four-character codes differ by case ("Y422" is not "y422").
std::optional<GUID> SubtypeFromName(const std::wstring& name);

// The name of a subtype: a known RGB name, its four-character code, or the GUID in braces.
std::wstring SubtypeName(const GUID& subtype);
