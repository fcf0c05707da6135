// The error boundary of COM methods and the steps that call the SDK: what escapes becomes a result.
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "common/comerror.h"
#include "platform/velto/veltotest.h"
#include "platform/velto/vtlog.h"

namespace {

// Adds 1 for every record whose level equals Error and 0 for the others. The count runs from the
// last ClearLog.
size_t ErrorLines() {
    size_t count = 0;
    for (const veltotest::LogRecord& record : veltotest::LogRecords())
        count += record.level == uint32_t(LogLevel::Error);
    return count;
}

}  // namespace

TEST(ComBoundaryTest, WhatEscapesBecomesTheResult) {
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
        // The number of Error lines the call must leave, which tells silent translations from
        // logged ones.
        size_t errorLines;
    };
    // An exception with a code of its own keeps it and is not logged: E_ACCESSDENIED stays as it
    // is, and bad_alloc turns into E_OUTOFMEMORY. An SDK exception ends as E_FAIL and a thrown int
    // as E_UNEXPECTED, each with one Error line.
    const Case cases[] = {
        {"a result", [] { return ComBoundary([] { return S_FALSE; }); }, S_FALSE, 0},
        {"no result", [] { return ComBoundary([] {}); }, S_OK, 0},
        {"a COM error", [] { return ComBoundary([]() -> HRESULT { throw _com_error(E_ACCESSDENIED); }); },
         E_ACCESSDENIED, 0},
        {"exhausted memory", [] { return ComBoundary([]() -> HRESULT { throw std::bad_alloc(); }); }, E_OUTOFMEMORY, 0},
        {"an SDK exception",
         [] { return ComBoundary([]() -> HRESULT { throw GenICam::RuntimeException("lost", "here", 1); }); }, E_FAIL,
         1},
        {"anything else", [] { return ComBoundary([]() -> HRESULT { throw 42; }); }, E_UNEXPECTED, 1},
        {"an SDK step",
         [] {
             return SdkStep(
                 CameraLogCategory(), [] { throw GenICam::RuntimeException("lost", "here", 1); }, "Step: %hs");
         },
         E_FAIL, 1},
        {"an SDK step's own result",
         [] {
             // E_NOTIMPL is returned here, not thrown, so it reaches the caller without a log
             // line.
             return SdkStep(
                 CameraLogCategory(), [] { return E_NOTIMPL; }, "Step: %hs");
         },
         E_NOTIMPL, 0},
    };
    vtlog::LogEnable(true);
    for (const Case& c : cases) {
        // Without this the lines of earlier rows would be counted again.
        veltotest::ClearLog();
        EXPECT_EQ(c.call(), c.expected) << c.what;
        EXPECT_EQ(ErrorLines(), c.errorLines) << c.what;
    }
}
