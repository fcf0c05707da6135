// IAMVideoControl on the filter in a real graph: trigger mode set while stopped and switched
// while running, the software trigger giving one frame downstream each, the frame-rate lists of
// a capability, and the measured frame rate of the filter's own pins.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/velto/veltotest.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr LONG kExternalTrigger = VideoControlFlag_ExternalTriggerEnable;
constexpr LONG kTrigger = VideoControlFlag_Trigger;

// A camera whose exposure limits its frame rate to 1 / exposure (up to the helper's limit). Its
// shortest exposure is that one too, as the format catalogue finds a camera's highest rates with
// the shortest exposure; the raw time base of 1 ns lets it be as short as 1 ns.
EmulatedCamera CameraExposedFor(double exposureUs) {
    EmulatedCamera camera("QC-VC", {"Mono8"});
    const std::string exposure = std::to_string(exposureUs);
    camera.extraJson = R"("exposure": {"min": )" + exposure + R"(, "max": 1000000, "value": )" + exposure +
                       R"(, "rawTimebaseUs": 0.001})";
    return camera;
}

class VideoControl : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_graph.Result(), S_OK); }
    void TearDown() override {
        m_graph.Clear();
        ResetCameras();
    }

    // The filter on `camera`, its capture pin connected to the recording sink.
    void Connect(const EmulatedCamera& camera) {
        LoadCameras({camera});
        ASSERT_EQ(SourceModule::Get().CreateFilter(&m_source), S_OK);
        ASSERT_EQ(m_source.As(&m_control), S_OK);
        ASSERT_EQ(m_source->FindPin(L"Capture", &m_capture), S_OK);
        ASSERT_EQ(m_graph.AddConnected(m_source.Get(), m_sink.Get()), S_OK);
        m_camera = camera.FullName();
    }

    LONG Mode() {
        LONG mode = -1;
        EXPECT_EQ(m_control->GetMode(m_capture.Get(), &mode), S_OK);
        return mode;
    }
    size_t Samples() const { return m_sink->Log().Count(); }
    // Waits until `count` samples arrived, then a while longer for any that should not.
    size_t SamplesSettlingAt(size_t count) {
        m_sink->Log().WaitForCount(count, 3000);
        Sleep(300);
        return Samples();
    }

    ScopedComInit m_com;
    TestGraph m_graph;
    const ComPtr<CTestSinkFilter> m_sink = CTestSinkFilter::Create();
    ComPtr<IBaseFilter> m_source;
    ComPtr<IAMVideoControl> m_control;
    ComPtr<IPin> m_capture;
    std::string m_camera;
};

TEST_F(VideoControl, WhileStoppedTheModeIsTheCamerasSettingAndNoPinStarts) {
    Connect(CameraExposedFor(10000));
    LONG caps = 0;
    EXPECT_EQ(m_control->GetCaps(m_capture.Get(), &caps), S_OK);
    EXPECT_EQ(caps, kExternalTrigger | kTrigger);

    EXPECT_EQ(m_control->SetMode(m_capture.Get(), kExternalTrigger), S_OK);
    EXPECT_EQ(Mode(), kExternalTrigger);
    EXPECT_EQ(m_control->SetMode(m_capture.Get(), 0), S_OK);
    EXPECT_EQ(Mode(), 0);
    // A software trigger needs trigger mode.
    EXPECT_EQ(m_control->SetMode(m_capture.Get(), kTrigger), E_UNEXPECTED);
    EXPECT_EQ(Mode(), 0);

    EXPECT_FALSE(veltotest::GetCameraState(m_camera).acquiring);
    EXPECT_EQ(Samples(), 0u);

    LONG value = 0;
    EXPECT_EQ(m_control->GetCaps(nullptr, &value), E_POINTER);
    EXPECT_EQ(m_control->GetCaps(m_capture.Get(), nullptr), E_POINTER);
    EXPECT_EQ(m_control->SetMode(nullptr, 0), E_POINTER);
    EXPECT_EQ(m_control->GetMode(m_capture.Get(), nullptr), E_POINTER);
}

TEST_F(VideoControl, WhileRunningTriggerModeGivesOneFramePerSoftwareTriggerUntilFreeRunAgain) {
    Connect(CameraExposedFor(40000));  // 25 frames per second
    ASSERT_EQ(m_graph.Run(), S_OK);
    ASSERT_TRUE(m_sink->Log().WaitForCount(3, 5000));

    ASSERT_EQ(m_control->SetMode(m_capture.Get(), kExternalTrigger | kTrigger), S_OK);
    EXPECT_EQ(Mode(), kExternalTrigger);
    const size_t switched = Samples();
    EXPECT_EQ(SamplesSettlingAt(switched + 1), switched + 1);
    // Further triggers leave TriggerMode alone, which cameras may refuse to change while acquiring.
    veltotest::InjectFault({.target = "TriggerMode",
                            .scope = m_camera,
                            .description = "TriggerMode is locked while acquiring",
                            .access = genapiimpl::FaultAccess::Write});
    ASSERT_EQ(m_control->SetMode(m_capture.Get(), kExternalTrigger | kTrigger), S_OK);
    EXPECT_EQ(SamplesSettlingAt(switched + 2), switched + 2);
    veltotest::ClearFaults();

    ASSERT_EQ(m_control->SetMode(m_capture.Get(), 0), S_OK);
    EXPECT_EQ(Mode(), 0);
    EXPECT_TRUE(m_sink->Log().WaitForCount(switched + 2 + 5, 5000)) << "free run did not resume";
}

TEST_F(VideoControl, ACameraWithoutTriggerModeRefusesItAndStreamsOn) {
    EmulatedCamera camera("QC-VC", {"Mono8"});
    camera.extraJson = R"("omit": ["TriggerMode"])";
    Connect(camera);
    EXPECT_TRUE(FAILED(m_control->SetMode(m_capture.Get(), kExternalTrigger)));
    ASSERT_EQ(m_graph.Run(), S_OK);
    ASSERT_TRUE(m_sink->Log().WaitForCount(3, 5000));
    EXPECT_TRUE(FAILED(m_control->SetMode(m_capture.Get(), kExternalTrigger | kTrigger)));
    EXPECT_EQ(Mode(), 0);
    const size_t refused = Samples();
    EXPECT_TRUE(m_sink->Log().WaitForCount(refused + 5, 5000)) << "delivery did not resume";
}

TEST_F(VideoControl, MeasuresTheFrameRateOfItsOwnPinsOnly) {
    EmulatedCamera camera("QC-VC", {"Mono8"});
    camera.frameRate = 50;
    Connect(camera);
    ComPtr<IPin> preview;
    ASSERT_EQ(m_source->FindPin(L"Preview", &preview), S_OK);
    for (IPin* pin : {m_capture.Get(), preview.Get()}) {
        LONGLONG timePerFrame = 0;
        EXPECT_EQ(m_control->GetCurrentActualFrameRate(pin, &timePerFrame), S_OK);
        EXPECT_EQ(timePerFrame, 1000000000);
    }
    ComPtr<IPin> sinkInput;
    ASSERT_EQ(m_capture->ConnectedTo(&sinkInput), S_OK);
    LONGLONG timePerFrame = 0;
    EXPECT_EQ(m_control->GetCurrentActualFrameRate(sinkInput.Get(), &timePerFrame), E_INVALIDARG);
    EXPECT_EQ(m_control->GetCurrentActualFrameRate(m_capture.Get(), nullptr), E_POINTER);

    ASSERT_EQ(m_graph.Run(), S_OK);
    ASSERT_TRUE(m_sink->Log().WaitForCount(75, 10000));  // 1.5 s
    ASSERT_EQ(m_control->GetCurrentActualFrameRate(m_capture.Get(), &timePerFrame), S_OK);
    EXPECT_NEAR(double(timePerFrame), 200000.0, 20000.0);
}

struct RateListCase {
    double exposureUs;
    LONGLONG highest;  // the capability's time per frame
    std::vector<LONGLONG> list;
};

TEST(VideoControlRates, ListTheStandardRatesUpToTheCapabilitysHighestAndThenIt) {
    const ScopedComInit com;
    const std::vector<LONGLONG> standard = {5333333, 2666666, 1333333, 666666, 416666, 400000, 333667,
                                            333333,  200000,  166833,  166666, 100000, 50000,  20000};
    std::vector<LONGLONG> aboveStandard = standard;
    aboveStandard.push_back(10010);
    const RateListCase cases[] = {
        {40000, 400000, {5333333, 2666666, 1333333, 666666, 416666, 400000, 400000}},
        {1000000, 10000000, {10000000}},
        // The last entry is the capability's own; recomputed from its rate it would be 10009.
        {1001, 10010, aboveStandard},
        // Beyond ten million frames per second the time per frame rounds to 0, "unknown".
        {0.001, 0, standard},
    };
    for (const RateListCase& c : cases) {
        EmulatedCamera camera = CameraExposedFor(c.exposureUs);
        camera.frameRate = 0;  // no limit, and a sensor as fast as its exposure
        LoadCameras({camera});
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(SourceModule::Get().CreateFilter(&filter), S_OK);
        ComPtr<IAMVideoControl> control;
        ASSERT_EQ(filter.As(&control), S_OK);
        ComPtr<IPin> capture;
        ASSERT_EQ(filter->FindPin(L"Capture", &capture), S_OK);

        LONGLONG highest = -1;
        EXPECT_EQ(control->GetMaxAvailableFrameRate(capture.Get(), 0, {}, &highest), S_OK);
        EXPECT_EQ(highest, c.highest) << c.exposureUs;
        LONG count = 0;
        LONGLONG* list = nullptr;
        ASSERT_EQ(control->GetFrameRateList(capture.Get(), 0, {}, &count, &list), S_OK);
        EXPECT_EQ(std::vector<LONGLONG>(list, list + count), c.list) << c.exposureUs;
        CoTaskMemFree(list);

        ComPtr<IAMStreamConfig> config;
        ASSERT_EQ(capture.As(&config), S_OK);
        int capabilities = 0, size = 0;
        ASSERT_EQ(config->GetNumberOfCapabilities(&capabilities, &size), S_OK);
        for (LONG outside : {LONG{-1}, LONG(capabilities)}) {
            count = 7;
            list = reinterpret_cast<LONGLONG*>(&count);
            EXPECT_EQ(control->GetFrameRateList(capture.Get(), outside, {}, &count, &list), E_INVALIDARG);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(control->GetMaxAvailableFrameRate(capture.Get(), outside, {}, &highest), E_INVALIDARG);
        }
    }
    ResetCameras();
}

}  // namespace
