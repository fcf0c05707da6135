/*
 * Takes a camera source through create, connect, run and stop with one fault injected just before
 * a chosen step, and judges whether frames come or the failure is reported. FaultSweepScenario is
 * the parent side: it picks case numbers, starts this same program once for each and turns the
 * exit code into an entry of the tally. RunFaultCase is the child side: it unpacks the number, and
 * the verdict of RunCase becomes the exit code. The two sides share only the case number and that
 * code, so the packing and the unpacking have to agree.
 */
#include "tests/stress/faultsweep.h"

#include <windows.h>
#include <dshow.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/velto/veltotest.h"
#include "tests/module/emulatedcameras.h"
#include "tests/stress/streamrig.h"
#include "tests/support/cominit.h"
#include "tests/support/dllregistration.h"

namespace {

// The values index kStepNames and are the lowest part of a case number, so order and count have to
// match both.
enum class Step { Create, Connect, Run, Stop };
const char* const kStepNames[] = {"create", "connect", "run", "stop"};

// A fault: an SDK operation or a feature that throws, a grab status, or a registration limit.
struct FaultKindOf {
    // Passed on as the name to fail for operations and features. A grab status is chosen by
    // searching this text for "Canceled", and for the registration limit it only serves the
    // messages.
    const char* target;
    enum { Operation, Feature, GrabStatus, RegistrationLimit } kind;
};

// The position in this table is the fault's number in kShortCases and in the case numbers. An
// entry put in the middle renumbers those after it, so new ones belong at the end.
const FaultKindOf kFaults[] = {
    {"ITransportLayer::CreateDevice", FaultKindOf::Operation},
    {"IVeltoDevice::Open", FaultKindOf::Operation},
    {"IVeltoDevice::GetNodeMap", FaultKindOf::Operation},
    {"IVeltoDevice::GetStreamGrabber", FaultKindOf::Operation},
    {"IVeltoDevice::RegisterRemovalCallback", FaultKindOf::Operation},
    {"IStreamGrabber::Open", FaultKindOf::Operation},
    {"IStreamGrabber::Close", FaultKindOf::Operation},
    {"IStreamGrabber::RegisterBuffer", FaultKindOf::Operation},
    {"IStreamGrabber::DeregisterBuffer", FaultKindOf::Operation},
    {"IStreamGrabber::PrepareGrab", FaultKindOf::Operation},
    {"IStreamGrabber::FinishGrab", FaultKindOf::Operation},
    {"IStreamGrabber::QueueBuffer", FaultKindOf::Operation},
    {"IStreamGrabber::CancelGrab", FaultKindOf::Operation},
    {"IStreamGrabber::RetrieveResult", FaultKindOf::Operation},
    {"IStreamGrabber::GetNodeMap", FaultKindOf::Operation},
    {"WaitObject::Wait", FaultKindOf::Operation},
    {"PayloadSize", FaultKindOf::Feature},
    {"Width", FaultKindOf::Feature},
    {"PixelFormat", FaultKindOf::Feature},
    {"MaxBufferSize", FaultKindOf::Feature},
    {"MaxNumBuffer", FaultKindOf::Feature},
    {"AcquisitionMode", FaultKindOf::Feature},
    {"AcquisitionStart", FaultKindOf::Feature},
    {"AcquisitionStop", FaultKindOf::Feature},
    {"TriggerMode", FaultKindOf::Feature},
    {"grab status Failed", FaultKindOf::GrabStatus},
    {"grab status Canceled", FaultKindOf::GrabStatus},
    {"registration memory limit", FaultKindOf::RegistrationLimit},
};
constexpr int kFaultCount = int(sizeof(kFaults) / sizeof(kFaults[0]));
constexpr int kStepCount = 4;
constexpr int kCaseCount = kFaultCount * 2 * kStepCount;
// 28 faults, 2 modes and 4 steps make 224 cases. The header states the total by hand, and this
// stops the build when the table and the header disagree.
static_assert(kCaseCount == kFaultSweepCases);

// The cases the short run takes: the faults the sweep found unreported, hanging or slow.
const int kShortCases[][3] = {
    // fault, for good, step
    {15, 0, 2}, {13, 0, 2}, {11, 0, 2}, {13, 1, 2}, {22, 1, 2}, {25, 1, 2}, {26, 1, 2},
    {9, 1, 1},  {7, 1, 1},  {27, 1, 1}, {1, 1, 0},  {8, 0, 3},  {23, 1, 3},
};

static_assert(sizeof(kShortCases) / sizeof(kShortCases[0]) == kShortFaultSweepCases);

// Has to stay above what a slow but working case can wait. StreamsOrReports may take 6 seconds and
// runs twice in a stop case, so 12 seconds can pass before the graph's own time is added.
constexpr DWORD kCaseDeadlineMs = 30000;
constexpr DWORD kFramesWaitMs = 3000;
constexpr DWORD kEventWaitMs = 3000;

// A connect whose acquisition cannot be prepared tries it once (on the connect pin) and once more
// when the builder falls back to another route.
constexpr int kPreparationsPerRefusedConnect = 2;

const EmulatedCamera kCamera("QC-64", {"Mono8"});

int CountLogRecords(const char* prefix) {
    int count = 0;
    for (const veltotest::LogRecord& record : veltotest::LogRecords()) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        if (record.text.rfind(prefix, 0) == 0)
            ++count;
    }
    return count;
}

void Inject(const FaultKindOf& fault, bool forGood) {
    // A count of -1 stands for a fault that does not run out.
    const int count = forGood ? -1 : 1;
    switch (fault.kind) {
        case FaultKindOf::Operation:
        case FaultKindOf::Feature: {
            veltotest::Fault injected;
            injected.target = fault.target;
            injected.scope = kCamera.FullName();
            injected.description = "injected by the stress sweep";
            injected.count = count;
            veltotest::InjectFault(injected);
            break;
        }
        case FaultKindOf::GrabStatus: {
            veltotest::GrabResultFault injected;
            injected.camera = kCamera.FullName();
            // Grab results get a large count instead of -1, far more than the frames a case waits
            // for.
            injected.count = forGood ? 1000000 : 1;
            injected.status = std::strstr(fault.target, "Canceled") ? Velto::Canceled : Velto::Failed;
            veltotest::InjectGrabResultFault(injected);
            break;
        }
        case FaultKindOf::RegistrationLimit:
            // The limit has no count, so the "once" and "for good" cases of this fault do the same
            // thing.
            veltotest::SetRegistrationMemoryLimit(kCamera.FullName(), 1024);
            break;
    }
}

// These values are the child's exit codes, so kClean has to remain 0 and none may be -1, which
// RunChild uses for a hang.
enum Verdict { kClean = 0, kUnreported = 1, kSetUpFailed = 2 };

// After a start that the filter accepted: frames come, or the graph is told why not.
Verdict StreamsOrReports(StreamRig& rig, const char* after) {
    // Counts what the log already holds, so the caller has to clear it before the start. Otherwise
    // frames of an earlier run would pass for new ones.
    if (rig.CaptureSink().Log().WaitForCount(3, kFramesWaitMs)) {
        std::printf("    streams after %s\n", after);
        return kClean;
    }
    // The stream ended, or goes on without frames.
    long event = 0;
    if (rig.WaitForEvent({EC_ERRORABORT, EC_STREAM_ERROR_STILLPLAYING}, kEventWaitMs, nullptr, &event)) {
        std::printf("    %s after %s\n", event == EC_ERRORABORT ? "EC_ERRORABORT" : "EC_STREAM_ERROR_STILLPLAYING",
                    after);
        return kClean;
    }
    std::printf("    no frame and no error event after %s\n", after);
    return kUnreported;
}

int RunCase(const FaultKindOf& fault, bool forGood, Step step) {
    // Declared before the rig so that it is destroyed after it, and COM is still there while the
    // graph is released.
    ScopedComInit com;
    LoadCameras({kCamera});
    StreamRig rig(true);
    if (rig.Result() != S_OK)
        return kSetUpFailed;

    // Each injection comes right before its own step, so the steps before it run without the
    // fault.
    if (step == Step::Create)
        Inject(fault, forGood);
    HRESULT hr = rig.AddSource();
    if (FAILED(hr)) {
        std::printf("    create refused: 0x%08lX\n", hr);
        return kClean;
    }
    if (step == Step::Connect)
        Inject(fault, forGood);
    const DWORD connectStart = GetTickCount();
    // Leaves only the records of this connect for the count of preparations below.
    veltotest::ClearLog();
    hr = rig.ConnectCapture();
    if (FAILED(hr)) {
        // A preparation that fails is not tried again for every type and intermediate filter.
        const int preparations = CountLogRecords("Preparing acquisition");
        std::printf("    connect refused in %lu ms after %d preparations: 0x%08lX\n", GetTickCount() - connectStart,
                    preparations, hr);
        // A refusal is the expected answer to a fault, but one that took three or more
        // preparations counts as a failure.
        return preparations <= kPreparationsPerRefusedConnect ? kClean : kUnreported;
    }
    if (step == Step::Run)
        Inject(fault, forGood);
    rig.CaptureSink().Log().Clear();
    hr = rig.Graph().Run();
    if (hr == kStateChangeTimedOut)
        return kUnreported;
    Verdict verdict = kClean;
    if (FAILED(hr)) {
        std::printf("    run refused: 0x%08lX\n", hr);
        // Wine's graph leaves the filters it paused before ours paused after a refused start, and
        // then hangs in its release: the case ends here, with its verdict.
        std::fflush(stdout);
        // Ends the process without running the destructors of rig and com, which a return would
        // do.
        ExitProcess(kClean);
    } else {
        verdict = StreamsOrReports(rig, "Run");
    }
    if (step == Step::Stop)
        Inject(fault, forGood);
    hr = rig.Graph().Stop();
    std::printf("    stop: 0x%08lX\n", hr);
    // An unreported failure of the first run is kept, as the second run would otherwise overwrite
    // the verdict.
    if (step == Step::Stop && verdict == kClean) {
        // A stop that failed leaves a filter that can run again.
        veltotest::ClearFaults();
        rig.CaptureSink().Log().Clear();
        hr = rig.Graph().Run();
        if (FAILED(hr))
            std::printf("    run after the stop refused: 0x%08lX\n", hr);
        else
            verdict = StreamsOrReports(rig, "the second Run");
        rig.Graph().Stop();
    }
    // The rig is destroyed on return, and its teardown should not meet a fault that is still
    // active.
    veltotest::ClearFaults();
    return verdict;
}

std::wstring OwnPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// 0, 1 or 2 from the child; anything else is a crash; -1 a hang.
int RunChild(int index) {
    // The path is quoted because it may contain spaces. The command is a string of its own because
    // CreateProcessW may write to the buffer it is given.
    std::wstring command = L"\"" + OwnPath() + L"\" --fault-case " + std::to_wstring(index);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return kSetUpFailed;
    }
    CloseHandle(process.hThread);
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, kCaseDeadlineMs) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 255);
        // Termination is asynchronous, so this waits for the child to be gone before the next case
        // starts. The code it was ended with is not read; -1 marks the hang.
        WaitForSingleObject(process.hProcess, 5000);
        code = DWORD(-1);
    } else {
        GetExitCodeProcess(process.hProcess, &code);
    }
    CloseHandle(process.hProcess);
    return int(code);
}

int CaseIndex(int fault, int forGood, int step) {
    // Fault 15, once, at run gives (15 * 2 + 0) * 4 + 2 = 122. RunFaultCase undoes it: 122 % 4 is
    // step 2, 122 / 4 is 30, whose remainder by 2 is mode 0 and whose half is fault 15.
    return (fault * 2 + forGood) * kStepCount + step;
}

}  // namespace

int RunFaultCase(int index) {
    if (index < 0 || index >= kCaseCount)
        return kSetUpFailed;
    const int step = index % kStepCount;
    const int forGood = index / kStepCount % 2;
    const int fault = index / kStepCount / 2;
    std::printf("  case %d, %s %s at %s", index, kFaults[fault].target, forGood ? "for good" : "once",
                kStepNames[step]);
    std::printf("\n");
    return RunCase(kFaults[fault], forGood != 0, Step(step));
}

void FaultSweepScenario(Tally& tally) {
    std::vector<int> cases;
    // The count only chooses between the two lists. Anything above 13 runs all 224 cases, and 13
    // or less runs the whole short list.
    if (tally.Count() > kShortFaultSweepCases) {
        for (int i = 0; i < kCaseCount; ++i)
            cases.push_back(i);
    } else {
        for (const auto& c : kShortCases)
            cases.push_back(CaseIndex(c[0], c[1], c[2]));
    }
    // Marked before the first case, as there is no warm-up: each case has a process of its own.
    tally.MarkSteadyState();
    for (int index : cases) {
        const int fault = index / kStepCount / 2;
        const char* mode = index / kStepCount % 2 ? "for good" : "once";
        const char* step = kStepNames[index % kStepCount];
        // Writes out this process's buffered lines before the child prints its own, so the output
        // stays in order.
        std::fflush(stdout);
        const int code = RunChild(index);
        tally.Iteration();
        if (code == -1) {
            tally.Hang((std::string(kFaults[fault].target) + " " + mode + " at " + step).c_str());
        } else if (code != kClean) {
            // A child that could not be started or set up lands here together with crashes. The
            // exit code in the message tells them apart, as a set-up failure gives 2.
            tally.Failure("%s %s at %s: %s (exit code 0x%X)", kFaults[fault].target, mode, step,
                          code == kUnreported ? "failure not reported" : "crashed or could not run", unsigned(code));
        }
    }
    tally.MarkEnd();
}
