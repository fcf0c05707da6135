#pragma once
// Registration of a module's classes: COM server keys for every factory template and filter
// mapper entries in the DirectShow Filters category for templates with setup data.

#include <windows.h>

// TRUE: for every template CLSID\{id} = name, InprocServer32 = this module's path with
// ThreadingModel "Both", then the filters with setup data. FALSE: the filters, then the keys.
// Registration stops at the first failure; removal goes on and gives the first failure. Entries
// that are already absent count as removed.
STDAPI AMovieDllRegisterServer2(BOOL doRegister);
