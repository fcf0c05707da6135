#pragma once
// A property page that hosts a dialog resource of the module (g_hInst) as IPropertyPage. The
// dialog is created as a child of the frame's window; its messages reach OnReceiveMessage.

#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include "platform/dshow/unknown.h"

class CBasePropertyPage : public CUnknown, public IPropertyPage {
public:
    CBasePropertyPage(const wchar_t* objectName, IUnknown* outer, int dialogId, int titleId);
    ~CBasePropertyPage() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPropertyPage
    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override;
    STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override;
    // One object connects the page to it (OnConnect), none disconnects it (OnDisconnect).
    STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override;
    STDMETHODIMP Show(UINT command) override;
    STDMETHODIMP Move(LPCRECT rect) override;
    STDMETHODIMP IsPageDirty() override;
    // Calls OnApplyChanges when the page is dirty; success makes it clean.
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR helpDirectory) override;
    STDMETHODIMP TranslateAccelerator(MSG* message) override;

    // Hooks for the concrete page.
    virtual HRESULT OnConnect(IUnknown*) { return S_OK; }
    virtual HRESULT OnDisconnect() { return S_OK; }
    virtual HRESULT OnActivate() { return S_OK; }
    virtual HRESULT OnDeactivate() { return S_OK; }
    virtual HRESULT OnApplyChanges() { return S_OK; }
    // The dialog procedure's answer for one message; the base handles none.
    virtual INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    Microsoft::WRL::ComPtr<IPropertyPageSite> m_pPageSite;
    HWND m_hwnd = nullptr;  // the page window, from Activate to Deactivate
    HWND m_Dlg = nullptr;   // the same window, known from WM_INITDIALOG on
    BOOL m_bDirty = FALSE;
    const int m_TitleId;
    const int m_DialogId;
    BOOL m_bObjectSet = FALSE;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HRESULT MeasureDialog(SIZE* size) const;
};
