#include "platform/configtree/featureeditor.h"

#include <commctrl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/configtree/configtreetest.h"
#include "platform/configtree/nodetext.h"

namespace {

using namespace GenApi;

constexpr int kRowHeight = 22;
constexpr int kGap = 4;
constexpr int kEditorWidth = 180;

// Enter in the edit field writes the value; the dialog around us would take it as its OK button.
LRESULT CALLBACK EditFieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    const bool enter = wParam == VK_RETURN;
    if (message == WM_GETDLGCODE && lParam && reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN) {
        return DLGC_WANTALLKEYS;
    }
    if (message == WM_KEYDOWN && enter) {
        SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(configtreetest::kEditorId, FeatureEditor::kEnterPressed),
                     reinterpret_cast<LPARAM>(window));
        return 0;
    }
    if (message == WM_CHAR && enter)
        return 0;  // no beep
    return DefSubclassProc(window, message, wParam, lParam);
}

HWND Child(HWND parent, const wchar_t* windowClass, DWORD style, int id, HFONT font) {
    HWND child = CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

void SetText(HWND window, const std::string& text) {
    SetWindowTextW(window, Widen(text).c_str());
}

bool ParseInteger(const std::string& text, int64_t* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && errno == 0 && *end == '\0';
}

bool ParseFloat(const std::string& text, double* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && errno == 0 && *end == '\0';
}

}  // namespace

void FeatureEditor::Create(HWND parent, HFONT font) {
    m_parent = parent;
    m_font = font;
    m_label = Child(parent, WC_STATICW, SS_LEFT | SS_ENDELLIPSIS, configtreetest::kLabelId, font);
    m_status = Child(parent, WC_STATICW, SS_LEFT | SS_ENDELLIPSIS, configtreetest::kStatusId, font);
}

int FeatureEditor::Height() {
    return 3 * kRowHeight + kGap;
}

void FeatureEditor::Layout(const RECT& strip) {
    m_strip = strip;
    const int width = strip.right - strip.left;
    MoveWindow(m_label, strip.left, strip.top + kGap + 3, width, kRowHeight - 6, TRUE);
    if (m_editor) {
        const int editorWidth = m_kind == intfIBoolean ? width : std::min(kEditorWidth, width);
        MoveWindow(m_editor, strip.left, strip.top + kGap + kRowHeight, editorWidth,
                   m_kind == intfIEnumeration ? 8 * kRowHeight : kRowHeight, TRUE);
    }
    MoveWindow(m_status, strip.left, strip.top + kGap + 2 * kRowHeight + 3, width, kRowHeight - 6, TRUE);
}

void FeatureEditor::DestroyEditor() {
    if (m_editor)
        DestroyWindow(m_editor);
    m_editor = nullptr;
    m_editField = false;
    m_shownText.clear();
}

HWND FeatureEditor::CreateEditor(INode* node) {
    m_kind = node->GetPrincipalInterfaceType();
    const int id = configtreetest::kEditorId;
    const bool writable = IsWritable(node);
    switch (m_kind) {
        case intfICategory:
            return nullptr;
        case intfIEnumeration:
            if (writable) {
                return Child(m_parent, WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, id, m_font);
            }
            break;
        case intfIBoolean:
            if (writable)
                return Child(m_parent, WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP, id, m_font);
            break;
        case intfICommand: {
            HWND button = Child(m_parent, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP, id, m_font);
            SetWindowTextW(button, L"Execute");
            return button;
        }
        default:
            break;
    }
    HWND field = Child(m_parent, WC_EDITW, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, id, m_font);
    m_editField = true;
    if (writable && (m_kind == intfIInteger || m_kind == intfIFloat)) {
        SetWindowSubclass(field, EditFieldProc, 0, 0);
    } else {
        SendMessageW(field, EM_SETREADONLY, TRUE, 0);
    }
    return field;
}

void FeatureEditor::Show(INode* node) {
    DestroyEditor();
    if (!node) {
        SetWindowTextW(m_label, L"");
        SetStatus({});
        return;
    }
    std::string label = node->GetDisplayName().str();
    try {
        if (const std::string range = RangeText(node); !range.empty())
            label += " (" + range + ")";
    } catch (const GenICam::GenericException&) {
        // An unavailable feature has no range to show.
    }
    SetText(m_label, label);
    SetStatus(node->GetToolTip().str());
    m_editor = CreateEditor(node);
    Layout(m_strip);
    ShowValue(node);
}

void FeatureEditor::ShowValue(INode* node) {
    if (!m_editor || !node)
        return;
    const bool writable = IsWritable(node);
    try {
        if (m_kind == intfIEnumeration && !m_editField) {
            SendMessageW(m_editor, CB_RESETCONTENT, 0, 0);
            StringList_t symbolics;
            CEnumerationPtr(node)->GetSymbolics(symbolics);
            const std::string current = ValueText(node);
            for (const GenICam::gcstring& symbolic : symbolics) {
                const LRESULT item =
                    SendMessageW(m_editor, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(symbolic.str()).c_str()));
                if (symbolic == current.c_str())
                    SendMessageW(m_editor, CB_SETCURSEL, item, 0);
            }
        } else if (m_kind == intfIBoolean && !m_editField) {
            SetText(m_editor, node->GetDisplayName().str());
            SendMessageW(m_editor, BM_SETCHECK, CBooleanPtr(node)->GetValue() ? BST_CHECKED : BST_UNCHECKED, 0);
        } else if (m_editField) {
            m_shownText = Widen(ValueText(node));
            SetWindowTextW(m_editor, m_shownText.c_str());
            SendMessageW(m_editor, EM_SETREADONLY, !writable, 0);
        }
    } catch (const GenICam::GenericException& error) {
        SetStatus(error.GetDescription());
    }
    EnableWindow(m_editor, IsAvailable(node) && (writable || m_editField));
}

void FeatureEditor::SetStatus(const std::string& text) {
    SetText(m_status, text);
}

bool FeatureEditor::AsksForWrite(UINT notification) const {
    if (!m_editor)
        return false;
    if (m_editField) {
        return (notification == kEnterPressed || notification == EN_KILLFOCUS) && EditorText() != m_shownText;
    }
    if (m_kind == intfIEnumeration)
        return notification == CBN_SELCHANGE;
    return notification == BN_CLICKED;
}

std::wstring FeatureEditor::EditorText() const {
    std::wstring text(size_t(GetWindowTextLengthW(m_editor)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(m_editor, text.data(), int(text.size()))));
    return text;
}

std::string FeatureEditor::Write(INode* node) {
    try {
        switch (m_kind) {
            case intfIInteger: {
                int64_t value = 0;
                if (!ParseInteger(Narrow(EditorText()), &value))
                    return "Not an integer: " + Narrow(EditorText());
                CIntegerPtr(node)->SetValue(value);
                break;
            }
            case intfIFloat: {
                double value = 0;
                if (!ParseFloat(Narrow(EditorText()), &value))
                    return "Not a number: " + Narrow(EditorText());
                CFloatPtr(node)->SetValue(value);
                break;
            }
            case intfIEnumeration: {
                const LRESULT item = SendMessageW(m_editor, CB_GETCURSEL, 0, 0);
                if (item == CB_ERR)
                    return {};
                std::wstring symbolic(size_t(SendMessageW(m_editor, CB_GETLBTEXTLEN, item, 0)) + 1, L'\0');
                symbolic.resize(
                    size_t(SendMessageW(m_editor, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(symbolic.data()))));
                CEnumerationPtr(node)->FromString(Narrow(symbolic).c_str());
                break;
            }
            case intfIBoolean:
                CBooleanPtr(node)->SetValue(SendMessageW(m_editor, BM_GETCHECK, 0, 0) == BST_CHECKED);
                break;
            case intfICommand:
                CCommandPtr(node)->Execute();
                break;
            default:
                break;
        }
    } catch (const GenICam::GenericException& error) {
        return error.GetDescription();
    }
    return {};
}
