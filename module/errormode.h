// Sets the process error mode for the lifetime of a scope and puts the previous one back.
#pragma once

#include <windows.h>

class ErrorModeScope {
public:
    explicit ErrorModeScope(UINT mode) : m_previous(SetErrorMode(mode)) {}
    ~ErrorModeScope() { SetErrorMode(m_previous); }
    ErrorModeScope(const ErrorModeScope&) = delete;
    ErrorModeScope& operator=(const ErrorModeScope&) = delete;

private:
    const UINT m_previous;
};
