// The product's error rule. Inside a layer a failure is an HRESULT, returned: an exception of the
// camera SDK or GenApi becomes one at the call that raised it (SdkStep), exhausted memory at the
// operation it hit (OutOfMemoryAsResult). A COM method runs its work in ComBoundary, the one place
// where whatever still escapes (the kit, a client's code, a COM error) becomes the method's result,
// so that no exception reaches a host.
#pragma once

#include <windows.h>
#include <comdef.h>

#include <new>
#include <type_traits>

#include "common/log.h"
#include "platform/genicam/gcbase.h"

namespace comerror_detail {

template <class Work>
HRESULT ResultOf(Work& work) {
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
        work();
        return S_OK;
    } else {
        return work();
    }
}

}  // namespace comerror_detail

// Runs step (void, or giving an HRESULT); a GenICam exception from it is logged at level Error under
// category as format(args..., the exception's description) and gives E_FAIL.
template <class Step, class... Args>
HRESULT SdkStep(vtlog::CatID category, Step&& step, const char* format, Args... args) {
    try {
        return comerror_detail::ResultOf(step);
    } catch (const GenICam::GenericException& e) {
        Log(category, LogLevel::Error, format, args..., e.GetDescription());
        return E_FAIL;
    }
}

// Runs operation (void, or giving an HRESULT); exhausted memory in it gives E_OUTOFMEMORY.
template <class Operation>
HRESULT OutOfMemoryAsResult(Operation&& operation) {
    try {
        return comerror_detail::ResultOf(operation);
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
