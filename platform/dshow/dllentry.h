#pragma once
// The COM server entry points of a module built on the kit. The module's DllMain hands its
// notifications to DllEntryPoint; DllGetClassObject and DllCanUnloadNow are exported as they are.

#include <windows.h>

BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID reserved);
STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv);
STDAPI DllCanUnloadNow();
