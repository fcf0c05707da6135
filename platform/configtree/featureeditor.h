// The strip under the tree that edits the selected feature: its name and range, one editor that
// fits its kind (an edit field for integers and floats, a drop-down list of the available entries
// for enumerations, a check box for booleans, a button for commands, a read-only field for what
// cannot be written), and a status line with the feature's tool tip or the text of a refused write.
// Node calls run with the device lock held by the caller.
#pragma once

#include <windows.h>

#include <string>

#include "platform/genicam/genapi.h"

class FeatureEditor {
public:
    // A WM_COMMAND notification code of the editor: Enter was pressed in its edit field.
    static constexpr UINT kEnterPressed = 0x7F00;

    void Create(HWND parent, HFONT font);
    // The strip's place inside the parent.
    void Layout(const RECT& strip);
    static int Height();

    // Edits `node`; null shows nothing.
    void Show(GenApi::INode* node);
    // The feature's value and whether it can be written, as they are now.
    void ShowValue(GenApi::INode* node);
    void SetStatus(const std::string& text);

    // Whether this notification from the editor asks for a write.
    bool AsksForWrite(UINT notification) const;
    // Writes what the editor holds; the node's error text when it refused, else empty.
    std::string Write(GenApi::INode* node);

private:
    void DestroyEditor();
    HWND CreateEditor(GenApi::INode* node);
    std::wstring EditorText() const;

    HWND m_parent = nullptr;
    HFONT m_font = nullptr;
    HWND m_label = nullptr;
    HWND m_editor = nullptr;
    HWND m_status = nullptr;
    GenApi::EInterfaceType m_kind = GenApi::intfICategory;
    bool m_editField = false;  // m_editor is an edit field
    std::wstring m_shownText;  // what the edit field showed last, to see whether the user changed it
    RECT m_strip{};
};
