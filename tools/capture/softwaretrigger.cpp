/*
 * Drives a camera by software triggers from a thread of its own. The constructor checks the
 * capability and sets trigger mode, Start launches the thread, and Stop sets the event the thread
 * sleeps on and joins it. The destructor stops the thread before it resets the mode. Errors in the
 * constructor are thrown, while those on the thread go to the tally.
 */
#include "tools/capture/softwaretrigger.h"

#include <objbase.h>

#include <cstdint>
#include <cstdio>

#include "tools/capture/errortext.h"

namespace {

constexpr LONG kTriggerMode = VideoControlFlag_ExternalTriggerEnable;
constexpr LONG kFireTrigger = VideoControlFlag_ExternalTriggerEnable | VideoControlFlag_Trigger;

}  // namespace

SoftwareTrigger::SoftwareTrigger(IBaseFilter* source, IPin* capturePin, const std::wstring& deviceName,
                                 double intervalMs)
    : m_pin(capturePin), m_deviceName(deviceName), m_intervalMs(intervalMs) {
    const std::wstring device = L"the device \"" + deviceName + L"\"";
    if (FAILED(source->QueryInterface(IID_PPV_ARGS(&m_control)))) {
        throw CaptureError(device +
                           L" has no video control (IAMVideoControl): it cannot be "
                           L"triggered; leave out --trigger");
    }
    LONG caps = 0;
    // Both flags must be offered: trigger mode alone would leave the camera waiting with no way to
    // fire it.
    if (FAILED(m_control->GetCaps(capturePin, &caps)) || (caps & kFireTrigger) != kFireTrigger) {
        throw CaptureError(device +
                           L" offers no software trigger on its capture pin; leave out "
                           L"--trigger");
    }
    ThrowIfFailed(m_control->SetMode(capturePin, kTriggerMode), device + L" refuses trigger mode");
    LONG mode = 0;
    // Only a mode that was read back and lacks the flag counts as a refusal; a failing GetMode is
    // tolerated.
    if (SUCCEEDED(m_control->GetMode(capturePin, &mode)) && !(mode & kTriggerMode)) {
        throw CaptureError(device + L" accepted trigger mode but stays in free run");
    }
}

SoftwareTrigger::~SoftwareTrigger() {
    // The thread must have ended first, because kFireTrigger contains the trigger mode flag and a
    // late trigger would switch the mode on again.
    Stop();
    const HRESULT hr = m_control->SetMode(m_pin.Get(), 0);
    if (FAILED(hr)) {
        fwprintf(stderr, L"quorin-capture: warning: the device \"%ls\" stays in trigger mode: %ls\n",
                 m_deviceName.c_str(), HResultText(hr).c_str());
    }
}

void SoftwareTrigger::Start(FrameTally* tally) {
    m_thread = std::thread([this, tally] { FireUntilStopped(tally); });
}

void SoftwareTrigger::Stop() {
    // The event is never reset, so a thread started after Stop would end before its first trigger.
    // Calling Stop twice is harmless, as the second call finds nothing to join.
    m_stop.Set();
    if (m_thread.joinable())
        m_thread.join();
}

void SoftwareTrigger::FireUntilStopped(FrameTally* tally) {
    // The program's apartment, so that the device is called as from the main thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Triggers are due on a fixed schedule, however long each call takes.
    const ULONGLONG start = GetTickCount64();
    for (uint64_t count = 0;; ++count) {
        // Computed from the start each time, so rounding does not add up: at 33.3 ms, trigger 3 is
        // due at 99 ms and trigger 10 at 333 ms.
        const ULONGLONG due = start + static_cast<ULONGLONG>(count * m_intervalMs);
        const ULONGLONG now = GetTickCount64();
        // When a trigger is overdue the timeout is 0, which still tests the event, so Stop also
        // works when the calls lag behind the schedule.
        if (WaitForSingleObject(m_stop.Handle(), due > now ? DWORD(due - now) : 0) == WAIT_OBJECT_0) {
            break;
        }
        const HRESULT hr = m_control->SetMode(m_pin.Get(), kFireTrigger);
        if (FAILED(hr)) {
            tally->Fail(L"the device \"" + m_deviceName + L"\" refused a software trigger: " + HResultText(hr));
            break;
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
}
