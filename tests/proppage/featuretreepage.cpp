/*
 * Drives the page's feature tree through window messages and tree-view queries. OpenPage needs
 * m_filter set beforehand, and the tree helpers need an open page, since they look its windows up
 * afresh on every call. TextOf, CategoryOf and Click all go through Find, which searches a new
 * snapshot of the items, so changed texts are seen. The input helpers pump messages before
 * returning, letting a test read the result straight away.
 */
#include "tests/proppage/featuretreepage.h"

#include "common/classids.h"
#include "platform/configtree/configtreetest.h"
#include "proppage/pageresources.h"
#include "tests/module/sourcemodule.h"

using namespace configtreetest;

namespace {

// Pushes an item before descending into its children, which gives the depth-first order. A leaf
// has no child, so the recursion ends on a null handle.
void CollectItems(HWND tree, HTREEITEM first, std::vector<FeatureTreePage::Item>* items) {
    for (HTREEITEM item = first; item; item = TreeView_GetNextSibling(tree, item)) {
        wchar_t text[256] = L"";
        TVITEMW query{};
        query.mask = TVIF_TEXT;
        query.hItem = item;
        query.pszText = text;
        query.cchTextMax = 256;
        TreeView_GetItem(tree, &query);
        items->push_back({item, text});
        CollectItems(tree, TreeView_GetChild(tree, item), items);
    }
}

}  // namespace

void FeatureTreePage::OpenPage() {
    ASSERT_EQ(SourceModule::Get().Create(CLSID_QuorinCameraSetupPage, IID_PPV_ARGS(&m_page)), S_OK);
    ASSERT_EQ(m_host.Open(m_page.Get(), m_filter.Get()), S_OK);
    ASSERT_NE(View(), nullptr);
}

void FeatureTreePage::TearDown() {
    // The page gives up its objects before the last reference here goes. With no page open, Close
    // does nothing.
    m_host.Close();
    m_filter.Reset();
}

HWND FeatureTreePage::View() const {
    return FindWindowExW(PageControl(IDC_CONTROL_FRAME), nullptr, kViewClass, nullptr);
}

HWND FeatureTreePage::Tree() const {
    return Child(kTreeId);
}

std::vector<FeatureTreePage::Item> FeatureTreePage::Items() const {
    std::vector<Item> items;
    CollectItems(Tree(), TreeView_GetRoot(Tree()), &items);
    return items;
}

std::optional<FeatureTreePage::Item> FeatureTreePage::Find(const std::wstring& name) const {
    for (const Item& item : Items()) {
        // The colon keeps longer names apart: "Width" matches "Width: 512" but not "WidthMax:
        // 512". The first match wins.
        if (item.text == name || item.text.rfind(name + L": ", 0) == 0)
            return item;
    }
    return std::nullopt;
}

std::wstring FeatureTreePage::TextOf(const std::wstring& name) const {
    const auto item = Find(name);
    return item ? item->text : L"(missing)";
}

std::wstring FeatureTreePage::CategoryOf(const std::wstring& name) const {
    const auto item = Find(name);
    if (!item)
        return L"(missing)";
    // Null for a top-level item; no collected handle equals it, so the result is empty.
    const HTREEITEM parent = TreeView_GetParent(Tree(), item->handle);
    for (const Item& candidate : Items()) {
        if (candidate.handle == parent)
            return candidate.text;
    }
    return L"";
}

void FeatureTreePage::Click(const std::wstring& name) {
    const auto item = Find(name);
    ASSERT_TRUE(item) << "no item " << std::string(name.begin(), name.end());
    // Expands the parents and scrolls, because an item that is not visible has no rectangle to
    // click in.
    TreeView_EnsureVisible(Tree(), item->handle);
    RECT bounds;
    ASSERT_TRUE(TreeView_GetItemRect(Tree(), item->handle, &bounds, TRUE));
    const LPARAM point = MAKELPARAM((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    // Both messages are queued before pumping: a tree view may wait for the button-up in its own
    // loop while handling the button-down.
    PostMessageW(Tree(), WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageW(Tree(), WM_LBUTTONUP, 0, point);
    PumpMessages();
    ASSERT_EQ(TreeView_GetSelection(Tree()), item->handle);
}

void FeatureTreePage::Type(const wchar_t* text) {
    SetWindowTextW(Child(kEditorId), text);
    SendMessageW(Child(kEditorId), WM_KEYDOWN, VK_RETURN, 0);
    PumpMessages();
}

void FeatureTreePage::PickInList(HWND list, int item) {
    SendMessageW(list, CB_SETCURSEL, WPARAM(item), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the parent is notified by hand.
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    PumpMessages();
}

std::optional<LONG> FeatureTreePage::FilterExposure() const {
    Microsoft::WRL::ComPtr<IAMCameraControl> control;
    LONG exposure = 0;
    LONG flags = 0;
    if (FAILED(m_filter.As(&control)) || control->Get(CameraControl_Exposure, &exposure, &flags) != S_OK)
        return std::nullopt;
    return exposure;
}
