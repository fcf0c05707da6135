// unwind_host [RUNTIME_DLL]: loads RUNTIME_DLL first when given (as a host built with the public
// mingw runtime has it), then our two DLLs, and has the one catch what the other throws. Exit status
// 0 when it arrived; an exception that meets no handler terminates the process instead.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && !LoadLibraryExW(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
        std::fprintf(stderr, "cannot load %ls: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    HMODULE thrower = LoadLibraryW(L"libunwind_thrower.dll");
    HMODULE catcher = LoadLibraryW(L"libunwind_catcher.dll");
    if (!thrower || !catcher) {
        std::fprintf(stderr, "cannot load the test DLLs: error %lu\n", GetLastError());
        return 1;
    }
    auto throwAcross = reinterpret_cast<void (*)()>(GetProcAddress(thrower, "ThrowAcross"));
    auto catchFrom =
        reinterpret_cast<int (*)(void (*)())>(reinterpret_cast<void*>(GetProcAddress(catcher, "CatchFrom")));
    if (!throwAcross || !catchFrom)
        return 1;
    const int caught = catchFrom(throwAcross);
    std::printf("caught: %d\n", caught);
    return caught == 1 ? 0 : 1;
}
