#include "platform/dshow/basepropertypage.h"

#include <cstring>

#include "platform/dshow/modulestate.h"

namespace {

// Measures the dialog without running the page's handlers.
INT_PTR CALLBACK InertDialogProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

}  // namespace

CBasePropertyPage::CBasePropertyPage(const wchar_t* objectName, IUnknown* outer, int dialogId, int titleId)
    : CUnknown(objectName, outer), m_TitleId(titleId), m_DialogId(dialogId) {}

CBasePropertyPage::~CBasePropertyPage() {
    if (m_hwnd)
        DestroyWindow(m_hwnd);
}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IPropertyPage)
        return GetInterface(static_cast<IPropertyPage*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
    if (site && m_pPageSite)
        return E_UNEXPECTED;
    m_pPageSite = site;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) {
    if (!rect)
        return E_POINTER;
    if (m_hwnd)
        return E_UNEXPECTED;
    HWND window =
        CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(m_DialogId), parent, DialogProc, reinterpret_cast<LPARAM>(this));
    if (!window)
        return HRESULT_FROM_WIN32(GetLastError());
    // The frame's keyboard handling then reaches the page's controls (Tab, mnemonics).
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    m_hwnd = window;
    const HRESULT hr = OnActivate();
    if (FAILED(hr)) {
        Deactivate();
        return hr;
    }
    return Move(rect);
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
    if (!m_hwnd)
        return E_UNEXPECTED;
    const HRESULT hr = OnDeactivate();
    DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    m_Dlg = nullptr;
    return hr;
}

HRESULT CBasePropertyPage::MeasureDialog(SIZE* size) const {
    HWND probe = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(m_DialogId), GetDesktopWindow(), InertDialogProc, 0);
    if (!probe)
        return HRESULT_FROM_WIN32(GetLastError());
    RECT bounds;
    GetWindowRect(probe, &bounds);
    DestroyWindow(probe);
    size->cx = bounds.right - bounds.left;
    size->cy = bounds.bottom - bounds.top;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
    if (!info)
        return E_POINTER;
    SIZE size{};
    const HRESULT hr = MeasureDialog(&size);
    if (FAILED(hr))
        return hr;

    wchar_t title[256];
    const int length = LoadStringW(g_hInst, static_cast<UINT>(m_TitleId), title, 256);
    const size_t bytes = (static_cast<size_t>(length) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, title, bytes - sizeof(wchar_t));
    copy[length] = L'\0';

    info->cb = sizeof(PROPPAGEINFO);
    info->pszTitle = copy;
    info->size = size;
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
    if (count == 1) {
        if (!objects || !objects[0])
            return E_POINTER;
        m_bObjectSet = TRUE;
        return OnConnect(objects[0]);
    }
    if (count == 0) {
        m_bObjectSet = FALSE;
        return OnDisconnect();
    }
    return E_UNEXPECTED;
}

STDMETHODIMP CBasePropertyPage::Show(UINT command) {
    if (!m_hwnd)
        return E_UNEXPECTED;
    if (command != SW_SHOW && command != SW_SHOWNORMAL && command != SW_HIDE)
        return E_INVALIDARG;
    ShowWindow(m_hwnd, static_cast<int>(command));
    InvalidateRect(m_hwnd, nullptr, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT rect) {
    if (!rect)
        return E_POINTER;
    if (!m_hwnd)
        return E_UNEXPECTED;
    MoveWindow(m_hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::IsPageDirty() {
    return m_bDirty ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePropertyPage::Apply() {
    if (!m_bObjectSet || !m_pPageSite)
        return E_UNEXPECTED;
    if (!m_bDirty)
        return S_OK;
    const HRESULT hr = OnApplyChanges();
    if (SUCCEEDED(hr))
        m_bDirty = FALSE;
    return hr;
}

STDMETHODIMP CBasePropertyPage::Help(LPCOLESTR) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePropertyPage::TranslateAccelerator(MSG*) {
    return E_NOTIMPL;
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<CBasePropertyPage*>(lParam)->m_Dlg = window;
    }
    auto* page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(window, DWLP_USER));
    // Messages before WM_INITDIALOG (WM_SETFONT) find no page yet.
    return page ? page->OnReceiveMessage(window, message, wParam, lParam) : FALSE;
}
