// The frame rate a capability offers is the one the camera keeps once it streams through a graph:
// the camera's exposure, not only its readout, bounds it.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "conversion/formatdescriptors.h"
#include "platform/dshow/mediatype.h"
#include "platform/dshow/mediatypes.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;

namespace {

// 480 lines of 8013 ns read out in 3.85 ms (260 frames per second); the 5 ms exposure allows 200.
constexpr double kExposureRate = 200.0;

double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// Every frame the camera made: delivered or replaced before delivery.
long FramesMade(IAMDroppedFrames* frames) {
    long dropped = 0, delivered = 0;
    EXPECT_EQ(frames->GetNumDropped(&dropped), S_OK);
    EXPECT_EQ(frames->GetNumNotDropped(&delivered), S_OK);
    return dropped + delivered;
}

class OfferedFrameRate : public testing::Test {
protected:
    void TearDown() override {
        graph.Clear();
        ResetCameras();
    }

    ScopedComInit com;
    TestGraph graph;
};

TEST_F(OfferedFrameRate, IsWhatTheCameraKeepsAtItsExposure) {
    EmulatedCamera camera("QC-640", {"Mono8"});
    camera.width = 640;
    camera.height = 480;
    camera.frameRate = 30;
    camera.extraJson = R"("timing": {"lineTimeNs": 8013, "linkBytesPerSecond": 1000000000},
                          "exposure": {"min": 35, "max": 1000000, "value": 5000})";
    LoadCameras({camera});
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(SourceModule::Get().CreateFilter(&source), S_OK);
    ASSERT_EQ(graph.Add(source.Get(), L"Source"), S_OK);
    ComPtr<IPin> capture;
    ASSERT_EQ(source->FindPin(L"Capture", &capture), S_OK);
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(capture.As(&config), S_OK);

    AM_MEDIA_TYPE* handedOut = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps = {};
    ASSERT_EQ(config->GetStreamCaps(0, &handedOut, reinterpret_cast<BYTE*>(&caps)), S_OK);
    CMediaType type = AdoptMediaType(handedOut);
    ASSERT_EQ(BitmapHeaderOf(type)->biWidth, 640);
    const double offered = 1e7 / double(caps.MinFrameInterval);
    EXPECT_NEAR(offered, kExposureRate, 0.1) << "the readout alone would give 260";
    ASSERT_EQ(config->SetFormat(&type), S_OK);

    SinkOptions options;
    options.acceptedSubtypes = std::vector<GUID>{reinterpret_cast<const GUID&>(Descriptor(FormatIndex::kY800).subtype)};
    auto sink = CTestSinkFilter::Create(options);
    ASSERT_EQ(graph.Add(sink.Get(), L"Sink"), S_OK);
    ASSERT_EQ(graph.Graph()->ConnectDirect(capture.Get(), &sink->Input(), nullptr), S_OK);
    ComPtr<IAMDroppedFrames> frames;
    ASSERT_EQ(capture.As(&frames), S_OK);

    // Frames counted over a few seconds once the stream runs: whatever the host keeps of them, the
    // camera makes them at the offered rate.
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(sink->Log().WaitForCount(20, 10000));
    const double start = Seconds();
    const long madeBefore = FramesMade(frames.Get());
    Sleep(3000);
    const long made = FramesMade(frames.Get()) - madeBefore;
    const double measured = made / (Seconds() - start);
    ASSERT_EQ(graph.Stop(), S_OK);
    std::printf("offered %.2f frames/s, the camera made %ld in %.2f s: %.2f frames/s\n", offered, made, made / measured,
                measured);
    EXPECT_NEAR(measured, offered, 0.02 * offered);
}

}  // namespace
