#pragma once
// A filter mapper that forwards every call to the system's own but refuses to register the third
// filter entry as a video capture source, as a category key that cannot be written would. It
// stands in for the system's class in this thread's apartment while a ScopedRefusingFilterMapper
// lives: code of the module loaded into the test process creates it through COM as usual.

#include <windows.h>

class ScopedRefusingFilterMapper {
public:
    ScopedRefusingFilterMapper();
    ~ScopedRefusingFilterMapper();
    ScopedRefusingFilterMapper(const ScopedRefusingFilterMapper&) = delete;
    ScopedRefusingFilterMapper& operator=(const ScopedRefusingFilterMapper&) = delete;

    // S_OK once the stand-in is registered.
    HRESULT Result() const { return m_result; }

private:
    HRESULT m_result = E_FAIL;
    DWORD m_cookie = 0;
};
