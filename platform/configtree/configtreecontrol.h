// The feature-tree control of DKGenICamConfig_v6_1.dll: a view of the open camera's GenICam
// features that a property page places in one of its windows. The library exports two functions,
// by ordinal:
//   1 CreateConfigTreeControl(ConfigTreeControl** control) -> HRESULT, 0 and a control on success
//   2 DestroyConfigTreeControl(ConfigTreeControl* control)
// The control finds the camera through the filter it is given: IQuorinGenICamConfigControl for
// the device, whose loss and return it follows through IQuorinGenICamConfigCallback.
// All operations run on the thread that owns the host window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "quorin.h"

struct ConfigTreeControl {
    // The control's own window, null while detached.
    virtual HWND STDMETHODCALLTYPE GetWindow() = 0;
    // Reads every shown value again.
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
    // Places the view inside `host`, filling it; null takes it out again.
    virtual HRESULT STDMETHODCALLTYPE AttachWindow(HWND host) = 0;
    // The filter set last (one reference added), or null.
    virtual HRESULT STDMETHODCALLTYPE GetSource(IQuorinGenICamSource** source) = 0;
    // The filter whose camera is shown; null lets go of it.
    virtual void STDMETHODCALLTYPE SetSource(IQuorinGenICamSource* source) = 0;
    // 0 Beginner, 1 Expert, 2 Guru: the features shown are those up to this level.
    virtual void STDMETHODCALLTYPE SetVisibility(int32_t level) = 0;
    virtual int32_t STDMETHODCALLTYPE GetVisibility() = 0;

protected:
    ~ConfigTreeControl() = default;  // destroyed through the library's second entry
};

using CreateConfigTreeControlFunction = HRESULT(STDMETHODCALLTYPE*)(ConfigTreeControl** control);
using DestroyConfigTreeControlFunction = void(STDMETHODCALLTYPE*)(ConfigTreeControl* control);

inline constexpr wchar_t kConfigTreeLibrary[] = L"DKGenICamConfig_v6_1.dll";
inline constexpr int kCreateConfigTreeControlOrdinal = 1;
inline constexpr int kDestroyConfigTreeControlOrdinal = 2;
