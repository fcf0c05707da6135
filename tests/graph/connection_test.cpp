// Connections of the two pins in a real graph: both streaming at once, what breaking one of them
// does to the acquisition, and that a torn-down graph leaves nothing of the module behind.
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
    ASSERT_EQ(m_graph.RenderCapture(m_source.Get(), nullptr, m_captureSink.Get()), S_OK);
    ConnectPreview();
  }
  void TearDown() override {
    m_graph.Clear();
    ResetCameras();
  }

  void ConnectPreview() {
    ASSERT_EQ(m_graph.RenderStream(&PIN_CATEGORY_PREVIEW, m_source.Get(), nullptr,
                                   m_previewSink.Get()), S_OK);
  }

  void ClearLogs() {
    m_captureSink->Log().Clear();
    m_previewSink->Log().Clear();
  }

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

TEST_F(Connections, BreakingOnePinReleasesTheAcquisitionUntilAConnectionPreparesItAgain) {
  ASSERT_EQ(m_graph.Graph()->Disconnect(m_preview.Get()), S_OK);
  ASSERT_EQ(m_graph.Graph()->Disconnect(&m_previewSink->Input()), S_OK);
  ClearLogs();
  ASSERT_EQ(m_graph.Run(), S_OK);
  // The capture pin stays connected, but no frames come.
  EXPECT_FALSE(m_captureSink->Log().WaitForCount(1, 1000));
  ASSERT_EQ(m_graph.Stop(), S_OK);

  ConnectPreview();
  ClearLogs();
  ASSERT_EQ(m_graph.RunUntilSamples(m_captureSink->Log(), 3), S_OK);
  EXPECT_TRUE(m_previewSink->Log().WaitForCount(3, 10000));
  ASSERT_EQ(m_graph.Stop(), S_OK);
}

TEST_F(Connections, TornDownGraphLeavesNoObjectOfTheModule) {
  ASSERT_EQ(m_graph.RunUntilSamples(m_captureSink->Log(), 3), S_OK);
  ASSERT_EQ(m_graph.Stop(), S_OK);
  m_graph.Clear();
  m_capture.Reset();
  m_preview.Reset();
  m_source.Reset();
  EXPECT_EQ(SourceModule::Get().CanUnloadNow(), S_OK);
}

}  // namespace
