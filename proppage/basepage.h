// CDKBasePropertyPage: the pages' common base on the kit's CBasePropertyPage. It splits the
// dialog's messages into one overridable handler per message and per control notification, and
// moves values between the dialog's controls and variables.
#pragma once

#include <windows.h>

#include "platform/dshow/basepropertypage.h"

class CDKBasePropertyPage : public CBasePropertyPage {
public:
    CDKBasePropertyPage(const wchar_t* objectName, IUnknown* outer, int dialogId, int titleId);

    // Routes the dialog's messages to the handlers below; others go to the kit.
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual BOOL OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam);
    virtual void OnShowWindow(HWND window, WPARAM show, LPARAM status);
    virtual void OnTimer(HWND window, UINT timerId);
    // Routes control notifications to the handlers below: 1 when one of them took it, else 0.
    virtual BOOL OnCommand(HWND window, int controlId, HWND control, UINT notification);
    virtual void OnDestroy(HWND window);
    virtual void OnPaint(HWND window);
    virtual void OnHScroll(HWND window, HWND scrollBar, UINT code, SHORT position);
    virtual void OnVScroll(HWND window, HWND scrollBar, UINT code, SHORT position);
    virtual void OnButtonClicked(HWND window, HWND control, int controlId);
    virtual void OnEditKillFocus(HWND window, HWND control, int controlId);
    virtual void OnSelChange(HWND window, HWND control, int controlId);
    virtual void OnEditChange(HWND window, HWND control, int controlId);

    // Marks the page dirty and tells the page site, so that the frame enables its Apply button.
    virtual void SetDirty();

    // With `get` the control's value goes into the variable, otherwise the variable is shown in the
    // control. Texts are read as leading decimal digits (0 when there are none); nothing is checked.
    virtual BOOL ExchangeInt(BOOL get, int controlId, INT32* value);
    virtual BOOL ExchangeLong(BOOL get, int controlId, INT32* value);
    virtual BOOL ExchangeWord(BOOL get, int controlId, WORD* value);
    virtual BOOL ExchangeCheck(BOOL get, int controlId, INT32* state);
    virtual BOOL ExchangeDouble(BOOL get, int controlId, double* value);

protected:
    const char* m_floatFormat = "%1.6f";

private:
    static constexpr int kTextBytes = 260;
    void ReadText(int controlId, char (&text)[kTextBytes]) const;
};
