# VeltoBase must load without any mingw runtime DLL (Winsock, the IP helper and ntdll are the system's own;
# the 32-bit tree's QuorinUnwind_v6_1.dll is our own unwinder, platform/unwind), and export what the module imports through
# delay loading, which binds functions only: no class (its vtable or type information) is exported.
# usage: cmake -DOBJDUMP=... -DDLL=... -P check_binary_interface.cmake
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read ${DLL}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
foreach(line IN LISTS imports)
  string(REPLACE "DLL Name: " "" name "${line}")
  string(TOLOWER "${name}" name)
  if(NOT name MATCHES "^(kernel32|ntdll|msvcrt|ws2_32|iphlpapi|gcbase_md_vc141_v3_1_quorin_velto|genapi_md_vc141_v3_1_quorin_velto|quorinunwind_v6_1)\\.dll$")
    message(SEND_ERROR "VeltoBase imports ${name}")
  endif()
endforeach()

set(required
  _ZN5Velto10CTlFactory11GetInstanceEv
  _ZN5Velto11BitPerPixelENS_10EPixelTypeE
  _ZN5Velto15VeltoInitializeEv
  _ZN5Velto14VeltoTerminateEv
  _ZN5vtlog11LogGetCatIDEPKc
  _ZN5vtlog8LogTraceEjjPKcz
  _ZN5vtlog9LogEnableEb)
foreach(symbol IN LISTS required)
  if(NOT headers MATCHES "[ \t]${symbol}\n")
    message(SEND_ERROR "VeltoBase does not export ${symbol}")
  endif()
endforeach()
if(headers MATCHES "[ \t](_ZT[VIS][^\n]*)\n")
  message(SEND_ERROR "VeltoBase exports class data: ${CMAKE_MATCH_1}")
endif()
