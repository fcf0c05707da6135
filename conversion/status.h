// COM status codes of the conversion library. On Windows they come from the platform; elsewhere
// the few the library returns are defined here with the same values.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <winerror.h>
typedef long HRESULT;  // the platform's own definition (LONG), repeated so this header stands alone
#else
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
#endif
