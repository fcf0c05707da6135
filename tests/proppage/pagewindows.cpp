/*
 * Hosts a property page in a plain window and supplies the window helpers tests need around it.
 * PageHost gives the page its site and objects before activating it, and Close takes them back in
 * reverse. Every PageHost shares one process-wide window, and PageWindow returns its first child,
 * so only one page should be open at a time. AnswerMessageBox watches from another thread, because
 * a modal box keeps its caller waiting.
 */
#include "tests/proppage/pagewindows.h"

#include <cstdio>
#include <thread>
#include <vector>

bool HaveDisplay() {
    wchar_t display[256];
    // Zero means unset or empty; a value too long for the buffer still gives a positive size.
    return GetEnvironmentVariableW(L"DISPLAY", display, 256) > 0;
}

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::wstring WindowText(HWND window) {
    // One extra character for the terminator: "512" needs four, GetWindowTextW returns 3, and the
    // string shrinks to that.
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

STDMETHODIMP TestPageSite::QueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
        *ppv = static_cast<IPropertyPageSite*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP TestPageSite::OnStatusChange(DWORD flags) {
    lastStatus = flags;
    ++statusChanges;
    return S_OK;
}

STDMETHODIMP TestPageSite::GetLocaleID(LCID* locale) {
    *locale = LOCALE_USER_DEFAULT;
    return S_OK;
}

STDMETHODIMP TestPageSite::GetPageContainer(IUnknown**) {
    return E_NOTIMPL;
}
STDMETHODIMP TestPageSite::TranslateAccelerator(MSG*) {
    return E_NOTIMPL;
}

namespace {

// One host window for the whole process: destroying a top-level window makes Wine wait up to two
// seconds for a window manager when there is none.
HWND ProcessHostWindow() {
    // The window belongs to the thread that first gets here, and only pumping on that thread
    // handles its messages.
    static const HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, L"#32770", L"Page host", WS_POPUP | WS_VISIBLE, 20,
                                               20, 700, 700, nullptr, nullptr, nullptr, nullptr);
    return window;
}

}  // namespace

PageHost::PageHost() : m_window(ProcessHostWindow()) {}

PageHost::~PageHost() {
    Close();
}

HRESULT PageHost::Open(IPropertyPage* page, IUnknown* object) {
    // Kept before anything can fail, so that Close also undoes a partial opening.
    m_page = page;
    HRESULT hr = page->SetPageSite(&m_site);
    if (SUCCEEDED(hr))
        hr = page->SetObjects(1, &object);
    if (FAILED(hr))
        return hr;
    RECT area;
    GetClientRect(m_window, &area);
    hr = page->Activate(m_window, &area, FALSE);
    if (SUCCEEDED(hr))
        hr = page->Show(SW_SHOW);
    PumpMessages();
    return hr;
}

void PageHost::Close() {
    // Makes a second call harmless, such as the destructor's after an explicit Close.
    if (!m_page)
        return;
    m_page->Show(SW_HIDE);
    m_page->Deactivate();
    m_page->SetObjects(0, nullptr);
    m_page->SetPageSite(nullptr);
    m_page.Reset();
    PumpMessages();
}

HWND PageHost::PageWindow() const {
    return GetWindow(m_window, GW_CHILD);
}

namespace {

struct BoxSearch {
    const std::wstring* caption;
    HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<BoxSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t windowClass[16];
    GetClassNameW(window, windowClass, 16);
    // The host window has the dialog class too, so the caption tells a box from it.
    if (process == GetCurrentProcessId() && std::wstring(windowClass) == L"#32770" &&
        WindowText(window) == *search->caption && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The box's message is the longest text among its static children (the icon has none).
BOOL CALLBACK CollectMessage(HWND child, LPARAM data) {
    auto* message = reinterpret_cast<std::wstring*>(data);
    wchar_t windowClass[16];
    GetClassNameW(child, windowClass, 16);
    const std::wstring text = WindowText(child);
    if (_wcsicmp(windowClass, L"Static") == 0 && text.size() > message->size())
        *message = text;
    return TRUE;
}

}  // namespace

std::future<std::wstring> AnswerMessageBox(const std::wstring& caption, DWORD timeoutMs) {
    // The caption is copied because the thread may outlive the caller's string. The future's
    // destructor waits for the thread, so keep the future while the box is being raised.
    return std::async(std::launch::async, [caption, timeoutMs] {
        const DWORD start = GetTickCount();
        // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        while (GetTickCount() - start < timeoutMs) {
            BoxSearch search{&caption, nullptr};
            EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                std::wstring message;
                EnumChildWindows(search.found, CollectMessage, reinterpret_cast<LPARAM>(&message));
                // Posted after the text is read, since OK destroys the box and its children.
                PostMessageW(search.found, WM_COMMAND, IDOK, 0);
                return message;
            }
            Sleep(20);
        }
        return std::wstring();
    });
}
