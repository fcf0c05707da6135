// Transport layers and cameras as a client enumerates them, and the descriptions they come from.
#include <gtest/gtest.h>

#include "tests/platform/velto/veltofixture.h"

namespace veltotests {
namespace {

using namespace Velto;

// The tests walk from the factory to transport layers to cameras as a client would, and compare
// the names, classes and order found with the JSON description in force. ListEverything copies
// that walk into Listed entries, one for each layer, so the tests can compare plain strings after
// the layers are released. Other tests load their own description, or one that must be refused,
// and list again to see the effect. The rest cover ownership: how layers are counted, which
// devices can be made, and what ends with the library guard.
struct Listed {
    std::string layer, layerClass;
    std::vector<std::string> friendlyNames, fullNames, classes;
};

// The counts are checked with EXPECT because gtest's ASSERT macros need a function returning void.
// Each layer is released before the next is created, so the walk leaves no reference behind.
std::vector<Listed> ListEverything() {
    CTlFactory& factory = CTlFactory::GetInstance();
    TlInfoList layers;
    const int layerCount = factory.EnumerateTls(layers);
    EXPECT_EQ(layerCount, int(layers.size()));
    std::vector<Listed> listed;
    for (const CTlInfo& info : layers) {
        ITransportLayer* layer = factory.CreateTl(info);
        Listed entry{info.GetFriendlyName().c_str(), info.GetDeviceClass().c_str(), {}, {}, {}};
        DeviceInfoList devices;
        // The second argument asks to append; since the list is new for each layer, the returned
        // count must still equal its size.
        const int deviceCount = layer->EnumerateDevices(devices, true);
        EXPECT_EQ(deviceCount, int(devices.size()));
        for (const CDeviceInfo& device : devices) {
            entry.friendlyNames.push_back(device.GetFriendlyName().c_str());
            entry.fullNames.push_back(device.GetFullName().c_str());
            entry.classes.push_back(device.GetDeviceClass().c_str());
        }
        factory.ReleaseTl(layer);
        listed.push_back(entry);
    }
    return listed;
}

using EnumerationTest = VeltoTest;

// Without a loaded description the defaults apply. Full names join class, model and serial with
// '#', while friendly names put the serial in parentheses after the model.
TEST_F(EnumerationTest, TheTwoDefaultCamerasExistOnTwoLayers) {
    const std::vector<Listed> listed = ListEverything();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].layer, "GigE");
    EXPECT_EQ(listed[0].layerClass, "QuorinGigE");
    EXPECT_EQ(listed[0].friendlyNames, std::vector<std::string>{"QC-1920C (40000001)"});
    EXPECT_EQ(listed[0].fullNames, std::vector<std::string>{"QuorinGigE#QC-1920C#40000001"});
    EXPECT_EQ(listed[1].layer, "USB");
    EXPECT_EQ(listed[1].classes, std::vector<std::string>{"QuorinUsb"});

    OpenedCamera colour("QuorinGigE#QC-1920C#40000001");
    GenApi::StringList_t formats;
    GenApi::CEnumerationPtr(colour.Features()->GetNode("PixelFormat"))->GetSymbolics(formats);
    EXPECT_EQ(formats, (GenApi::StringList_t{"BayerRG8", "BGR8Packed", "YUV422Packed", "Mono8"}));
    GenApi::CIntegerPtr width = colour.Features()->GetNode("Width");
    GenApi::CIntegerPtr height = colour.Features()->GetNode("Height");
    EXPECT_EQ(width->GetMax(), 1920);
    EXPECT_EQ(height->GetMax(), 1200);

    OpenedCamera mono(listed[1].fullNames.at(0));
    // The list still holds the colour camera's four formats, so the comparison below also needs
    // GetSymbolics to replace the contents rather than append.
    GenApi::CEnumerationPtr(mono.Features()->GetNode("PixelFormat"))->GetSymbolics(formats);
    EXPECT_EQ(formats, GenApi::StringList_t{"Mono8"});
}

TEST_F(EnumerationTest, LayersAndCamerasComeInDescriptionOrder) {
    // The first two layers give no class, so theirs is built from the name: "Empty" becomes
    // QuorinEmpty. The third states its own. The last camera overrides its layer's class with
    // "Odd", which changes its full name too, to Odd#QT-1#4, while its neighbour keeps QuorinUsb.
    veltotest::LoadDescription(R"({"transportLayers": [
        {"name": "GigE", "cameras": [)" +
                               Camera("1", 64, 48) + "," + Camera("2", 64, 48) + R"(]},
        {"name": "Empty"},
        {"name": "USB", "deviceClass": "QuorinUsb", "cameras": [)" +
                               Camera("3", 64, 48) + "," +
                               Camera("4", 64, 48, R"(["Mono8"])", R"("deviceClass": "Odd")") + R"(]}]})");
    const std::vector<Listed> listed = ListEverything();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].fullNames, (std::vector<std::string>{"QuorinGigE#QT-1#1", "QuorinGigE#QT-1#2"}));
    EXPECT_EQ(listed[0].friendlyNames, (std::vector<std::string>{"QT-1 (1)", "QT-1 (2)"}));
    EXPECT_EQ(listed[1].layerClass, "QuorinEmpty");
    EXPECT_TRUE(listed[1].fullNames.empty());
    EXPECT_EQ(listed[2].fullNames, (std::vector<std::string>{"QuorinUsb#QT-1#3", "Odd#QT-1#4"}));
    EXPECT_EQ(listed[2].classes, (std::vector<std::string>{"QuorinUsb", "Odd"}));
}

TEST_F(EnumerationTest, EnumerationAppendsOrReplaces) {
    veltotest::LoadDescription(OneLayer(Camera("1", 64, 48) + "," + Camera("2", 64, 48)));
    ITransportLayer* layer = LayerOf(FullName("QT-1", "1"));
    ASSERT_NE(layer, nullptr);
    // The list starts with one blank entry to tell the two modes apart: appending two cameras
    // gives 1 + 2 = 3 entries, replacing gives 2. The return value counts just the cameras found,
    // so it is 2 both times.
    DeviceInfoList devices(1);
    EXPECT_EQ(layer->EnumerateDevices(devices, true), 2);
    EXPECT_EQ(devices.size(), 3u);
    EXPECT_EQ(layer->EnumerateDevices(devices, false), 2);
    EXPECT_EQ(devices.size(), 2u);
    CTlFactory::GetInstance().ReleaseTl(layer);
}

// Creating the same layer twice gives one shared object with two references, so each CreateTl
// needs its own ReleaseTl. The third release has no reference left to give back and must throw
// instead of passing silently.
TEST_F(EnumerationTest, TransportLayersAreCountedAndReleasedOnce) {
    CTlFactory& factory = CTlFactory::GetInstance();
    TlInfoList layers;
    factory.EnumerateTls(layers);
    ITransportLayer* first = factory.CreateTl(layers[0]);
    ITransportLayer* second = factory.CreateTl(layers[0]);
    EXPECT_EQ(first, second);
    factory.ReleaseTl(first);
    factory.ReleaseTl(second);
    EXPECT_THROW(factory.ReleaseTl(first), GenICam::LogicalErrorException);

    // An unknown layer is reported by a null pointer, not by an exception, so callers have to
    // check the result.
    CTlInfo unknown;
    unknown.SetFullName("QuorinNowhere");
    EXPECT_EQ(factory.CreateTl(unknown), nullptr);
}

TEST_F(EnumerationTest, DevicesAreMadeOnlyForReachableCameras) {
    CDeviceInfo info;
    ITransportLayer* layer = LayerOf("QuorinGigE#QC-1920C#40000001", &info);
    ASSERT_NE(layer, nullptr);
    IVeltoDevice* device = layer->CreateDevice(info);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceInfo().GetSerialNumber(), "40000001");
    layer->DestroyDevice(device);

    // A full name is all that is set here. The camera it names exists, but a layer makes devices
    // only for its own cameras and answers null for others.
    CDeviceInfo elsewhere;
    elsewhere.SetFullName("QuorinUsb#QM-1280U#50000001");  // on the other layer
    EXPECT_EQ(layer->CreateDevice(elsewhere), nullptr);
    // The device was already destroyed above; the layer must recognise that the pointer is no
    // longer one of its devices and throw rather than destroy it twice.
    EXPECT_THROW(layer->DestroyDevice(device), GenICam::LogicalErrorException);
    CTlFactory::GetInstance().ReleaseTl(layer);
}

// A plain TEST, because the guard's scope is what is being tested: the factory must be refused
// before the guard exists and again once it is gone, so an earlier use leaves nothing usable
// behind.
TEST(EnumerationWithoutSdk, TheFactoryNeedsTheLibraryGuard) {
    EXPECT_THROW(CTlFactory::GetInstance(), GenICam::RuntimeException);
    {
        VeltoAutoInitTerm guard;
        EXPECT_NO_THROW(CTlFactory::GetInstance());
    }
    EXPECT_THROW(CTlFactory::GetInstance(), GenICam::RuntimeException);
}

// The inner block ends the guard's life while the device is open and acquiring. Termination
// therefore has to stop the acquisition and close the device itself. The camera state is read
// after that, so it has to be available without the library being initialised.
TEST(EnumerationWithoutSdk, TerminateDestroysWhatClientsStillHold) {
    const std::string camera = "QuorinGigE#QC-1920C#40000001";
    {
        VeltoAutoInitTerm guard;
        CDeviceInfo info;
        IVeltoDevice* device = LayerOf(camera, &info)->CreateDevice(info);
        device->Open();
        // Acquisition is started and confirmed first; otherwise the final check for a stopped
        // camera would pass without proving anything.
        GenApi::CCommandPtr(device->GetNodeMap()->GetNode("AcquisitionStart"))->Execute();
        EXPECT_TRUE(veltotest::GetCameraState(camera).acquiring);
    }  // neither the device nor its layer is released
    const veltotest::CameraState state = veltotest::GetCameraState(camera);
    EXPECT_EQ(state.openDevices, 0);
    EXPECT_FALSE(state.acquiring);
}

// The stream operator lets gtest show the expected problem as the parameter's value, instead of
// the raw bytes of two pointers.
struct BadDescription {
    const char* json;
    const char* problem;  // part of the exception's description
    friend std::ostream& operator<<(std::ostream& out, const BadDescription& bad) { return out << bad.problem; }
};

class BadDescriptionTest : public VeltoTest, public ::testing::WithParamInterface<BadDescription> {};

// Loading has to be all or nothing: after a refusal the listing must still find the two default
// layers. Only InvalidArgumentException counts as a refusal, and its text must contain the
// expected problem, so a description turned down for some other reason fails the case.
TEST_P(BadDescriptionTest, IsRefusedAndChangesNothing) {
    try {
        veltotest::LoadDescription(GetParam().json);
        FAIL() << "accepted";
    } catch (const GenICam::InvalidArgumentException& e) {
        EXPECT_NE(std::string(e.GetDescription()).find(GetParam().problem), std::string::npos) << e.GetDescription();
    }
    EXPECT_EQ(ListEverything().size(), 2u);  // still the defaults
}

// The cases go from broken JSON through missing, repeated and unknown entries to values that
// contradict each other. In the grid case the width increment is 4, so a width of 6 fits the
// 8-pixel sensor but falls between 4 and 8. In the last case layer, model and serial agree, so
// both cameras would get the full name QuorinA#M#1 and could not be told apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDescriptionTest,
    ::testing::Values(BadDescription{"{", "JSON"},
                      BadDescription{R"({"layers": []})", "\"transportLayers\" is missing"},
                      BadDescription{R"({"transportLayers": [{"name": "A"}, {"name": "A"}]})", "is used twice"},
                      BadDescription{R"({"transportLayers": [{"name": "A", "cameras": [{"model": "M", "serial": "1",
            "sensor": {"width": 8, "height": 8}, "pixelFormats": ["Mono8"], "widht": 4}]}]})",
                                     "unknown key \"widht\""},
                      BadDescription{R"({"transportLayers": [{"name": "A", "cameras": [{"model": "M", "serial": "1",
            "sensor": {"width": 8, "height": 8}, "pixelFormats": ["Mono7"]}]}]})",
                                     "unknown pixel format \"Mono7\""},
                      BadDescription{R"({"transportLayers": [{"name": "A", "cameras": [{"model": "M", "serial": "1",
            "sensor": {"width": 8, "height": 8}, "pixelFormats": ["Mono8"], "omit": ["Width"]}]}]})",
                                     "\"Width\" is no optional feature"},
                      BadDescription{R"({"transportLayers": [{"name": "A", "cameras": [{"model": "M", "serial": "1",
            "sensor": {"width": 8, "height": 8, "widthIncrement": 4}, "pixelFormats": ["Mono8"], "width": 6}]}]})",
                                     "width grid"},
                      BadDescription{R"({"transportLayers": [{"name": "A", "cameras": [
            {"model": "M", "serial": "1", "sensor": {"width": 8, "height": 8}, "pixelFormats": ["Mono8"]},
            {"model": "M", "serial": "1", "sensor": {"width": 8, "height": 8}, "pixelFormats": ["Mono8"]}]}]})",
                                     "two cameras are called QuorinA#M#1"}));

}  // namespace
}  // namespace veltotests
