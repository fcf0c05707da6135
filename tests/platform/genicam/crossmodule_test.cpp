// Exceptions and typed views across module boundaries: thrown in GenApi or GCBase and caught in
// another DLL or in the program, and thrown by a hook in one DLL through GenApi into the program.
#include "tests/platform/genicam/cameranodemap.h"
#include "tests/platform/genicam/crossmodule.h"

namespace genapitest {
namespace {

TEST_F(CameraNodeMap, AnotherDllCatchesGenApiExceptionsByKind) {
    CIntegerPtr width = Node("Width");
    EXPECT_EQ(crossmodule::DescribeWrite(*width, 800), "accepted");
    EXPECT_EQ(crossmodule::DescribeWrite(*width, 801).rfind("OutOfRange: Node 'Width': value 801", 0), 0u);
    map.SetAccessMode("Width", RO);
    EXPECT_EQ(crossmodule::DescribeWrite(*width, 804).rfind("Access: ", 0), 0u);
    map.SetAccessMode("Width", RW);
    map.InjectFault("Width", genapiimpl::FaultAccess::Write, "cable pulled");
    EXPECT_EQ(crossmodule::DescribeWrite(*width, 804), "Generic: Node 'Width': cable pulled");
}

TEST_F(CameraNodeMap, HookExceptionFromAnotherDllReachesTheProgram) {
    onWidthWritten = crossmodule::RefusingHook("locked by the other DLL");
    try {
        Integer("Width")->SetValue(800);
        FAIL() << "the hook did not refuse";
    } catch (const GenICam::AccessException& e) {
        EXPECT_STREQ(e.GetDescription(), "locked by the other DLL");
        EXPECT_NE(std::string(e.what()).find("crossmodule.cpp"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Integer("Width")->GetValue(), 640);
}

TEST(GcstringAcrossModules, GCBaseExceptionsAreCaughtHere) {
    const GenICam::gcstring text("Mono8");
    EXPECT_THROW(text.substr(6), GenICam::OutOfRangeException);
    EXPECT_EQ(text.substr(4), "8");
    EXPECT_EQ(text.substr(5), "");
}

}  // namespace
}  // namespace genapitest
