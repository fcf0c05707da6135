#pragma once
// What the kit's test source is, shared by the test source DLL and the tests.

#include <windows.h>

// {3F7A9C21-5B4E-4D18-9E6A-7C20B1D4F853}
inline constexpr CLSID CLSID_KitTestSource = {
    0x3f7a9c21, 0x5b4e, 0x4d18, {0x9e, 0x6a, 0x7c, 0x20, 0xb1, 0xd4, 0xf8, 0x53}};

inline constexpr wchar_t kKitTestSourceName[] = L"Quorin Kit Test Source";
inline constexpr wchar_t kKitTestSourceDll[] = L"kit_test_source.ax";
inline constexpr wchar_t kKitTestSourcePinName[] = L"Capture";

inline constexpr LONG kTestFrameWidth = 64;
inline constexpr LONG kTestFrameHeight = 48;
inline constexpr REFERENCE_TIME kTestFrameInterval = 200000;  // 20 ms: 50 frames per second
