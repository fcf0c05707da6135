// Registration of the module's classes through the kit: COM server keys for every entry and the
// filter entries in the DirectShow Filters category.
#include <windows.h>

#include "platform/dshow/registration.h"

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }

STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
