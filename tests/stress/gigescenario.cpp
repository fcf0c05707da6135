// The fake GigE Vision camera at its full size (2048 x 2048 Mono8, about 256 packets a frame)
// streaming while every core of the machine is busy: frames that come incomplete are dropped
// frames, and the stream goes on until it is stopped. Runs beside the fake (with_fake_gige.sh);
// without it the scenario says so and does nothing.
#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "conversion/formatconverter.h"
#include "platform/dshow/mediatypes.h"
#include "quorin.h"
#include "tests/stress/scenario.h"
#include "tests/stress/streamrig.h"
#include "tests/support/fakegige.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr int kSize = 2048;
// Just above what the loopback link carries at this size under Wine (about 30 frames a second):
// now and then a frame comes incomplete.
constexpr double kFrameRate = 40;

HRESULT OpenFakeAtFullSize(StreamRig& rig) {
    HRESULT hr = rig.AddSource();
    ComPtr<IQuorinGenICamSource> selection;
    if (SUCCEEDED(hr))
        hr = rig.Source()->QueryInterface(IID_IQuorinGenICamSource, reinterpret_cast<void**>(selection.GetAddressOf()));
    if (SUCCEEDED(hr)) {
        BSTR fake = SysAllocString(L"GigEVision#Fake#GV01");
        hr = selection->SelectCamera(fake);
        SysFreeString(fake);
    }
    if (FAILED(hr))
        return hr;
    CFormatConverter converter;
    AM_MEDIA_TYPE type = {};
    hr = converter.BuildMediaType(FormatIndex::kY800, kSize, kSize, kFrameRate, &type, FALSE);
    if (SUCCEEDED(hr))
        hr = rig.StreamConfig()->SetFormat(&type);
    converter.FreeMediaTypeFormat(&type);
    return SUCCEEDED(hr) ? rig.ConnectCapture() : hr;
}

// Spins on every core until told to stop.
class BusyCores {
public:
    BusyCores() {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyCores() {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

}  // namespace

// One iteration a second of streaming.
void GigeBusyScenario(Tally& tally) {
    if (!BesideFakeGige()) {
        std::printf("   skipped: not beside the fake GigE camera (with_fake_gige.sh runs it)\n");
        return;
    }
    StreamRig rig;
    if (const HRESULT hr = OpenFakeAtFullSize(rig); FAILED(hr)) {
        tally.Failure("the fake camera at %dx%d cannot be connected: 0x%08lX", kSize, kSize, hr);
        return;
    }
    ComPtr<IAMDroppedFrames> frames;
    rig.CapturePin()->QueryInterface(IID_IAMDroppedFrames, reinterpret_cast<void**>(frames.GetAddressOf()));
    if (rig.RunUntilFrame(10000) != S_OK) {
        tally.Failure("no frame");
        return;
    }
    {
        BusyCores busy;
        for (int second = 0; second < tally.Count(); ++second) {
            Sleep(1000);
            tally.Iteration();
            if (rig.TakeEvents(EC_ERRORABORT))
                tally.Failure("the stream ended by itself");
        }
    }
    // Asked to end only now: the stream still delivers.
    const size_t delivered = rig.CaptureSink().Log().Count();
    if (!rig.CaptureSink().Log().WaitForCount(delivered + 1, 10000))
        tally.Failure("no frame after the busy seconds: the stream ended");
    long dropped = 0, notDropped = 0;
    if (frames) {
        frames->GetNumDropped(&dropped);
        frames->GetNumNotDropped(&notDropped);
    }
    std::printf("   %ld frames delivered, %ld dropped\n", notDropped, dropped);
    if (rig.Graph().Stop() != S_OK)
        tally.Failure("Stop failed");
}
