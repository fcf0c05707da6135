// The GigE Vision transport against Debian's fake camera on 127.0.0.1 (with_fake_gige.sh runs it):
// discovery of the named target only, the camera's own features with the older names derived,
// control held by another client, streaming into registered buffers, and loss.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/velto/velto.h"

namespace {

using namespace Velto;
using namespace std::chrono_literals;

const char* const kFake = "GigEVision#Fake#GV01";

// The helper's control folder as this Windows process sees it (Wine maps Z: to /).
std::string controlFile(const char* name)
{
    const char* folder = std::getenv("QUORIN_FAKE_GIGE_CONTROL");
    std::string path = std::string("Z:") + (folder ? folder : "") + "/" + name;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Asks the helper to stop or start the fake and waits (bounded) until it says it did.
bool controlFake(const char* request, const char* done)
{
    std::ofstream(controlFile(request)).put('\n');
    for (int i = 0; i < 100; ++i) {
        if (GetFileAttributesA(controlFile(done).c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class GigeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("QUORIN_FAKE_GIGE_CONTROL"), nullptr) << "run through with_fake_gige.sh";
        TlInfoList layers;
        CTlFactory::GetInstance().EnumerateTls(layers);
        for (const CTlInfo& info : layers)
            if (info.GetDeviceClass() == "GigEVision")
                m_layer = CTlFactory::GetInstance().CreateTl(info);
        ASSERT_NE(m_layer, nullptr);
        DeviceInfoList devices;
        m_layer->EnumerateDevices(devices);
        ASSERT_EQ(devices.size(), 1u);
        m_info = devices[0];
    }
    void TearDown() override
    {
        for (IVeltoDevice* device : m_devices)
            m_layer->DestroyDevice(device);
        if (m_layer)
            CTlFactory::GetInstance().ReleaseTl(m_layer);
    }

    IVeltoDevice* openDevice(AccessModeSet mode = Control | Stream | Event)
    {
        IVeltoDevice* device = m_layer->CreateDevice(m_info);
        EXPECT_NE(device, nullptr);
        m_devices.push_back(device);
        device->Open(mode);
        return device;
    }

    VeltoAutoInitTerm m_sdk;
    ITransportLayer* m_layer = nullptr;
    CDeviceInfo m_info;
    std::vector<IVeltoDevice*> m_devices;
};

TEST_F(GigeTest, TheNamedTargetIsFoundAndNothingIsAskedWithoutOne)
{
    EXPECT_EQ(m_info.GetFullName(), kFake);
    EXPECT_EQ(m_info.GetFriendlyName(), "Fake (GV01)");
    EXPECT_EQ(m_info.GetVendorName(), "Aravis");

    _putenv("VELTO_GIGE=");
    TlInfoList layers;
    CTlFactory::GetInstance().EnumerateTls(layers);
    DeviceInfoList devices;
    const int found = m_layer->EnumerateDevices(devices);
    _putenv("VELTO_GIGE=127.0.0.1");
    for (const CTlInfo& info : layers)
        EXPECT_NE(info.GetDeviceClass(), "GigEVision");
    EXPECT_EQ(found, 0);
}

TEST_F(GigeTest, FeaturesComeFromTheCamerasDescriptionWithTheOlderNamesDerived)
{
    GenApi::INodeMap* features = openDevice()->GetNodeMap();
    GenApi::CIntegerPtr width = features->GetNode("Width");
    ASSERT_TRUE(width.IsValid());
    EXPECT_EQ(width->GetValue(), 512);
    width->SetValue(256);
    EXPECT_EQ(width->GetValue(false, true), 256);
    EXPECT_EQ(GenApi::CIntegerPtr(features->GetNode("PayloadSize"))->GetValue(), 256 * 512);
    width->SetValue(512);
    EXPECT_TRUE(GenApi::CEnumerationPtr(features->GetNode("PixelFormat"))->GetEntryByName("BayerRG8"));

    // The fake has ExposureTimeAbs, AcquisitionFrameRate and GainRaw but lacks these.
    GenApi::CFloatPtr rateAbs = features->GetNode("AcquisitionFrameRateAbs");
    ASSERT_TRUE(rateAbs.IsValid());
    rateAbs->SetValue(20.0);
    EXPECT_DOUBLE_EQ(GenApi::CFloatPtr(features->GetNode("AcquisitionFrameRate"))->GetValue(false, true), 20.0);
    EXPECT_DOUBLE_EQ(GenApi::CFloatPtr(features->GetNode("ResultingFrameRateAbs"))->GetValue(), 20.0);
    GenApi::CIntegerPtr exposureRaw = features->GetNode("ExposureTimeRaw");
    ASSERT_TRUE(exposureRaw.IsValid());
    exposureRaw->SetValue(5000);
    EXPECT_DOUBLE_EQ(GenApi::CFloatPtr(features->GetNode("ExposureTimeAbs"))->GetValue(false, true), 5000.0);
    EXPECT_TRUE(GenApi::CEnumerationPtr(features->GetNode("ExposureMode"))->GetEntryByName("Timed"));
    EXPECT_TRUE(GenApi::CEnumerationPtr(features->GetNode("GainSelector"))->GetEntryByName("All"));
    EXPECT_EQ(features->GetNode("ChunkModeActive"), nullptr);

    GenApi::NodeList_t categories;
    GenApi::CCategoryPtr(features->GetNode("Root"))->GetFeatures(categories);
    ASSERT_FALSE(categories.empty());
    EXPECT_EQ(categories[0]->GetName(), "DeviceControl");
}

TEST_F(GigeTest, ASecondControllerFindsTheCameraHeld)
{
    openDevice();
    IVeltoDevice* second = m_layer->CreateDevice(m_info);
    m_devices.push_back(second);
    try {
        second->Open(Control | Stream | Event);
        FAIL() << "a second controller got control";
    } catch (const GenICam::AccessException& e) {
        EXPECT_NE(std::string(e.GetDescription()).find("another application"), std::string::npos) << e.GetDescription();
    }
    EXPECT_FALSE(second->IsOpen());
}

TEST_F(GigeTest, FramesArriveInTheRegisteredBuffersAndMove)
{
    IVeltoDevice* device = openDevice();
    GenApi::INodeMap* features = device->GetNodeMap();
    GenApi::CEnumerationPtr(features->GetNode("PixelFormat"))->FromString("Mono8");
    GenApi::CFloatPtr(features->GetNode("AcquisitionFrameRate"))->SetValue(50.0);
    const size_t payload = size_t(GenApi::CIntegerPtr(features->GetNode("PayloadSize"))->GetValue());

    IStreamGrabber* grabber = device->GetStreamGrabber(0);
    grabber->Open();
    std::vector<std::vector<uint8_t>> blocks(4, std::vector<uint8_t>(payload));
    std::vector<StreamBufferHandle> handles;
    for (auto& block : blocks)
        handles.push_back(grabber->RegisterBuffer(block.data(), block.size()));
    grabber->PrepareGrab();
    for (StreamBufferHandle handle : handles)
        grabber->QueueBuffer(handle);
    GenApi::CCommandPtr(features->GetNode("AcquisitionStart"))->Execute();

    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 100 && frames.size() < 6; ++i) {
        if (!grabber->GetWaitObject().Wait(1000))
            continue;
        GrabResult result;
        while (grabber->RetrieveResult(result)) {
            EXPECT_EQ(result.Status(), Grabbed) << result.GetErrorDescription();
            EXPECT_EQ(result.GetPixelType(), PixelType_Mono8);
            EXPECT_EQ(result.GetSizeX(), 512u);
            EXPECT_EQ(result.GetSizeY(), 512u);
            EXPECT_EQ(result.GetPayloadSize(), payload);
            const auto* data = static_cast<const uint8_t*>(result.Buffer());
            frames.emplace_back(data, data + payload);
            grabber->QueueBuffer(result.Handle());
        }
    }
    GenApi::CCommandPtr(features->GetNode("AcquisitionStop"))->Execute();
    grabber->CancelGrab();
    GrabResult result;
    while (grabber->RetrieveResult(result))
        EXPECT_EQ(result.Status(), Canceled);
    for (StreamBufferHandle handle : handles)
        grabber->DeregisterBuffer(handle);
    grabber->FinishGrab();
    grabber->Close();

    ASSERT_GE(frames.size(), 6u);
    EXPECT_NE(frames[0], frames[5]) << "the pattern does not move";
}

TEST_F(GigeTest, ACameraThatStopsAnsweringIsRemoved)
{
    IVeltoDevice* device = openDevice();
    GenApi::INodeMap* features = device->GetNodeMap();
    HANDLE removed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    device->RegisterRemovalCallback([removed](IVeltoDevice*) { SetEvent(removed); });

    ASSERT_TRUE(controlFake("stop", "stopped"));
    const auto stopped = std::chrono::steady_clock::now();
    // The fake's heartbeat time-out is 3 s.
    EXPECT_EQ(WaitForSingleObject(removed, 6000), WAIT_OBJECT_0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 3500ms);
    CloseHandle(removed);
    EXPECT_TRUE(device->IsRemoved());
    try {
        GenApi::CIntegerPtr(features->GetNode("Width"))->GetValue(false, true);
        FAIL() << "a removed camera answered";
    } catch (const GenICam::RuntimeException& e) {
        EXPECT_STREQ(e.GetDescription(), "The device has been removed");
    }
    ASSERT_TRUE(controlFake("start", "started"));
}

}  // namespace
