#pragma once
// A software-triggered capture through the device's standard IAMVideoControl: the device goes
// into trigger mode before the graph runs, gets one software trigger per interval while it runs,
// and goes back to free run at the end, since a camera keeps its trigger mode and the next
// capture would otherwise wait for triggers.

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <string>
#include <thread>

#include "tools/capture/frametally.h"
#include "tools/capture/signal.h"

class SoftwareTrigger {
public:
    // Puts the device into trigger mode. Throws CaptureError when it has no video control, offers
    // no software trigger or refuses trigger mode.
    SoftwareTrigger(IBaseFilter* source, IPin* capturePin, const std::wstring& deviceName, double intervalMs);
    // Stops the triggers and puts the device back into free run (a warning when it refuses).
    ~SoftwareTrigger();
    SoftwareTrigger(const SoftwareTrigger&) = delete;
    SoftwareTrigger& operator=(const SoftwareTrigger&) = delete;

    // The first trigger now, then one per interval until Stop. A refused trigger fails the tally,
    // which ends the capture with its message.
    void Start(FrameTally* tally);
    void Stop();

private:
    void FireUntilStopped(FrameTally* tally);

    Microsoft::WRL::ComPtr<IAMVideoControl> m_control;
    Microsoft::WRL::ComPtr<IPin> m_pin;
    const std::wstring m_deviceName;
    const double m_intervalMs;
    Signal m_stop;
    std::thread m_thread;
};
