# 64-bit Windows binaries (build/win64).
set(QUORIN_WINDOWS_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
