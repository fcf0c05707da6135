// The feature-tree control inside the Camera Setup page, on an emulated camera: the tree of
// categories and features with values, editing, refused writes, the visibility levels, and the
// camera's loss while the page is open.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/configtree/configtreetest.h"
#include "platform/velto/veltotest.h"
#include "proppage/pageresources.h"
#include "quorin.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/proppage/featuretreepage.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;
using namespace configtreetest;

namespace {

// Works the feature tree as a user would and compares its texts with the state of the camera and
// the filter. Click selects a feature, after which the child windows for label, editor and status
// belong to it; Type and PickInList then change its value. Changes made behind the page's back,
// such as an unplugged camera or another thread's choice, show up only after the window's messages
// have been handled. The fixture therefore leaves PumpMessages to the tests, at the point where
// each wants the change to arrive.
const EmulatedCamera kCamera = [] {
    EmulatedCamera camera("QC-T", {"Mono8", "BayerRG8"});
    camera.frameRate = 25;
    return camera;
}();
// Its width of 128 differs from the 64 of the first camera, so the tree's text tells which one is
// shown.
const EmulatedCamera kWideCamera = [] {
    EmulatedCamera camera("QC-W", {"Mono8"});
    camera.width = 128;
    return camera;
}();

class FeatureTreeOnPage : public FeatureTreePage {
protected:
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "no display: window tests need one (run under Xvfb)";
        // No test selects kCamera at the start; as the first one loaded, it is the one they find
        // open.
        LoadCameras({kCamera, kWideCamera});
        ASSERT_EQ(SourceModule::Get().CreateFilter(&m_filter), S_OK);
        OpenPage();
    }
    void TearDown() override {
        // The page goes first, while the filter and camera it shows still exist.
        m_host.Close();
        m_graph.reset();
        FeatureTreePage::TearDown();
        ResetCameras();
    }

    std::unique_ptr<TestGraph> m_graph;
};

TEST_F(FeatureTreeOnPage, ShowsTheCamerasCategoriesAndFeaturesWithTheirValues) {
    EXPECT_TRUE(IsWindowEnabled(Tree()));
    // Categories and commands have no value and show the bare name; the others add a colon, the
    // value and, where there is one, the unit.
    EXPECT_EQ(TextOf(L"ImageFormatControl"), L"ImageFormatControl");
    EXPECT_EQ(TextOf(L"Width"), L"Width: 64");
    EXPECT_EQ(TextOf(L"Height"), L"Height: 48");
    EXPECT_EQ(TextOf(L"PixelFormat"), L"PixelFormat: Mono8");
    EXPECT_EQ(TextOf(L"AcquisitionFrameRateAbs"), L"AcquisitionFrameRateAbs: 25 Hz");
    EXPECT_EQ(TextOf(L"AcquisitionStart"), L"AcquisitionStart");
    EXPECT_EQ(CategoryOf(L"Width"), L"ImageFormatControl");

    Click(L"Width");
    // The label carries the limits of the value, while the editor below holds the bare number
    // without a unit.
    EXPECT_EQ(WindowText(Child(kLabelId)), L"Width (16 to 64, step 2)");
    EXPECT_EQ(WindowText(Child(kEditorId)), L"64");
    EXPECT_EQ(WindowText(Child(kStatusId)), L"Width of the image in pixels.");
}

TEST_F(FeatureTreeOnPage, AnEditIsWrittenAtOnceAndDependentValuesFollow) {
    Click(L"ExposureTimeAbs");
    Type(L"3906.25");  // 2^-8 seconds
    // The filter counts exposure in powers of two of a second. 1,000,000 us / 256 is exactly
    // 3906.25 us, so the result is -8 without rounding.
    EXPECT_EQ(FilterExposure(), -8);
    EXPECT_EQ(TextOf(L"ExposureTimeAbs"), L"ExposureTimeAbs: 3906.25 us");

    Click(L"AcquisitionFrameRateAbs");
    Type(L"12.5");
    // The edit went to another feature, so this text is right only if the tree also refreshes
    // values that depend on it.
    EXPECT_EQ(TextOf(L"ResultingFrameRateAbs"), L"ResultingFrameRateAbs: 12.5 Hz");
}

TEST_F(FeatureTreeOnPage, CheckBoxesAndButtonsActAtOnce) {
    Click(L"AcquisitionFrameRateEnable");
    EXPECT_EQ(SendMessageW(Child(kEditorId), BM_GETCHECK, 0, 0), BST_CHECKED);
    // The box was checked, so one click clears it and the feature becomes False.
    SendMessageW(Child(kEditorId), BM_CLICK, 0, 0);
    EXPECT_EQ(TextOf(L"AcquisitionFrameRateEnable"), L"AcquisitionFrameRateEnable: False");

    // Started by hand, the camera locks its size: the field can no longer be written.
    Click(L"AcquisitionStart");
    EXPECT_EQ(WindowText(Child(kEditorId)), L"Execute");
    SendMessageW(Child(kEditorId), BM_CLICK, 0, 0);
    PumpMessages();
    EXPECT_TRUE(veltotest::GetCameraState(kCamera.FullName()).acquiring);
    Click(L"Width");
    // A number field stays enabled and turns read-only when its feature is locked, unlike the list
    // for PixelFormat, which is disabled.
    EXPECT_TRUE(GetWindowLongW(Child(kEditorId), GWL_STYLE) & ES_READONLY);
    Click(L"AcquisitionStop");
    SendMessageW(Child(kEditorId), BM_CLICK, 0, 0);
    PumpMessages();
    EXPECT_FALSE(veltotest::GetCameraState(kCamera.FullName()).acquiring);
}

TEST_F(FeatureTreeOnPage, ARefusedWriteShowsTheNodesTextAndTheOldValue) {
    Click(L"Width");
    // The steps count from 16, and 65 - 16 = 49 is no multiple of 2. The value also exceeds the
    // maximum of 64.
    Type(L"65");  // off the increment
    // Only the feature's name is looked for, because the wording of this refusal is the node's
    // own.
    EXPECT_NE(WindowText(Child(kStatusId)).find(L"Width"), std::wstring::npos);
    EXPECT_EQ(WindowText(Child(kEditorId)), L"64");
    EXPECT_EQ(TextOf(L"Width"), L"Width: 64");

    // The camera locks its pixel format while it streams.
    Click(L"PixelFormat");
    const HWND formats = Child(kEditorId);
    // With exactly two formats, the one that is not selected can be picked below as 1 or 0.
    ASSERT_EQ(SendMessageW(formats, CB_GETCOUNT, 0, 0), 2);
    // The format's list was opened before streaming began, so it still accepts a choice when the
    // camera is already locked.
    m_graph = std::make_unique<TestGraph>();
    ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create();
    ASSERT_EQ(m_graph->Add(m_filter.Get(), L"Source"), S_OK);
    ASSERT_EQ(m_graph->Add(sink.Get(), L"Sink"), S_OK);
    ASSERT_EQ(m_graph->RenderCapture(m_filter.Get(), nullptr, sink.Get()), S_OK);
    ASSERT_EQ(m_graph->RunUntilSamples(sink->Log(), 1), S_OK);
    // Read only now, since connecting the filter may itself have set the format.
    const std::wstring streamed = TextOf(L"PixelFormat");

    const LRESULT current = SendMessageW(formats, CB_GETCURSEL, 0, 0);
    PickInList(formats, current == 0 ? 1 : 0);
    EXPECT_EQ(WindowText(Child(kStatusId)), L"Node 'PixelFormat' is not writable (access mode 3)");
    EXPECT_EQ(SendMessageW(formats, CB_GETCURSEL, 0, 0), current);
    EXPECT_EQ(TextOf(L"PixelFormat"), streamed);
    // After the refusal the editor follows the lock, so a further attempt is not possible.
    EXPECT_FALSE(IsWindowEnabled(formats));
}

TEST_F(FeatureTreeOnPage, TheUserLevelDecidesWhichFeaturesAreShown) {
    const HWND levels = PageControl(IDC_USER_LEVEL);
    EXPECT_EQ(SendMessageW(levels, CB_GETCURSEL, 0, 0), 0);
    // A level shows its own features and those of the levels below it, so each step up only adds
    // to the tree.
    EXPECT_TRUE(Find(L"GainRaw"));
    EXPECT_FALSE(Find(L"ExposureTimeRaw"));   // Expert
    EXPECT_FALSE(Find(L"ChunkDataControl"));  // Guru
    EXPECT_FALSE(Find(L"ChunkModeActive"));

    PickInList(levels, 1);
    EXPECT_TRUE(Find(L"ExposureTimeRaw"));
    EXPECT_FALSE(Find(L"ChunkModeActive"));

    PickInList(levels, 2);
    EXPECT_TRUE(Find(L"ChunkDataControl"));
    EXPECT_TRUE(Find(L"ChunkModeActive"));
    // Unavailable until a payload carried chunks: listed, but it cannot be edited.
    Click(L"ChunkFrameCounter");
    EXPECT_FALSE(IsWindowEnabled(Child(kEditorId)));
}

TEST_F(FeatureTreeOnPage, AnUnplugEmptiesTheTreeAndTheNextCameraFillsItAgain) {
    Click(L"Width");
    veltotest::Unplug(kCamera.FullName());
    PumpMessages();
    EXPECT_EQ(TreeView_GetCount(Tree()), 0u);
    EXPECT_FALSE(IsWindowEnabled(Tree()));
    EXPECT_EQ(WindowText(Child(kStatusId)), L"No camera");

    // Typing into what was left changes nothing and does not crash.
    Type(L"32");
    EXPECT_EQ(TreeView_GetCount(Tree()), 0u);

    // Plugging the camera in again does not fill the tree by itself; it has to be chosen in the
    // list, where it is item 0.
    veltotest::Replug(kCamera.FullName());
    PickInList(PageControl(IDC_CAMERA_LIST), 0);
    EXPECT_TRUE(IsWindowEnabled(Tree()));
    EXPECT_EQ(TextOf(L"Width"), L"Width: 64");
}

TEST_F(FeatureTreeOnPage, ACameraChangeOnAnotherThreadIsShownOnceTheWindowHearsOfIt) {
    // The item is looked up before the change, so its handle still refers to the first camera's
    // tree.
    const auto width = Find(L"Width");
    ASSERT_TRUE(width);
    std::thread host([this] {
        ComPtr<IQuorinGenICamSource> source;
        // A failed assertion here ends the thread's function only; the test goes on after the
        // join.
        ASSERT_EQ(m_filter.As(&source), S_OK);
        const std::string name = kWideCamera.FullName();
        BSTR identifier = SysAllocString(std::wstring(name.begin(), name.end()).c_str());
        EXPECT_EQ(source->SelectCamera(identifier), S_OK);
        SysFreeString(identifier);
    });
    // This thread handles no messages while it waits, so the news stays queued. A SelectCamera
    // that waited for the window to answer would hang here.
    host.join();
    // Until the window has heard of the change, its items belong to a device that is gone.
    TreeView_SelectItem(Tree(), width->handle);
    // Selecting the outdated item shows an empty label instead of reading from the device that is
    // gone.
    EXPECT_EQ(WindowText(Child(kLabelId)), L"");

    PumpMessages();
    EXPECT_EQ(TextOf(L"Width"), L"Width: 128");
}

}  // namespace
