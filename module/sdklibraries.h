// Finding and loading the camera SDK and GenICam libraries before the first filter is built.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// Prepares the library search with the directory of `hostModule` as the DLL directory and loads
// the three libraries. Throws std::runtime_error carrying the message when one of them fails.
void LocateSdkLibraries(HMODULE hostModule);

// Resolves every import of the three libraries, one after the other; the name of the first that
// failed, or none. The failure is also written to the debugger output.
std::optional<std::string> LoadSdkLibraryImports();

// The module's delay-load notification hook: loads a library from the module's own directory
// first; other notifications go to the hook that was installed before.
FARPROC WINAPI DelayLoadNotifyHook(unsigned notification, struct DelayLoadInfo* info);
