// The first program of a Wine session of the driver to use the desktop, so that Wine's desktop
// process starts with this program's output rather than a test's (see start_session_desktop in
// the driver). It holds the desktop until the session's end stops it.
#include <windows.h>

#include <cstdio>

int main() {
    if (!GetDesktopWindow())
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
