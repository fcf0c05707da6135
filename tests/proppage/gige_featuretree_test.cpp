// The feature-tree control inside the Camera Setup page on Debian's fake GigE Vision camera
// (with_fake_gige.sh runs it on 127.0.0.1): the categories and features of the description the
// camera serves, the stream's counters, edits that reach its registers, and the camera ended
// while the page is open.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bstr.h"
#include "platform/configtree/configtreetest.h"
#include "platform/velto/velto.h"
#include "quorin.h"
#include "tests/module/sourcemodule.h"
#include "tests/proppage/featuretreepage.h"
#include "tests/support/fakegige.h"
#include "tests/support/screenshot.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;
using namespace configtreetest;

namespace {

constexpr wchar_t kFake[] = L"GigEVision#Fake#GV01";

class FeatureTreeOnFakeGige : public FeatureTreePage {
protected:
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "no display: window tests need one (run under Xvfb)";
        ASSERT_TRUE(BesideFakeGige()) << "run through with_fake_gige.sh";
        ASSERT_EQ(SourceModule::Get().CreateFilter(&m_filter), S_OK);
        ComPtr<IQuorinGenICamSource> source;
        ASSERT_EQ(m_filter.As(&source), S_OK);
        const UniqueBstr fake(SysAllocString(kFake));
        // A second fake on the same loopback (another run on this machine) answers discovery too and
        // may hold control.
        ASSERT_EQ(source->SelectCamera(fake.get()), S_OK) << "the fake camera cannot be opened";
        OpenPage();
    }

    // The open camera's features as the filter has them, to read the camera's registers with.
    GenApi::INodeMap* Features() const {
        ComPtr<IQuorinGenICamConfigControl> channel;
        INT_PTR device = 0;
        if (FAILED(m_filter.As(&channel)) || channel->GetActiveDevice(&device) != S_OK)
            return nullptr;
        return reinterpret_cast<Velto::IVeltoDevice*>(device)->GetNodeMap();
    }

    std::vector<std::wstring> TopLevel() const {
        std::vector<std::wstring> texts;
        for (const Item& item : Items()) {
            if (!TreeView_GetParent(Tree(), item.handle))
                texts.push_back(item.text);
        }
        return texts;
    }
};

TEST_F(FeatureTreeOnFakeGige, ShowsTheCategoriesAndFeaturesOfTheCamerasDescription) {
    EXPECT_TRUE(IsWindowEnabled(Tree()));
    EXPECT_EQ(TopLevel(), (std::vector<std::wstring>{L"DeviceControl", L"ImageFormatControl", L"AcquisitionControl",
                                                     L"TransportLayerControl", L"Debug", L"Stream"}));
    // Features by their display names, where the description gives one.
    EXPECT_EQ(TextOf(L"Vendor Name"), L"Vendor Name: Aravis");
    EXPECT_EQ(TextOf(L"Model Name"), L"Model Name: Fake");
    EXPECT_EQ(TextOf(L"Width"), L"Width: 512");
    EXPECT_EQ(TextOf(L"Height"), L"Height: 512");
    EXPECT_EQ(TextOf(L"Pixel format"), L"Pixel format: Mono8");
    EXPECT_EQ(TextOf(L"PayloadSize"), L"PayloadSize: 262144");
    EXPECT_EQ(CategoryOf(L"Width"), L"ImageFormatControl");

    Click(L"Width");
    EXPECT_EQ(WindowText(Child(kLabelId)), L"Width (1 to 2048)");
    EXPECT_EQ(WindowText(Child(kEditorId)), L"512");
    Click(L"Vendor Name");
    EXPECT_EQ(WindowText(Child(kEditorId)), L"Aravis");
    EXPECT_TRUE(GetWindowLongW(Child(kEditorId), GWL_STYLE) & ES_READONLY);

    Click(L"ExposureTimeAbs");
    PumpMessages();
    EXPECT_EQ(SaveWindowPicture(m_host.Window(), L"..\\..\\gige-feature-tree.png"), S_OK);  // build/
}

// The stream grabber's counters, read-only, after the device's own categories; they count what a
// capture received once the tree reads its values again.
TEST_F(FeatureTreeOnFakeGige, ShowsTheStreamsCountersUnderStream) {
    EXPECT_EQ(CategoryOf(L"StreamDeliveredFrameCount"), L"Stream");
    for (const wchar_t* counter :
         {L"StreamIncompleteFrameCount", L"StreamMissedPacketCount", L"StreamResentPacketCount",
          L"StreamResendRequestCount", L"StreamForeignPacketCount", L"StreamBufferUnderrunCount"}) {
        EXPECT_TRUE(Find(counter)) << counter;
    }
    EXPECT_EQ(TextOf(L"StreamDeliveredFrameCount"), L"StreamDeliveredFrameCount: 0");

    {
        TestGraph graph;
        ASSERT_EQ(graph.Result(), S_OK);
        const ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create();
        ASSERT_EQ(graph.AddConnected(m_filter.Get(), sink.Get()), S_OK);
        ASSERT_EQ(graph.RunUntilSamples(sink->Log(), 5), S_OK);
        ASSERT_EQ(graph.Stop(), S_OK);
    }
    Click(L"StreamDeliveredFrameCount");
    const std::wstring text = TextOf(L"StreamDeliveredFrameCount");
    const std::wstring prefix = L"StreamDeliveredFrameCount: ";
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    EXPECT_GE(std::stoll(text.substr(prefix.size())), 5) << text;
    EXPECT_TRUE(GetWindowLongW(Child(kEditorId), GWL_STYLE) & ES_READONLY);
    PumpMessages();
    EXPECT_EQ(SaveWindowPicture(m_host.Window(), L"..\\..\\gige-stream-counters.png"), S_OK);  // build/
}

TEST_F(FeatureTreeOnFakeGige, EditsReachTheCamerasRegisters) {
    GenApi::INodeMap* features = Features();
    ASSERT_NE(features, nullptr);

    Click(L"ExposureTimeAbs");
    Type(L"15625");  // 2^-6 seconds
    EXPECT_DOUBLE_EQ(GenApi::CFloatPtr(features->GetNode("ExposureTimeAbs"))->GetValue(false, true), 15625.0);
    EXPECT_EQ(FilterExposure(), -6);
    EXPECT_EQ(TextOf(L"ExposureTimeAbs"), L"ExposureTimeAbs: 15625");

    // Stopped, the size can be written, and the payload the camera computes from it follows.
    Click(L"Width");
    Type(L"256");
    EXPECT_EQ(GenApi::CIntegerPtr(features->GetNode("Width"))->GetValue(false, true), 256);
    EXPECT_EQ(TextOf(L"Width"), L"Width: 256");
    EXPECT_EQ(TextOf(L"PayloadSize"), L"PayloadSize: 131072");
}

TEST_F(FeatureTreeOnFakeGige, EndingTheCameraEmptiesTheTree) {
    Click(L"Width");
    ASSERT_TRUE(ControlFakeGige("stop", "stopped"));
    // The loss is noticed within the camera's heartbeat time-out (3 s); bounded at 10 s.
    for (int attempt = 0; attempt < 200 && TreeView_GetCount(Tree()) > 0; ++attempt) {
        Sleep(50);
        PumpMessages();
    }
    EXPECT_EQ(TreeView_GetCount(Tree()), 0u);
    EXPECT_FALSE(IsWindowEnabled(Tree()));
    EXPECT_EQ(WindowText(Child(kStatusId)), L"No camera");

    // Typing into what was left changes nothing and does not crash.
    Type(L"32");
    EXPECT_EQ(TreeView_GetCount(Tree()), 0u);
    EXPECT_TRUE(ControlFakeGige("start", "started"));
}

}  // namespace
