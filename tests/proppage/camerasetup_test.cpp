// The "Camera Setup" page of the module in a real window: the camera list and the camera change,
// the user-level list, and the feature-tree control it creates and destroys as it is shown and
// hidden.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bstr.h"
#include "common/classids.h"
#include "platform/configtree/configtreetest.h"
#include "platform/velto/veltotest.h"
#include "proppage/pageresources.h"
#include "quorin.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/proppage/pagewindows.h"
#include "tests/support/cominit.h"
#include "tests/support/fakecamerasource.h"
#include "tests/support/testgraph.h"
#include "tests/support/testsinkfilter.h"

using Microsoft::WRL::ComPtr;

namespace {

// Opens the module's Camera Setup page in a host window and judges it by what its lists and child
// windows show. Tests of the list's content use a fake source whose cameras they fill in; tests of
// a camera change use a real filter on three emulated cameras. Pick acts as the user does, and the
// filter is then asked which camera is open. A test that expects the refusal text must arrange the
// answer to the message box before it picks.
constexpr wchar_t kRefusal[] =
    L"Couldn't change camera!\r\n"
    L"Either the filters output pin is connected or the selected camera is not ready.\r\n"
    L"Please make sure to disconnect the output pin before changing the camera.";

// Three small cameras of different widths, so that a frame tells which one sent it.
const EmulatedCamera kFirst = [] {
    // The function lets the width be set before the camera becomes a constant. The widths are 64,
    // 80 and 96.
    EmulatedCamera camera("QC-A", {"Mono8"});
    camera.width = 64;
    return camera;
}();
const EmulatedCamera kSecond = [] {
    EmulatedCamera camera("QC-B", {"Mono8"});
    camera.width = 80;
    return camera;
}();
const EmulatedCamera kThird = [] {
    EmulatedCamera camera("QC-C", {"Mono8"});
    camera.width = 96;
    return camera;
}();

std::wstring Wide(const std::string& text) {
    // Each char becomes one wide character, which is enough for the plain ASCII names used here.
    return std::wstring(text.begin(), text.end());
}

std::vector<std::wstring> Items(HWND list) {
    std::vector<std::wstring> items;
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        // The length leaves out the terminating null that CB_GETLBTEXT writes, hence one more.
        // "Beginner" needs 9 characters, and the resize below brings the string back to 8.
        std::wstring text(size_t(SendMessageW(list, CB_GETLBTEXTLEN, item, 0)) + 1, L'\0');
        text.resize(size_t(SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()))));
        items.push_back(text);
    }
    return items;
}

class CameraSetup : public testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "no display: window tests need one (run under Xvfb)";
        // The emulated cameras outlive a single test, so each test starts from the reset state.
        ResetCameras();
        ASSERT_EQ(SourceModule::Get().Create(CLSID_QuorinCameraSetupPage, IID_PPV_ARGS(&m_page)), S_OK);
    }
    // The order follows who uses whom: the page lets go of the filter, the graph lets go of it
    // too, then the filter itself goes and the cameras are reset last. This also runs after a
    // skipped SetUp, when most members are still empty.
    void TearDown() override {
        m_host.Close();
        m_graph.reset();
        m_filter.Reset();
        ResetCameras();
    }

    // A filter on the three cameras with the second one open.
    void OpenOnThreeCameras() {
        // The cameras have to be there before the filter that is to find them. A failed assertion
        // in this function leaves only the function, not the test that called it.
        LoadCameras({kFirst, kSecond, kThird});
        ASSERT_EQ(SourceModule::Get().CreateFilter(&m_filter), S_OK);
        ASSERT_EQ(m_filter.As(&m_source), S_OK);
        const UniqueBstr second(SysAllocString(Wide(kSecond.FullName()).c_str()));
        // The second camera is item 1, so a page that simply selected its first item would be
        // noticed.
        ASSERT_EQ(m_source->SelectCamera(second.get()), S_OK);
        ASSERT_EQ(m_host.Open(m_page.Get(), m_filter.Get()), S_OK);
    }

    std::wstring OpenCamera() {
        BSTR open = nullptr;
        const HRESULT hr = m_source->GetSelectedCamera(&open);
        // The caller owns the returned string, so it is freed here even when it is not used.
        const UniqueBstr owned(open);
        // A failed call gives an empty name, which the tests read as no camera being open.
        return SUCCEEDED(hr) ? std::wstring(open) : L"";
    }

    HWND Control(int id) const { return GetDlgItem(m_host.PageWindow(), id); }
    LRESULT Selection(int id) const { return SendMessageW(Control(id), CB_GETCURSEL, 0, 0); }
    // Picks an item as a user does: the list selects it and tells the page.
    void Pick(int id, int item) {
        // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE that a user's choice would
        // cause is sent separately.
        SendMessageW(Control(id), CB_SETCURSEL, WPARAM(item), 0);
        SendMessageW(m_host.PageWindow(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Control(id)));
        // Handles messages that the change has posted, so that the caller sees the finished state.
        PumpMessages();
    }
    // Null means that the frame holds no feature-tree window; the tests use this to see whether
    // the control exists.
    HWND TreeView() const {
        return FindWindowExW(Control(IDC_CONTROL_FRAME), nullptr, configtreetest::kViewClass, nullptr);
    }

    ScopedComInit m_com;
    // Stands before m_host and m_page, so it is destroyed after them and outlives the page opened
    // on it.
    FakeCameraSource m_fake{{}};  // no camera unless a test gives it some
    PageHost m_host;
    ComPtr<IPropertyPage> m_page;
    ComPtr<IBaseFilter> m_filter;
    ComPtr<IQuorinGenICamSource> m_source;
    std::unique_ptr<TestGraph> m_graph;
};

TEST_F(CameraSetup, WithoutCamerasTheListIsEmptyAndDisabledButTheControlIsThere) {
    // The counter covers every control made in this process, so only the difference counts.
    const int32_t created = ConfigTreeControlsCreated();
    ASSERT_EQ(m_host.Open(m_page.Get(), &m_fake), S_OK);

    EXPECT_EQ(SendMessageW(Control(IDC_CAMERA_LIST), CB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_CAMERA_LIST)));
    EXPECT_EQ(ConfigTreeControlsCreated(), created + 1);
    EXPECT_NE(TreeView(), nullptr);
    EXPECT_EQ(Items(Control(IDC_USER_LEVEL)), (std::vector<std::wstring>{L"Beginner", L"Expert", L"Guru"}));
    EXPECT_EQ(Selection(IDC_USER_LEVEL), 0);  // the new control's level
    EXPECT_EQ(m_page->IsPageDirty(), S_FALSE);
}

TEST_F(CameraSetup, CamerasAreListedByFriendlyNameOrElseByIdentifier) {
    // The second camera lacks a friendly name and appears under its identifier; the third lacks
    // the identifier needed to open it.
    m_fake.cameras = {{L"GigE#A#1", L"Camera A"}, {L"GigE#B#2", L""}, {L"", L"Nameless"}, {L"GigE#D#4", L"Camera D"}};
    // Counts in the source's order. Used directly as an item number, 3 would lie beyond the last
    // item, 2.
    m_fake.open = 3;
    ASSERT_EQ(m_host.Open(m_page.Get(), &m_fake), S_OK);
    // The camera without identifier has no item, so the open one is the third item.
    EXPECT_EQ(Items(Control(IDC_CAMERA_LIST)), (std::vector<std::wstring>{L"Camera A", L"GigE#B#2", L"Camera D"}));
    EXPECT_EQ(Selection(IDC_CAMERA_LIST), 2);
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_CAMERA_LIST)));
}

TEST_F(CameraSetup, ThreeCamerasAreListedWithTheOpenOneSelected) {
    OpenOnThreeCameras();
    std::vector<std::wstring> names;
    for (LONG index = 0; index < 3; ++index) {
        BSTR name = nullptr;
        // The expected names come from the filter, so the test does not depend on how they are
        // composed.
        ASSERT_EQ(m_source->GetCameraFriendlyName(index, &name), S_OK);
        const UniqueBstr owned(name);
        ASSERT_GT(SysStringLen(name), 0u);
        names.emplace_back(name);
    }
    EXPECT_EQ(Items(Control(IDC_CAMERA_LIST)), names);
    EXPECT_EQ(Selection(IDC_CAMERA_LIST), 1);
}

TEST_F(CameraSetup, PickingAnotherCameraSwitchesTheFilter) {
    OpenOnThreeCameras();
    Pick(IDC_CAMERA_LIST, 2);
    // The graph is built after this, because a connected output pin would block the change.
    EXPECT_EQ(OpenCamera(), Wide(kThird.FullName()));

    // The next capture comes from it.
    m_graph = std::make_unique<TestGraph>();
    ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create();
    ASSERT_EQ(m_graph->Add(m_filter.Get(), L"Source"), S_OK);
    ASSERT_EQ(m_graph->Add(sink.Get(), L"Sink"), S_OK);
    ASSERT_EQ(m_graph->RenderCapture(m_filter.Get(), nullptr, sink.Get()), S_OK);
    ASSERT_EQ(m_graph->RunUntilSamples(sink->Log(), 1), S_OK);
    const auto* format = reinterpret_cast<const VIDEOINFOHEADER*>(sink->Log().Samples()[0].mediaType.Format());
    // 96 is the third camera's width; a frame from the one open before would be 80 wide.
    EXPECT_EQ(format->bmiHeader.biWidth, kThird.width);
}

TEST_F(CameraSetup, ARefusedChangeShowsTheMessageAndTheListShowsWhatIsOpen) {
    OpenOnThreeCameras();
    // With a pin connected the filter keeps its camera, and the list returns to it.
    m_graph = std::make_unique<TestGraph>();
    ComPtr<CTestSinkFilter> sink = CTestSinkFilter::Create();
    ASSERT_EQ(m_graph->Add(m_filter.Get(), L"Source"), S_OK);
    ASSERT_EQ(m_graph->Add(sink.Get(), L"Sink"), S_OK);
    // Connecting is enough for the refusal, so the graph is not run.
    ASSERT_EQ(m_graph->RenderCapture(m_filter.Get(), nullptr, sink.Get()), S_OK);
    // The box is modal and would hold up Pick, so its answer must be ready beforehand. get() then
    // delivers the text that was shown.
    auto box = AnswerMessageBox(L"Quorin GenICam Source");
    Pick(IDC_CAMERA_LIST, 0);
    EXPECT_EQ(box.get(), kRefusal);
    EXPECT_EQ(OpenCamera(), Wide(kSecond.FullName()));
    EXPECT_EQ(Selection(IDC_CAMERA_LIST), 1);

    // A camera another application holds cannot be opened: no camera is open afterwards, and the
    // list keeps the user's choice.
    m_graph.reset();
    // The pin is free again, so this refusal can come only from the camera being held elsewhere.
    veltotest::SetHeldByOtherApplication(kThird.FullName(), true);
    box = AnswerMessageBox(L"Quorin GenICam Source");
    Pick(IDC_CAMERA_LIST, 2);
    EXPECT_EQ(box.get(), kRefusal);
    EXPECT_EQ(OpenCamera(), L"");
    EXPECT_EQ(Selection(IDC_CAMERA_LIST), 2);
}

TEST_F(CameraSetup, HidingThePageDestroysTheControlAndShowingItBuildsEverythingAnew) {
    m_fake.cameras = {{L"GigE#A#1", L"Camera A"}};
    m_fake.open = 0;
    ASSERT_EQ(m_host.Open(m_page.Get(), &m_fake), S_OK);
    // Taken after opening, so both counts already include this page's control.
    const int32_t created = ConfigTreeControlsCreated();
    const int32_t alive = ConfigTreeControlsAlive();

    ASSERT_EQ(m_page->Show(SW_HIDE), S_OK);  // another tab chosen
    EXPECT_EQ(ConfigTreeControlsAlive(), alive - 1);
    EXPECT_EQ(TreeView(), nullptr);

    // The source changes while the page is hidden, so a list kept from the first showing would
    // lack the new camera.
    m_fake.cameras.push_back({L"GigE#B#2", L"Camera B"});
    m_fake.open = 1;
    ASSERT_EQ(m_page->Show(SW_SHOW), S_OK);
    EXPECT_EQ(ConfigTreeControlsCreated(), created + 1);
    // One more was created while the number alive is back where it was: the old control is gone
    // and a new one took its place.
    EXPECT_EQ(ConfigTreeControlsAlive(), alive);
    EXPECT_NE(TreeView(), nullptr);
    EXPECT_EQ(Items(Control(IDC_CAMERA_LIST)), (std::vector<std::wstring>{L"Camera A", L"Camera B"}));
    EXPECT_EQ(Selection(IDC_CAMERA_LIST), 1);
    // Three entries and not six: the levels are not added a second time to the ones from before.
    EXPECT_EQ(Items(Control(IDC_USER_LEVEL)).size(), 3u);
    EXPECT_EQ(Selection(IDC_USER_LEVEL), 0);
}

}  // namespace
