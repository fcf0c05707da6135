#include "tools/capture/errortext.h"

#include <cwchar>

namespace {

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

std::wstring SystemText(HRESULT hr) {
  wchar_t buffer[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, hr, 0, buffer, ARRAYSIZE(buffer), nullptr);
  if (length == 0) {
    // DirectShow's codes live in quartz.dll's message table.
    if (HMODULE quartz = GetModuleHandleW(L"quartz.dll")) {
      length = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, quartz,
                              hr, 0, buffer, ARRAYSIZE(buffer), nullptr);
    }
  }
  std::wstring text(buffer, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

CaptureError::CaptureError(const std::wstring& message)
    : std::runtime_error(Narrow(message)), m_message(message) {}

std::wstring HResultText(HRESULT hr) {
  wchar_t code[16];
  swprintf(code, ARRAYSIZE(code), L"0x%08lX", static_cast<unsigned long>(hr));
  const std::wstring text = SystemText(hr);
  return text.empty() ? std::wstring(L"error ") + code : text + L" (" + code + L")";
}

void ThrowIfFailed(HRESULT hr, const std::wstring& what) {
  if (FAILED(hr)) throw CaptureError(what + L": " + HResultText(hr));
}
