// Throws from its own code, so that the exception starts its way in this DLL.
#include <stdexcept>

extern "C" __declspec(dllexport) void ThrowAcross() {
    throw std::runtime_error("thrown in unwind_thrower");
}
