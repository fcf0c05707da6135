// The device's side of a node map: computed values and their cache, write hooks, run-time changes
// by the owner, injected faults, the category tree, and the specs the builder refuses.
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "tests/platform/genicam/cameranodemap.h"

namespace GenApiTest {
namespace {

using GenICam::AccessException;
using GenICam::GenericException;
using GenICam::InvalidArgumentException;
using GenICam::OutOfRangeException;

TEST_F(CameraNodeMap, ComputedValuesAreCachedUntilSomethingChanges) {
    CIntegerPtr payload = node("PayloadSize");
    EXPECT_EQ(payload->GetValue(), 640 * 480);
    EXPECT_EQ(payload->GetValue(), 640 * 480);
    EXPECT_EQ(payloadReads, 1);
    payload->GetValue(false, true);
    EXPECT_EQ(payloadReads, 2);

    integer("Width")->SetValue(1920);
    EXPECT_EQ(payload->GetValue(), 1920 * 480);
    enumeration("PixelFormat")->FromString("Mono8");
    payload->GetValue();
    command("AcquisitionStart")->Execute();
    payload->GetValue();
    EXPECT_EQ(payloadReads, 5);

    payload->GetNode()->InvalidateNode();
    payload->GetValue();
    nodes->InvalidateNodes();
    payload->GetValue();
    map.invalidate();
    payload->GetValue();
    map.setInteger("Height", 2);
    EXPECT_EQ(payload->GetValue(), 1920 * 2);
    EXPECT_EQ(payloadReads, 9);
}

TEST_F(CameraNodeMap, UncachedValuesAreComputedOnEveryRead) {
    CIntegerPtr timestamp = node("Timestamp");
    EXPECT_EQ(timestamp->GetValue(), 1);
    EXPECT_EQ(timestamp->GetValue(), 2);
    EXPECT_EQ(map.getInteger("Timestamp"), 3);
}

TEST_F(CameraNodeMap, WriteHookSeesTheNewValueAndMayRefuseIt) {
    int64_t seen = 0;
    onWidthWritten = [&](int64_t value) {
        seen = integer("Width")->GetValue();
        map.setIntegerRange("OffsetY", 1, 100 - value / 16, 3);
    };
    integer("Width")->SetValue(800);
    EXPECT_EQ(seen, 800);
    EXPECT_EQ(integer("OffsetY")->GetMax(), 50);

    onWidthWritten = [](int64_t) { throw GenICam::RuntimeException("Width cannot change while streaming"); };
    try {
        integer("Width")->SetValue(1024);
        FAIL() << "the refused write went through";
    } catch (const GenICam::RuntimeException& e) {
        EXPECT_STREQ(e.GetDescription(), "Width cannot change while streaming");
    }
    EXPECT_EQ(integer("Width")->GetValue(), 800);
    EXPECT_EQ(integer("PayloadSize")->GetValue(), 800 * 480);
    EXPECT_EQ(map.getInteger("Width"), 800);
}

TEST_F(CameraNodeMap, OwnerChangesBypassClientChecks) {
    map.setAccessMode("Width", RO);  // as while acquiring
    EXPECT_THROW(integer("Width")->SetValue(800), AccessException);
    map.setInteger("Width", 802);
    EXPECT_EQ(integer("Width")->GetValue(), 802);
    map.setAccessMode("Width", RW);

    map.setIntegerRange("Height", 2, 600, 2);
    EXPECT_THROW(integer("Height")->SetValue(601), OutOfRangeException);
    EXPECT_EQ(integer("Height")->GetInc(), 2);

    map.setFloatRange("ExposureTimeAbs", 100.0, 200.0);
    EXPECT_THROW(floating("ExposureTimeAbs")->SetValue(99.0), OutOfRangeException);
    map.setFloat("ExposureTimeAbs", 150.0);
    EXPECT_DOUBLE_EQ(map.getFloat("ExposureTimeAbs"), 150.0);

    map.setBoolean("AcquisitionFrameRateEnable", true);
    EXPECT_TRUE(boolean("AcquisitionFrameRateEnable")->GetValue());
    EXPECT_TRUE(map.getBoolean("AcquisitionFrameRateEnable"));

    map.setEnumeration("PixelFormat", "Mono8");
    EXPECT_EQ(enumeration("PixelFormat")->ToString(), "Mono8");
    EXPECT_EQ(map.getEnumeration("PixelFormat"), "Mono8");
    EXPECT_EQ(map.getEnumerationValue("PixelFormat"), Mono8);
    map.setEntryAccessMode("PixelFormat", "YUV422Packed", RO);
    enumeration("PixelFormat")->FromString("YUV422Packed");

    map.setVisibility("Width", Guru);
    EXPECT_EQ(node("Width")->GetVisibility(), Guru);

    const std::vector<std::function<void()>> refused = {
        [&] { map.setInteger("NoSuchFeature", 1); },
        [&] { map.setInteger("ExposureTimeAbs", 1); },
        [&] { map.getFloat("Width"); },
        [&] { map.setEnumeration("PixelFormat", "Mono16"); },
        [&] { map.setEntryAccessMode("Width", "Mono8", NI); },
        [&] { map.setEntryAccessMode("PixelFormat", "Mono16", NI); },
        [&] { map.setIntegerRange("Width", 100, 50, 1); },
        [&] { map.setIntegerRange("Width", 0, 50, 0); },
        [&] { map.setFloatRange("ExposureTimeAbs", 2.0, 1.0); },
        [&] { map.injectFault("NoSuchFeature", FaultAccess::Any, "x"); },
    };
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_THROW(refused[i](), InvalidArgumentException) << "owner call " << i;
}

TEST_F(CameraNodeMap, InjectedFaultsThrowTheGivenKindAndDescription) {
    struct Case {
        FaultKind kind;
        const std::type_info& type;
    };
    const Case kinds[] = {
        {FaultKind::Generic, typeid(GenericException)},
        {FaultKind::Runtime, typeid(GenICam::RuntimeException)},
        {FaultKind::LogicalError, typeid(GenICam::LogicalErrorException)},
        {FaultKind::OutOfRange, typeid(GenICam::OutOfRangeException)},
        {FaultKind::Access, typeid(GenICam::AccessException)},
        {FaultKind::InvalidArgument, typeid(GenICam::InvalidArgumentException)},
        {FaultKind::Timeout, typeid(GenICam::TimeoutException)},
        {FaultKind::BadAlloc, typeid(GenICam::BadAllocException)},
    };
    for (const Case& c : kinds) {
        map.injectFault("GainRaw", FaultAccess::Read, "device does not answer", c.kind);
        try {
            integer("GainRaw")->GetValue();
            ADD_FAILURE() << "no fault of kind " << int(c.kind);
        } catch (const GenericException& e) {
            EXPECT_EQ(typeid(e), c.type) << "kind " << int(c.kind);
            EXPECT_STREQ(e.GetDescription(), "Node 'GainRaw': device does not answer");
        }
    }
}

TEST_F(CameraNodeMap, FaultsHitOnlyTheAccessesTheyNameAndCountDown) {
    map.injectFault("GainRaw", FaultAccess::Read, "read fault");
    EXPECT_NO_THROW(integer("GainRaw")->SetValue(5));
    EXPECT_THROW(integer("GainRaw")->GetValue(), GenericException);
    EXPECT_THROW(integer("GainRaw")->GetMax(), GenericException);
    EXPECT_NO_THROW(integer("Width")->GetValue());
    map.clearFault("GainRaw");
    EXPECT_EQ(integer("GainRaw")->GetValue(), 5);

    map.injectFault("PixelFormat", FaultAccess::Write, "write fault", FaultKind::Timeout, 2);
    EXPECT_THROW(enumeration("PixelFormat")->FromString("Mono8"), GenICam::TimeoutException);
    EXPECT_THROW(enumeration("PixelFormat")->SetIntValue(Mono8), GenICam::TimeoutException);
    EXPECT_EQ(enumeration("PixelFormat")->ToString(), "RGB8Packed");
    EXPECT_NO_THROW(enumeration("PixelFormat")->FromString("Mono8"));

    map.injectFault("AcquisitionStart", FaultAccess::Any, "command fault");
    map.injectFault("ExposureTimeAbs", FaultAccess::Any, "float fault");
    EXPECT_THROW(command("AcquisitionStart")->Execute(), GenericException);
    EXPECT_THROW(command("AcquisitionStart")->IsDone(), GenericException);
    EXPECT_EQ(starts, 0);
    EXPECT_THROW(floating("ExposureTimeAbs")->ToString(), GenericException);
    EXPECT_THROW(floating("ExposureTimeAbs")->FromString("100"), GenericException);
    // The owner's own access is not a client access.
    EXPECT_DOUBLE_EQ(map.getFloat("ExposureTimeAbs"), 10000.0);
    map.clearFaults();
    EXPECT_NO_THROW(command("AcquisitionStart")->Execute());
    EXPECT_NO_THROW(floating("ExposureTimeAbs")->GetValue());
}

TEST_F(CameraNodeMap, CategoriesFormTheFeatureTree) {
    auto names = [](const NodeList_t& list) {
        std::vector<std::string> result;
        for (INode* n : list)
            result.push_back(n->GetName().str());
        return result;
    };
    CCategoryPtr root = node(RootCategoryName);
    ASSERT_TRUE(root.IsValid());
    EXPECT_FALSE(node(RootCategoryName)->IsFeature());
    NodeList_t features;
    root->GetFeatures(features);
    EXPECT_EQ(names(features), (std::vector<std::string>{"ImageFormatControl", "AcquisitionControl", "Timestamp"}));
    CCategoryPtr(node("ImageFormatControl"))->GetFeatures(features);
    EXPECT_EQ(names(features), (std::vector<std::string>{"Width", "Height", "OffsetY", "PayloadSize", "PixelFormat"}));
    EXPECT_EQ(node("ImageFormatControl")->GetPrincipalInterfaceType(), intfICategory);
    EXPECT_EQ(node("ImageFormatControl")->GetAccessMode(), RO);
    EXPECT_TRUE(node("ImageFormatControl")->IsFeature());

    NodeList_t all;
    nodes->GetNodes(all);
    EXPECT_EQ(all.size(), 1u + 2u + 10u + 4u);
    EXPECT_EQ(all.front(), node(RootCategoryName));
    EXPECT_EQ(nodes->GetDeviceName(), "TestCamera");
    EXPECT_EQ(node("Width")->GetNodeMap(), nodes);

    EXPECT_EQ(node("ImageFormatControl")->GetDisplayName(), "ImageFormatControl");
    EXPECT_EQ(node("ImageFormatControl")->GetToolTip(), "Image size and format");
    EXPECT_EQ(node("EnumEntry_PixelFormat_Mono8")->GetDisplayName(), "Mono8");
}

TEST_F(CameraNodeMap, VisibilityIsTheOwnersUnlessARaisedOneIsImposed) {
    EXPECT_EQ(node("Width")->GetVisibility(), Beginner);
    EXPECT_EQ(node("AcquisitionControl")->GetVisibility(), Expert);
    EXPECT_EQ(node("GainRaw")->GetVisibility(), Guru);
    node("Width")->ImposeVisibility(Expert);
    node("GainRaw")->ImposeVisibility(Expert);
    EXPECT_EQ(node("Width")->GetVisibility(), Expert);
    EXPECT_EQ(node("GainRaw")->GetVisibility(), Guru);
    node("Width")->ImposeVisibility(Invisible);
    EXPECT_EQ(node("Width")->GetVisibility(), Invisible);
    node("Width")->ImposeVisibility(Beginner);
    EXPECT_EQ(node("Width")->GetVisibility(), Beginner);
}

TEST_F(CameraNodeMap, BuilderRefusesBrokenSpecsAndLeavesTheMapAsItWas) {
    const std::vector<std::function<void()>> refused = {
        [&] { map.addInteger({.name = "Width"}); },
        [&] { map.addInteger({.name = ""}); },
        [&] { map.addBoolean({.name = "Lonely", .category = "NoSuchCategory"}); },
        [&] { map.addFloat({.name = "Lonely", .category = "Width"}); },
        [&] { map.addCategory({.name = "AcquisitionControl"}); },
        [&] { map.addInteger({.name = "Empty", .min = 5, .max = 4}); },
        [&] { map.addInteger({.name = "Stepless", .inc = 0}); },
        [&] { map.addFloat({.name = "Empty", .min = 1.0, .max = 0.5}); },
        [&] {
            map.addEnumeration({.name = "TriggerMode", .entries = {{"Off", 0}, {"Off", 1}}});
        },
        [&] {
            map.addEnumeration({.name = "TriggerMode", .entries = {{"Off", 0}, {"On", 0}}});
        },
        [&] {
            map.addEnumeration({.name = "TriggerMode", .entries = {{"Off", 0}, {"On", 1}}, .value = "Auto"});
        },
        [&] { map.addCommand({.name = "PixelFormat"}); },
    };
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_THROW(refused[i](), InvalidArgumentException) << "definition " << i;

    NodeList_t all;
    nodes->GetNodes(all);
    EXPECT_EQ(all.size(), 17u);
    EXPECT_EQ(node("EnumEntry_TriggerMode_Off"), nullptr);
    map.addEnumeration({.name = "TriggerMode", .entries = {{"Off", 0}, {"On", 1}}});
    EXPECT_EQ(enumeration("TriggerMode")->ToString(), "Off");
}

}  // namespace
}  // namespace GenApiTest
