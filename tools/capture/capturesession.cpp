/*
 * Takes one capture from the command-line options to an exit status. RunCapture opens the device,
 * settles camera, format and controls, then connects the capture pin to a Renderer built around
 * either a file writer or a frame counter. The FrameTally is shared: the renderer's filters get it
 * when they are made, and RunUntilDone polls it together with the graph's events and the console
 * stop. Afterwards trigger, tally, graph and writer are shut down in that order, before the
 * summary is printed.
 */
#include "tools/capture/capturesession.h"

#include <uuids.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "tools/capture/aviwriter.h"
#include "tools/capture/cameras.h"
#include "tools/capture/capturegraph.h"
#include "tools/capture/consolestop.h"
#include "tools/capture/devicecontrols.h"
#include "tools/capture/devices.h"
#include "tools/capture/devicestate.h"
#include "tools/capture/errortext.h"
#include "tools/capture/formatrequest.h"
#include "tools/capture/frametally.h"
#include "tools/capture/nullsink.h"
#include "tools/capture/pinformats.h"
#include "tools/capture/pngwriter.h"
#include "tools/capture/progress.h"
#include "tools/capture/setupframe.h"
#include "tools/capture/sinkfilter.h"
#include "tools/capture/softwaretrigger.h"
#include "tools/capture/sourcepins.h"
#include "tools/capture/streamstatistics.h"
#include "tools/capture/videoformat.h"

using Microsoft::WRL::ComPtr;

namespace {

// A device that delivers nothing for this long is reported instead of waited for.
constexpr double kSilenceLimitSeconds = 10;

// Triggered frames come once per interval, however long it is.
double SilenceLimitSeconds(const CaptureOptions& options) {
    // The interval is in milliseconds: 20000 gives a limit of 40 s, while 3000 gives 6 s and the
    // 10 s floor applies. Without a trigger the floor is the limit.
    return std::max(kSilenceLimitSeconds, 2 * options.triggerIntervalMs.value_or(0) / 1000);
}

// A device that stops (an unplugged camera) hands its last picture on before it tells the graph,
// but the picture may still be on its way to the file: the capture waits for one more frame and
// the quiet after it, a second at most.
void LetFramesOnTheirWayArrive(const FrameTally& tally) {
    constexpr double kQuietSeconds = 0.1;
    constexpr ULONGLONG kLongestWaitMs = 1000;
    const uint64_t framesAtEvent = tally.Frames();
    const ULONGLONG until = GetTickCount64() + kLongestWaitMs;
    // Quiet alone does not end the wait, since the count must first move past the one at the
    // event: with 40 frames then, it takes a 41st and 0.1 s without another. If none comes the
    // full second passes, unless the tally stops wanting frames.
    while (GetTickCount64() < until && tally.Wants() &&
           (tally.Frames() == framesAtEvent || tally.SecondsSinceLastFrame() < kQuietSeconds)) {
        Sleep(10);
    }
}

struct SourceDevice {
    ComPtr<IBaseFilter> filter;
    std::wstring name;
};

// The device named on the command line, or the one a state file holds, in its saved state.
SourceDevice OpenSourceDevice(const CaptureOptions& options) {
    // A state file takes precedence: options.device is not looked at then.
    if (!options.loadStatePath.empty()) {
        ComPtr<IBaseFilter> loaded = LoadDeviceState(options.loadStatePath);
        std::wstring name = RegisteredName(loaded.Get(), L"the device in " + options.loadStatePath);
        return {std::move(loaded), std::move(name)};
    }
    const std::vector<CaptureDevice> devices = ListCaptureDevices();
    // The reference points into the local list, so the filter and the copy of the name are made
    // before the list goes away.
    const CaptureDevice& device = FindCaptureDevice(devices, options.device);
    return {CreateDeviceFilter(device), device.name};
}

// A null writer is a valid result and means that nothing is recorded: Renderer and PrintSummary
// both take their null renderer branch by it.
std::unique_ptr<FrameWriter> OpenWriter(const CaptureOptions& options) {
    switch (options.output) {
        case OutputKind::Avi:
            return std::make_unique<AviWriter>(options.outputPath);
        case OutputKind::Png:
            return std::make_unique<PngWriter>(options.outputPath);
        case OutputKind::Null:
            return nullptr;
    }
    return nullptr;
}

std::wstring RefusalHint(const CaptureOptions& options) {
    switch (options.output) {
        case OutputKind::Png:
            return L"PNG files take RGB24, RGB32, ARGB32, 8-bit grey (Y800) or 16-bit grey (Y16)";
        case OutputKind::Avi:
            return L"AVI files take uncompressed video";
        case OutputKind::Null:
            return L"the null renderer takes any video";
    }
    return L"";
}

// Reads the capture pin's drop counter relative to a baseline. A pin without the interface leaves
// m_counter null, and reads then give no value, which the summary prints as not reported instead
// of as zero.
class DroppedFrames {
public:
    explicit DroppedFrames(IPin* capturePin) {
        if (capturePin)
            capturePin->QueryInterface(IID_PPV_ARGS(&m_counter));
    }
    // The device's count runs from before this capture: only what it adds is this capture's.
    void Start() { m_baseline = Read().value_or(0); }
    std::optional<long> SinceStart() const {
        const std::optional<long> now = Read();
        if (!now)
            return std::nullopt;
        // With 7 drops counted at the start and 12 now, this capture has dropped 5.
        return *now - m_baseline;
    }

private:
    std::optional<long> Read() const {
        long dropped = 0;
        if (!m_counter || FAILED(m_counter->GetNumDropped(&dropped)))
            return std::nullopt;
        return dropped;
    }

    ComPtr<IAMDroppedFrames> m_counter;
    long m_baseline = 0;
};

// The graph's end: the recording sink for files, the counting null renderer otherwise.
class Renderer {
public:
    Renderer(FrameWriter* writer, FrameTally* tally, std::optional<GUID> subtype) {
        if (writer) {
            m_sink = CFrameSinkFilter::Create(writer, tally, subtype);
        } else {
            m_null.emplace(tally, subtype);
        }
    }

    // The builder's result.
    HRESULT Connect(CaptureGraph& graph, IPin* capturePin) {
        if (m_sink) {
            graph.Add(m_sink.Get(), L"Recorder");
            return graph.RenderCapture(capturePin, nullptr, m_sink.Get());
        }
        // Both filters have to be in the graph before the builder can connect the pin through the
        // grabber to the null renderer.
        graph.Add(m_null->Grabber(), L"Frame counter");
        graph.Add(m_null->Renderer(), L"Null renderer");
        return graph.RenderCapture(capturePin, m_null->Grabber(), m_null->Renderer());
    }
    std::optional<CMediaType> ConnectionType() { return m_sink ? m_sink->ConnectionType() : m_null->ConnectionType(); }
    // After the graph stopped.
    void FinishWriting() {
        if (m_sink)
            m_sink->FinishWriting();
    }

private:
    // The constructor sets exactly one of the two, and the other methods tell by m_sink which one
    // it is.
    ComPtr<CFrameSinkFilter> m_sink;
    std::optional<NullSink> m_null;
};

// More than one field can be set: Ctrl+C can coincide with a failure noted by the tally. The
// failure then decides both the ending in the summary and the exit status.
struct Outcome {
    std::optional<std::wstring> failure;
    bool interrupted = false;
    bool streamEnded = false;
};

// Runs the graph until something ends the capture, showing progress meanwhile.
Outcome RunUntilDone(CaptureGraph& graph, FrameTally& tally, const DroppedFrames& dropped, const ConsoleStop& stop,
                     const CaptureOptions& options, ProgressState& progress) {
    ProgressDisplay display;
    const ULONGLONG start = GetTickCount64();
    const HANDLE waits[] = {tally.Done(), stop.Requested(), graph.EventSignal()};
    Outcome outcome;
    for (;;) {
        // The event signal stands last so that a null handle can be left out by a count of 2. The
        // result is ignored because each condition is checked again below; the 100 ms timeout
        // keeps the display, the time limit and the silence check going when nothing is signalled.
        WaitForMultipleObjects(waits[2] ? 3 : 2, waits, FALSE, 100);
        progress.frames = tally.Frames();
        progress.seconds = (GetTickCount64() - start) / 1000.0;
        progress.frameRate = tally.MeasuredRate();
        progress.dropped = dropped.SinceStart();

        // Looked at before the tally's signal and Ctrl+C, so that an error or a lost device is
        // reported as the failure even when one of those is set in the same pass.
        if (std::optional<std::wstring> event = graph.TakeStoppingEvent()) {
            outcome.failure = event;
            LetFramesOnTheirWayArrive(tally);
            break;
        }
        if (WaitForSingleObject(tally.Done(), 0) == WAIT_OBJECT_0)
            break;
        if (stop.WasRequested()) {
            outcome.interrupted = true;
            break;
        }
        if (options.secondsLimit && progress.seconds >= *options.secondsLimit)
            break;
        if (const double limit = SilenceLimitSeconds(options); tally.SecondsSinceLastFrame() >= limit) {
            // The message drops the fraction: a limit of 10.5 s, from an interval of 5250 ms,
            // reads as 10 seconds.
            const std::wstring seconds = std::to_wstring(static_cast<long long>(limit)) + L" seconds";
            outcome.failure = tally.Frames()
                                  ? L"the device stopped delivering frames for " + seconds +
                                        L" (was the camera unplugged?); the capture stopped"
                                  : L"the device delivered no frame for " + seconds + L"; the capture stopped";
            break;
        }
        display.Update(progress);
    }
    display.Finish(progress);
    // The tally's failure is taken only when the loop found none, so the reason that ended the
    // loop is not overwritten.
    if (!outcome.failure)
        outcome.failure = tally.Failure();
    outcome.streamEnded = tally.StreamEnded();
    return outcome;
}

void PrintSummary(const ProgressState& progress, const Outcome& outcome, const VideoFormat& format,
                  const FrameWriter* writer, const std::vector<StreamCount>& stream) {
    const wchar_t* ending = outcome.failure       ? L"stopped by a failure"
                            : outcome.interrupted ? L"stopped by Ctrl+C"
                            : outcome.streamEnded ? L"the device ended its stream"
                                                  : L"done";
    wprintf(L"Captured %llu frames in %.1f s (%ls)\n", (unsigned long long)progress.frames, progress.seconds, ending);
    wprintf(L"  format:        %ls\n", DescribeFormat(format).c_str());
    wprintf(L"  measured rate: %.2f frames/s\n", progress.frameRate);
    if (progress.dropped) {
        wprintf(L"  dropped:       %ld frames\n", *progress.dropped);
    } else {
        wprintf(L"  dropped:       not reported by the device\n");
    }
    wprintf(L"  written to:    %ls\n", writer ? writer->Destination().c_str() : L"nothing (null renderer)");
    if (!stream.empty()) {
        std::wstring counts;
        for (const StreamCount& count : stream)
            counts += (counts.empty() ? L"" : L", ") + std::to_wstring(count.value) + L" " + count.what;
        wprintf(L"  GigE stream:   %ls\n", counts.c_str());
    }
    fflush(stdout);
}

}  // namespace

// The order of the locals matters, as they are destroyed in reverse: the console stop goes last,
// so a pending close of the console window is let through only after the graph and the writer are
// gone.
int RunCapture(const CaptureOptions& options) {
    // From the start, so that Ctrl+C while the graph is built still ends with a complete file.
    const ConsoleStop stop;
    const SourceDevice device = OpenSourceDevice(options);
    const ComPtr<IBaseFilter>& source = device.filter;
    std::wstring camera = ChooseCamera(source.Get(), device.name, options.camera);
    const ComPtr<IPin> capturePin = FindCapturePin(source.Get());
    if (!capturePin)
        throw CaptureError(L"the device \"" + device.name + L"\" has no output pin");
    if (options.setup) {
        ShowSetupFrames(source.Get(), capturePin.Get(), device.name);
        camera = ChooseCamera(source.Get(), device.name, L"");  // the one the user left open
    }
    // Saved after the camera choice and the setup, but before the format request, exposure and
    // gain are applied to the device.
    if (!options.saveStatePath.empty()) {
        SaveDeviceState(source.Get(), device.name, options.saveStatePath);
    }

    const FormatRequest request{options.subtype, options.size, options.frameRate};
    ApplyFormatRequest(capturePin.Get(), request);
    ApplyControls(source.Get(), device.name, options);

    // The tally and the writer outlive the graph, whose filters use them.
    FrameTally tally(options.frameLimit);
    const std::unique_ptr<FrameWriter> writer = OpenWriter(options);
    CaptureGraph graph;
    graph.Add(source.Get(), L"Capture device");

    Renderer renderer(writer.get(), &tally, options.subtype);
    const HRESULT connected = renderer.Connect(graph, capturePin.Get());
    // A failed connection has two messages: a pin that offers no type at all points to a missing
    // or busy camera, one that offers some to a format the output cannot take.
    if (FAILED(connected) && OfferedMediaTypes(capturePin.Get()).empty()) {
        throw CaptureError(L"no camera: \"" + device.name +
                           L"\" offers no format at all (is a camera "
                           L"connected and free?)");
    }
    if (FAILED(connected)) {
        const std::wstring wanted = request.Empty() ? L"" : L" " + request.Describe();
        throw CaptureError(L"format refused: \"" + device.name + L"\" offers no" + wanted +
                           L" format the output can take (" + RefusalHint(options) + L"): " + HResultText(connected));
    }
    const std::optional<CMediaType> type = renderer.ConnectionType();
    const std::optional<VideoFormat> format = type ? ReadVideoFormat(*type) : std::nullopt;
    if (!format)
        throw CaptureError(L"the device connected with a format that is not video");
    std::optional<SoftwareTrigger> trigger;
    if (options.triggerIntervalMs) {
        trigger.emplace(source.Get(), capturePin.Get(), device.name, *options.triggerIntervalMs);
    }
    // The format is known only once the pin is connected, and the graph does not run yet, so the
    // writer learns it ahead of the first frame.
    if (writer)
        writer->Begin(*format);

    wprintf(L"Capturing from \"%ls\"%ls%ls: %ls\n", device.name.c_str(), camera.empty() ? L"" : L", camera ",
            camera.c_str(), DescribeFormat(*format).c_str());
    if (options.size && (options.size->width != format->Width() || options.size->height != format->Height())) {
        wprintf(L"  (the device delivers %ldx%ld instead of the %ldx%ld asked for)\n", format->Width(),
                format->Height(), options.size->width, options.size->height);
    }
    fflush(stdout);

    // The baseline is taken before the graph runs, so that frames dropped while it starts are
    // counted.
    DroppedFrames dropped(capturePin.Get());
    dropped.Start();
    ProgressState progress;
    progress.frameLimit = options.frameLimit;
    progress.secondsLimit = options.secondsLimit;
    graph.Run();
    if (trigger)
        trigger->Start(&tally);
    const Outcome outcome = RunUntilDone(graph, tally, dropped, stop, options, progress);
    // The trigger was given the tally, so it stops before the tally is closed. The sink may finish
    // its file only after the graph has stopped.
    if (trigger)
        trigger->Stop();
    tally.Close();
    graph.Stop();
    renderer.FinishWriting();
    // A frame being written when the capture ended is in the file: the summary counts it.
    progress.frames = tally.Frames();
    // Read again because the last pass of the loop was before the graph stopped.
    progress.dropped = dropped.SinceStart();

    PrintSummary(progress, outcome, *format, writer.get(), ReadStreamStatistics(source.Get()));
    // Only a failure gives status 1: Ctrl+C, a limit reached and the end of the stream all count
    // as success.
    if (outcome.failure) {
        fwprintf(stderr, L"quorin-capture: %ls\n", outcome.failure->c_str());
        return 1;
    }
    return 0;
}
