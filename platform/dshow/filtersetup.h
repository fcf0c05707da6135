#pragma once
// One filter's setup data registered with (or removed from) the filter mapper in the
// DirectShow Filters category.

#include <windows.h>

#include "platform/dshow/setup.h"

HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& setup, bool doRegister);

// Registry results that mean "already gone", which a removal counts as done.
bool IsAbsentEntry(HRESULT hr);
