// The module's factory-template table and the filter setup records it registers.
#include <windows.h>

#include <uuids.h>

#include "common/classids.h"
#include "module/createinstance.h"
#include "module/filterentries.h"
#include "platform/dshow/factorytemplate.h"

namespace {

const AMOVIESETUP_MEDIATYPE kCapturePinTypes[] = {{&MEDIATYPE_NULL, &MEDIASUBTYPE_NULL}};

// Only the Capture pin is registered; the Preview pin exists on every instance all the same.
const AMOVIESETUP_PIN kCapturePin[] = {{
    const_cast<LPWSTR>(L"Capture"),
    FALSE,  // rendered
    TRUE,   // output
    FALSE,  // zero instances allowed
    FALSE,  // many instances allowed
    &CLSID_NULL,
    L"Input",
    1,
    kCapturePinTypes,
}};

constexpr DWORD kMeritDoNotUse = 0x200000;

const AMOVIESETUP_FILTER kFilterSetup[] = {
    {&CLSID_QuorinGenICamSource, L"Quorin GenICam Source", kMeritDoNotUse, 1, kCapturePin},
    {&CLSID_QuorinGenICamSource2, L"Quorin GenICam Source 2", kMeritDoNotUse, 1, kCapturePin},
    {&CLSID_QuorinGenICamSource3, L"Quorin GenICam Source 3", kMeritDoNotUse, 1, kCapturePin},
    {&CLSID_QuorinGenICamSource4, L"Quorin GenICam Source 4", kMeritDoNotUse, 1, kCapturePin},
};

}  // namespace

std::span<const AMOVIESETUP_FILTER> FilterEntries() {
    return kFilterSetup;
}

CFactoryTemplate g_Templates[] = {
    {kFilterSetup[0].strName, kFilterSetup[0].clsID, CreateInstance<0>, nullptr, &kFilterSetup[0]},
    {kFilterSetup[1].strName, kFilterSetup[1].clsID, CreateInstance<1>, nullptr, &kFilterSetup[1]},
    {kFilterSetup[2].strName, kFilterSetup[2].clsID, CreateInstance<2>, nullptr, &kFilterSetup[2]},
    {kFilterSetup[3].strName, kFilterSetup[3].clsID, CreateInstance<3>, nullptr, &kFilterSetup[3]},
    {L"Camera Setup", &CLSID_QuorinCameraSetupPage, CreateCameraSetupPage, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
