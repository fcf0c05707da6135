// Owners of what Win32 and COM hand out: kernel handles (thread, event), closed once, and blocks of
// the task allocator (strings and arrays a COM callee allocated), freed once.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <memory>
#include <type_traits>

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

struct TaskMemFreer {
    void operator()(void* block) const { CoTaskMemFree(block); }
};

template <class T>
using UniqueTaskMem = std::unique_ptr<T, TaskMemFreer>;
