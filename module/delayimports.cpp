/*
 * Resolves all delay imports of one library up front and reports a missing DLL or function as a
 * C++ exception. LoadAllDelayImports picks the library's descriptor and runs the delay-load helper
 * on its import slots. When the helper fails it calls ThrowingFailureHook, which throws only while
 * ResolvingScope has set the flag on that thread.
 */
#include "module/delayimports.h"

#include <delayimp.h>

extern "C" {
FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* importSlot);
extern IMAGE_DOS_HEADER __ImageBase;

// One descriptor per delay-import library, named after the library file it came from. The
// assembler names are dlltool's on both architectures (i686 would prefix a C name with '_').
extern const ImgDelayDescr kGenApiDescriptor __asm__(
    "__DELAY_IMPORT_DESCRIPTOR_GenApi_MD_VC141_v3_1_Quorin_velto_delay_a");
extern const ImgDelayDescr kGCBaseDescriptor __asm__(
    "__DELAY_IMPORT_DESCRIPTOR_GCBase_MD_VC141_v3_1_Quorin_velto_delay_a");
extern const ImgDelayDescr kVeltoDescriptor __asm__("__DELAY_IMPORT_DESCRIPTOR_VeltoBase_v6_1_delay_a");
}

namespace {

const ImgDelayDescr* const kDescriptors[] = {&kGenApiDescriptor, &kGCBaseDescriptor, &kVeltoDescriptor};

// Descriptor fields are offsets from the module's load address: with the module at 0x10000000, an
// RVA of 0x2000 gives 0x10002000.
template <class T>
T* AtRva(RVA rva) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(&__ImageBase) + rva);
}

// Failures turn into DelayLoadFailure only inside LoadAllDelayImports on this thread; elsewhere
// the helper keeps its standard behaviour (it raises its structured exception).
thread_local bool t_resolving = false;

PfnDliHook g_previousFailureHook = nullptr;

FARPROC WINAPI ThrowingFailureHook(unsigned notification, PDelayLoadInfo info) {
    if (!t_resolving) {
        return g_previousFailureHook ? g_previousFailureHook(notification, info) : nullptr;
    }
    DelayLoadFailure failure{notification == dliFailLoadLib ? kDelayLoadModuleNotFound : kDelayLoadProcNotFound,
                             info->szDll ? info->szDll : "",
                             true,
                             {},
                             0};
    if (notification == dliFailGetProc) {
        // Name and ordinal share one union, so only the member that fImportByName selects may be
        // read.
        failure.importByName = info->dlp.fImportByName != FALSE;
        if (failure.importByName) {
            failure.functionName = info->dlp.szProcName ? info->dlp.szProcName : "";
        } else {
            failure.ordinal = info->dlp.dwOrdinal;
        }
    }
    throw failure;
}

// Runs while the module's statics are initialised and keeps the earlier hook, so failures outside
// a resolving scope still reach it.
const bool g_failureHookInstalled = [] {
    g_previousFailureHook = __pfnDliFailureHook2;
    __pfnDliFailureHook2 = ThrowingFailureHook;
    return true;
}();

// The flag is cleared even when DelayLoadFailure unwinds the loop. It becomes false rather than
// its earlier value, so scopes must not nest on one thread.
class ResolvingScope {
public:
    ResolvingScope() { t_resolving = true; }
    ~ResolvingScope() { t_resolving = false; }
    ResolvingScope(const ResolvingScope&) = delete;
    ResolvingScope& operator=(const ResolvingScope&) = delete;
};

}  // namespace

HRESULT LoadAllDelayImports(const char* library) {
    for (const ImgDelayDescr* descriptor : kDescriptors) {
        if (lstrcmpiA(AtRva<const char>(descriptor->rvaDLLName), library) != 0)
            continue;

        ResolvingScope scope;
        auto* slots = AtRva<FARPROC>(descriptor->rvaIAT);
        const auto* names = AtRva<const IMAGE_THUNK_DATA>(descriptor->rvaINT);
        // The two tables run in parallel: names[i] describes slots[i], and a zero entry ends the
        // list. The helper stores the address in the slot itself, so its return value is not
        // needed.
        for (size_t i = 0; names[i].u1.AddressOfData != 0; ++i) {
            __delayLoadHelper2(descriptor, &slots[i]);
        }
        return S_OK;
    }
    return E_INVALIDARG;
}
