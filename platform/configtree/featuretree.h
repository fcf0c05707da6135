// The feature-tree control: a window inside the host's window with a tree of the open camera's
// categories and features (and its stream grabber's, under "Stream"), each with its value, and
// the editor strip of the selected feature.
// Features above the visibility level and those not implemented are left out; read-only and
// unavailable ones are drawn greyed. Every write is followed by reading all shown values again,
// since a write may change others (ResultingFrameRateAbs after Width). Without a device the tree
// is empty and disabled.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include <wrl/client.h>

#include "platform/configtree/configtreecontrol.h"
#include "platform/configtree/devicelink.h"
#include "platform/configtree/featureeditor.h"

class FeatureTree final : public ConfigTreeControl {
public:
    FeatureTree();
    ~FeatureTree();
    FeatureTree(const FeatureTree&) = delete;
    FeatureTree& operator=(const FeatureTree&) = delete;

    HWND STDMETHODCALLTYPE GetWindow() override { return m_view; }
    HRESULT STDMETHODCALLTYPE Refresh() override;
    HRESULT STDMETHODCALLTYPE AttachWindow(HWND host) override;
    HRESULT STDMETHODCALLTYPE GetSource(IQuorinGenICamSource** source) override;
    void STDMETHODCALLTYPE SetSource(IQuorinGenICamSource* source) override;
    void STDMETHODCALLTYPE SetVisibility(int32_t level) override;
    int32_t STDMETHODCALLTYPE GetVisibility() override { return m_level; }

private:
    struct ShownNode {
        GenApi::INode* node;
        HTREEITEM item;
        bool greyed;
    };

    static LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleNotify(NMHDR* header);
    void CreateView(HWND host);
    void Layout();

    // Fills the tree from the device's root category, then the stream grabber's "Stream" category
    // where it has one; empties and disables it without a device.
    void Rebuild();
    // Each gives whether anything was added: a feature not shown and an empty category are not.
    bool AddFeatures(GenApi::INode* category, HTREEITEM parent);
    bool AddFeature(GenApi::INode* feature, HTREEITEM parent);
    bool IsShown(GenApi::INode* node) const;
    void UpdateItem(ShownNode& shown);
    void RefreshLocked(GenApi::INodeMap* nodeMap, GenApi::INodeMap* streamMap);
    // The device lock, with the node map only while it is the one the tree shows: a change not yet
    // handled leaves the shown nodes to a device that may be gone.
    DeviceLink::Locked LockShownDevice();
    // The selected feature; null without a device or selection. The device lock must be held.
    GenApi::INode* SelectedNode(GenApi::INodeMap* nodeMap) const;
    void WriteSelected();

    HWND m_view = nullptr;
    HWND m_tree = nullptr;
    FeatureEditor m_editor;
    int32_t m_level = GenApi::Beginner;
    std::vector<ShownNode> m_shown;  // item lParam k belongs to m_shown[k]
    uint64_t m_shownGeneration = 0;  // the device change the shown nodes belong to
    Microsoft::WRL::ComPtr<DeviceLink> m_link;
    Microsoft::WRL::ComPtr<IQuorinGenICamSource> m_source;
    Microsoft::WRL::ComPtr<IQuorinGenICamConfigControl> m_channel;
    LONG m_cookie = -1;
};
