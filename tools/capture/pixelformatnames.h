#pragma once
// FFmpeg's names for the pixel formats of uncompressed video ("bgr24", "yuyv422", ...), for users
// who know them from its dshow input.

#include <windows.h>

#include <optional>
#include <string>

// The subtype a name stands for, or nothing.
std::optional<GUID> SubtypeFromPixelFormatName(const std::wstring& name);

// Every name, separated by commas, for messages.
std::wstring PixelFormatNames();
