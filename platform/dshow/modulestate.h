#pragma once
// Module-wide state of a COM server built on the kit: the module handle and the two counts
// that decide whether the module may be unloaded.

#include <windows.h>

// Recorded by DllEntryPoint at process attach; registration and property pages read it.
extern HINSTANCE g_hInst;

// Every CUnknown is counted from construction to destruction.
void KitObjectCreated();
void KitObjectDestroyed();
LONG KitLiveObjects();

// IClassFactory::LockServer.
void KitLockServer(bool lock);
LONG KitServerLocks();
