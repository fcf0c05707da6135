// CStandardControl: a DirectShow control interface with GetRange, Set and Get (IAMCameraControl,
// IAMVideoProcAmp) over one camera value. The interface's rules are kept here once; a derived class
// says which properties are the control and how the value is read and written.
#pragma once

#include <dshow.h>

#include "camera/devicecontrol.h"
#include "common/comerror.h"

template <class Interface, const IID& InterfaceId>
class CStandardControl : public CDeviceControl, public Interface {
public:
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Every property that is not the control gives E_NOTIMPL. GetRange first selects the
    // enumeration entry the range needs, and gives E_NOTIMPL when a step fails; the step is 1 and
    // neither automatic nor manual is announced.
    STDMETHODIMP GetRange(LONG property, LONG* minimum, LONG* maximum, LONG* step, LONG* defaultValue,
                          LONG* flags) override;
    STDMETHODIMP Set(LONG property, LONG value, LONG flags) override;
    // Leaves flags as they were.
    STDMETHODIMP Get(LONG property, LONG* value, LONG* flags) override;

protected:
    // The enumeration entry GetRange selects before it reads the range.
    struct RangeSelector {
        const char* feature;
        const char* entry;
    };

    CStandardControl(const wchar_t* objectName, RangeSelector selector)
        : CDeviceControl(objectName), m_selector(selector) {}

    virtual bool IsControl(LONG property) const = 0;
    virtual HRESULT GetControlRange(LONG* minimum, LONG* maximum) = 0;
    virtual HRESULT GetControl(LONG* value) = 0;
    virtual HRESULT SetControl(LONG value) = 0;

private:
    const RangeSelector m_selector;
};

template <class Interface, const IID& InterfaceId>
STDMETHODIMP CStandardControl<Interface, InterfaceId>::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == InterfaceId)
        return GetInterface(static_cast<Interface*>(this), ppv);
    return CDeviceControl::NonDelegatingQueryInterface(riid, ppv);
}

template <class Interface, const IID& InterfaceId>
STDMETHODIMP CStandardControl<Interface, InterfaceId>::GetRange(LONG property, LONG* minimum, LONG* maximum, LONG* step,
                                                                LONG* defaultValue, LONG* flags) {
    if (!minimum || !maximum || !step || !defaultValue || !flags)
        return E_POINTER;
    return ComBoundary([&] {
        if (!IsControl(property))
            return E_NOTIMPL;
        if (SelectEnumEntry(m_selector.feature, m_selector.entry) != S_OK ||
            GetControlRange(minimum, maximum) != S_OK || GetControl(defaultValue) != S_OK)
            return E_NOTIMPL;
        *step = 1;
        *flags = 0;
        return S_OK;
    });
}

template <class Interface, const IID& InterfaceId>
STDMETHODIMP CStandardControl<Interface, InterfaceId>::Set(LONG property, LONG value, LONG) {
    return ComBoundary([&] { return IsControl(property) ? SetControl(value) : E_NOTIMPL; });
}

template <class Interface, const IID& InterfaceId>
STDMETHODIMP CStandardControl<Interface, InterfaceId>::Get(LONG property, LONG* value, LONG* flags) {
    if (!value || !flags)
        return E_POINTER;
    return ComBoundary([&] { return IsControl(property) ? GetControl(value) : E_NOTIMPL; });
}
