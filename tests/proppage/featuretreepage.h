#pragma once
// The Camera Setup page open on a filter, with its feature-tree control driven as a user drives
// it: items found by their text, clicks, typing and list picks.

#include <windows.h>
#include <commctrl.h>
#include <dshow.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/proppage/pagewindows.h"
#include "tests/support/cominit.h"

class FeatureTreePage : public testing::Test {
public:
    struct Item {
        HTREEITEM handle;
        std::wstring text;
    };

protected:
    // The page on m_filter, its control's view there.
    void OpenPage();
    void TearDown() override;

    HWND PageControl(int id) const { return GetDlgItem(m_host.PageWindow(), id); }
    HWND View() const;
    HWND Child(int id) const { return GetDlgItem(View(), id); }
    HWND Tree() const;

    // Every item, depth first.
    std::vector<Item> Items() const;
    // The item of a feature: its text is the name, or the name and its value.
    std::optional<Item> Find(const std::wstring& name) const;
    std::wstring TextOf(const std::wstring& name) const;
    // The text of the category a feature sits under: empty at the top, "(missing)" without the feature.
    std::wstring CategoryOf(const std::wstring& name) const;
    // A click on the item, as the mouse gives it.
    void Click(const std::wstring& name);
    // Types into the editor and presses Enter.
    void Type(const wchar_t* text);
    void PickInList(HWND list, int item);
    // The exposure the filter's IAMCameraControl reports (log2 seconds), none when it fails.
    std::optional<LONG> FilterExposure() const;

    ScopedComInit m_com;
    PageHost m_host;
    Microsoft::WRL::ComPtr<IPropertyPage> m_page;
    Microsoft::WRL::ComPtr<IBaseFilter> m_filter;
};
