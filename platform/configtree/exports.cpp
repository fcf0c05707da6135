// The library's entries: the control by ordinal for the page, and counts for tests.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <new>

#include "platform/configtree/configtreetest.h"
#include "platform/configtree/featuretree.h"

namespace {

std::atomic<int32_t> g_created{0};
std::atomic<int32_t> g_alive{0};

}  // namespace

// A library's window classes outlive it unless it takes them away.
extern "C" BOOL WINAPI DllMain(HINSTANCE library, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH)
        UnregisterClassW(configtreetest::kViewClass, library);
    return TRUE;
}

// Exported by ordinal through configtree.def, under the undecorated name on both architectures.
extern "C" HRESULT STDMETHODCALLTYPE CreateConfigTreeControl(ConfigTreeControl** control) {
    if (!control)
        return E_POINTER;
    *control = nullptr;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    *control = new (std::nothrow) FeatureTree;
    if (!*control)
        return E_OUTOFMEMORY;
    ++g_created;
    ++g_alive;
    return S_OK;
}

extern "C" void STDMETHODCALLTYPE DestroyConfigTreeControl(ConfigTreeControl* control) {
    if (!control)
        return;
    delete static_cast<FeatureTree*>(control);
    --g_alive;
}

CONFIGTREE_API int32_t ConfigTreeControlsCreated() {
    return g_created;
}
CONFIGTREE_API int32_t ConfigTreeControlsAlive() {
    return g_alive;
}
