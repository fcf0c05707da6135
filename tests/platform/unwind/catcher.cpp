// Calls a function of another DLL inside a handler: 1 when its exception arrives here with its text.
#include <cstring>
#include <stdexcept>

extern "C" __declspec(dllexport) int CatchFrom(void (*function)()) {
    try {
        function();
    } catch (const std::runtime_error& error) {
        return std::strcmp(error.what(), "thrown in unwind_thrower") == 0 ? 1 : 2;
    }
    return 0;
}
