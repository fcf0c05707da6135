#include "tools/capture/consolestop.h"

#include <atomic>

namespace {

std::atomic<ConsoleStop*> g_active{nullptr};

// The system ends the process soon after a close handler returns; the host gets this long to
// complete its file.
constexpr DWORD kCloseGraceMs = 4000;

}  // namespace

ConsoleStop::ConsoleStop() {
    g_active = this;
    SetConsoleCtrlHandler(&ConsoleStop::OnControl, TRUE);
}

ConsoleStop::~ConsoleStop() {
    m_finished.Set();
    SetConsoleCtrlHandler(&ConsoleStop::OnControl, FALSE);
    g_active = nullptr;
}

BOOL WINAPI ConsoleStop::OnControl(DWORD type) {
    ConsoleStop* stop = g_active;
    if (!stop)
        return FALSE;
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            stop->m_requested.Set();
            return TRUE;
        case CTRL_CLOSE_EVENT:
            stop->m_requested.Set();
            WaitForSingleObject(stop->m_finished.Handle(), kCloseGraceMs);
            return TRUE;
        default:
            return FALSE;
    }
}
