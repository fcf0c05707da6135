// The whole graph end to end: emulated cameras, the module's filter, a conversion on the capture
// pin, the sample grabber and the null renderer, without a reference clock. For each configuration
// it finds the highest camera frame rate at which a run of the given length (10 s unless given as
// the first argument) loses no frame, and reports at that rate:
//   - the CPU time per delivered frame of this process (the emulated camera's work included) and
//     of the wineserver (read from Linux's /proc when the runner names its process in
//     QUORIN_WINESERVER_PID, as ./quorin bench does);
//   - the same by thread: the pin's streaming threads, the camera's acquisition threads and the
//     others together (the emulated camera's, the sinks' and Wine's);
//   - the same for the camera alone (the camera layer and the emulation, no graph) at that rate;
//   - the conversion alone, from ten rotating frames as the grab buffers rotate, and the ratios
//     of the graph's CPU per frame to it, with and without the camera's own share; and the same
//     for the conversion as the pin meets its frames (see ConversionLoad);
//   - the latency from the moment the camera handed back a filled buffer to the moment the sample
//     reached the sample grabber: mean, median and 99th percentile;
// and then the same for two cameras streaming together.
//
// With a frame rate as the third argument it runs each configuration once at that rate instead (one
// camera, the camera alone, then two cameras), for comparing builds and for profiling at a fixed
// load.
//
// A run loses no frame when the camera lost none for want of a queued buffer, the capture pin
// dropped none, and the frames handed to the pin exceed the delivered ones by no more than the
// pin's pipeline holds (one being delivered, one kept).
//
// Latency: the emulated pattern (see veltotest.h) gives the converted frame n a pixel that carries
// n mod 128; the grabber reads it from each sample, which names the frame among the last 128
// filled.
#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <tlhelp32.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/cputime.h"
#include "camera/camera.h"
#include "camera/grabbuffer.h"
#include "conversion/formatconverter.h"
#include "platform/slimsync/slimsync.h"
#include "platform/velto/veltotest.h"
#include "tests/module/emulatedcameras.h"
#include "tests/module/sourcemodule.h"
#include "tests/support/cominit.h"
#include "tests/support/systemfilters.h"
#include "tests/support/testgraph.h"

using Microsoft::WRL::ComPtr;

namespace {

using enum FormatIndex;

constexpr long long kPipelineDepth = 2;
constexpr size_t kFillSlots = 1 << 16;  // frame numbers kept, far more than a latency spans

struct Configuration {
    const char* name;
    const char* pixelFormat;
    FormatIndex sourceIndex;  // of the camera's pixel format
    FormatIndex target;       // of the connection subtype
    int width, height;
};

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart / frequency;
}

// The wineserver's CPU seconds from Linux's /proc (through the Z: drive), or -1 when unknown.
double WineserverCpuSeconds() {
    static const char* const pid = std::getenv("QUORIN_WINESERVER_PID");
    if (!pid || !*pid)
        return -1;
    const std::string path = std::string("Z:\\proc\\") + pid + "\\stat";
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return -1;
    char text[1024] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    // Fields 14 and 15, user and system time in clock ticks, come after the ") " that ends the name.
    const char* fields = std::strrchr(text, ')');
    if (!length || !fields)
        return -1;
    unsigned long long user = 0, system = 0;
    if (std::sscanf(fields + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) {
        return -1;
    }
    return (user + system) / 100.0;  // Linux's USER_HZ
}

// CPU seconds of every thread of this process, by thread id, with the thread's name.
struct ThreadCpu {
    std::wstring name;
    double seconds;
};
std::map<DWORD, ThreadCpu> ThreadCpuSeconds() {
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    static const auto getDescription = reinterpret_cast<GetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    std::map<DWORD, ThreadCpu> threads;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        if (!thread)
            continue;
        FILETIME creation, exit, kernel, user;
        if (GetThreadTimes(thread, &creation, &exit, &kernel, &user)) {
            ThreadCpu cpu{L"", FileTimeSeconds(kernel) + FileTimeSeconds(user)};
            PWSTR name = nullptr;
            if (getDescription && SUCCEEDED(getDescription(thread, &name)) && name) {
                cpu.name = name;
                LocalFree(name);
            }
            threads[entry.th32ThreadID] = cpu;
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return threads;
}

struct CpuTimes {
    double process, wineserver, wall;
    std::map<DWORD, ThreadCpu> threads;
    static CpuTimes Read() { return {ProcessCpuSeconds(), WineserverCpuSeconds(), Now(), ThreadCpuSeconds()}; }
};

// CPU seconds between two readings by thread name; the unnamed threads (the emulated camera's,
// Wine's, the sinks') together under "other".
std::map<std::wstring, double> ThreadCpuBetween(const CpuTimes& start, const CpuTimes& end) {
    std::map<std::wstring, double> byName;
    for (const auto& [id, cpu] : end.threads) {
        const auto before = start.threads.find(id);
        byName[cpu.name.empty() ? L"other" : cpu.name] +=
            cpu.seconds - (before != start.threads.end() ? before->second.seconds : 0.0);
    }
    return byName;
}

// Fill times by frame number, from the camera's thread.
struct FillLog {
    double times[kFillSlots];
    uint64_t numbers[kFillSlots];
    static void Observe(void* context, uint64_t frameNumber) {
        auto* log = static_cast<FillLog*>(context);
        const size_t slot = frameNumber % kFillSlots;
        log->times[slot] = Now();
        log->numbers[slot] = frameNumber;
        log->latest.store(frameNumber, std::memory_order_release);
    }
    std::atomic<uint64_t> latest{0};
};

// Records the arrival time and the frame code of every sample the grabber passes on.
class ArrivalLog : public ISampleGrabberCB {
public:
    ArrivalLog(const Configuration& configuration, const FillLog& fills)
        : m_codeOffset(configuration.target == kRgb24
                           ? static_cast<long>(configuration.height - 2) * configuration.width * 3 + 4
                           : 0),
          m_codeBias(configuration.target == kRgb24 ? 1 : 0),
          m_fills(fills) {
        m_arrivals.reserve(200000);
        m_buffers.reserve(kMaxBuffers);
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return E_NOTIMPL; }
    STDMETHODIMP SampleCB(double, IMediaSample* sample) override {
        const double now = Now();
        BYTE* data = nullptr;
        if (!m_recording || FAILED(sample->GetPointer(&data)) || sample->GetSize() <= m_codeOffset) {
            return S_OK;
        }
        // The latest frame filled before this moment, and among the 128 up to it the one whose code
        // the sample carries: 2n mod 256 in the first luma sample of a YUY2 frame; in a demosaicked
        // RGB24 frame (bottom-up, with a black border) 2n + 1 in the green of pixel (1, 1).
        const uint64_t latest = m_fills.latest.load(std::memory_order_acquire);
        const uint64_t code = static_cast<uint8_t>(data[m_codeOffset] - m_codeBias) / 2;
        const uint64_t back = (latest - code) % 128;
        if (back <= latest)
            m_arrivals.push_back({now, latest - back});
        if (std::find(m_buffers.begin(), m_buffers.end(), data) == m_buffers.end() && m_buffers.size() < kMaxBuffers)
            m_buffers.push_back(data);
        return S_OK;
    }

    struct Arrival {
        double time;
        uint64_t frameNumber;
    };
    std::atomic<bool> m_recording{false};
    std::vector<Arrival> m_arrivals;
    // The sample buffers the pin's allocator handed out, each once, the first kMaxBuffers of them.
    static constexpr size_t kMaxBuffers = 64;
    std::vector<BYTE*> m_buffers;

private:
    const long m_codeOffset;
    const uint8_t m_codeBias;
    const FillLog& m_fills;
};

struct Latency {
    double mean = 0, p50 = 0, p99 = 0;
    size_t samples = 0;
};

Latency LatencyOf(const std::vector<ArrivalLog::Arrival>& arrivals, const FillLog& fills) {
    std::vector<double> values;
    for (const auto& arrival : arrivals) {
        const size_t slot = arrival.frameNumber % kFillSlots;
        if (fills.numbers[slot] == arrival.frameNumber && fills.times[slot] <= arrival.time) {
            values.push_back(1000.0 * (arrival.time - fills.times[slot]));
        }
    }
    Latency latency;
    latency.samples = values.size();
    if (values.empty())
        return latency;
    std::sort(values.begin(), values.end());
    for (double v : values)
        latency.mean += v;
    latency.mean /= values.size();
    latency.p50 = values[values.size() / 2];
    latency.p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    return latency;
}

struct CameraRun {
    long long handed = 0, delivered = 0, dropped = 0, lostByCamera = 0;
    int sampleBuffers = 0;  // distinct buffers among the samples
    Latency latency;

    bool NoFrameLost() const { return dropped == 0 && lostByCamera == 0 && handed - delivered <= kPipelineDepth; }
};

struct RunResult {
    bool ran = false;
    std::vector<CameraRun> cameras;
    double processCpu = 0, wineserverCpu = 0, wallSeconds = 0;
    std::map<std::wstring, double> threadCpu;  // seconds by thread name

    bool NoFrameLost() const {
        return ran && std::all_of(cameras.begin(), cameras.end(), [](const CameraRun& c) { return c.NoFrameLost(); });
    }
    long long Delivered() const {
        long long sum = 0;
        for (const CameraRun& c : cameras)
            sum += c.delivered;
        return sum;
    }
    int SampleBuffers() const {
        int most = 0;
        for (const CameraRun& c : cameras)
            most = std::max(most, c.sampleBuffers);
        return most;
    }
    double ProcessMsPerFrame() const { return Delivered() ? 1000.0 * processCpu / Delivered() : 0; }
    double WineserverMsPerFrame() const {
        return Delivered() && wineserverCpu >= 0 ? 1000.0 * wineserverCpu / Delivered() : -1;
    }
};

EmulatedCamera CameraOf(const Configuration& configuration, double frameRate, int serial) {
    EmulatedCamera camera("QC-BENCH", {configuration.pixelFormat});
    camera.serial = std::to_string(serial);
    camera.width = configuration.width;
    camera.height = configuration.height;
    camera.frameRate = frameRate;
    // A sensor, link and exposure fast enough that the frame-rate limit alone sets the pace.
    camera.extraJson = R"("timing": {"lineTimeNs": 100, "linkBytesPerSecond": 100000000000},)"
                       R"( "exposure": {"min": 1, "max": 100000, "value": 10})";
    return camera;
}

void LoadBenchCameras(const Configuration& configuration, double frameRate, int count) {
    if (count == 1) {
        LoadCameras({CameraOf(configuration, frameRate, 1)});
    } else {
        LoadCameras({CameraOf(configuration, frameRate, 1), CameraOf(configuration, frameRate, 2)});
    }
}

// One step of setting a run up; a failed one is named, so that a row without figures says why.
bool Step(HRESULT result, const char* step) {
    if (SUCCEEDED(result))
        return true;
    std::printf("  (the run did not start: %s failed with 0x%08lX)\n", step, static_cast<unsigned long>(result));
    return false;
}

// One camera's chain: source -> sample grabber -> null renderer.
struct Chain {
    // Declared first, so destroyed last: the grabber lets go of its callback when it goes.
    std::unique_ptr<FillLog> fills = std::make_unique<FillLog>();
    std::unique_ptr<ArrivalLog> arrivals;
    std::string camera;
    ComPtr<IBaseFilter> source, grabberFilter, renderer;
    ComPtr<IAMDroppedFrames> frames;
};

bool BuildChain(TestGraph& graph, const Configuration& configuration, double frameRate, int serial, Chain& chain) {
    chain.camera = CameraOf(configuration, frameRate, serial).FullName();
    chain.arrivals = std::make_unique<ArrivalLog>(configuration, *chain.fills);
    const std::wstring suffix = std::to_wstring(serial);
    if (!Step(SourceModule::Get().CreateFilter(&chain.source), "creating the filter") ||
        !Step(CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&chain.grabberFilter)),
              "creating the sample grabber") ||
        !Step(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&chain.renderer)),
              "creating the null renderer") ||
        !Step(graph.Add(chain.source.Get(), (L"Source " + suffix).c_str()), "adding the filter") ||
        !Step(graph.Add(chain.grabberFilter.Get(), (L"Grabber " + suffix).c_str()), "adding the grabber") ||
        !Step(graph.Add(chain.renderer.Get(), (L"Renderer " + suffix).c_str()), "adding the renderer")) {
        return false;
    }
    ComPtr<ISampleGrabber> grabber;
    chain.grabberFilter.As(&grabber);
    CMediaType wanted;
    CFormatConverter converter;
    converter.BuildMediaType(configuration.target, configuration.width, configuration.height, frameRate, &wanted,
                             FALSE);
    if (!Step(grabber->SetMediaType(&wanted), "setting the grabber's type") ||
        !Step(grabber->SetBufferSamples(FALSE), "setting the grabber's buffering") ||
        !Step(grabber->SetCallback(chain.arrivals.get(), 0), "setting the grabber's callback")) {
        return false;
    }
    ComPtr<IPin> capture;
    chain.source->FindPin(L"Capture", &capture);
    if (!Step(capture ? capture.As(&chain.frames) : E_NOINTERFACE, "finding the capture pin") ||
        !Step(graph.ConnectDirect(chain.source.Get(), chain.grabberFilter.Get(), &wanted),
              "connecting the filter to the grabber") ||
        !Step(graph.ConnectDirect(chain.grabberFilter.Get(), chain.renderer.Get(), nullptr),
              "connecting the grabber to the renderer")) {
        return false;
    }
    veltotest::SetFillObserver(chain.camera, &FillLog::Observe, chain.fills.get());
    return true;
}

struct Counters {
    long long handed, lost;
    long delivered, dropped;
};

Counters Read(const Chain& chain) {
    const veltotest::CameraState state = veltotest::GetCameraState(chain.camera);
    Counters counters = {static_cast<long long>(state.resultsFilled), static_cast<long long>(state.framesLost), 0, 0};
    chain.frames->GetNumNotDropped(&counters.delivered);
    chain.frames->GetNumDropped(&counters.dropped);
    return counters;
}

RunResult Run(const Configuration& configuration, double frameRate, DWORD seconds, int cameras) {
    LoadBenchCameras(configuration, frameRate, cameras);
    RunResult result;
    std::vector<Chain> chains(cameras);
    {
        TestGraph graph;
        if (!Step(graph.Result(), "creating the graph"))
            return result;
        for (int i = 0; i < cameras; ++i) {
            if (!BuildChain(graph, configuration, frameRate, i + 1, chains[i]))
                return result;
        }
        ComPtr<IMediaFilter> timing;
        graph.Graph()->QueryInterface(IID_PPV_ARGS(&timing));
        timing->SetSyncSource(nullptr);  // render as soon as samples arrive

        if (!Step(graph.Run(), "running the graph"))
            return result;
        Sleep(500);  // past the start
        std::vector<Counters> start;
        for (Chain& chain : chains) {
            start.push_back(Read(chain));
            chain.arrivals->m_recording = true;
        }
        const CpuTimes cpuStart = CpuTimes::Read();
        Sleep(seconds * 1000);
        const CpuTimes cpuEnd = CpuTimes::Read();
        for (int i = 0; i < cameras; ++i) {
            chains[i].arrivals->m_recording = false;
            const Counters end = Read(chains[i]);
            CameraRun run;
            run.handed = end.handed - start[i].handed;
            run.delivered = end.delivered - start[i].delivered;
            run.dropped = end.dropped - start[i].dropped;
            run.lostByCamera = end.lost - start[i].lost;
            result.cameras.push_back(run);
        }
        graph.Stop();
        for (Chain& chain : chains)
            veltotest::SetFillObserver(chain.camera, nullptr, nullptr);
        result.ran = true;
        result.processCpu = cpuEnd.process - cpuStart.process;
        result.wineserverCpu =
            cpuStart.wineserver >= 0 && cpuEnd.wineserver >= 0 ? cpuEnd.wineserver - cpuStart.wineserver : -1;
        result.wallSeconds = cpuEnd.wall - cpuStart.wall;
        result.threadCpu = ThreadCpuBetween(cpuStart, cpuEnd);
    }
    for (int i = 0; i < cameras; ++i) {
        result.cameras[i].latency = LatencyOf(chains[i].arrivals->m_arrivals, *chains[i].fills);
        result.cameras[i].sampleBuffers = static_cast<int>(chains[i].arrivals->m_buffers.size());
    }
    return result;
}

// Ignores every frame: what the camera layer and the emulated camera cost by themselves.
class IgnoringCallback : public ISampleOutputCallback {
public:
    void OutputSample(const SharedFrame&) override {}
    void WithdrawFrames() override {}
};

// The camera alone (CPU per frame of the process and the wineserver) at that rate.
RunResult RunCameraAlone(const Configuration& configuration, double frameRate, DWORD seconds) {
    LoadBenchCameras(configuration, frameRate, 1);
    RunResult result;
    IgnoringCallback ignoring;
    CQuorinCamera camera;
    camera.AddSampleCallback(&ignoring);
    {
        const auto lock = camera.LockCamera();
        if (!Step(camera.SelectCamera(0), "selecting the camera"))
            return result;
    }
    if (!Step(camera.PrepareAcquisition(), "preparing the acquisition") ||
        !Step(camera.StartAcquisition(), "starting the acquisition")) {
        return result;
    }
    const std::string name = CameraOf(configuration, frameRate, 1).FullName();
    Sleep(500);
    const uint64_t filledStart = veltotest::GetCameraState(name).resultsFilled;
    const CpuTimes cpuStart = CpuTimes::Read();
    Sleep(seconds * 1000);
    const CpuTimes cpuEnd = CpuTimes::Read();
    const uint64_t filled = veltotest::GetCameraState(name).resultsFilled - filledStart;
    camera.StopAcquisition();
    camera.ReleaseAcquisition();
    result.ran = true;
    CameraRun run;
    run.handed = run.delivered = static_cast<long long>(filled);
    result.cameras.push_back(run);
    result.processCpu = cpuEnd.process - cpuStart.process;
    result.wineserverCpu =
        cpuStart.wineserver >= 0 && cpuEnd.wineserver >= 0 ? cpuEnd.wineserver - cpuStart.wineserver : -1;
    result.wallSeconds = cpuEnd.wall - cpuStart.wall;
    result.threadCpu = ThreadCpuBetween(cpuStart, cpuEnd);
    return result;
}

// Writes a source frame anew on a thread of its own, as the camera's thread fills a grab buffer
// before the pin reads it: the conversion then finds the frame's lines in another core's cache.
class FrameWriter {
public:
    FrameWriter() : m_thread([this] { Run(); }) {}
    ~FrameWriter() {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Returns once the frame is written.
    void Write(uint8_t* frame, size_t bytes, uint8_t value) {
        std::unique_lock lock(m_lock);
        m_frame = frame;
        m_bytes = bytes;
        m_value = value;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_frame; });
    }

private:
    void Run() {
        std::unique_lock lock(m_lock);
        while (true) {
            m_changed.wait(lock, [&] { return m_stop || m_frame; });
            if (m_stop)
                return;
            std::memset(m_frame, m_value, m_bytes);
            m_frame = nullptr;
            m_changed.notify_all();
        }
    }

    slimsync::SlimMutex m_lock;
    slimsync::SlimCondition m_changed;
    uint8_t* m_frame = nullptr;
    size_t m_bytes = 0;
    uint8_t m_value = 0;
    bool m_stop = false;
    std::thread m_thread;
};

// How the conversion alone meets its frames. The old yardstick: ten source frames rotating as the
// grab buffers do, sitting in this core's cache, written into one output, all heap blocks. As the
// pin meets them: each source frame written by another thread just before (see FrameWriter), the
// outputs rotating over as many buffers as the pin's allocator handed out in the graph, and every
// buffer a block of pages, as the grab buffers and the allocator's samples are.
struct ConversionLoad {
    int outputs = 1;
    bool freshSources = false;
    bool pageBlocks = false;
};

// Frame buffers of one size, used in turn: blocks of pages or heap blocks.
class FrameBuffers {
public:
    FrameBuffers(int count, size_t bytes, bool pageBlocks) {
        for (int i = 0; i < std::max(count, 1); ++i) {
            if (pageBlocks) {
                m_pages.push_back(AllocatePageBlock(bytes));
                m_buffers.push_back(m_pages.back().get());
            } else {
                m_heap.emplace_back(bytes);
                m_buffers.push_back(m_heap.back().data());
            }
        }
    }
    bool Allocated() const { return std::find(m_buffers.begin(), m_buffers.end(), nullptr) == m_buffers.end(); }
    size_t Count() const { return m_buffers.size(); }
    uint8_t* operator[](size_t turn) const { return m_buffers[turn % m_buffers.size()]; }

private:
    std::vector<PageBlock> m_pages;
    std::vector<std::vector<uint8_t>> m_heap;
    std::vector<uint8_t*> m_buffers;
};

// Milliseconds per conversion of one frame; only the conversions are timed. 0 without memory.
double ConversionAloneMs(const Configuration& configuration, const ConversionLoad& load) {
    CFormatConverter converter;
    const int32_t width = configuration.width, height = configuration.height;
    const int32_t stride = static_cast<int32_t>(converter.GetStride(configuration.sourceIndex, width));
    const int32_t sourceBytes = stride * height;
    const int32_t outStride = static_cast<int32_t>(converter.GetStride(configuration.target, width));
    const int32_t outBytes = outStride * height;
    const FrameBuffers sources(10, static_cast<size_t>(sourceBytes), load.pageBlocks);
    const FrameBuffers outputs(load.outputs, static_cast<size_t>(outBytes), load.pageBlocks);
    if (!sources.Allocated() || !outputs.Allocated())
        return 0;
    for (size_t f = 0; f < sources.Count(); ++f) {
        for (int32_t i = 0; i < sourceBytes; ++i)
            sources[f][i] = static_cast<uint8_t>(i * 7 + f);
    }
    std::optional<FrameWriter> writer;
    if (load.freshSources)
        writer.emplace();
    double converting = 0;
    auto convert = [&](size_t f) {
        if (writer)
            writer->Write(sources[f], static_cast<size_t>(sourceBytes), static_cast<uint8_t>(f * 2 + 1));
        const double start = Now();
        converter.Convert(sources[f], sourceBytes, width, height, stride, configuration.sourceIndex, outputs[f],
                          outBytes, width, height, outStride, configuration.target);
        converting += Now() - start;
    };
    for (size_t f = 0; f < 10; ++f)
        convert(f);
    converting = 0;
    int rounds = 0;
    const double start = Now();
    while (Now() - start < 1.0 || rounds < 20)
        convert(rounds++);
    return 1000.0 * converting / rounds;
}

// Both yardsticks, the second as the graph's run handed out its samples.
struct Yardsticks {
    double cached, asThePin;
    int outputs;
};
Yardsticks ConversionYardsticks(const Configuration& configuration, const RunResult& run) {
    const int outputs = std::max(run.SampleBuffers(), 1);
    return {ConversionAloneMs(configuration, {}), ConversionAloneMs(configuration, {outputs, true, true}), outputs};
}

void ReportThreads(const RunResult& r) {
    if (r.Delivered() > 0 && !r.threadCpu.empty()) {
        std::printf("    by thread, ms/frame:");
        for (const auto& [name, seconds] : r.threadCpu)
            std::printf(" %ls %.3f;", name.c_str(), 1000.0 * seconds / r.Delivered());
        std::printf("\n");
    }
    std::fflush(stdout);
}

void Report(const Configuration& configuration, double rate, int cameras, const RunResult& r) {
    std::printf("  %-30s %d camera(s) %7.1f fps: %s", configuration.name, cameras, rate,
                r.NoFrameLost() ? "no loss" : "LOSS   ");
    for (const CameraRun& c : r.cameras) {
        std::printf(" [handed %lld, delivered %lld, dropped %lld, lost by camera %lld]", c.handed, c.delivered,
                    c.dropped, c.lostByCamera);
    }
    std::printf(" process %.3f ms/frame, wineserver %.3f ms/frame\n", r.ProcessMsPerFrame(), r.WineserverMsPerFrame());
    ReportThreads(r);
}

// Whether the path holds a rate: the majority of three runs, so that one run that a busy shared
// machine stalled decides nothing. Runs only as many as it takes; `held` gets a run without loss.
bool HoldsRate(const Configuration& configuration, double rate, DWORD seconds, int cameras, RunResult& held) {
    int withoutLoss = 0, withLoss = 0;
    while (withoutLoss < 2 && withLoss < 2) {
        const RunResult r = Run(configuration, rate, seconds, cameras);
        Report(configuration, rate, cameras, r);
        if (r.NoFrameLost()) {
            ++withoutLoss;
            held = r;
        } else {
            ++withLoss;
        }
    }
    return withoutLoss == 2;
}

// Doubles the rate while it is held, or halves it while it is not, until a rate held and one not
// held lie an octave apart, then halves the interval between them a few times. 0 when not even a
// sixteenth of the start rate is held.
double FindHighestRate(const Configuration& configuration, DWORD seconds, int cameras, double startRate,
                       RunResult& best) {
    double good = 0, bad = 0;
    for (double rate = startRate; rate <= 8000 && rate >= startRate / 16;) {
        RunResult r;
        if (HoldsRate(configuration, rate, seconds, cameras, r)) {
            good = rate;
            best = r;
            if (bad > 0)
                break;
            rate *= 2;
        } else {
            bad = rate;
            if (good > 0)
                break;
            rate /= 2;
        }
    }
    for (int step = 0; step < 3 && bad > 0 && good > 0; ++step) {
        const double rate = (good + bad) / 2;
        RunResult r;
        if (HoldsRate(configuration, rate, seconds, cameras, r)) {
            good = rate;
            best = r;
        } else {
            bad = rate;
        }
    }
    return good;
}

void Measure(const Configuration& configuration, DWORD seconds, double startRate) {
    RunResult best;
    const double rate = FindHighestRate(configuration, seconds, 1, startRate, best);
    if (rate == 0) {
        std::printf("%s: frames were lost even at %.0f fps\n\n", configuration.name, startRate / 16);
        return;
    }
    const RunResult alone = RunCameraAlone(configuration, rate, seconds);
    const Yardsticks conversion = ConversionYardsticks(configuration, best);
    const double graphMs = best.ProcessMsPerFrame() + std::max(0.0, best.WineserverMsPerFrame());
    const double cameraMs = alone.ProcessMsPerFrame() + std::max(0.0, alone.WineserverMsPerFrame());
    const Latency& latency = best.cameras[0].latency;
    std::printf("%s: highest rate without loss over %lu s: %.1f fps\n", configuration.name, seconds, rate);
    std::printf(
        "  CPU per delivered frame: process %.3f ms + wineserver %.3f ms = %.3f ms;"
        " camera alone %.3f ms (process %.3f + wineserver %.3f)\n",
        best.ProcessMsPerFrame(), best.WineserverMsPerFrame(), graphMs, cameraMs, alone.ProcessMsPerFrame(),
        alone.WineserverMsPerFrame());
    std::printf(
        "  conversion alone %.3f ms; graph / conversion %.2f, graph without the camera / "
        "conversion %.2f\n",
        conversion.cached, graphMs / conversion.cached, (graphMs - cameraMs) / conversion.cached);
    std::printf(
        "  conversion as the pin meets frames (fresh from another thread, page blocks, %d output(s)) %.3f ms; graph / "
        "it "
        "%.2f, graph without the camera / it %.2f\n",
        conversion.outputs, conversion.asThePin, graphMs / conversion.asThePin,
        (graphMs - cameraMs) / conversion.asThePin);
    std::printf(
        "  latency from filled buffer to sample (%zu samples): mean %.3f ms, p50 %.3f ms, "
        "p99 %.3f ms (p99 - conversion: %.3f ms)\n",
        latency.samples, latency.mean, latency.p50, latency.p99, latency.p99 - conversion.asThePin);

    RunResult both;
    const double twoRate = FindHighestRate(configuration, seconds, 2, rate / 2, both);
    std::printf("  two cameras together: %.1f fps each without loss (%.0f %% of one camera's rate)", twoRate,
                100.0 * twoRate / rate);
    if (twoRate > 0) {
        std::printf(", process %.3f ms + wineserver %.3f ms per frame, latency p99 %.3f / %.3f ms",
                    both.ProcessMsPerFrame(), both.WineserverMsPerFrame(), both.cameras[0].latency.p99,
                    both.cameras[1].latency.p99);
    }
    std::printf("\n\n");
    std::fflush(stdout);
}

// One run of one camera at that rate, the camera alone at it, and two cameras at it.
void MeasureAt(const Configuration& configuration, DWORD seconds, double rate) {
    const RunResult r = Run(configuration, rate, seconds, 1);
    Report(configuration, rate, 1, r);
    if (!r.ran)
        return;
    const RunResult alone = RunCameraAlone(configuration, rate, seconds);
    const Yardsticks conversion = ConversionYardsticks(configuration, r);
    const Latency& latency = r.cameras[0].latency;
    std::printf(
        "  camera alone: process %.3f ms + wineserver %.3f ms per frame; conversion alone %.3f ms, as the pin "
        "meets frames %.3f ms (%d output(s)); latency mean %.3f ms, p50 %.3f ms, p99 %.3f ms\n",
        alone.ProcessMsPerFrame(), alone.WineserverMsPerFrame(), conversion.cached, conversion.asThePin,
        conversion.outputs, latency.mean, latency.p50, latency.p99);
    ReportThreads(alone);
    Report(configuration, rate, 2, Run(configuration, rate, seconds, 2));
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const DWORD seconds = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 10;
    // A second argument picks the configurations whose name contains it, a third fixes the rate.
    const std::string only = argc > 2 ? argv[2] : "";
    const double fixedRate = argc > 3 ? std::atof(argv[3]) : 0;
    ScopedComInit com;
    std::printf("graph benchmark: %lu s per run; wineserver CPU %s\n", seconds,
                WineserverCpuSeconds() >= 0 ? "read from /proc" : "unknown (QUORIN_WINESERVER_PID not set)");
    const struct {
        Configuration configuration;
        double startRate;
    } configurations[] = {
        {{"640x480 Mono8 to YUY2", "Mono8", kY800, kYuy2, 640, 480}, 240},
        {{"640x480 BayerRG8 to RGB24", "BayerRG8", kByrg, kRgb24, 640, 480}, 240},
        {{"1920x1200 BayerRG8 to RGB24", "BayerRG8", kByrg, kRgb24, 1920, 1200}, 60},
        {{"1920x1200 Mono8 to YUY2", "Mono8", kY800, kYuy2, 1920, 1200}, 120},
        {{"4096x3000 BayerRG8 to RGB24", "BayerRG8", kByrg, kRgb24, 4096, 3000}, 15},
        {{"4096x3000 Mono8 to YUY2", "Mono8", kY800, kYuy2, 4096, 3000}, 30},
    };
    for (const auto& entry : configurations) {
        if (std::string(entry.configuration.name).find(only) == std::string::npos)
            continue;
        if (fixedRate > 0) {
            MeasureAt(entry.configuration, seconds, fixedRate);
        } else {
            Measure(entry.configuration, seconds, entry.startRate);
        }
    }
    ResetCameras();
    return 0;
}
