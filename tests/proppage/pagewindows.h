#pragma once
// Window-test pieces for property pages: whether there is a display, a host window with a page
// site of the test's own, message pumping, and a watcher that reads and closes a message box.

#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <future>
#include <string>

// False when the process has no display to create windows on (no X server for Wine).
bool HaveDisplay();

// Handles every queued message of this thread.
void PumpMessages();

// The text of a window, wide.
std::wstring WindowText(HWND window);

// A page site that records the status changes the page reports.
class TestPageSite : public IPropertyPageSite {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // lives on the test's stack
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnStatusChange(DWORD flags) override;
    STDMETHODIMP GetLocaleID(LCID* locale) override;
    STDMETHODIMP GetPageContainer(IUnknown** container) override;
    STDMETHODIMP TranslateAccelerator(MSG* message) override;

    DWORD lastStatus = 0;
    int statusChanges = 0;
};

// A visible top-level window (one per process) that hosts one page as a frame would: site,
// objects, activation and showing; the page is deactivated and let go of at the end.
class PageHost {
public:
    PageHost();
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // SetPageSite, SetObjects with `object`, Activate and Show(SW_SHOW).
    HRESULT Open(IPropertyPage* page, IUnknown* object);
    void Close();
    HWND Window() const { return m_window; }
    IPropertyPage* Page() const { return m_page.Get(); }
    // The page's dialog: the host's one child.
    HWND PageWindow() const;
    TestPageSite& Site() { return m_site; }

private:
    const HWND m_window;
    TestPageSite m_site;
    Microsoft::WRL::ComPtr<IPropertyPage> m_page;
};

// Waits on a thread of its own for a message box of this process with that caption, reads its
// message and closes it with OK. The future holds the message, or nothing after `timeoutMs`.
std::future<std::wstring> AnswerMessageBox(const std::wstring& caption, DWORD timeoutMs = 10000);
