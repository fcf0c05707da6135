#pragma once
// What the kit's enumerators share: the COM rules of Next's arguments, Skip, Reset, Clone, and
// going out of sync (VFW_E_ENUM_OUT_OF_SYNC until Reset) when the owner's version changes.
//
// `Derived` lists its owner's items by position and gives the base, as a friend:
//   LONG OwnerVersion() const;                the version whose change puts it out of sync
//   void TakeSnapshot();                      what it keeps of the owner from one Reset to the next
//   bool Has(int position) const;             whether an item stands at `position`
//   HRESULT Fetch(int& position, Item* item); the next item at or after `position`, handed out
//                                             with its reference and `position` moved past it;
//                                             S_FALSE at the end, or the failure
//   static void Discard(Item item);           undoes one Fetch
// A copy of it is a clone: the same place in the same snapshot, a reference of its own on the owner.

#include <windows.h>
#include <strmif.h>
#include <vfwmsgs.h>

#include <new>

#include "platform/dshow/unknown.h"

template <class Derived, class Interface, class Item>
class CEnumerator : public CUnknown, public Interface {
public:
    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == __uuidof(Interface))
            return GetInterface(static_cast<Interface*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP Next(ULONG count, Item* items, ULONG* fetched) override {
        if (!items)
            return E_POINTER;
        if (fetched) {
            *fetched = 0;
        } else if (count > 1) {
            return E_INVALIDARG;
        }
        if (OutOfSync())
            return VFW_E_ENUM_OUT_OF_SYNC;

        const int start = m_position;
        ULONG done = 0;
        while (done < count) {
            const HRESULT hr = Self().Fetch(m_position, &items[done]);
            if (FAILED(hr)) {
                // The caller receives none of them, so the next call offers them again.
                while (done > 0)
                    Derived::Discard(items[--done]);
                m_position = start;
                return hr;
            }
            if (hr != S_OK)
                break;
            ++done;
        }
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }

    STDMETHODIMP Skip(ULONG count) override {
        if (OutOfSync())
            return VFW_E_ENUM_OUT_OF_SYNC;
        for (; count > 0; --count) {
            if (!Self().Has(m_position))
                return S_FALSE;
            ++m_position;
        }
        return S_OK;
    }

    STDMETHODIMP Reset() override {
        m_version = Self().OwnerVersion();
        Self().TakeSnapshot();
        m_position = 0;
        return S_OK;
    }

    STDMETHODIMP Clone(Interface** copy) override {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        if (OutOfSync())
            return VFW_E_ENUM_OUT_OF_SYNC;
        auto* clone = new (std::nothrow) Derived(Self());
        if (!clone)
            return E_OUTOFMEMORY;
        return GetInterface(static_cast<Interface*>(clone), reinterpret_cast<void**>(copy));
    }

protected:
    // Derived's constructor calls Reset once its owner is set.
    explicit CEnumerator(const wchar_t* objectName) : CUnknown(objectName, nullptr) {}
    CEnumerator(const CEnumerator& position)
        : CUnknown(L"Enumerator clone", nullptr), m_position(position.m_position), m_version(position.m_version) {}

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    bool OutOfSync() { return m_version != Self().OwnerVersion(); }

    int m_position = 0;
    LONG m_version = 0;
};
