#pragma once
// A manual-reset event owned for its lifetime: set once by one thread, waited for by another.

#include <windows.h>

#include <new>

class Signal {
public:
    Signal() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (!m_event)
            throw std::bad_alloc();
    }
    ~Signal() { CloseHandle(m_event); }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    void Set() { SetEvent(m_event); }
    bool IsSet() const { return WaitForSingleObject(m_event, 0) == WAIT_OBJECT_0; }
    HANDLE Handle() const { return m_event; }

private:
    const HANDLE m_event;
};
