/*
 * Turns status codes and COM error objects into text a user can read, and throws failures that
 * carry it. HResultText gets its words from SystemText, which tries the DirectShow table before
 * the system's message table, and adds the code in hex. ThrowIfFailed puts the caller's
 * description in front and throws the result as a CaptureError. ErrorInfoText is a separate path
 * that reads the thread's COM error object instead of a status code.
 */
#include "tools/capture/errortext.h"

#include <oleauto.h>
#include <vfwmsgs.h>
#include <wrl/client.h>

#include <cwchar>
#include <memory>

namespace {

// Characters outside ASCII become '?', so what() can lose text that Message() keeps.
std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

// DirectShow's own codes, which the system's message table does not hold.
const wchar_t* DirectShowText(HRESULT hr) {
    switch (hr) {
        case VFW_E_INVALIDMEDIATYPE:
            return L"the media type is not valid for it";
        case VFW_E_TYPE_NOT_ACCEPTED:
            return L"the media type was not accepted";
        case VFW_E_NO_ACCEPTABLE_TYPES:
            return L"the pins have no media type in common";
        case VFW_E_CANNOT_CONNECT:
            return L"no combination of filters could make the connection";
        case VFW_E_NOT_CONNECTED:
            return L"the pin is not connected";
        case VFW_E_NOT_STOPPED:
            return L"the graph is not stopped";
        case VFW_E_WRONG_STATE:
            return L"the filter is in the wrong state for it";
        case VFW_E_NOT_FOUND:
            return L"not found";
        case VFW_E_INVALID_FILE_FORMAT:
            return L"the file is not in a format it reads";
        default:
            return nullptr;
    }
}

std::wstring SystemText(HRESULT hr) {
    if (const wchar_t* text = DirectShowText(hr))
        return text;
    // FormatMessageW returns 0 for a code it does not know, which leaves the text empty and makes
    // HResultText fall back to "error 0x...". Inserts are ignored because no arguments are passed
    // for them.
    wchar_t buffer[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, hr, 0,
                                        buffer, ARRAYSIZE(buffer), nullptr);
    std::wstring text(buffer, length);
    // System messages end in a period and a line break. Both go, so that the code can follow on
    // the same line: "Access is denied (0x80070005)".
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

CaptureError::CaptureError(const std::wstring& message) : std::runtime_error(Narrow(message)), m_message(message) {}

std::wstring HResultText(HRESULT hr) {
    wchar_t code[16];
    swprintf(code, ARRAYSIZE(code), L"0x%08lX", static_cast<unsigned long>(hr));
    const std::wstring text = SystemText(hr);
    return text.empty() ? std::wstring(L"error ") + code : text + L" (" + code + L")";
}

void ThrowIfFailed(HRESULT hr, const std::wstring& what) {
    if (FAILED(hr))
        throw CaptureError(what + L": " + HResultText(hr));
}

std::wstring ErrorInfoText() {
    Microsoft::WRL::ComPtr<IErrorInfo> info;
    // GetErrorInfo returns S_FALSE when there is no error object, which SUCCEEDED would let
    // through.
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return L"";
    BSTR description = nullptr;
    if (FAILED(info->GetDescription(&description)) || !description)
        return L"";
    // The caller owns the BSTR; the guard frees it even when building the string throws.
    const std::unique_ptr<OLECHAR, decltype(&SysFreeString)> owned(description, SysFreeString);
    return std::wstring(description, SysStringLen(description));
}
