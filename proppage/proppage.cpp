/*
 * Runs a page with a camera list, a user-level list and an embedded feature tree, all working on
 * the source object that OnConnect stores. OnActivate fills the lists and creates the tree, and
 * OnDeactivate takes the tree down; showing and hiding the page runs the same two methods again,
 * so both cope with repeated calls. Selections take effect at once, which leaves OnApplyChanges
 * only the dirty flag to clear. m_cameraIds runs parallel to the camera list's items.
 */
#include "proppage/proppage.h"

#include <new>

#include "proppage/pageresources.h"

namespace {

// The order matters: an entry's list position is the visibility value exchanged with the control,
// so choosing "Expert" sends 1.
constexpr const char* kUserLevels[] = {"Beginner", "Expert", "Guru"};

constexpr wchar_t kCameraChangeRefused[] =
    L"Couldn't change camera!\r\n"
    L"Either the filters output pin is connected or the selected camera is not ready.\r\n"
    L"Please make sure to disconnect the output pin before changing the camera.";

bool IsEmpty(BSTR text) {
    return !text || SysStringLen(text) == 0;
}

bool SameIdentifier(BSTR a, BSTR b) {
    // VarBstrCmp reports equality as VARCMP_EQ, which is 1; its 0 means "less than", so a test
    // against S_OK would be wrong. A null BSTR compares like an empty one.
    return VarBstrCmp(a, b, LOCALE_USER_DEFAULT, 0) == static_cast<HRESULT>(VARCMP_EQ);
}

}  // namespace

void CPropPage::ControlDestroyer::operator()(ConfigTreeControl* control) const {
    // Get cannot be null here, because a control to destroy can only have come from a loaded
    // library.
    ConfigTreeLibrary::Get()->Destroy(control);
}

CPropPage::CPropPage(IUnknown* outer)
    : CDKBasePropertyPage(L"Camera Setup", outer, IDD_CAMERA_SETUP, IDS_CAMERA_SETUP_TITLE) {}

HRESULT CPropPage::OnConnect(IUnknown* object) {
    Microsoft::WRL::ComPtr<IQuorinGenICamSource> source;
    if (FAILED(object->QueryInterface(IID_PPV_ARGS(&source))) || !source)
        return E_NOINTERFACE;
    m_pSource = std::move(source);
    return S_OK;
}

HRESULT CPropPage::OnDisconnect() {
    if (!m_pSource)
        return E_UNEXPECTED;
    m_pSource.Reset();
    return S_OK;
}

HRESULT CPropPage::OnActivate() {
    try {
        FillCameraList();
        FillUserLevelList();
        if (m_pSource)
            CreateControl();
    } catch (const std::bad_alloc&) {
        // No C++ exception may cross the COM boundary, so running out of memory becomes a result
        // code.
        return E_OUTOFMEMORY;
    }
    if (m_pConfigControl) {
        // CB_SETCURSEL sends no CBN_SELCHANGE, so showing the control's level does not come back
        // through ChangeUserLevel.
        SendToControl(IDC_USER_LEVEL, CB_SETCURSEL, m_pConfigControl->GetVisibility(), 0);
    }
    m_bDirty = FALSE;
    return S_OK;
}

void CPropPage::FillCameraList() {
    SendToControl(IDC_CAMERA_LIST, CB_RESETCONTENT, 0, 0);
    EnableWindow(GetDlgItem(m_Dlg, IDC_CAMERA_LIST), FALSE);
    m_cameraIds.clear();
    if (!m_pSource)
        return;

    const UniqueBstr selected = SelectedCamera();
    LONG count = 0;
    if (FAILED(m_pSource->GetCameraCount(&count)) || count < 1)
        return;

    EnableWindow(GetDlgItem(m_Dlg, IDC_CAMERA_LIST), TRUE);
    // The first item stays selected when no camera is open or the open one is not listed.
    LRESULT selection = 0;
    for (LONG index = 0; index < count; ++index) {
        BSTR identifier = nullptr;
        const HRESULT found = m_pSource->GetCameraID(index, &identifier);
        // Owned before the result is checked, so that the string is freed on the skipping path
        // too.
        UniqueBstr ownedIdentifier(identifier);
        if (FAILED(found) || IsEmpty(identifier))
            continue;
        BSTR name = nullptr;
        const HRESULT named = m_pSource->GetCameraFriendlyName(index, &name);
        const UniqueBstr ownedName(name);
        const BSTR text = SUCCEEDED(named) && !IsEmpty(name) ? name : identifier;

        // Room is made before the item is added: push_back then cannot throw and leave an item
        // without its identifier.
        m_cameraIds.reserve(m_cameraIds.size() + 1);
        const LRESULT item =
            SendToControl(IDC_CAMERA_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(SdkStringFromBstr(text).c_str()));
        // ChangeCamera uses the item's position as an index here, not the source's camera index.
        // If camera 1 of 0, 1 and 2 has no identifier, cameras 0 and 2 become entries 0 and 1.
        m_cameraIds.push_back(std::move(ownedIdentifier));
        if (!IsEmpty(selected.get()) && SameIdentifier(identifier, selected.get()))
            selection = item;
    }
    SendToControl(IDC_CAMERA_LIST, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

void CPropPage::FillUserLevelList() {
    SendToControl(IDC_USER_LEVEL, CB_RESETCONTENT, 0, 0);
    for (const char* level : kUserLevels) {
        SendToControl(IDC_USER_LEVEL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(level));
    }
}

// A control that cannot be created or attached leaves the page without one, unreported.
void CPropPage::CreateControl() {
    // Reached when the page is activated again without a deactivation between; the existing
    // control stays.
    if (m_pConfigControl)
        return;
    const ConfigTreeLibrary* library = ConfigTreeLibrary::Get();
    if (!library)
        return;
    std::unique_ptr<ConfigTreeControl, ControlDestroyer> control(library->Create());
    if (!control || control->AttachWindow(GetDlgItem(m_Dlg, IDC_CONTROL_FRAME)) != S_OK)
        return;
    control->SetSource(m_pSource.Get());
    m_pConfigControl = std::move(control);
}

HRESULT CPropPage::OnDeactivate() {
    if (m_pConfigControl) {
        // Undoes CreateControl in reverse order: source, window, then the object itself.
        m_pConfigControl->SetSource(nullptr);
        m_pConfigControl->AttachWindow(nullptr);
        m_pConfigControl.reset();
    }
    return S_OK;
}

HRESULT CPropPage::OnApplyChanges() {
    m_bDirty = FALSE;
    return S_OK;
}

void CPropPage::OnShowWindow(HWND, WPARAM show, LPARAM) {
    if (show) {
        OnActivate();
    } else {
        OnDeactivate();
        OnApplyChanges();
    }
}

void CPropPage::OnSelChange(HWND, HWND, int controlId) {
    if (controlId == IDC_USER_LEVEL)
        ChangeUserLevel();
    if (controlId == IDC_CAMERA_LIST)
        ChangeCamera();
}

void CPropPage::ChangeUserLevel() {
    const LRESULT level = SendToControl(IDC_USER_LEVEL, CB_GETCURSEL, 0, 0);
    if (!m_pConfigControl || level == CB_ERR)
        return;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    m_pConfigControl->SetVisibility(static_cast<int32_t>(level));
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void CPropPage::ChangeCamera() {
    const LRESULT position = SendToControl(IDC_CAMERA_LIST, CB_GETCURSEL, 0, 0);
    if (position == CB_ERR || static_cast<size_t>(position) >= m_cameraIds.size() || !m_pSource) {
        return;
    }
    // Only S_OK counts as a change; another success code also leads to the message.
    if (m_pSource->SelectCamera(m_cameraIds[static_cast<size_t>(position)].get()) == S_OK)
        return;
    MessageBoxW(nullptr, kCameraChangeRefused, L"Quorin GenICam Source", MB_OK | MB_ICONERROR);

    // Show the camera that is open; with none open the list keeps the user's choice.
    BSTR open = nullptr;
    const HRESULT asked = m_pSource->GetSelectedCamera(&open);
    const UniqueBstr ownedOpen(open);
    if (FAILED(asked))
        return;
    for (size_t item = 0; item < m_cameraIds.size(); ++item) {
        // A null or empty answer matches nothing, since FillCameraList lists no empty identifiers.
        if (SameIdentifier(m_cameraIds[item].get(), open)) {
            SendToControl(IDC_CAMERA_LIST, CB_SETCURSEL, item, 0);
            return;
        }
    }
}

UniqueBstr CPropPage::SelectedCamera() const {
    BSTR identifier = nullptr;
    const HRESULT hr = m_pSource->GetSelectedCamera(&identifier);
    UniqueBstr owned(identifier);
    // A string that came with a failure is freed and treated as no selection.
    if (FAILED(hr))
        owned.reset();
    return owned;
}

LRESULT CPropPage::SendToControl(int controlId, UINT message, WPARAM wParam, LPARAM lParam) const {
    // The narrow variant is needed because the list texts are char strings.
    return SendDlgItemMessageA(m_Dlg, controlId, message, wParam, lParam);
}
