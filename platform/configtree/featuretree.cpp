#include "platform/configtree/featuretree.h"

#include <algorithm>

#include "platform/configtree/configtreetest.h"
#include "platform/configtree/nodetext.h"
#include "platform/dshow/adoptreference.h"

namespace {

using namespace GenApi;

HINSTANCE ThisLibrary() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisLibrary), &self);
    return self;
}

}  // namespace

// The new link already carries one reference, which is adopted; adding a second would keep the
// link alive after the tree is gone.
FeatureTree::FeatureTree() : m_link(AdoptReference(new DeviceLink)) {}

FeatureTree::~FeatureTree() {
    SetSource(nullptr);
    AttachWindow(nullptr);
}

HRESULT FeatureTree::AttachWindow(HWND host) {
    if (m_view) {
        m_link->SetNotifyWindow(nullptr);
        DestroyWindow(m_view);
        m_view = m_tree = nullptr;
        m_editor = FeatureEditor();  // its windows went with the view
        m_shown.clear();
    }
    if (!host)
        return S_OK;
    if (!IsWindow(host))
        return E_INVALIDARG;
    CreateView(host);
    if (!m_view)
        return E_FAIL;
    m_link->SetNotifyWindow(m_view);
    Rebuild();
    return S_OK;
}

void FeatureTree::CreateView(HWND host) {
    static const ATOM viewClass = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ViewProc;
        windowClass.hInstance = ThisLibrary();
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = configtreetest::kViewClass;
        return RegisterClassW(&windowClass);
    }();
    if (!viewClass)
        return;
    RECT area;
    GetClientRect(host, &area);
    // Inside the host's frame line.
    InflateRect(&area, -1, -1);
    m_view = CreateWindowExW(WS_EX_CONTROLPARENT, configtreetest::kViewClass, L"",
                             WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, area.left, area.top, area.right - area.left,
                             area.bottom - area.top, host, nullptr, ThisLibrary(), this);
    if (!m_view)
        return;
    auto font = reinterpret_cast<HFONT>(SendMessageW(GetParent(host), WM_GETFONT, 0, 0));
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    m_tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                 TVS_SHOWSELALWAYS | TVS_INFOTIP,
                             0, 0, 0, 0, m_view, reinterpret_cast<HMENU>(static_cast<INT_PTR>(configtreetest::kTreeId)),
                             nullptr, nullptr);
    SendMessageW(m_tree, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    m_editor.Create(m_view, font);
    Layout();
}

void FeatureTree::Layout() {
    RECT area;
    GetClientRect(m_view, &area);
    const int treeBottom = area.bottom - FeatureEditor::Height();
    MoveWindow(m_tree, 0, 0, area.right, treeBottom, TRUE);
    m_editor.Layout({4, treeBottom, area.right - 4, area.bottom});
}

LRESULT CALLBACK FeatureTree::ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* tree = reinterpret_cast<FeatureTree*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!tree || !tree->m_view)
        return DefWindowProcW(window, message, wParam, lParam);
    return tree->HandleMessage(message, wParam, lParam);
}

LRESULT FeatureTree::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kDeviceChangedMessage:
            Rebuild();
            return 0;
        case WM_SIZE:
            Layout();
            return 0;
        case WM_NOTIFY:
            return HandleNotify(reinterpret_cast<NMHDR*>(lParam));
        case WM_COMMAND:
            if (LOWORD(wParam) == configtreetest::kEditorId && m_editor.AsksForWrite(HIWORD(wParam))) {
                WriteSelected();
            }
            return 0;
        default:
            return DefWindowProcW(m_view, message, wParam, lParam);
    }
}

LRESULT FeatureTree::HandleNotify(NMHDR* header) {
    if (header->idFrom != configtreetest::kTreeId)
        return 0;
    switch (header->code) {
        case TVN_SELCHANGEDW: {
            const auto [lock, nodeMap, streamMap, generation] = LockShownDevice();
            if (nodeMap)
                RefreshLocked(nodeMap, streamMap);
            m_editor.Show(SelectedNode(nodeMap));
            return 0;
        }
        case TVN_GETINFOTIPW: {
            auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(header);
            const size_t index = size_t(tip->lParam);
            const auto [lock, nodeMap, streamMap, generation] = LockShownDevice();
            if (nodeMap && index < m_shown.size() && tip->cchTextMax > 0) {
                const std::wstring text = Widen(m_shown[index].node->GetToolTip().str());
                lstrcpynW(tip->pszText, text.c_str(), tip->cchTextMax);
            }
            return 0;
        }
        case NM_CUSTOMDRAW: {
            auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
            if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
                return CDRF_NOTIFYITEMDRAW;
            const size_t index = size_t(draw->nmcd.lItemlParam);
            if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && index < m_shown.size() && m_shown[index].greyed) {
                draw->clrText = GetSysColor(COLOR_GRAYTEXT);
            }
            return CDRF_DODEFAULT;
        }
        default:
            return 0;
    }
}

void FeatureTree::Rebuild() {
    if (!m_view)
        return;
    SendMessageW(m_tree, WM_SETREDRAW, FALSE, 0);
    TreeView_DeleteAllItems(m_tree);
    m_shown.clear();
    m_editor.Show(nullptr);
    bool filled = false;
    std::string status = "No camera";
    {
        const auto [lock, nodeMap, streamMap, generation] = m_link->Lock();
        m_shownGeneration = generation;
        if (nodeMap) {
            try {
                filled = AddFeatures(nodeMap->GetNode(kRootCategoryName), TVI_ROOT);
                // What the stream received and lost, after the device's own features.
                if (streamMap) {
                    if (INode* stream = streamMap->GetNode("Stream"))
                        filled = AddFeature(stream, TVI_ROOT) || filled;
                }
                status = "Select a feature to see or change it.";
            } catch (const GenICam::GenericException& error) {
                status = error.GetDescription();
            }
        }
    }
    EnableWindow(m_tree, filled);
    m_editor.SetStatus(status);
    SendMessageW(m_tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_tree, nullptr, TRUE);
}

bool FeatureTree::IsShown(INode* node) const {
    const EVisibility visibility = node->GetVisibility();
    return visibility != Invisible && visibility <= m_level && IsImplemented(node);
}

bool FeatureTree::AddFeatures(INode* category, HTREEITEM parent) {
    CCategoryPtr features = category;
    if (!features.IsValid())
        return false;
    NodeList_t children;
    features->GetFeatures(children);
    bool added = false;
    for (INode* child : children)
        added = AddFeature(child, parent) || added;
    return added;
}

bool FeatureTree::AddFeature(INode* feature, HTREEITEM parent) {
    if (!IsShown(feature))
        return false;
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(L"");
    insert.item.lParam = LPARAM(m_shown.size());
    const HTREEITEM item = TreeView_InsertItem(m_tree, &insert);
    m_shown.push_back({feature, item, false});
    UpdateItem(m_shown.back());
    if (feature->GetPrincipalInterfaceType() == intfICategory) {
        // An empty category at this level is left out.
        if (!AddFeatures(feature, item)) {
            TreeView_DeleteItem(m_tree, item);
            return false;
        }
        TreeView_Expand(m_tree, item, TVE_EXPAND);
    }
    return true;
}

void FeatureTree::UpdateItem(ShownNode& shown) {
    std::string text;
    try {
        text = ItemText(shown.node);
    } catch (const GenICam::GenericException&) {
        text = shown.node->GetDisplayName().str();
    }
    const bool category = shown.node->GetPrincipalInterfaceType() == intfICategory;
    shown.greyed = !category && !IsWritable(shown.node);
    const std::wstring wide = Widen(text);
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_STATE;
    item.hItem = shown.item;
    item.pszText = const_cast<wchar_t*>(wide.c_str());
    item.stateMask = TVIS_BOLD;
    item.state = category ? TVIS_BOLD : 0;
    TreeView_SetItem(m_tree, &item);
}

HRESULT FeatureTree::Refresh() {
    if (!m_view)
        return E_UNEXPECTED;
    const auto [lock, nodeMap, streamMap, generation] = LockShownDevice();
    if (!nodeMap)
        return E_FAIL;
    RefreshLocked(nodeMap, streamMap);
    m_editor.ShowValue(SelectedNode(nodeMap));
    return S_OK;
}

void FeatureTree::RefreshLocked(INodeMap* nodeMap, INodeMap* streamMap) {
    nodeMap->InvalidateNodes();
    if (streamMap)
        streamMap->InvalidateNodes();
    for (ShownNode& shown : m_shown)
        UpdateItem(shown);
}

DeviceLink::Locked FeatureTree::LockShownDevice() {
    DeviceLink::Locked locked = m_link->Lock();
    if (locked.generation != m_shownGeneration)
        locked.nodeMap = locked.streamMap = nullptr;
    return locked;
}

INode* FeatureTree::SelectedNode(INodeMap* nodeMap) const {
    if (!nodeMap)
        return nullptr;
    const HTREEITEM selected = TreeView_GetSelection(m_tree);
    if (!selected)
        return nullptr;
    TVITEMW item{};
    item.mask = TVIF_PARAM;
    item.hItem = selected;
    if (!TreeView_GetItem(m_tree, &item) || size_t(item.lParam) >= m_shown.size())
        return nullptr;
    return m_shown[size_t(item.lParam)].node;
}

void FeatureTree::WriteSelected() {
    const auto [lock, nodeMap, streamMap, generation] = LockShownDevice();
    INode* node = SelectedNode(nodeMap);
    if (!node)
        return;
    const std::string refused = m_editor.Write(node);
    RefreshLocked(nodeMap, streamMap);
    m_editor.ShowValue(node);
    m_editor.SetStatus(refused.empty() ? node->GetToolTip().str() : refused);
}

HRESULT FeatureTree::GetSource(IQuorinGenICamSource** source) {
    if (!source)
        return E_POINTER;
    return m_source.CopyTo(source);
}

void FeatureTree::SetSource(IQuorinGenICamSource* source) {
    if (m_channel) {
        if (m_cookie >= 0)
            m_channel->RemoveCallback(m_cookie);
        m_channel.Reset();
        m_cookie = -1;
    }
    m_source = source;
    m_link->DeviceInvalid();
    if (m_source && SUCCEEDED(m_source.As(&m_channel))) {
        long cookie = -1;
        if (m_channel->SetConfigCallback(m_link.Get(), &cookie) == S_OK)
            m_cookie = cookie;
        // A device opened before we listened is asked for; a change since then wins.
        const uint64_t generation = m_link->Generation();
        INT_PTR device = 0;
        if (m_channel->GetActiveDevice(&device) == S_OK)
            m_link->UseDevice(device, generation);
    }
    Rebuild();
}

void FeatureTree::SetVisibility(int32_t level) {
    m_level = std::clamp<int32_t>(level, Beginner, Guru);
    Rebuild();
}
