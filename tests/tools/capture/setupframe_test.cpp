// --setup: the device's property frame opened as capture applications open it, with the pages
// that exist on this machine, and the capture that follows once the user closed it. Runs with the
// module registered in the test prefix and a display (Xvfb); the frame is driven from a second
// thread, as a user would: it reads the tabs, takes a picture, picks a camera and presses OK.
#include <windows.h>
#include <commctrl.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "common/classids.h"
#include "platform/configtree/configtreetest.h"
#include "platform/velto/veltotest.h"
#include "proppage/pageresources.h"
#include "tests/support/cominit.h"
#include "tests/support/dllregistration.h"
#include "tests/support/screenshot.h"
#include "tools/capture/capturesession.h"
#include "tools/capture/options.h"
#include "tools/capture/setupframe.h"

using Microsoft::WRL::ComPtr;

namespace {

const std::string kMonoCamera = "QuorinUsb#QM-1280U#50000001";

bool HaveDisplay() {
    wchar_t display[256];
    return GetEnvironmentVariableW(L"DISPLAY", display, 256) > 0;
}

struct FrameSearch {
    HWND frame = nullptr;
    HWND tabs = nullptr;
};

BOOL CALLBACK FindFrame(HWND window, LPARAM data) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    HWND tabs = FindWindowExW(window, nullptr, WC_TABCONTROLW, nullptr);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window) || !tabs)
        return TRUE;
    *reinterpret_cast<FrameSearch*>(data) = {window, tabs};
    return FALSE;
}

BOOL CALLBACK FindPage(HWND window, LPARAM data) {
    if (GetDlgItem(window, IDC_CAMERA_LIST) && GetDlgItem(window, IDC_CONTROL_FRAME)) {
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
    }
    return TRUE;
}

// The feature tree's own window on the frame's Camera Setup page, or null.
HWND ViewOf(HWND frame) {
    HWND page = nullptr;
    EnumChildWindows(frame, FindPage, reinterpret_cast<LPARAM>(&page));
    const HWND host = page ? GetDlgItem(page, IDC_CONTROL_FRAME) : nullptr;
    return host ? FindWindowExW(host, nullptr, configtreetest::kViewClass, nullptr) : nullptr;
}

std::wstring ItemText(HWND tree, HTREEITEM item) {
    wchar_t text[128] = L"";
    TVITEMW query{};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = text;
    query.cchTextMax = 128;
    TreeView_GetItem(tree, &query);
    return text;
}

// The item of a feature in a category, or null.
HTREEITEM FindFeature(HWND tree, const std::wstring& name) {
    const std::wstring prefix = name + L":";
    for (HTREEITEM category = TreeView_GetRoot(tree); category; category = TreeView_GetNextSibling(tree, category)) {
        for (HTREEITEM item = TreeView_GetChild(tree, category); item; item = TreeView_GetNextSibling(tree, item)) {
            if (ItemText(tree, item).compare(0, prefix.size(), prefix) == 0)
                return item;
        }
    }
    return nullptr;
}

struct FrameSeen {
    std::vector<std::wstring> tabs;
    bool treeFilled = false;
    HRESULT picture = E_FAIL;
    // After a value was typed into the exposure editor and Enter pressed:
    std::wstring exposureItem;
    bool openAfterEnter = false;
};

// Waits for the frame and reads its tabs. With `explore`: saves its picture with the exposure
// editor shown, then types an exposure and presses Enter. Picks camera `pick` on the Camera Setup
// page (unless negative), and closes the frame with OK.
std::future<FrameSeen> OperateFrame(bool explore, int pick) {
    return std::async(std::launch::async, [explore, pick] {
        const ScopedComInit com;
        FrameSeen seen;
        FrameSearch search;
        for (int attempt = 0; attempt < 500 && !search.frame; ++attempt) {
            EnumWindows(FindFrame, reinterpret_cast<LPARAM>(&search));
            if (!search.frame)
                Sleep(20);
        }
        if (!search.frame)
            return seen;
        const int count = int(SendMessageW(search.tabs, TCM_GETITEMCOUNT, 0, 0));
        for (int tab = 0; tab < count; ++tab) {
            wchar_t text[128] = L"";
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = 128;
            SendMessageW(search.tabs, TCM_GETITEMW, tab, reinterpret_cast<LPARAM>(&item));
            seen.tabs.emplace_back(text);
        }
        HWND tree = nullptr;
        for (int attempt = 0; attempt < 250 && !seen.treeFilled; ++attempt) {
            const HWND view = ViewOf(search.frame);
            tree = view ? GetDlgItem(view, configtreetest::kTreeId) : nullptr;
            seen.treeFilled = tree && SendMessageW(tree, TVM_GETCOUNT, 0, 0) > 0;
            if (!seen.treeFilled)
                Sleep(20);
        }
        if (explore && seen.treeFilled) {
            const HTREEITEM exposure = FindFeature(tree, L"ExposureTimeAbs");
            TreeView_SelectItem(tree, exposure);
            Sleep(300);                                                                   // the last paint
            seen.picture = SaveWindowPicture(search.frame, L"..\\..\\camera-setup.png");  // build/

            // Enter goes through the frame's dialog handling: it must write, not press OK.
            const HWND editor = GetDlgItem(ViewOf(search.frame), configtreetest::kEditorId);
            SetWindowTextW(editor, L"3906.25");
            PostMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
            PostMessageW(editor, WM_KEYUP, VK_RETURN, 0);
            Sleep(300);
            seen.exposureItem = ItemText(tree, exposure);
            seen.openAfterEnter = IsWindowVisible(search.frame);
        }
        const HWND page = GetParent(GetParent(ViewOf(search.frame)));
        if (page && pick >= 0) {
            const HWND cameras = GetDlgItem(page, IDC_CAMERA_LIST);
            SendMessageW(cameras, CB_SETCURSEL, WPARAM(pick), 0);
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_CAMERA_LIST, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(cameras));
        }
        PostMessageW(search.frame, WM_COMMAND, IDOK, 0);
        return seen;
    });
}

class SetupFrame : public testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "no display: window tests need one (run under Xvfb)";
        veltotest::ResetEmulation();
        ASSERT_EQ(m_registration.RegisterResult(), 0);
    }

    ScopedComInit m_com;
    ScopedRegsvr32 m_registration{PathBesideExecutable(L"QuorinGenICamSource_v6_1.ax")};
};

TEST_F(SetupFrame, OpensWithThePagesThatExistWhenSystemPagesAreMissing) {
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(CoCreateInstance(CLSID_QuorinGenICamSource, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&filter)), S_OK);
    ComPtr<ISpecifyPropertyPages> specify;
    ASSERT_EQ(filter.As(&specify), S_OK);
    CAUUID listed{};
    ASSERT_EQ(specify->GetPages(&listed), S_OK);
    const ULONG listedCount = listed.cElems;
    CoTaskMemFree(listed.pElems);
    const std::vector<CLSID> available = AvailablePages(filter.Get());
    ASSERT_FALSE(available.empty());
    EXPECT_EQ(available.front(), CLSID_QuorinCameraSetupPage);
    if (available.size() == listedCount) {
        GTEST_SKIP() << "every system page the filter lists exists here: the missing-page case "
                        "cannot be shown on this machine";
    }

    auto frame = OperateFrame(true, -1);
    ShowSetupFrames(filter.Get(), nullptr, L"Quorin GenICam Source");
    const FrameSeen seen = frame.get();
    ASSERT_EQ(seen.tabs.size(), available.size());
    EXPECT_EQ(seen.tabs.front(), L"Camera Source");
    EXPECT_TRUE(seen.treeFilled);
    EXPECT_EQ(seen.picture, S_OK);
    EXPECT_EQ(seen.exposureItem, L"ExposureTimeAbs: 3906.25 us");
    EXPECT_TRUE(seen.openAfterEnter);
}

TEST_F(SetupFrame, TheCaptureFollowsWithTheCameraPickedInTheFrame) {
    const uint64_t monoFrames = veltotest::GetCameraState(kMonoCamera).framesMade;
    CaptureOptions options = ParseOptions({L"--setup", L"--null", L"--frames", L"3"});
    auto frame = OperateFrame(false, 1);  // the second camera, the mono one
    EXPECT_EQ(RunCapture(options), 0);
    EXPECT_FALSE(frame.get().tabs.empty());
    EXPECT_GE(veltotest::GetCameraState(kMonoCamera).framesMade, monoFrames + 3);
}

}  // namespace
