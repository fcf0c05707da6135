// The pins' streaming thread seen from inside the process: a filter built directly on the camera
// layer, fed with frames by the test (the camera, waiting for triggers, makes none of its own),
// delivering to a test sink that can hold samples.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/classids.h"
#include "filter/sourcefilter.h"
#include "platform/dshow/modulestate.h"
#include "platform/velto/veltotest.h"
#include "platform/velto/vtlog.h"
#include "tests/module/emulatedcameras.h"
#include "tests/support/cominit.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A frame that owns its pixels, as the camera lends one.
struct OwnedFrame : CameraFrame {
    std::vector<uint8_t> pixels;
};

SharedFrame MakeFrame(std::vector<uint8_t> pixels, int32_t height, int32_t stride, FormatIndex formatIndex) {
    auto frame = std::make_shared<OwnedFrame>();
    frame->pixels = std::move(pixels);
    frame->data = frame->pixels.data();
    frame->width = kWidth;
    frame->height = height;
    frame->stride = stride;
    frame->formatIndex = formatIndex;
    return frame;
}

// A Mono8 frame of one value.
SharedFrame Frame(uint8_t value) {
    return MakeFrame(std::vector<uint8_t>(kWidth * kHeight, value), kHeight, kWidth, FormatIndex::kY800);
}

bool AllBytesAre(const std::vector<BYTE>& data, uint8_t value) {
    return !data.empty() && std::all_of(data.begin(), data.end(), [&](BYTE b) { return b == value; });
}

// Waits for `condition` for up to 20 seconds.
template <class Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 2000; ++i, Sleep(10)) {
        if (condition())
            return true;
    }
    return condition();
}

class FedSource : public testing::Test {
protected:
    void SetUp() override {
        EmulatedCamera camera("QC-64", {"Mono8"});
        LoadCameras({camera});

        HRESULT hr = S_OK;
        m_filter = new CQuorinGenICamSourceFilter(nullptr, &hr, CLSID_QuorinGenICamSource);
        ASSERT_EQ(hr, S_OK);
        m_filterReference = static_cast<IBaseFilter*>(m_filter);
        m_capture = static_cast<CQuorinGenICamCapturePin*>(m_filter->GetPin(0));
        // The camera's own frames never come: the test hands over every frame itself.
        ASSERT_EQ(m_filter->SetMode(m_capture, VideoControlFlag_ExternalTriggerEnable), S_OK);

        SinkOptions options;
        options.acceptedSubtypes = std::vector<GUID>{m_y800};
        options.blocking = true;
        options.keepData = true;
        m_sink = CTestSinkFilter::Create(options);
    }

    void TearDown() override {
        m_sink->Input().SetBlocking(false);
        m_sink->Stop();
        m_filterReference.Reset();
        ResetCameras();
    }

    // Hands the frame to the capture pin; the result tells whether the pin still keeps it.
    std::weak_ptr<const CameraFrame> Hand(const SharedFrame& frame) {
        static_cast<ISampleOutputCallback*>(m_capture)->OutputSample(frame);
        return frame;
    }

    long Dropped() {
        long dropped = -1;
        EXPECT_EQ(m_capture->GetNumDropped(&dropped), S_OK);
        return dropped;
    }

    long Delivered() {
        long delivered = -1;
        EXPECT_EQ(m_capture->GetNumNotDropped(&delivered), S_OK);
        return delivered;
    }

    static CFormatConverter& Converter() {
        static CFormatConverter converter;
        return converter;
    }

    const GUID m_y800 = {0x30303859, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    ScopedComInit m_com;
    CQuorinGenICamSourceFilter* m_filter = nullptr;
    ComPtr<IBaseFilter> m_filterReference;
    CQuorinGenICamCapturePin* m_capture = nullptr;
    ComPtr<CTestSinkFilter> m_sink;
};

// Connected in a graph.
class StreamingThread : public FedSource {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FedSource::SetUp());
        ASSERT_EQ(m_graph.Add(m_filter, L"Source"), S_OK);
        ASSERT_EQ(m_graph.Add(m_sink.Get(), L"Sink"), S_OK);
        ASSERT_EQ(m_graph.Graph()->ConnectDirect(m_capture, &m_sink->Input(), nullptr), S_OK);
    }
    void TearDown() override {
        m_sink->Input().SetBlocking(false);
        m_graph.Clear();
        FedSource::TearDown();
    }

    TestGraph m_graph;
};

// Connected and run without a graph, so that the source can stop while the sink keeps holding
// a sample (a graph stops the sink first).
class StoppedSource : public FedSource {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FedSource::SetUp());
        ASSERT_EQ(m_capture->Connect(&m_sink->Input(), nullptr), S_OK);
    }
};

TEST_F(StreamingThread, MediaTypePositionsOutsideTheOfferAreRefused) {
    CMediaType type;
    EXPECT_EQ(m_capture->GetMediaType(-1, &type), E_INVALIDARG);
    EXPECT_EQ(m_capture->GetMediaType(36, &type), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(m_capture->GetMediaType(35, &type), S_OK);
    EXPECT_EQ(m_capture->GetMediaType(0, nullptr), E_POINTER);
}

TEST_F(StreamingThread, FramesArrivingWhileDeliveryBlocksGiveOneSampleOfTheLatest) {
    ASSERT_EQ(m_graph.Run(), S_OK);
    const long droppedBefore = Dropped();
    const auto first = Hand(Frame(0x11));
    ASSERT_TRUE(m_sink->Log().WaitForCount(1, 10000));  // now held in the sink
    // The pin let go of the frame once converted, before delivery: its buffer is the camera's again.
    EXPECT_TRUE(first.expired());
    const auto second = Hand(Frame(0x22));
    const auto third = Hand(Frame(0x33));
    // The replaced frame goes back at once and counts as not delivered.
    EXPECT_TRUE(second.expired());
    EXPECT_FALSE(third.expired());
    EXPECT_EQ(Dropped(), droppedBefore + 1);
    m_sink->Input().SetBlocking(false);

    ASSERT_TRUE(m_sink->Log().WaitForCount(2, 10000));
    EXPECT_FALSE(m_sink->Log().WaitForCount(3, 500));
    const auto samples = m_sink->Log().Samples();
    EXPECT_TRUE(AllBytesAre(samples[0].data, 0x11));
    EXPECT_TRUE(AllBytesAre(samples[1].data, 0x33));
    EXPECT_EQ(samples[1].mediaStart, 1);
    EXPECT_TRUE(third.expired());
    EXPECT_EQ(Dropped(), droppedBefore + 1);
}

TEST_F(StreamingThread, TwoFramesInABurstWhileTheThreadWaitsAreBothDelivered) {
    m_sink->Input().SetBlocking(false);
    ASSERT_EQ(m_graph.Run(), S_OK);
    Hand(Frame(0x11));
    ASSERT_TRUE(m_sink->Log().WaitForCount(1, 10000));
    Sleep(200);  // the thread waits for the next frame again
    const long droppedBefore = Dropped();
    // The second arrives before the woken thread runs: it waits behind the first.
    Hand(Frame(0x22));
    Hand(Frame(0x33));

    ASSERT_TRUE(m_sink->Log().WaitForCount(3, 10000));
    const auto samples = m_sink->Log().Samples();
    EXPECT_TRUE(AllBytesAre(samples[1].data, 0x22));
    EXPECT_TRUE(AllBytesAre(samples[2].data, 0x33));
    EXPECT_EQ(Dropped(), droppedBefore);
}

TEST_F(StreamingThread, FramesAreKeptOnlyWhileStreaming) {
    // Stopped, no thread would deliver it.
    const auto unkept = Hand(Frame(0x11));
    EXPECT_TRUE(unkept.expired());
    ASSERT_EQ(m_graph.Run(), S_OK);
    Hand(Frame(0x22));
    ASSERT_TRUE(m_sink->Log().WaitForCount(1, 10000));
    const auto waiting = Hand(Frame(0x33));
    EXPECT_FALSE(waiting.expired());
    // Stopping lets go of the frame the thread had not started.
    m_sink->Input().SetBlocking(false);
    ASSERT_EQ(m_graph.Stop(), S_OK);
    EXPECT_TRUE(waiting.expired());
}

TEST_F(StreamingThread, AFrameTheConverterRefusesIsDroppedAndNoSampleCarriesIt) {
    m_sink->Input().SetBlocking(false);
    // An I420 frame of an odd number of lines: no planar picture has one.
    constexpr int kOddHeight = kHeight - 1;
    std::vector<uint8_t> planes(kWidth * kOddHeight * 3 / 2, 0x44);
    std::vector<uint8_t> out(kWidth * kHeight);
    ASSERT_TRUE(FAILED(Converter().Convert(planes.data(), int32_t(planes.size()), kWidth, kOddHeight, kWidth,
                                           FormatIndex::kI420, out.data(), int32_t(out.size()), kWidth, kHeight, kWidth,
                                           FormatIndex::kY800)));
    ASSERT_EQ(m_graph.Run(), S_OK);
    Hand(MakeFrame(planes, kOddHeight, kWidth, FormatIndex::kI420));
    EXPECT_FALSE(m_sink->Log().WaitForCount(1, 500));
    EXPECT_EQ(Dropped(), 1);
    // The next frame is delivered as ever.
    Hand(Frame(0x55));
    ASSERT_TRUE(m_sink->Log().WaitForCount(1, 10000));
    EXPECT_TRUE(AllBytesAre(m_sink->Log().Samples()[0].data, 0x55));
}

TEST_F(StreamingThread, DroppedAndDeliveredFramesCountFromTheSameStart) {
    ASSERT_EQ(m_graph.Run(), S_OK);
    Hand(Frame(0x11));
    ASSERT_TRUE(m_sink->Log().WaitForCount(1, 10000));  // now held in the sink
    Hand(Frame(0x22));
    Hand(Frame(0x33));  // replaces the one before
    m_sink->Input().SetBlocking(false);
    ASSERT_TRUE(m_sink->Log().WaitForCount(2, 10000));
    // A delivery counts once downstream's Receive has returned, after the sink logged it; the stop
    // waits for the thread, so the counts are final then.
    ASSERT_EQ(m_graph.Stop(), S_OK);
    EXPECT_EQ(Dropped(), 1);
    EXPECT_EQ(Delivered(), 2);
    // Both restart with the run.
    ASSERT_EQ(m_graph.Run(), S_OK);
    EXPECT_EQ(Dropped(), 0);
    EXPECT_EQ(Delivered(), 0);
    Hand(Frame(0x44));
    ASSERT_TRUE(m_sink->Log().WaitForCount(3, 10000));
    EXPECT_TRUE(Eventually([&] { return Delivered() == 1; }));
    EXPECT_EQ(Dropped(), 0);
}

TEST_F(StreamingThread, TopDownRgbFramesAreDeliveredAsBottomUpBitmaps) {
    // An RGB24 frame whose row y holds the value y, handed top-down (negative height); the Y800
    // connection of the fixture is replaced by an RGB24 one.
    m_graph.Clear();
    SinkOptions options;
    options.acceptedSubtypes = std::vector<GUID>{MEDIASUBTYPE_RGB24};
    options.keepData = true;
    m_sink = CTestSinkFilter::Create(options);
    ASSERT_EQ(m_graph.Add(m_filter, L"Source"), S_OK);
    ASSERT_EQ(m_graph.Add(m_sink.Get(), L"Sink"), S_OK);
    ASSERT_EQ(m_graph.Graph()->ConnectDirect(m_capture, &m_sink->Input(), nullptr), S_OK);
    std::vector<uint8_t> frame(kWidth * 3 * kHeight);
    for (int y = 0; y < kHeight; ++y)
        std::fill_n(&frame[y * kWidth * 3], kWidth * 3, y);

    ASSERT_EQ(m_graph.Run(), S_OK);
    Hand(MakeFrame(frame, -kHeight, kWidth * 3, FormatIndex::kRgb24));
    ASSERT_TRUE(m_sink->Log().WaitForCount(1, 10000));
    const std::vector<BYTE> data = m_sink->Log().Samples()[0].data;
    ASSERT_EQ(data.size(), frame.size());
    // A positive-height RGB24 bitmap stores its top row last.
    EXPECT_EQ(data.front(), kHeight - 1);
    EXPECT_EQ(data.back(), 0);
}

TEST_F(StoppedSource, ThreadThatOutlivesTheStopKeepsTheFilterUntilItEnds) {
    ASSERT_EQ(m_sink->Run(0), S_OK);
    ASSERT_EQ(m_filter->Run(0), S_OK);
    Hand(Frame(0x11));
    ASSERT_TRUE(m_sink->Log().WaitForCount(1, 10000));

    // The thread stays in delivery past the stop's wait: the stop says so, and the log tells why.
    vtlog::LogEnable(true);
    veltotest::ClearLog();
    EXPECT_EQ(m_filter->Stop(), VFW_E_TIMEOUT);
    vtlog::LogEnable(false);
    const auto records = veltotest::LogRecords();
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const veltotest::LogRecord& record) {
                                return record.level == 256 && record.text.rfind("Streaming thread of pin ", 0) == 0;
                            }),
              1);
    const LONG withFilter = KitLiveObjects();
    ASSERT_EQ(m_capture->Disconnect(), S_OK);
    IBaseFilter* const filter = m_filterReference.Get();
    m_filter = nullptr;
    m_capture = nullptr;
    // Left after the test's own: the sink's pin's reference to the capture pin, and the streaming
    // thread's.
    filter->AddRef();
    m_filterReference.Reset();
    EXPECT_EQ(filter->Release(), 2u) << "the streaming thread holds no reference";

    m_sink->Input().SetBlocking(false);
    ASSERT_EQ(m_sink->Stop(), S_OK);
    ASSERT_EQ(m_sink->Input().Disconnect(), S_OK);
    // The filter and its two pins go once the thread has ended.
    EXPECT_TRUE(Eventually([&] { return KitLiveObjects() == withFilter - 3; }));
}

}  // namespace
