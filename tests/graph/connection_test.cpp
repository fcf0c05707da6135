// Connections of the two pins in a real graph: both streaming at once, breaking one of them while
// the other streams on, and that a torn-down graph leaves nothing of the module behind.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;

namespace {

// Runs one source filter with a recording sink on each of its two pins and judges the streaming by
// the samples that reach each sink. SetUp leaves both pins connected and the graph stopped, and
// each test starts from there. The sink logs add up over runs, so a test that runs the graph again
// clears them first.
class Connections : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_graph.Result(), S_OK);
        LoadCameras({EmulatedCamera("QC-64", {"Mono8"})});
        ASSERT_EQ(SourceModule::Get().CreateFilter(&m_source), S_OK);
        ASSERT_EQ(m_graph.Add(m_source.Get(), L"Source"), S_OK);
        ASSERT_EQ(m_source->FindPin(L"Capture", &m_capture), S_OK);
        ASSERT_EQ(m_source->FindPin(L"Preview", &m_preview), S_OK);
        m_captureSink = CTestSinkFilter::Create();
        m_previewSink = CTestSinkFilter::Create();
        ASSERT_EQ(m_graph.Add(m_captureSink.Get(), L"Capture sink"), S_OK);
        ASSERT_EQ(m_graph.Add(m_previewSink.Get(), L"Preview sink"), S_OK);
        ConnectCapture();
        ConnectPreview();
    }
    void TearDown() override {
        m_graph.Clear();
        ResetCameras();
    }

    // ASSERT_EQ returns from this helper alone, so after a failure the calling test goes on to its
    // next line.
    void ConnectCapture() { ASSERT_EQ(m_graph.RenderCapture(m_source.Get(), nullptr, m_captureSink.Get()), S_OK); }
    void ConnectPreview() {
        ASSERT_EQ(m_graph.RenderStream(&PIN_CATEGORY_PREVIEW, m_source.Get(), nullptr, m_previewSink.Get()), S_OK);
    }

    void ClearLogs() {
        m_captureSink->Log().Clear();
        m_previewSink->Log().Clear();
    }

    // Declared first and so destroyed last: COM stays initialised while the members below release
    // their interfaces.
    ScopedComInit m_com;
    TestGraph m_graph;
    ComPtr<IBaseFilter> m_source;
    ComPtr<IPin> m_capture, m_preview;
    ComPtr<CTestSinkFilter> m_captureSink, m_previewSink;
};

TEST_F(Connections, BothPinsStreamAtOnce) {
    ASSERT_EQ(m_graph.RunUntilSamples(m_captureSink->Log(), 5), S_OK);
    EXPECT_TRUE(m_previewSink->Log().WaitForCount(5, 10000));
    ASSERT_EQ(m_graph.Stop(), S_OK);
}

TEST_F(Connections, BreakingOnePinLeavesTheOtherStreaming) {
    // The pointers are borrowed from the fixture's members, which outlive the test body. `preview`
    // selects the helper that restores the broken connection.
    struct Case {
        const char* name;
        IPin* broken;
        CTestSinkFilter* brokenSink;
        CTestSinkFilter* otherSink;
        bool preview;
    };
    const Case cases[] = {
        {"preview", m_preview.Get(), m_previewSink.Get(), m_captureSink.Get(), true},
        {"capture", m_capture.Get(), m_captureSink.Get(), m_previewSink.Get(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The graph's Disconnect breaks one end only, so it is called for the output pin and then
        // for the sink's input.
        ASSERT_EQ(m_graph.Graph()->Disconnect(c.broken), S_OK);
        ASSERT_EQ(m_graph.Graph()->Disconnect(&c.brokenSink->Input()), S_OK);
        ClearLogs();
        ASSERT_EQ(m_graph.RunUntilSamples(c.otherSink->Log(), 3), S_OK);
        // The other sink has its 3 samples by now, so the graph did stream and an empty log here
        // means something.
        EXPECT_EQ(c.brokenSink->Log().Count(), 0u);
        ASSERT_EQ(m_graph.Stop(), S_OK);

        // The next case expects both pins connected, so the broken one is connected again while
        // the graph is stopped.
        if (c.preview) {
            ConnectPreview();
        } else {
            ConnectCapture();
        }
        ClearLogs();
        // Both sinks must receive samples again, which shows that the restored connection works
        // beside the one that was left alone.
        ASSERT_EQ(m_graph.RunUntilSamples(m_captureSink->Log(), 3), S_OK);
        EXPECT_TRUE(m_previewSink->Log().WaitForCount(3, 10000));
        ASSERT_EQ(m_graph.Stop(), S_OK);
    }
}

TEST_F(Connections, TornDownGraphLeavesNoObjectOfTheModule) {
    ASSERT_EQ(m_graph.RunUntilSamples(m_captureSink->Log(), 3), S_OK);
    ASSERT_EQ(m_graph.Stop(), S_OK);
    // The graph goes first, then the pins and the filter, as any reference still held would keep
    // the module in use. The sinks can stay, since they are the test's own objects. TearDown
    // clears the graph a second time, which Clear has to allow.
    m_graph.Clear();
    m_capture.Reset();
    m_preview.Reset();
    m_source.Reset();
    EXPECT_EQ(SourceModule::Get().CanUnloadNow(), S_OK);
}

}  // namespace
