// The product's error rule. Inside a layer a failure is an HRESULT, returned: an exception of the
// camera SDK or GenApi becomes one at the call that raised it (SdkStep), exhausted memory at the
// operation it hit (OutOfMemoryAsResult). A COM method runs its work in ComBoundary, the one place
// where whatever still escapes (the kit, a client's code, a COM error) becomes the method's result,
// so that no exception reaches a host.
#pragma once

#include <windows.h>
#include <comdef.h>

#include <wrl/client.h>

#include <cstdio>
#include <new>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/log.h"
#include "platform/genicam/gcbase.h"

namespace comerror::detail {

template <class Work>
HRESULT ResultOf(Work& work) {
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
        work();
        return S_OK;
    } else {
        return work();
    }
}

// A file of the tree by its path from the tree's root (this header knows where it lies itself).
inline const char* TreePath(const char* file) {
    constexpr std::string_view self = "common/comerror.h";
    const std::string_view here = std::source_location::current().file_name();
    const size_t root = here.size() - self.size();
    return std::string_view(file).substr(0, root) == here.substr(0, root) ? file + root : file;
}

// The qualified name of a function without its return type and parameters ("CQuorinCamera::Open"
// of "HRESULT CQuorinCamera::Open(int)", and of a lambda inside it).
inline std::string_view FunctionName(std::string_view signature) {
    signature = signature.substr(0, signature.find('('));
    const size_t space = signature.rfind(' ');
    return space == std::string_view::npos ? signature : signature.substr(space + 1);
}

}  // namespace comerror::detail

// The message of an SDK step and where the step is: a const char* format converts to it, taking
// the position of the call it is written in.
struct SdkStepMessage {
    SdkStepMessage(const char* format, std::source_location where = std::source_location::current())
        : format(format), where(where) {}

    const char* format;
    std::source_location where;
};

// Runs step (void, or giving an HRESULT); a GenICam exception from it is logged at level Error under
// category as format(args..., the exception's description), followed by the step's function and its
// place in the tree ("[CQuorinCamera::ReleaseCamera, camera/opendevice.cpp:151]"), and gives E_FAIL.
template <class Step, class... Args>
HRESULT SdkStep(vtlog::CatID category, Step&& step, SdkStepMessage message, Args... args) {
    try {
        return comerror::detail::ResultOf(step);
    } catch (const GenICam::GenericException& e) {
        // The caller's format ends in the description's %hs; the place is added as arguments, so
        // that no file name is read as a format.
        char format[512];
        const int length = std::snprintf(format, sizeof format, "%s [%%.*hs, %%hs:%%u]", message.format);
        const std::string_view function = comerror::detail::FunctionName(message.where.function_name());
        if (length > 0 && size_t(length) < sizeof format)
            Log(category, LogLevel::Error, format, args..., e.GetDescription(), int(function.size()), function.data(),
                comerror::detail::TreePath(message.where.file_name()), unsigned(message.where.line()));
        else
            Log(category, LogLevel::Error, message.format, args..., e.GetDescription());
        return E_FAIL;
    }
}

// Leaves text (UTF-8) as the calling thread's COM error information, for a caller that asks
// GetErrorInfo why a method failed; the method's result says that it did.
inline void SetErrorDescription(const char* text) {
    Microsoft::WRL::ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(&create)))
        return;
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(size_t(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    create->SetDescription(wide.data());
    Microsoft::WRL::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(&info)))
        SetErrorInfo(0, info.Get());
}

// SdkStep whose GenICam exception also becomes the thread's COM error information: for the steps
// whose failure a host shows its user (a camera that cannot be opened, and why).
template <class Step, class... Args>
HRESULT ReportedSdkStep(vtlog::CatID category, Step&& step, SdkStepMessage message, Args... args) {
    return SdkStep(
        category,
        [&] {
            try {
                return comerror::detail::ResultOf(step);
            } catch (const GenICam::GenericException& e) {
                SetErrorDescription(e.GetDescription());
                throw;
            }
        },
        message, args...);
}

// Runs operation (void, or giving an HRESULT); exhausted memory in it gives E_OUTOFMEMORY.
template <class Operation>
HRESULT OutOfMemoryAsResult(Operation&& operation) {
    try {
        return comerror::detail::ResultOf(operation);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// The boundary of one COM method: runs work (void, or giving an HRESULT) and gives its result, or
// the HRESULT of what escaped it: a COM error's own, E_OUTOFMEMORY, E_FAIL for a GenICam exception
// and E_UNEXPECTED for anything else (both logged, being faults of ours or of the SDK).
template <class Work>
HRESULT ComBoundary(Work&& work) noexcept {
    try {
        return OutOfMemoryAsResult(work);
    } catch (const _com_error& error) {
        return error.Error();
    } catch (const GenICam::GenericException& e) {
        LogCamera(LogLevel::Error, "Unexpected failure: %hs", e.GetDescription());
        return E_FAIL;
    } catch (...) {
        LogCamera(LogLevel::Error, "Unexpected failure: %hs", "unknown exception");
        return E_UNEXPECTED;
    }
}
