// Memory exhaustion inside an operation leaves it as the COM error E_OUTOFMEMORY (_com_error).
#pragma once

#include <windows.h>
#include <comdef.h>

#include <new>

template <class Operation>
decltype(auto) RaisingOutOfMemory(Operation&& operation)
{
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        throw _com_error(E_OUTOFMEMORY);
    }
}
