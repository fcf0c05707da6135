// The sensor of one emulated camera: makes frames on its own thread while the camera acquires, at
// the frame period of the timing model (or on triggers), into the buffers of the attached frame
// sink. The device clock counts nanoseconds from the moment the camera was plugged in.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/slimsync/slimsync.h"
#include "platform/velto/cameradescription.h"
#include "platform/velto/framesink.h"
#include "platform/velto/testpattern.h"
#include "platform/velto/timingmodel.h"
#include "platform/velto/veltotest.h"

namespace veltoimpl {

// What the camera's features say about the frames to make.
struct CameraSettings {
    PatternLayout layout;
    bool chunkMode = false;
    ExposureAndLimit controls;
    bool triggerMode = false;
    std::string triggerSource;
    bool singleFrame = false;
};

struct AcquisitionCounters {
    uint64_t framesMade = 0;
    uint64_t framesLost = 0;
    uint64_t resultsFilled = 0;
    uint64_t triggersIgnored = 0;
    bool acquiring = false;
};

class AcquisitionEngine {
public:
    // With description.unplugAfterFrames the engine stops for good after that many frames and then
    // calls onScriptedUnplug on its own thread (which must not block).
    AcquisitionEngine(const CameraDescription& description, const CameraSettings& settings,
                      std::function<void()> onScriptedUnplug);
    ~AcquisitionEngine();
    AcquisitionEngine(const AcquisitionEngine&) = delete;
    AcquisitionEngine& operator=(const AcquisitionEngine&) = delete;

    void Configure(const CameraSettings& settings);
    int64_t FramePeriodNs(const CameraSettings& settings) const;

    void Start();
    void Stop();
    // A trigger on that source (e.g. "Software", "Line1"); counted as ignored unless the camera
    // acquires in trigger mode with that source.
    void Trigger(const std::string& source);
    void SetFillObserver(veltotest::FillObserver observer, void* context);

    void AttachSink(FrameSink* sink);
    // Returns once no frame is being written into the sink's buffers.
    void DetachSink(FrameSink* sink);
    void BufferQueued();

    // The camera is gone: no frame is made any more. Returns once none is being written.
    void Halt();

    void ReplaceResults(const DescribedGrabResultFault& fault);
    void ClearResultFaults();

    AcquisitionCounters Counters() const;

private:
    using Clock = std::chrono::steady_clock;

    struct ResultFault {
        uint64_t first;  // result numbers, counted from 1
        uint64_t last;
        DescribedGrabResultFault fault;
    };

    int64_t DeviceNow() const;
    void Run();
    // Under m_mutex: the device time of the next frame due, or nullopt when none is.
    std::optional<int64_t> NextFrameDue() const;
    // Under m_mutex: the frames due from `due` to `now` find no buffer.
    void LoseFramesDueBy(int64_t due, int64_t now);
    // Takes m_mutex held; lets go of it while the frame is written.
    void MakeFrame(std::unique_lock<slimsync::SlimMutex>& lock, int64_t due);
    const DescribedGrabResultFault* ResultFaultOf(uint64_t result) const;
    Velto::GrabResult::Fields Fill(const FrameSink::Slot& slot, const CameraSettings& settings,
                                   const DescribedGrabResultFault* fault, int64_t timestamp, uint64_t frameNumber);

    const SensorTiming m_timing;
    const std::optional<uint64_t> m_unplugAfterFrames;
    const std::function<void()> m_onScriptedUnplug;
    const Clock::time_point m_origin = Clock::now();

    mutable slimsync::SlimMutex m_mutex;
    slimsync::SlimCondition m_wake;      // state changes for the engine thread
    slimsync::SlimCondition m_fillDone;  // a frame finished writing
    CameraSettings m_settings;
    int64_t m_periodNs = 1;
    bool m_acquiring = false;
    bool m_halted = false;
    bool m_quit = false;
    bool m_filling = false;
    bool m_waitingForBuffer = false;  // a frame is due and only a queued buffer wakes the thread
    std::deque<int64_t> m_triggers;   // device times of pending triggers
    int64_t m_nextFrameNs = 0;        // continuous mode: when the next frame starts
    std::optional<int64_t> m_lastFrameNs;
    FrameSink* m_sink = nullptr;
    AcquisitionCounters m_counters;
    std::vector<ResultFault> m_resultFaults;
    veltotest::FillObserver m_fillObserver = nullptr;
    void* m_fillContext = nullptr;

    TestPattern m_pattern;  // only the engine thread touches it
    std::thread m_thread;
};

}  // namespace veltoimpl
