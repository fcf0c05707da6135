// CPropPage: the filter's "Camera Setup" page. It lists the reachable cameras and switches the
// filter to the one the user picks, and it embeds the feature-tree control of the open camera with
// a list that sets the control's visibility level. Changes take effect at once: the page is never
// dirty.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include <wrl/client.h>

#include "common/bstr.h"
#include "proppage/basepage.h"
#include "proppage/configtreelibrary.h"
#include "quorin.h"

class CPropPage : public CDKBasePropertyPage {
public:
    explicit CPropPage(IUnknown* outer);

    HRESULT OnConnect(IUnknown* object) override;
    HRESULT OnDisconnect() override;
    // Fills both lists and creates the control; also each time the page is shown again.
    HRESULT OnActivate() override;
    // Destroys the control; also each time the page is hidden.
    HRESULT OnDeactivate() override;
    HRESULT OnApplyChanges() override;
    void OnShowWindow(HWND window, WPARAM show, LPARAM status) override;
    void OnSelChange(HWND window, HWND control, int controlId) override;

private:
    struct ControlDestroyer {
        void operator()(ConfigTreeControl* control) const;
    };

    void FillCameraList();
    void FillUserLevelList();
    void CreateControl();
    void ChangeCamera();
    void ChangeUserLevel();
    // The open camera's identifier, empty when there is none or the filter does not say.
    UniqueBstr SelectedCamera() const;
    LRESULT SendToControl(int controlId, UINT message, WPARAM wParam, LPARAM lParam) const;

    Microsoft::WRL::ComPtr<IQuorinGenICamSource> m_pSource;
    std::unique_ptr<ConfigTreeControl, ControlDestroyer> m_pConfigControl;
    std::vector<UniqueBstr> m_cameraIds;  // item k of the camera list belongs to identifier k
};
