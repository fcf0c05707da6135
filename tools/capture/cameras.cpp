/*
 * Finds, lists and opens the cameras behind a capture filter. ChooseCamera is the way in for a
 * capture: it asks the filter for its camera interface, then either opens the camera named by the
 * user through SelectCamera or reports the one already open. Both paths rely on ListCameras, which
 * reads the list afresh from the device on each call. Failures that should end the capture are
 * thrown with a text for the user, while a filter without the interface is an ordinary case.
 */
#include "tools/capture/cameras.h"

#include <oleauto.h>

#include "tools/capture/errortext.h"
#include "tools/capture/options.h"

using Microsoft::WRL::ComPtr;

namespace {

// Owns a BSTR handed out by the filter.
class BstrHolder {
public:
    BstrHolder() = default;
    explicit BstrHolder(const std::wstring& text)
        : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
        if (!m_text)
            throw std::bad_alloc();
    }
    ~BstrHolder() { SysFreeString(m_text); }
    BstrHolder(const BstrHolder&) = delete;
    BstrHolder& operator=(const BstrHolder&) = delete;

    // Gives the callee the place to store its string. A string already held would not be freed, so
    // pass it only from an empty holder.
    BSTR* Out() { return &m_text; }
    BSTR Get() const { return m_text; }
    // The length comes from the BSTR itself, so embedded null characters survive; a null BSTR
    // reads as empty text.
    std::wstring Text() const { return m_text ? std::wstring(m_text, SysStringLen(m_text)) : L""; }

private:
    BSTR m_text = nullptr;
};

}  // namespace

ComPtr<IQuorinGenICamSource> CameraSelection(IUnknown* filter) {
    ComPtr<IQuorinGenICamSource> source;
    if (FAILED(filter->QueryInterface(IID_PPV_ARGS(&source))))
        return nullptr;
    return source;
}

std::vector<CameraEntry> ListCameras(IQuorinGenICamSource* source) {
    long count = 0;
    ThrowIfFailed(source->GetCameraCount(&count), L"the cameras cannot be counted");
    std::vector<CameraEntry> cameras;
    // Entries keep the device's order, so an index into the result is also the device's own camera
    // index. One unreadable camera fails the whole list.
    for (long i = 0; i < count; ++i) {
        BstrHolder identifier;
        BstrHolder friendlyName;
        ThrowIfFailed(source->GetCameraID(i, identifier.Out()),
                      L"the identifier of camera " + std::to_wstring(i) + L" cannot be read");
        ThrowIfFailed(source->GetCameraFriendlyName(i, friendlyName.Out()),
                      L"the name of camera " + std::to_wstring(i) + L" cannot be read");
        cameras.push_back({identifier.Text(), friendlyName.Text()});
    }
    return cameras;
}

std::optional<std::wstring> SelectedCamera(IQuorinGenICamSource* source) {
    BstrHolder identifier;
    // Success codes other than S_OK, such as S_FALSE, also count as no open camera.
    if (source->GetSelectedCamera(identifier.Out()) != S_OK)
        return std::nullopt;
    std::wstring text = identifier.Text();
    if (text.empty())
        return std::nullopt;
    return text;
}

CameraEntry SelectCamera(IQuorinGenICamSource* source, const std::wstring& choice) {
    const std::vector<CameraEntry> cameras = ListCameras(source);
    if (cameras.empty())
        throw CaptureError(L"no camera: the device finds no camera connected");

    const CameraEntry* chosen = nullptr;
    // A choice that parses as a position is used only as one: out of range it throws, and is not
    // tried as a name.
    if (const std::optional<size_t> position = ParseListPosition(choice)) {
        if (*position >= cameras.size()) {
            throw CaptureError(L"there is no camera " + choice + L": the device finds " +
                               std::to_wstring(cameras.size()) + L" camera(s)");
        }
        chosen = &cameras[*position];
    }
    // Has no effect once a position has chosen. Where two cameras share a friendly name, the first
    // in the list wins, and the other can be reached by position or identifier.
    for (const CameraEntry& camera : cameras) {
        if (!chosen && (camera.identifier == choice || camera.friendlyName == choice))
            chosen = &camera;
    }
    if (!chosen)
        throw CaptureError(L"no camera is named \"" + choice + L"\" (see --list)");

    // A camera that is already open is not selected again. With none open the optional is empty
    // and equals no identifier.
    if (SelectedCamera(source) == chosen->identifier)
        return *chosen;
    const BstrHolder identifier(chosen->identifier);
    // Clears the thread's COM error object, so that the reason read after a failure cannot be left
    // over from an earlier call.
    SetErrorInfo(0, nullptr);
    const HRESULT hr = source->SelectCamera(identifier.Get());
    if (FAILED(hr)) {
        // The device's own reason when it gives one, such as a description the camera carries
        // that cannot be used; without one the likeliest cause.
        const std::wstring reason = ErrorInfoText();
        throw CaptureError(L"the camera " + chosen->friendlyName + L" cannot be opened" +
                           (reason.empty() ? L" (is another program using it?): " + HResultText(hr) : L": " + reason));
    }
    return *chosen;
}

std::wstring ChooseCamera(IUnknown* source, const std::wstring& deviceName, const std::wstring& choice) {
    const ComPtr<IQuorinGenICamSource> selection = CameraSelection(source);
    if (!selection) {
        if (!choice.empty()) {
            throw CaptureError(L"the device \"" + deviceName + L"\" has no cameras to choose from; leave out --camera");
        }
        return L"";
    }
    if (!choice.empty())
        return SelectCamera(selection.Get(), choice).friendlyName;
    // An empty choice changes nothing on the device: the open camera is only looked up to report
    // its name.
    const std::optional<std::wstring> open = SelectedCamera(selection.Get());
    if (!open) {
        throw CaptureError(L"no camera: \"" + deviceName +
                           L"\" has no camera open (none is "
                           L"connected, or every camera is in use by another device or program)");
    }
    for (const CameraEntry& camera : ListCameras(selection.Get())) {
        if (camera.identifier == *open)
            return camera.friendlyName;
    }
    // The open camera is not in the list, so its identifier stands in for the friendly name.
    return *open;
}
