/*
 * Converts by measuring first, then filling a buffer of that size; explicit lengths keep the
 * terminator out of the count.
 */
#include "common/bstr.h"

#include <new>
#include <string>

UniqueBstr BstrFromSdkString(const GenICam::gcstring& text) {
    const int byteCount = static_cast<int>(text.size());
    // Empty text skips the call because MultiByteToWideChar rejects a zero count; the result is
    // then an empty BSTR, not null.
    const int wideCount = byteCount ? MultiByteToWideChar(CP_THREAD_ACP, 0, text.c_str(), byteCount, nullptr, 0) : 0;
    UniqueBstr result(SysAllocStringLen(nullptr, static_cast<UINT>(wideCount)));
    if (!result)
        throw std::bad_alloc();
    if (wideCount)
        MultiByteToWideChar(CP_THREAD_ACP, 0, text.c_str(), byteCount, result.get(), wideCount);
    return result;
}

GenICam::gcstring SdkStringFromBstr(const OLECHAR* text) {
    // Null and empty text both give an empty string, and the text ends at its first null
    // character.
    const int wideCount = text ? static_cast<int>(wcslen(text)) : 0;
    if (!wideCount)
        return GenICam::gcstring();
    const int byteCount = WideCharToMultiByte(CP_THREAD_ACP, 0, text, wideCount, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(byteCount), '\0');
    WideCharToMultiByte(CP_THREAD_ACP, 0, text, wideCount, bytes.data(), byteCount, nullptr, nullptr);
    return GenICam::gcstring(bytes);
}

UniqueBstr CopyBstr(BSTR text) {
    if (!text)
        return UniqueBstr();
    // SysStringLen takes the stored length, so characters after an embedded null are copied too.
    UniqueBstr copy(SysAllocStringLen(text, SysStringLen(text)));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}
