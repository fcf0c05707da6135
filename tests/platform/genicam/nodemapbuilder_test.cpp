// The device's side of a node map: computed values and their cache, write hooks, run-time changes
// by the owner, injected faults, the category tree, and the specs the builder refuses.
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "tests/platform/genicam/cameranodemap.h"

namespace genapitest {
namespace {

using GenICam::AccessException;
using GenICam::GenericException;
using GenICam::InvalidArgumentException;
using GenICam::OutOfRangeException;

TEST_F(CameraNodeMap, ComputedValuesAreCachedUntilSomethingChanges) {
    CIntegerPtr payload = Node("PayloadSize");
    EXPECT_EQ(payload->GetValue(), 640 * 480);
    EXPECT_EQ(payload->GetValue(), 640 * 480);
    EXPECT_EQ(payloadReads, 1);
    payload->GetValue(false, true);
    EXPECT_EQ(payloadReads, 2);

    Integer("Width")->SetValue(1920);
    EXPECT_EQ(payload->GetValue(), 1920 * 480);
    Enumeration("PixelFormat")->FromString("Mono8");
    payload->GetValue();
    Command("AcquisitionStart")->Execute();
    payload->GetValue();
    EXPECT_EQ(payloadReads, 5);

    payload->GetNode()->InvalidateNode();
    payload->GetValue();
    nodes->InvalidateNodes();
    payload->GetValue();
    map.Invalidate();
    payload->GetValue();
    map.SetInteger("Height", 2);
    EXPECT_EQ(payload->GetValue(), 1920 * 2);
    EXPECT_EQ(payloadReads, 9);
}

TEST_F(CameraNodeMap, UncachedValuesAreComputedOnEveryRead) {
    CIntegerPtr timestamp = Node("Timestamp");
    EXPECT_EQ(timestamp->GetValue(), 1);
    EXPECT_EQ(timestamp->GetValue(), 2);
    EXPECT_EQ(map.GetInteger("Timestamp"), 3);
}

TEST_F(CameraNodeMap, WriteHookSeesTheNewValueAndMayRefuseIt) {
    int64_t seen = 0;
    onWidthWritten = [&](int64_t value) {
        seen = Integer("Width")->GetValue();
        map.SetIntegerRange("OffsetY", 1, 100 - value / 16, 3);
    };
    Integer("Width")->SetValue(800);
    EXPECT_EQ(seen, 800);
    EXPECT_EQ(Integer("OffsetY")->GetMax(), 50);

    onWidthWritten = [](int64_t) { throw GenICam::RuntimeException("Width cannot change while streaming"); };
    try {
        Integer("Width")->SetValue(1024);
        FAIL() << "the refused write went through";
    } catch (const GenICam::RuntimeException& e) {
        EXPECT_STREQ(e.GetDescription(), "Width cannot change while streaming");
    }
    EXPECT_EQ(Integer("Width")->GetValue(), 800);
    EXPECT_EQ(Integer("PayloadSize")->GetValue(), 800 * 480);
    EXPECT_EQ(map.GetInteger("Width"), 800);
}

TEST_F(CameraNodeMap, OwnerChangesBypassClientChecks) {
    map.SetAccessMode("Width", RO);  // as while acquiring
    EXPECT_THROW(Integer("Width")->SetValue(800), AccessException);
    map.SetInteger("Width", 802);
    EXPECT_EQ(Integer("Width")->GetValue(), 802);
    map.SetAccessMode("Width", RW);

    map.SetIntegerRange("Height", 2, 600, 2);
    EXPECT_THROW(Integer("Height")->SetValue(601), OutOfRangeException);
    EXPECT_EQ(Integer("Height")->GetInc(), 2);

    map.SetFloatRange("ExposureTimeAbs", 100.0, 200.0);
    EXPECT_THROW(Floating("ExposureTimeAbs")->SetValue(99.0), OutOfRangeException);
    map.SetFloat("ExposureTimeAbs", 150.0);
    EXPECT_DOUBLE_EQ(map.GetFloat("ExposureTimeAbs"), 150.0);

    map.SetBoolean("AcquisitionFrameRateEnable", true);
    EXPECT_TRUE(Boolean("AcquisitionFrameRateEnable")->GetValue());
    EXPECT_TRUE(map.GetBoolean("AcquisitionFrameRateEnable"));

    map.SetEnumeration("PixelFormat", "Mono8");
    EXPECT_EQ(Enumeration("PixelFormat")->ToString(), "Mono8");
    EXPECT_EQ(map.GetEnumeration("PixelFormat"), "Mono8");
    EXPECT_EQ(map.GetEnumerationValue("PixelFormat"), kMono8);
    map.SetEntryAccessMode("PixelFormat", "YUV422Packed", RO);
    Enumeration("PixelFormat")->FromString("YUV422Packed");

    map.SetVisibility("Width", Guru);
    EXPECT_EQ(Node("Width")->GetVisibility(), Guru);

    const std::vector<std::function<void()>> refused = {
        [&] { map.SetInteger("NoSuchFeature", 1); },
        [&] { map.SetInteger("ExposureTimeAbs", 1); },
        [&] { map.GetFloat("Width"); },
        [&] { map.SetEnumeration("PixelFormat", "Mono16"); },
        [&] { map.SetEntryAccessMode("Width", "Mono8", NI); },
        [&] { map.SetEntryAccessMode("PixelFormat", "Mono16", NI); },
        [&] { map.SetIntegerRange("Width", 100, 50, 1); },
        [&] { map.SetIntegerRange("Width", 0, 50, 0); },
        [&] { map.SetFloatRange("ExposureTimeAbs", 2.0, 1.0); },
        [&] { map.InjectFault("NoSuchFeature", genapiimpl::FaultAccess::Any, "x"); },
    };
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_THROW(refused[i](), InvalidArgumentException) << "owner call " << i;
}

TEST_F(CameraNodeMap, InjectedFaultsThrowTheGivenKindAndDescription) {
    struct Case {
        genapiimpl::FaultKind kind;
        const std::type_info& type;
    };
    const Case kinds[] = {
        {genapiimpl::FaultKind::Generic, typeid(GenericException)},
        {genapiimpl::FaultKind::Runtime, typeid(GenICam::RuntimeException)},
        {genapiimpl::FaultKind::LogicalError, typeid(GenICam::LogicalErrorException)},
        {genapiimpl::FaultKind::OutOfRange, typeid(GenICam::OutOfRangeException)},
        {genapiimpl::FaultKind::Access, typeid(GenICam::AccessException)},
        {genapiimpl::FaultKind::InvalidArgument, typeid(GenICam::InvalidArgumentException)},
        {genapiimpl::FaultKind::Timeout, typeid(GenICam::TimeoutException)},
        {genapiimpl::FaultKind::BadAlloc, typeid(GenICam::BadAllocException)},
    };
    for (const Case& c : kinds) {
        map.InjectFault("GainRaw", genapiimpl::FaultAccess::Read, "device does not answer", c.kind);
        try {
            Integer("GainRaw")->GetValue();
            ADD_FAILURE() << "no fault of kind " << int(c.kind);
        } catch (const GenericException& e) {
            EXPECT_EQ(typeid(e), c.type) << "kind " << int(c.kind);
            EXPECT_STREQ(e.GetDescription(), "Node 'GainRaw': device does not answer");
        }
    }
}

TEST_F(CameraNodeMap, FaultsHitOnlyTheAccessesTheyNameAndCountDown) {
    map.InjectFault("GainRaw", genapiimpl::FaultAccess::Read, "read fault");
    EXPECT_NO_THROW(Integer("GainRaw")->SetValue(5));
    EXPECT_THROW(Integer("GainRaw")->GetValue(), GenericException);
    EXPECT_THROW(Integer("GainRaw")->GetMax(), GenericException);
    EXPECT_NO_THROW(Integer("Width")->GetValue());
    map.ClearFault("GainRaw");
    EXPECT_EQ(Integer("GainRaw")->GetValue(), 5);

    map.InjectFault("PixelFormat", genapiimpl::FaultAccess::Write, "write fault", genapiimpl::FaultKind::Timeout, 2);
    EXPECT_THROW(Enumeration("PixelFormat")->FromString("Mono8"), GenICam::TimeoutException);
    EXPECT_THROW(Enumeration("PixelFormat")->SetIntValue(kMono8), GenICam::TimeoutException);
    EXPECT_EQ(Enumeration("PixelFormat")->ToString(), "RGB8Packed");
    EXPECT_NO_THROW(Enumeration("PixelFormat")->FromString("Mono8"));

    map.InjectFault("AcquisitionStart", genapiimpl::FaultAccess::Any, "command fault");
    map.InjectFault("ExposureTimeAbs", genapiimpl::FaultAccess::Any, "float fault");
    EXPECT_THROW(Command("AcquisitionStart")->Execute(), GenericException);
    EXPECT_THROW(Command("AcquisitionStart")->IsDone(), GenericException);
    EXPECT_EQ(starts, 0);
    EXPECT_THROW(Floating("ExposureTimeAbs")->ToString(), GenericException);
    EXPECT_THROW(Floating("ExposureTimeAbs")->FromString("100"), GenericException);
    // The owner's own access is not a client access.
    EXPECT_DOUBLE_EQ(map.GetFloat("ExposureTimeAbs"), 10000.0);
    map.ClearFaults();
    EXPECT_NO_THROW(Command("AcquisitionStart")->Execute());
    EXPECT_NO_THROW(Floating("ExposureTimeAbs")->GetValue());
}

TEST_F(CameraNodeMap, CategoriesFormTheFeatureTree) {
    auto names = [](const NodeList_t& list) {
        std::vector<std::string> result;
        for (INode* n : list)
            result.push_back(n->GetName().str());
        return result;
    };
    CCategoryPtr root = Node(kRootCategoryName);
    ASSERT_TRUE(root.IsValid());
    EXPECT_FALSE(Node(kRootCategoryName)->IsFeature());
    NodeList_t features;
    root->GetFeatures(features);
    EXPECT_EQ(names(features), (std::vector<std::string>{"ImageFormatControl", "AcquisitionControl", "Timestamp"}));
    CCategoryPtr(Node("ImageFormatControl"))->GetFeatures(features);
    EXPECT_EQ(names(features), (std::vector<std::string>{"Width", "Height", "OffsetY", "PayloadSize", "PixelFormat"}));
    EXPECT_EQ(Node("ImageFormatControl")->GetPrincipalInterfaceType(), intfICategory);
    EXPECT_EQ(Node("ImageFormatControl")->GetAccessMode(), RO);
    EXPECT_TRUE(Node("ImageFormatControl")->IsFeature());

    NodeList_t all;
    nodes->GetNodes(all);
    EXPECT_EQ(all.size(), 1u + 2u + 10u + 4u);
    EXPECT_EQ(all.front(), Node(kRootCategoryName));
    EXPECT_EQ(nodes->GetDeviceName(), "TestCamera");
    EXPECT_EQ(Node("Width")->GetNodeMap(), nodes);

    EXPECT_EQ(Node("ImageFormatControl")->GetDisplayName(), "ImageFormatControl");
    EXPECT_EQ(Node("ImageFormatControl")->GetToolTip(), "Image size and format");
    EXPECT_EQ(Node("EnumEntry_PixelFormat_Mono8")->GetDisplayName(), "Mono8");
}

TEST_F(CameraNodeMap, VisibilityIsTheOwnersUnlessARaisedOneIsImposed) {
    EXPECT_EQ(Node("Width")->GetVisibility(), Beginner);
    EXPECT_EQ(Node("AcquisitionControl")->GetVisibility(), Expert);
    EXPECT_EQ(Node("GainRaw")->GetVisibility(), Guru);
    Node("Width")->ImposeVisibility(Expert);
    Node("GainRaw")->ImposeVisibility(Expert);
    EXPECT_EQ(Node("Width")->GetVisibility(), Expert);
    EXPECT_EQ(Node("GainRaw")->GetVisibility(), Guru);
    Node("Width")->ImposeVisibility(Invisible);
    EXPECT_EQ(Node("Width")->GetVisibility(), Invisible);
    Node("Width")->ImposeVisibility(Beginner);
    EXPECT_EQ(Node("Width")->GetVisibility(), Beginner);
}

TEST_F(CameraNodeMap, BuilderRefusesBrokenSpecsAndLeavesTheMapAsItWas) {
    const std::vector<std::function<void()>> refused = {
        [&] { map.AddInteger({.name = "Width"}); },
        [&] { map.AddInteger({.name = ""}); },
        [&] { map.AddBoolean({.name = "Lonely", .category = "NoSuchCategory"}); },
        [&] { map.AddFloat({.name = "Lonely", .category = "Width"}); },
        [&] { map.AddCategory({.name = "AcquisitionControl"}); },
        [&] { map.AddInteger({.name = "Empty", .min = 5, .max = 4}); },
        [&] { map.AddInteger({.name = "Stepless", .inc = 0}); },
        [&] { map.AddFloat({.name = "Empty", .min = 1.0, .max = 0.5}); },
        [&] {
            map.AddEnumeration({.name = "TriggerMode", .entries = {{"Off", 0}, {"Off", 1}}});
        },
        [&] {
            map.AddEnumeration({.name = "TriggerMode", .entries = {{"Off", 0}, {"On", 0}}});
        },
        [&] {
            map.AddEnumeration({.name = "TriggerMode", .entries = {{"Off", 0}, {"On", 1}}, .value = "Auto"});
        },
        [&] { map.AddCommand({.name = "PixelFormat"}); },
    };
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_THROW(refused[i](), InvalidArgumentException) << "definition " << i;

    NodeList_t all;
    nodes->GetNodes(all);
    EXPECT_EQ(all.size(), 17u);
    EXPECT_EQ(Node("EnumEntry_TriggerMode_Off"), nullptr);
    map.AddEnumeration({.name = "TriggerMode", .entries = {{"Off", 0}, {"On", 1}}});
    EXPECT_EQ(Enumeration("TriggerMode")->ToString(), "Off");
}

}  // namespace
}  // namespace genapitest
