#pragma once
// Ctrl+C, Ctrl+Break and closing the console window as a request to stop: the capture ends as it
// would at its limit, and the file is completed. One instance at a time.

#include <windows.h>

#include "tools/capture/signal.h"

class ConsoleStop {
public:
    ConsoleStop();
    // Lets a pending close of the console proceed.
    ~ConsoleStop();
    ConsoleStop(const ConsoleStop&) = delete;
    ConsoleStop& operator=(const ConsoleStop&) = delete;

    HANDLE Requested() const { return m_requested.Handle(); }
    bool WasRequested() const { return m_requested.IsSet(); }

private:
    static BOOL WINAPI OnControl(DWORD type);

    Signal m_requested;
    Signal m_finished;
};
