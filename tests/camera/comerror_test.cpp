// The error boundary of COM methods and the steps that call the SDK: what escapes becomes a result.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "common/comerror.h"
#include "platform/velto/veltotest.h"
#include "platform/velto/vtlog.h"

namespace {

// Counts the records of exactly the Error level since the last ClearLog, so a test has to clear
// the log before the call it measures. Each comparison adds 0 or 1.
size_t ErrorLines() {
    size_t count = 0;
    for (const veltotest::LogRecord& record : veltotest::LogRecords())
        count += record.level == uint32_t(LogLevel::Error);
    return count;
}

// A step that fails, and the line of its call.
constexpr unsigned kFailingStepLine = __LINE__ + 2;
// Must stay directly below the constant: __LINE__ + 2 there names the line on which SdkStep is
// called, and a line inserted between them makes the logged position differ from the expected one.
HRESULT FailingStep(const char* description) {
    return SdkStep(
        CameraLogCategory(), [&] { throw GenICam::AccessException(description); }, "Step on %d: %hs", 7);
}

}  // namespace

TEST(SdkStepTest, LogsTheStepAndWhereItIs) {
    vtlog::LogEnable(true);
    // The second text contains a percent sign. It must come out unchanged, which holds only if the
    // exception's text is passed as an argument and never used as a format.
    for (const char* description : {"Node 'Width' is not writable", "100% lost"}) {
        veltotest::ClearLog();
        EXPECT_EQ(FailingStep(description), E_FAIL);
        const std::vector<veltotest::LogRecord> records = veltotest::LogRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, uint32_t(LogLevel::Error));
        // The caller's arguments fill the format first and the exception's text takes the last
        // %hs, giving "Step on 7: 100% lost". The function, file and line of the call follow in
        // brackets.
        EXPECT_EQ(records[0].text, "Step on 7: " + std::string(description) +
                                       " [{anonymous}::FailingStep, tests/camera/comerror_test.cpp:" +
                                       std::to_string(kFailingStepLine) + "]");
    }
}

TEST(SdkStepTest, AnInjectedFeatureFaultNamesItsNode) {
    genapiimpl::CNodeMapBuilder builder("SdkStepTest");
    builder.AddInteger({.name = "Width", .value = 640});
    // Only writing is made to fail. The value 320 would otherwise be accepted, so the error can
    // come from nothing but the fault.
    builder.InjectFault("Width", genapiimpl::FaultAccess::Write, "refused", genapiimpl::FaultKind::Access);
    vtlog::LogEnable(true);
    veltotest::ClearLog();
    // Fetched outside the step, so that SetValue is the only call that can throw inside it.
    GenApi::CIntegerPtr width(builder.NodeMap()->GetNode("Width"));
    EXPECT_EQ(SdkStep(
                  CameraLogCategory(), [&] { width->SetValue(320); }, "Failed to set the width: %hs"),
              E_FAIL);
    const std::vector<veltotest::LogRecord> records = veltotest::LogRecords();
    ASSERT_EQ(records.size(), 1u);
    // rfind with position 0 matches at the very start only, which makes it a prefix test. The
    // position in brackets is left open.
    EXPECT_EQ(records[0].text.rfind("Failed to set the width: Node 'Width': refused [", 0), 0u) << records[0].text;
}

TEST(ComBoundaryTest, WhatEscapesBecomesTheResult) {
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
        size_t errorLines;
    };
    // COM errors and exhausted memory become their own codes without an Error line. SDK exceptions
    // and unknown ones log one line each, as their code alone says little. Lambdas that only throw
    // need the explicit HRESULT, since their return type would otherwise be deduced as void.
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
             // A failure code returned by the step itself passes through unchanged and unlogged.
             // Only exceptions are translated.
             return SdkStep(
                 CameraLogCategory(), [] { return E_NOTIMPL; }, "Step: %hs");
         },
         E_NOTIMPL, 0},
    };
    vtlog::LogEnable(true);
    for (const Case& c : cases) {
        // Cleared for every row, so that the count belongs to this row's call alone.
        veltotest::ClearLog();
        EXPECT_EQ(c.call(), c.expected) << c.what;
        EXPECT_EQ(ErrorLines(), c.errorLines) << c.what;
    }
}
