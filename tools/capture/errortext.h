#pragma once
// Failures as a user reads them: what failed, in words, with the system's reason appended.

#include <windows.h>

#include <stdexcept>
#include <string>

// A failure that ends the program with a message and a non-zero exit status.
class CaptureError : public std::runtime_error {
public:
    explicit CaptureError(const std::wstring& message);
    const std::wstring& Message() const { return m_message; }

private:
    std::wstring m_message;
};

// The system's text for a status code (DirectShow's own codes included), with the code in hex.
std::wstring HResultText(HRESULT hr);

// The description of the calling thread's COM error information, which it takes: why the last
// COM call failed, where the object said so; empty when there is none.
std::wstring ErrorInfoText();

// Throws CaptureError("what: reason") when hr is a failure.
void ThrowIfFailed(HRESULT hr, const std::wstring& what);
