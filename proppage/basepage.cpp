/*
 * Turns the dialog's window messages into calls of virtual handlers and converts values between
 * controls and variables. OnReceiveMessage picks the handler by message, and WM_COMMAND goes on to
 * OnCommand, which picks by notification code. The handlers at the end of both paths do nothing by
 * default, so a page overrides just those it needs. The exchange methods address controls through
 * m_Dlg and take their direction from `get`.
 */
#include "proppage/basepage.h"

#include <cstdio>
#include <cstdlib>

CDKBasePropertyPage::CDKBasePropertyPage(const wchar_t* objectName, IUnknown* outer, int dialogId, int titleId)
    : CBasePropertyPage(objectName, outer, dialogId, titleId) {}

// Messages with a case here do not reach the kit's handler. Apart from WM_INITDIALOG they return
// 0, whatever the handler did; OnCommand's result is dropped.
INT_PTR CDKBasePropertyPage::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND control = reinterpret_cast<HWND>(lParam);
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(window, wParam, lParam);
        case WM_COMMAND:
            OnCommand(window, LOWORD(wParam), control, HIWORD(wParam));
            return 0;
        case WM_TIMER:
            OnTimer(window, static_cast<UINT>(wParam));
            return 0;
        case WM_HSCROLL:
            // The position is a signed 16-bit value, so 0xFFFF arrives as -1. Windows supplies it
            // only with the thumb codes SB_THUMBPOSITION and SB_THUMBTRACK.
            OnHScroll(window, control, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
            return 0;
        case WM_VSCROLL:
            OnVScroll(window, control, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
            return 0;
        case WM_DESTROY:
            OnDestroy(window);
            return 0;
        case WM_PAINT:
            OnPaint(window);
            return 0;
        case WM_SHOWWINDOW:
            OnShowWindow(window, wParam, lParam);
            return 0;
        default:
            return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
    }
}

BOOL CDKBasePropertyPage::OnInitDialog(HWND, WPARAM, LPARAM) {
    // TRUE lets Windows give the focus to the dialog's default control; an override that sets the
    // focus itself returns FALSE.
    return TRUE;
}
void CDKBasePropertyPage::OnShowWindow(HWND, WPARAM, LPARAM) {}
void CDKBasePropertyPage::OnTimer(HWND, UINT) {}
void CDKBasePropertyPage::OnDestroy(HWND) {}
void CDKBasePropertyPage::OnPaint(HWND) {}
void CDKBasePropertyPage::OnHScroll(HWND, HWND, UINT, SHORT) {}
void CDKBasePropertyPage::OnVScroll(HWND, HWND, UINT, SHORT) {}
void CDKBasePropertyPage::OnButtonClicked(HWND, HWND, int) {}
void CDKBasePropertyPage::OnEditKillFocus(HWND, HWND, int) {}
void CDKBasePropertyPage::OnSelChange(HWND, HWND, int) {}
void CDKBasePropertyPage::OnEditChange(HWND, HWND, int) {}

BOOL CDKBasePropertyPage::OnCommand(HWND window, int controlId, HWND control, UINT notification) {
    // The code alone chooses the handler, not the kind of control, so a handler has to tell its
    // controls apart by controlId.
    switch (notification) {
        case BN_CLICKED:  // also menu and accelerator commands
            OnButtonClicked(window, control, controlId);
            return 1;
        case CBN_SELCHANGE:  // the same code as LBN_SELCHANGE
            OnSelChange(window, control, controlId);
            return 1;
        case EN_KILLFOCUS:
            OnEditKillFocus(window, control, controlId);
            return 1;
        case EN_CHANGE:
            OnEditChange(window, control, controlId);
            return 1;
        default:
            return 0;
    }
}

void CDKBasePropertyPage::SetDirty() {
    m_bDirty = TRUE;
    if (m_pPageSite)
        m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

void CDKBasePropertyPage::ReadText(int controlId, char (&text)[kTextBytes]) const {
    // Terminated first, so that a failed read leaves an empty text, which the callers convert to
    // 0. Longer texts are cut to 259 characters.
    text[0] = '\0';
    GetDlgItemTextA(m_Dlg, controlId, text, kTextBytes);
}

BOOL CDKBasePropertyPage::ExchangeInt(BOOL get, int controlId, INT32* value) {
    char text[kTextBytes];
    if (get) {
        ReadText(controlId, text);
        *value = std::atoi(text);
        return TRUE;
    }
    std::snprintf(text, sizeof text, "%d", *value);
    // Setting the text of a single-line edit control sends EN_CHANGE, so OnEditChange runs before
    // this returns.
    return SetDlgItemTextA(m_Dlg, controlId, text);
}

BOOL CDKBasePropertyPage::ExchangeLong(BOOL get, int controlId, INT32* value) {
    // A virtual call: overriding ExchangeInt changes this method too.
    return ExchangeInt(get, controlId, value);
}

BOOL CDKBasePropertyPage::ExchangeWord(BOOL get, int controlId, WORD* value) {
    char text[kTextBytes];
    if (get) {
        ReadText(controlId, text);
        *value = static_cast<WORD>(std::atoi(text));
        return TRUE;
    }
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(*value));
    return SetDlgItemTextA(m_Dlg, controlId, text);
}

BOOL CDKBasePropertyPage::ExchangeCheck(BOOL get, int controlId, INT32* state) {
    if (get) {
        *state = static_cast<INT32>(SendDlgItemMessageW(m_Dlg, controlId, BM_GETCHECK, 0, 0));
        return TRUE;
    }
    // The state is the button's own check value, so a three-state box also passes 2
    // (BST_INDETERMINATE).
    SendDlgItemMessageW(m_Dlg, controlId, BM_SETCHECK, static_cast<WPARAM>(*state), 0);
    return TRUE;
}

BOOL CDKBasePropertyPage::ExchangeDouble(BOOL get, int controlId, double* value) {
    char text[kTextBytes];
    if (get) {
        ReadText(controlId, text);
        *value = std::strtod(text, nullptr);
        return TRUE;
    }
    // m_floatFormat must take exactly one double. The default rounds to six decimals, so 0.1234567
    // is shown as 0.123457 and reads back as that.
    std::snprintf(text, sizeof text, m_floatFormat, *value);
    return SetDlgItemTextA(m_Dlg, controlId, text);
}
