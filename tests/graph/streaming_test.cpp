// Streaming through real graphs: capture to the null renderer and preview to the sample grabber at
// once, for cameras of every kind into the common targets, with the delivered pixels checked
// against the emulated pattern; time stamps, quality messages and frame statistics.
#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/formatconverter.h"
#include "platform/dshow/mediatypes.h"
#include "platform/velto/veltotest.h"
#include "tests/graph/emulatedpattern.h"
#include "tests/graph/samplegrabber.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"
#include "tests/support/systemfilters.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr double kFrameRate = 100;
constexpr REFERENCE_TIME kInterval = 100000;  // 100 frames per second

// The subtype of a format index, as the conversion library's table gives it.
GUID SubtypeOf(FormatIndex formatIndex) {
    CFormatConverter converter;
    CMediaType mediaType;
    EXPECT_EQ(converter.BuildMediaType(formatIndex, kWidth, kHeight, kFrameRate, &mediaType, FALSE), S_OK);
    return mediaType.subtype;
}

class Streaming : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_graph.Result(), S_OK); }
    void TearDown() override {
        m_graph.Clear();
        ResetCameras();
    }

    void AddSource(const char* pixelFormat) {
        EmulatedCamera camera("QC-64", {pixelFormat});
        camera.frameRate = kFrameRate;
        LoadCameras({camera});
        m_cameraName = camera.FullName();
        ASSERT_EQ(SourceModule::Get().CreateFilter(&m_source), S_OK);
        ASSERT_EQ(m_graph.Add(m_source.Get(), L"Source"), S_OK);
    }

    // A null renderer and a buffering sample grabber that asks for `subtype`, both unconnected.
    void AddRendererAndGrabber(const GUID& subtype) {
        ASSERT_EQ(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_nullRenderer)),
                  S_OK);
        ASSERT_EQ(m_graph.Add(m_nullRenderer.Get(), L"Null renderer"), S_OK);
        ASSERT_EQ(AddBufferingGrabber(m_graph, subtype, &m_grabberFilter, &m_grabber), S_OK);
    }

    ComPtr<IAMDroppedFrames> DroppedFrames() {
        ComPtr<IPin> capture;
        EXPECT_EQ(m_source->FindPin(L"Capture", &capture), S_OK);
        ComPtr<IAMDroppedFrames> frames;
        EXPECT_EQ(capture.As(&frames), S_OK);
        return frames;
    }

    long Dropped() {
        long dropped = -1;
        EXPECT_EQ(DroppedFrames()->GetNumDropped(&dropped), S_OK);
        return dropped;
    }

    ScopedComInit m_com;
    TestGraph m_graph;
    ComPtr<IBaseFilter> m_source;
    std::string m_cameraName;
    ComPtr<IBaseFilter> m_nullRenderer, m_grabberFilter;
    ComPtr<ISampleGrabber> m_grabber;
};

struct StreamCase {
    const char* pixelFormat;
    FormatIndex target;  // of the subtype the sample grabber asks for
};

void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.pixelFormat << " to format " << RowOf(c.target);
}

class StreamingInto : public Streaming, public testing::WithParamInterface<StreamCase> {};

TEST_P(StreamingInto, PreviewDeliversTheConvertedPatternWhileCaptureRuns) {
    const StreamCase& c = GetParam();
    AddSource(c.pixelFormat);

    ASSERT_NO_FATAL_FAILURE(AddRendererAndGrabber(SubtypeOf(c.target)));

    ASSERT_EQ(m_graph.RenderCapture(m_source.Get(), nullptr, m_nullRenderer.Get()), S_OK);
    ASSERT_EQ(m_graph.RenderStream(&PIN_CATEGORY_PREVIEW, m_source.Get(), nullptr, m_grabberFilter.Get()), S_OK);
    AM_MEDIA_TYPE connected = {};
    ASSERT_EQ(m_grabber->GetConnectedMediaType(&connected), S_OK);
    EXPECT_EQ(connected.subtype, SubtypeOf(c.target));

    ASSERT_EQ(m_graph.Run(), S_OK);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WaitForGrabbedSample(m_grabber.Get(), bytes));
    EXPECT_TRUE(MatchingPatternFrame(c.pixelFormat, kWidth, kHeight, connected, bytes).has_value());
    ComPtr<IAMDroppedFrames> frames = DroppedFrames();
    // The capture stream into the null renderer runs too.
    long delivered = 0;
    for (int i = 0; i < 500 && delivered == 0; ++i, Sleep(10)) {
        ASSERT_EQ(frames->GetNumNotDropped(&delivered), S_OK);
    }
    EXPECT_GT(delivered, 0);
    CoTaskMemFree(connected.pbFormat);
    EXPECT_EQ(m_graph.Stop(), S_OK);
}

std::vector<StreamCase> AllCases() {
    using enum FormatIndex;
    const FormatIndex targets[] = {kRgb24, kRgb32, kYuy2, kUyvy, kI420, kYv12, kY800, kRgb8};
    std::vector<StreamCase> cases;
    for (const char* pixelFormat : {"BayerRG8", "Mono8", "YUV422Packed", "BGR8Packed"}) {
        for (FormatIndex target : targets) {
            if (target != FormatIndexOfPixelFormat(pixelFormat)) {
                cases.push_back({pixelFormat, target});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cameras, StreamingInto, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                             return std::string(info.param.pixelFormat) + "To" +
                                    std::to_string(RowOf(info.param.target));
                         });

// A host that connects at a rate of its own (here 12 frames a second, an interval of 833333) with
// a sample grabber between: the capture pin offers the camera's rate afterwards, and the grabber
// connects downstream only where that is the connection's own interval to the unit.
TEST_F(Streaming, ARateTheHostChoosesPassesThroughASampleGrabber) {
    AddSource("Mono8");
    ASSERT_NO_FATAL_FAILURE(AddRendererAndGrabber(MEDIASUBTYPE_YUY2));

    constexpr REFERENCE_TIME kHostInterval = 833333;
    CFormatConverter converter;
    CMediaType wanted;
    ASSERT_EQ(converter.BuildMediaType(FormatIndex::kYuy2, kWidth, kHeight, 12.0, &wanted, FALSE), S_OK);
    ASSERT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(wanted.pbFormat)->AvgTimePerFrame, kHostInterval);
    ASSERT_EQ(m_graph.ConnectDirect(m_source.Get(), m_grabberFilter.Get(), &wanted), S_OK);
    ASSERT_EQ(m_graph.ConnectDirect(m_grabberFilter.Get(), m_nullRenderer.Get(), nullptr), S_OK);
    ASSERT_EQ(m_graph.Run(), S_OK);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WaitForGrabbedSample(m_grabber.Get(), bytes));
    EXPECT_EQ(m_graph.Stop(), S_OK);
}

// The graph runs on this clock; null: on none.
void UseClock(TestGraph& graph, IReferenceClock* clock) {
    ComPtr<IMediaFilter> mediaFilter;
    ASSERT_EQ(graph.Graph()->QueryInterface(IID_PPV_ARGS(&mediaFilter)), S_OK);
    ASSERT_EQ(mediaFilter->SetSyncSource(clock), S_OK);
}

ComPtr<IReferenceClock> SystemClock() {
    ComPtr<IReferenceClock> clock;
    EXPECT_EQ(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&clock)), S_OK);
    return clock;
}

// A renderer on the graph's clock holds each sample until its start time: samples stamped ahead of
// the clock would keep the pin waiting while the camera's frames replace one another.
TEST_F(Streaming, ARunOnTheSystemClockDeliversNearlyEveryFrameFromItsStart) {
    EmulatedCamera camera("QC-64", {"Mono8"});
    camera.frameRate = 200;
    camera.extraJson = R"("exposure": {"min": 35, "max": 1000000, "value": 2000, "rawTimebaseUs": 1})";
    LoadCameras({camera});
    ASSERT_EQ(SourceModule::Get().CreateFilter(&m_source), S_OK);
    ASSERT_EQ(m_graph.Add(m_source.Get(), L"Source"), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_nullRenderer)), S_OK);
    ASSERT_EQ(m_graph.Add(m_nullRenderer.Get(), L"Null renderer"), S_OK);
    ASSERT_EQ(m_graph.ConnectDirect(m_source.Get(), m_nullRenderer.Get(), nullptr), S_OK);
    ASSERT_NO_FATAL_FAILURE(UseClock(m_graph, SystemClock().Get()));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(m_graph.Run(), S_OK);
        Sleep(1000);
        long dropped = -1, delivered = -1;
        ASSERT_EQ(DroppedFrames()->GetNumDropped(&dropped), S_OK);
        ASSERT_EQ(DroppedFrames()->GetNumNotDropped(&delivered), S_OK);
        ASSERT_EQ(m_graph.Stop(), S_OK);
        // A renderer that holds the first sample for the graph's start latency loses nearly every
        // frame of the second. A frame is also lost, as it should be, when the newest one replaces
        // it because a busy machine kept the streaming thread waiting for two frame periods (10 ms):
        // a few in a second, never one in twenty.
        EXPECT_LT(dropped * 20, delivered);
        EXPECT_GT(delivered, 100);
    }
}

class StreamingToSink : public Streaming {
protected:
    void Connect(SinkOptions options = {}) {
        AddSource("Mono8");
        options.acceptedSubtypes = std::vector<GUID>{MEDIASUBTYPE_RGB24};
        m_sink = CTestSinkFilter::Create(options);
        ASSERT_EQ(m_graph.Add(m_sink.Get(), L"Sink"), S_OK);
        ASSERT_EQ(m_graph.RenderCapture(m_source.Get(), nullptr, m_sink.Get()), S_OK);
    }

    ComPtr<CTestSinkFilter> m_sink;
};

TEST_F(StreamingToSink, OnAClockSamplesCarryTheStreamTimeOfTheirCapture) {
    Connect();
    ASSERT_NO_FATAL_FAILURE(UseClock(m_graph, SystemClock().Get()));
    ASSERT_EQ(m_graph.RunUntilSamples(m_sink->Log(), 5), S_OK);
    ASSERT_EQ(m_graph.Stop(), S_OK);
    const auto samples = m_sink->Log().Samples();
    for (size_t i = 1; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(samples[i].timeResult, S_OK);
        EXPECT_EQ(samples[i].stop - samples[i].start, kInterval);
        // The camera's frames come a frame interval apart, give or take the host's scheduling.
        EXPECT_GT(samples[i].start, samples[i - 1].start);
        EXPECT_LT(samples[i].start - samples[i - 1].start, 10 * kInterval);
        EXPECT_EQ(samples[i].mediaStart, static_cast<LONGLONG>(i));
    }
    // The first came right after the run began, which is less than a second before its start time.
    EXPECT_GT(samples[0].start, -10000000);
    EXPECT_LT(samples[0].start, 10 * kInterval);
}

TEST_F(StreamingToSink, WithoutAClockSamplesCarrySyntheticTimesFromZero) {
    Connect();
    ASSERT_NO_FATAL_FAILURE(UseClock(m_graph, nullptr));
    ASSERT_EQ(m_graph.RunUntilSamples(m_sink->Log(), 3), S_OK);
    const auto samples = m_sink->Log().Samples();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(samples[i].timeResult, S_OK);
        EXPECT_EQ(samples[i].start, static_cast<REFERENCE_TIME>(i) * kInterval);
        EXPECT_EQ(samples[i].stop, static_cast<REFERENCE_TIME>(i + 1) * kInterval);
        EXPECT_EQ(samples[i].mediaTimeResult, S_OK);
        EXPECT_EQ(samples[i].mediaStart, static_cast<LONGLONG>(i));
        EXPECT_EQ(samples[i].mediaStop, static_cast<LONGLONG>(i + 1));
    }
    // They start from 0 again after a stop.
    ASSERT_EQ(m_graph.Stop(), S_OK);
    m_sink->Log().Clear();
    ASSERT_EQ(m_graph.RunUntilSamples(m_sink->Log(), 1), S_OK);
    EXPECT_EQ(m_sink->Log().Samples()[0].start, 0);
}

TEST_F(StreamingToSink, SamplesAreSyncPointsOfTheImageLengthAndEachRunStartsWithADiscontinuity) {
    constexpr long kImageBytes = kWidth * kHeight * 3;
    SinkOptions options;
    // Buffers larger than the image: the length must be the image's, not the buffer's.
    options.allocatorRequirements = ALLOCATOR_PROPERTIES{1, kImageBytes + 4096, 1, 0};
    Connect(options);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        m_sink->Log().Clear();
        ASSERT_EQ(m_graph.RunUntilSamples(m_sink->Log(), 3), S_OK);
        ASSERT_EQ(m_graph.Stop(), S_OK);
        const auto samples = m_sink->Log().Samples();
        for (size_t i = 0; i < samples.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(samples[i].syncPoint);
            EXPECT_EQ(samples[i].discontinuity, i == 0);
            EXPECT_EQ(samples[i].actualLength, kImageBytes);
            EXPECT_GT(samples[i].size, kImageBytes);
        }
    }
}

TEST_F(StreamingToSink, HeldDeliveryKeepsNoCameraBufferAndCountsReplacedFramesAsDropped) {
    SinkOptions options;
    options.blocking = true;
    Connect(options);
    ASSERT_EQ(m_graph.Run(), S_OK);
    ASSERT_TRUE(m_sink->Log().WaitForCount(1, 10000));  // delivery now blocks
    const long droppedBefore = Dropped();
    const veltotest::CameraState before = veltotest::GetCameraState(m_cameraName);
    Sleep(500);  // about 50 frames, five times the camera's buffers
    const veltotest::CameraState after = veltotest::GetCameraState(m_cameraName);
    EXPECT_GE(after.resultsFilled - before.resultsFilled, 20u);
    EXPECT_EQ(after.framesLost, before.framesLost) << "the camera ran out of buffers";
    // All but the one waiting for the thread were replaced.
    EXPECT_GE(Dropped() - droppedBefore, static_cast<long>(after.resultsFilled - before.resultsFilled) - 2);
    m_sink->Input().SetBlocking(false);
    ASSERT_EQ(m_graph.Stop(), S_OK);
}

TEST_F(StreamingToSink, UnpluggingWhileStreamingDeliversTheUnpluggedPictureLast) {
    SinkOptions options;
    options.keepData = true;
    Connect(options);
    ASSERT_EQ(m_graph.RunUntilSamples(m_sink->Log(), 3), S_OK);
    veltotest::Unplug(m_cameraName);
    // Removal released the acquisition while the pin streamed, and the picture came after.
    Sleep(300);
    const auto samples = m_sink->Log().Samples();
    EXPECT_FALSE(m_sink->Log().WaitForCount(samples.size() + 1, 300));
    const std::vector<BYTE>& last = samples.back().data;
    ASSERT_EQ(last.size(), static_cast<size_t>(kWidth * kHeight * 3));
    // Black but for the grey text; no camera frame is as dark.
    const auto black = std::count(last.begin(), last.end(), 0);
    EXPECT_GT(black, static_cast<long>(last.size() * 7 / 10));
    const auto grey = std::count_if(last.begin(), last.end(), [](BYTE b) { return b > 100; });
    EXPECT_GT(grey, 0);
    // The camera is gone, so stopping it fails; the graph stops all the same.
    EXPECT_NE(m_graph.Stop(), kStateChangeTimedOut);
    EXPECT_EQ(m_graph.State(), State_Stopped);
}

// A video type of the conversion library's table, `width` pixels a row (the stride) and the
// camera's picture in it.
CMediaType VideoTypeOf(FormatIndex formatIndex, int width) {
    CFormatConverter converter;
    CMediaType type;
    EXPECT_EQ(converter.BuildMediaType(formatIndex, width, kHeight, kFrameRate, &type, FALSE), S_OK);
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
    info->rcSource = info->rcTarget = RECT{0, 0, kWidth, kHeight};
    return type;
}

// The samples' bytes past the picture's width are whatever the buffer held before.
std::vector<uint8_t> PictureOnly(const ReceivedSample& sample, int bytesPerPixel) {
    const long stride = BitmapHeaderOf(sample.mediaType)->biWidth * bytesPerPixel;
    std::vector<uint8_t> bytes = sample.data;
    for (size_t row = 0; row + stride <= bytes.size(); row += stride) {
        std::fill(bytes.begin() + row + kWidth * bytesPerPixel, bytes.begin() + row + stride, 0);
    }
    return bytes;
}

TEST_F(StreamingToSink, AFormatChangeOnASampleIsDeliveredFromThatSampleOn) {
    struct Case {
        const char* what;
        FormatIndex target;
        int width;  // pixels a row
        int bytesPerPixel;
    };
    using enum FormatIndex;
    for (const Case& c : {Case{"subtype", kRgb32, kWidth, 4}, Case{"stride", kRgb24, kWidth + 16, 3}}) {
        SCOPED_TRACE(c.what);
        SinkOptions options;
        options.ownAllocator = true;
        options.keepData = true;
        // Room for the new format in the buffers the connection sizes.
        options.allocatorRequirements = ALLOCATOR_PROPERTIES{3, (kWidth + 16) * kHeight * 4, 1, 0};
        Connect(options);
        ASSERT_EQ(m_graph.RunUntilSamples(m_sink->Log(), 2), S_OK);
        const CMediaType changed = VideoTypeOf(c.target, c.width);
        m_sink->Input().OwnAllocator()->RequestFormatChange(changed);
        ASSERT_TRUE(m_sink->Input().OwnAllocator()->WaitUntilAttached(5000));
        const size_t seen = m_sink->Log().Count();
        ASSERT_TRUE(m_sink->Log().WaitForCount(seen + 3, 5000));
        ASSERT_EQ(m_graph.Stop(), S_OK);

        const auto samples = m_sink->Log().Samples();
        const auto first =
            std::find_if(samples.begin(), samples.end(), [](const ReceivedSample& s) { return s.typeChanged; });
        ASSERT_NE(first, samples.end());
        for (auto sample = first; sample != samples.end(); ++sample) {
            SCOPED_TRACE(sample - samples.begin());
            ASSERT_TRUE(sample->mediaType == changed);
            EXPECT_EQ(sample->actualLength, c.width * kHeight * c.bytesPerPixel);
            EXPECT_TRUE(MatchingPatternFrame("Mono8", kWidth, kHeight, changed, PictureOnly(*sample, c.bytesPerPixel))
                            .has_value());
        }
        m_graph.Clear();
        m_sink.Reset();
    }
}

TEST_F(StreamingToSink, AStopWhileAFormatChangeIsOnItsWayDoesNotHangAndTheNextRunStreams) {
    SinkOptions options;
    options.ownAllocator = true;
    options.allocatorRequirements = ALLOCATOR_PROPERTIES{3, kWidth * kHeight * 4, 1, 0};
    Connect(options);
    ASSERT_EQ(m_graph.RunUntilSamples(m_sink->Log(), 2), S_OK);
    // The sample with the new type is held back long enough for the stop to come first: the
    // streaming thread finds the type when its run is already being ended under the filter's lock.
    m_sink->Input().OwnAllocator()->RequestFormatChange(VideoTypeOf(FormatIndex::kRgb32, kWidth), 200);
    ASSERT_TRUE(m_sink->Input().OwnAllocator()->WaitUntilAttached(5000));
    const ULONGLONG before = GetTickCount64();
    ASSERT_EQ(m_graph.Stop(), S_OK);
    // A hang would last the pin's wait for its thread (10 s), far above the hold.
    EXPECT_LT(GetTickCount64() - before, 5000u);
    // The next run streams again.
    m_sink->Log().Clear();
    EXPECT_EQ(m_graph.RunUntilSamples(m_sink->Log(), 2), S_OK);
}

TEST_F(StreamingToSink, WithoutAClockQualityMessagesStretchTheSpacingOfTheTimeStamps) {
    Connect();
    ASSERT_NO_FATAL_FAILURE(UseClock(m_graph, nullptr));
    struct Case {
        long proportion;
        REFERENCE_TIME spacing;
    };
    for (const Case& c : {Case{500, 2 * kInterval}, Case{0, 10000000}}) {
        SCOPED_TRACE(c.proportion);
        ASSERT_EQ(m_graph.RunUntilSamples(m_sink->Log(), 1), S_OK);
        ASSERT_EQ(m_sink->Input().NotifyUpstream(Quality{Famine, c.proportion, 0, 0}), S_OK);
        // The sample being filled when the message came may still have the old spacing.
        const size_t seen = m_sink->Log().Count();
        ASSERT_TRUE(m_sink->Log().WaitForCount(seen + 3, 10000));
        const auto samples = m_sink->Log().Samples();
        const ReceivedSample& last = samples[seen + 2];
        const ReceivedSample& before = samples[seen + 1];
        EXPECT_EQ(last.start - before.start, c.spacing);
        EXPECT_EQ(last.stop - last.start, kInterval);
        ASSERT_EQ(m_graph.Stop(), S_OK);
        m_sink->Log().Clear();
    }
}

TEST_F(StreamingToSink, DroppedAndDeliveredFramesBothCountEachRun) {
    SinkOptions options;
    options.ownAllocator = true;
    Connect(options);
    ComPtr<IAMDroppedFrames> frames = DroppedFrames();
    long dropped = -1, delivered = -1, droppedInRun = 0;
    ASSERT_EQ(frames->GetNumDropped(&dropped), S_OK);
    EXPECT_EQ(dropped, 0);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        m_sink->Log().Clear();
        ASSERT_EQ(m_graph.RunUntilSamples(m_sink->Log(), 2), S_OK);
        ASSERT_EQ(frames->GetNumDropped(&dropped), S_OK);
        // The run before dropped five or more: counted on, they would show here. A busy machine
        // may drop a frame of this run's own start, so the first run has nothing to compare.
        if (run > 0) {
            EXPECT_LT(dropped, droppedInRun) << "counted from the run before";
        }
        // Without buffers every frame is dropped.
        ASSERT_EQ(m_sink->Input().OwnAllocator()->Decommit(), S_OK);
        for (int i = 0; i < 500 && dropped < 5; ++i, Sleep(10)) {
            ASSERT_EQ(frames->GetNumDropped(&dropped), S_OK);
        }
        EXPECT_GE(dropped, 5);
        ASSERT_EQ(frames->GetNumNotDropped(&delivered), S_OK);
        EXPECT_EQ(static_cast<size_t>(delivered), m_sink->Log().Count());
        ASSERT_EQ(m_graph.Stop(), S_OK);
        ASSERT_EQ(frames->GetNumDropped(&droppedInRun), S_OK);
    }
}

}  // namespace
