// The pages' base: how dialog messages reach its handlers, the dirty state and the value
// exchanges, through a small page of the test's own hosted in a real window.
#include <windows.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/dshow/modulestate.h"
#include "proppage/basepage.h"
#include "tests/proppage/pagewindows.h"
#include "tests/support/cominit.h"

using Microsoft::WRL::ComPtr;

namespace {

// Tests CDKBasePropertyPage through a derived page whose handlers only note what reached them. The
// fixture opens that page in a host window, so messages sent to the dialog take the same way as a
// user's input. A test sends a message or calls an exchange function, then looks at the notes, the
// control or the site. In the exchange functions TRUE reads the control into the value and FALSE
// shows the value in the control.
constexpr int kDialog = 200;
constexpr int kTitle = 201;
// Both controls belong to the dialog template kDialog, with the edit field ahead of the check box
// in tab order.
constexpr int kEdit = 300;
constexpr int kCheck = 301;

enum class Handler { None, ButtonClicked, SelChange, EditKillFocus, EditChange };

class TestPage : public CDKBasePropertyPage {
public:
    TestPage() : CDKBasePropertyPage(L"Test Page", nullptr, kDialog, kTitle) {}

    void OnButtonClicked(HWND, HWND, int id) override { Note(Handler::ButtonClicked, id); }
    void OnSelChange(HWND, HWND, int id) override { Note(Handler::SelChange, id); }
    void OnEditKillFocus(HWND, HWND, int id) override { Note(Handler::EditKillFocus, id); }
    void OnEditChange(HWND, HWND, int id) override { Note(Handler::EditChange, id); }
    void OnHScroll(HWND, HWND, UINT code, SHORT position) override {
        scrollCode = code;
        scrollPosition = position;
    }

    using CDKBasePropertyPage::SetDirty;

    // The notes keep the last handler and count the calls, so a message routed twice is noticed.
    // handlerControl is meaningful only after a handler has run.
    Handler handler = Handler::None;
    int handlerControl = 0;
    int handlerCalls = 0;
    UINT scrollCode = 0;
    SHORT scrollPosition = 0;

private:
    void Note(Handler which, int id) {
        handler = which;
        handlerControl = id;
        ++handlerCalls;
    }
};

class BasePage : public testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also skips the test body, so no test touches a page that was never
        // opened.
        if (!HaveDisplay())
            GTEST_SKIP() << "no display: window tests need one (run under Xvfb)";
        g_hInst = GetModuleHandleW(nullptr);  // the dialog is this program's resource
        m_page = new TestPage;
        // From here the ComPtr's reference keeps the page alive, and m_page is just a typed view
        // of it.
        ASSERT_EQ(m_page->NonDelegatingQueryInterface(IID_PPV_ARGS(&m_pageInterface)), S_OK);
        ComPtr<IUnknown> object;
        ASSERT_EQ(m_pageInterface.As(&object), S_OK);
        // The page serves as its own object, because these tests need nothing from the object it
        // is shown for.
        ASSERT_EQ(m_host.Open(m_pageInterface.Get(), object.Get()), S_OK);
    }

    void SetEditText(const char* text) { SetDlgItemTextA(m_host.PageWindow(), kEdit, text); }
    std::string EditText() {
        char text[64];
        GetDlgItemTextA(m_host.PageWindow(), kEdit, text, sizeof text);
        return text;
    }

    // Declared first, so COM is initialised before the host and the page exist and closed after
    // both are gone.
    ScopedComInit m_com;
    PageHost m_host;
    TestPage* m_page = nullptr;  // owned by m_pageInterface
    ComPtr<IPropertyPage> m_pageInterface;
};

TEST_F(BasePage, ControlNotificationsReachTheirHandlerAndOthersNone) {
    struct Case {
        UINT notification;
        Handler handler;
        BOOL routed;
    };
    // Each code is sent with the edit field's id, even those of buttons and lists, so the
    // notification code alone must choose the handler.
    const Case cases[] = {
        {BN_CLICKED, Handler::ButtonClicked, 1},   {CBN_SELCHANGE, Handler::SelChange, 1},
        {EN_KILLFOCUS, Handler::EditKillFocus, 1}, {EN_CHANGE, Handler::EditChange, 1},
        {EN_SETFOCUS, Handler::None, 0},           {CBN_DROPDOWN, Handler::None, 0},
    };
    const HWND dialog = m_host.PageWindow();
    const HWND edit = GetDlgItem(dialog, kEdit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notification);
        m_page->handler = Handler::None;
        m_page->handlerCalls = 0;
        // The dialog answers 0 whether or not a handler ran, so this result says nothing about the
        // routing.
        EXPECT_EQ(SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kEdit, c.notification), reinterpret_cast<LPARAM>(edit)),
                  0);
        EXPECT_EQ(m_page->handler, c.handler);
        EXPECT_EQ(m_page->handlerCalls, c.handler == Handler::None ? 0 : 1);
        if (c.handler != Handler::None) {
            EXPECT_EQ(m_page->handlerControl, kEdit);
        }
        // The direct call tells whether the code was routed. It runs the handler a second time, so
        // it must follow the check of the call count.
        EXPECT_EQ(m_page->OnCommand(dialog, kEdit, edit, c.notification), c.routed);
    }
}

TEST_F(BasePage, TheFramesTabKeyReachesThePagesControls) {
    // GetNextDlgTabItem enters a child window only if that has WS_EX_CONTROLPARENT; without the
    // style the search from the frame would miss the page's controls.
    const HWND first = GetNextDlgTabItem(m_host.Window(), nullptr, FALSE);
    EXPECT_EQ(first, GetDlgItem(m_host.PageWindow(), kEdit));
    EXPECT_EQ(GetNextDlgTabItem(m_host.Window(), first, FALSE), GetDlgItem(m_host.PageWindow(), kCheck));
}

TEST_F(BasePage, ScrollPositionArrivesSigned) {
    // The position travels in the high word. 0xFFFE is 65534 unsigned but -2 as a SHORT.
    SendMessageW(m_host.PageWindow(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0xFFFE), 0);
    EXPECT_EQ(m_page->scrollCode, UINT(SB_THUMBTRACK));
    EXPECT_EQ(m_page->scrollPosition, -2);
}

TEST_F(BasePage, SetDirtyTellsTheSiteAndApplyCleansThePage) {
    EXPECT_EQ(m_pageInterface->IsPageDirty(), S_FALSE);
    m_page->SetDirty();
    // The site has to be told as well, because the frame learns of a change through it.
    EXPECT_EQ(m_host.Site().lastStatus, DWORD(PROPPAGESTATUS_DIRTY));
    EXPECT_EQ(m_pageInterface->IsPageDirty(), S_OK);
    EXPECT_EQ(m_pageInterface->Apply(), S_OK);
    EXPECT_EQ(m_pageInterface->IsPageDirty(), S_FALSE);
}

TEST_F(BasePage, IntegersAreReadAsTheirLeadingDigits) {
    const struct {
        const char* text;
        INT32 value;
    } cases[] = {{"12abc", 12}, {"", 0}, {"abc", 0}, {"-7", -7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetEditText(c.text);
        // 99 is none of the expected values, so the cases that give 0 prove that 0 was written and
        // the variable not left alone.
        INT32 value = 99;
        m_page->ExchangeInt(TRUE, kEdit, &value);
        EXPECT_EQ(value, c.value);
        value = 99;
        m_page->ExchangeLong(TRUE, kEdit, &value);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(BasePage, ValuesAreShownInTheirOwnForm) {
    double half = 0.5;
    m_page->ExchangeDouble(FALSE, kEdit, &half);
    // Six decimals are shown even where one would do.
    EXPECT_EQ(EditText(), "0.500000");

    // As a signed 16-bit number this value would appear as -1.
    WORD largest = 65535;
    m_page->ExchangeWord(FALSE, kEdit, &largest);
    EXPECT_EQ(EditText(), "65535");
    WORD read = 0;
    m_page->ExchangeWord(TRUE, kEdit, &read);
    EXPECT_EQ(read, 65535);

    INT32 negative = -42;
    m_page->ExchangeInt(FALSE, kEdit, &negative);
    EXPECT_EQ(EditText(), "-42");

    SetEditText("2.25 s");
    double parsed = 0;
    m_page->ExchangeDouble(TRUE, kEdit, &parsed);
    // Reading stops at the space before the unit. 2.25 has an exact binary form, so plain equality
    // holds.
    EXPECT_EQ(parsed, 2.25);
}

TEST_F(BasePage, CheckStateGoesBothWays) {
    INT32 checked = BST_CHECKED;
    m_page->ExchangeCheck(FALSE, kCheck, &checked);
    // The button itself is asked, so an error made the same way in both directions cannot cancel
    // out.
    EXPECT_EQ(SendDlgItemMessageW(m_host.PageWindow(), kCheck, BM_GETCHECK, 0, 0), BST_CHECKED);
    INT32 read = BST_UNCHECKED;
    m_page->ExchangeCheck(TRUE, kCheck, &read);
    EXPECT_EQ(read, BST_CHECKED);
}

}  // namespace
