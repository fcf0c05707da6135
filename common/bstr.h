// BSTR ownership and the conversions between BSTRs (COM side) and SDK strings, both ways through the
// thread's ANSI code page.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <memory>

#include "platform/genicam/gcbase.h"

struct BstrFreer {
    void operator()(BSTR text) const { SysFreeString(text); }
};

using UniqueBstr = std::unique_ptr<OLECHAR, BstrFreer>;

// Both throw std::bad_alloc when the copy cannot be made.
UniqueBstr BstrFromSdkString(const GenICam::gcstring& text);
GenICam::gcstring SdkStringFromBstr(const OLECHAR* text);

// A new copy of text, null for null; throws std::bad_alloc when the copy cannot be made.
UniqueBstr CopyBstr(BSTR text);
