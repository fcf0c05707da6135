#include <windows.h>

#include "platform/dshow/dllentry.h"

// The kit records the module handle (for registration) and runs no initialisation routines: the
// factory-template table has none.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    return DllEntryPoint(instance, reason, reserved);
}
