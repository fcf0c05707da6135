# 32-bit Windows binaries (build/win32), for 32-bit hosts.
set(QUORIN_WINDOWS_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
