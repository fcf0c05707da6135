#pragma once
// COM for the lifetime of a scope on the current thread (single-threaded apartment, as hosts
// that build graphs use it).

#include <objbase.h>

class ScopedComInit {
public:
    ScopedComInit() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ScopedComInit() {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    ScopedComInit(const ScopedComInit&) = delete;
    ScopedComInit& operator=(const ScopedComInit&) = delete;

    HRESULT Result() const { return m_hr; }

private:
    const HRESULT m_hr;
};
