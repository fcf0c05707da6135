#include "platform/velto/acquisitionengine.h"

#include <algorithm>

#include "platform/velto/chunklayout.h"
#include "platform/velto/pixeltypes.h"

namespace veltoimpl {

AcquisitionEngine::AcquisitionEngine(const CameraDescription& description, const CameraSettings& settings,
                                     std::function<void()> onScriptedUnplug)
    : m_timing(description.timing),
      m_unplugAfterFrames(description.unplugAfterFrames),
      m_onScriptedUnplug(std::move(onScriptedUnplug)),
      m_settings(settings),
      m_periodNs(FramePeriodNs(settings)) {
    for (const DescribedGrabResultFault& fault : description.grabResultFaults)
        ReplaceResults(fault);
    m_thread = std::thread([this] { Run(); });
}

AcquisitionEngine::~AcquisitionEngine() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

int64_t AcquisitionEngine::FramePeriodNs(const CameraSettings& settings) const {
    const FrameGeometry geometry{
        int64_t(LineBytes(settings.layout.pixelType, uint64_t(settings.layout.width) + settings.layout.linePadding)),
        settings.layout.height};
    return veltoimpl::FramePeriodNs(m_timing, geometry, settings.controls);
}

int64_t AcquisitionEngine::DeviceNow() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_origin).count();
}

void AcquisitionEngine::Configure(const CameraSettings& settings) {
    const int64_t period = FramePeriodNs(settings);
    std::lock_guard lock(m_mutex);
    if (!settings.triggerMode)
        m_triggers.clear();
    // A running schedule goes on from the last frame with the new period.
    if (m_acquiring && !settings.triggerMode) {
        if (m_settings.triggerMode)
            m_nextFrameNs = std::max(DeviceNow(), m_lastFrameNs ? *m_lastFrameNs + period : 0);
        else if (m_lastFrameNs)
            m_nextFrameNs = *m_lastFrameNs + period;
    }
    m_settings = settings;
    m_periodNs = period;
    m_wake.notify_all();
}

void AcquisitionEngine::Start() {
    std::lock_guard lock(m_mutex);
    if (m_halted || m_acquiring)
        return;
    m_acquiring = true;
    m_triggers.clear();
    const int64_t now = DeviceNow();
    m_nextFrameNs = m_lastFrameNs ? std::max(now, *m_lastFrameNs + m_periodNs) : now;
    m_wake.notify_all();
}

void AcquisitionEngine::Stop() {
    std::lock_guard lock(m_mutex);
    m_acquiring = false;
    m_triggers.clear();
    m_wake.notify_all();
}

void AcquisitionEngine::Trigger(const std::string& source) {
    std::lock_guard lock(m_mutex);
    if (!m_acquiring || !m_settings.triggerMode || source != m_settings.triggerSource) {
        ++m_counters.triggersIgnored;
        return;
    }
    m_triggers.push_back(DeviceNow());
    m_wake.notify_all();
}

void AcquisitionEngine::AttachSink(FrameSink* sink) {
    std::lock_guard lock(m_mutex);
    m_sink = sink;
    m_wake.notify_all();
}

void AcquisitionEngine::DetachSink(FrameSink* sink) {
    std::unique_lock lock(m_mutex);
    if (m_sink != sink)
        return;
    m_fillDone.wait(lock, [this] { return !m_filling; });
    m_sink = nullptr;
}

void AcquisitionEngine::BufferQueued() {
    // Only a thread that waits for a buffer needs one: waking it on every requeue would cost a
    // wake-up per frame while it waits for the next frame's time.
    std::lock_guard lock(m_mutex);
    if (m_waitingForBuffer)
        m_wake.notify_all();
}

void AcquisitionEngine::Halt() {
    std::unique_lock lock(m_mutex);
    m_halted = true;
    m_acquiring = false;
    m_triggers.clear();
    m_wake.notify_all();
    m_fillDone.wait(lock, [this] { return !m_filling; });
}

void AcquisitionEngine::ReplaceResults(const DescribedGrabResultFault& fault) {
    std::lock_guard lock(m_mutex);
    const uint64_t first = m_counters.resultsFilled + fault.result;
    m_resultFaults.push_back({first, first + uint64_t(fault.count) - 1, fault});
}

void AcquisitionEngine::ClearResultFaults() {
    std::lock_guard lock(m_mutex);
    m_resultFaults.clear();
}

void AcquisitionEngine::SetFillObserver(veltotest::FillObserver observer, void* context) {
    std::lock_guard lock(m_mutex);
    m_fillObserver = observer;
    m_fillContext = context;
}

AcquisitionCounters AcquisitionEngine::Counters() const {
    std::lock_guard lock(m_mutex);
    AcquisitionCounters counters = m_counters;
    counters.acquiring = m_acquiring;
    return counters;
}

const DescribedGrabResultFault* AcquisitionEngine::ResultFaultOf(uint64_t result) const {
    for (const ResultFault& entry : m_resultFaults)
        if (result >= entry.first && result <= entry.last)
            return &entry.fault;
    return nullptr;
}

std::optional<int64_t> AcquisitionEngine::NextFrameDue() const {
    if (!m_acquiring)
        return std::nullopt;
    if (!m_settings.triggerMode)
        return m_nextFrameNs;
    if (m_triggers.empty())
        return std::nullopt;
    return m_lastFrameNs ? std::max(m_triggers.front(), *m_lastFrameNs + m_periodNs) : m_triggers.front();
}

void AcquisitionEngine::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        const std::optional<int64_t> due = NextFrameDue();
        if (!due) {
            m_wake.wait(lock);
            continue;
        }
        const bool bufferReady = m_sink && m_sink->HasQueuedBuffer();
        if (m_timing.asFastAsPossible) {
            // Unthrottled: a frame as soon as there is a buffer for it.
            if (!bufferReady) {
                m_waitingForBuffer = true;
                m_wake.wait(lock);
                m_waitingForBuffer = false;
                continue;
            }
        } else if (const int64_t early = *due - DeviceNow(); early > 0) {
            m_wake.wait_for(lock, std::chrono::nanoseconds(early));
            continue;
        }
        if (!bufferReady && !m_settings.triggerMode)
            LoseFramesDueBy(*due, DeviceNow());
        else
            MakeFrame(lock, *due);
        if (m_unplugAfterFrames && m_counters.framesMade == *m_unplugAfterFrames) {
            m_halted = true;
            m_acquiring = false;
            if (m_onScriptedUnplug)
                m_onScriptedUnplug();
        }
    }
}

void AcquisitionEngine::LoseFramesDueBy(int64_t due, int64_t now) {
    // All at once, so that a fast sensor without buffers does not spin through each frame.
    uint64_t count = m_settings.singleFrame ? 1 : uint64_t((now - due) / m_periodNs) + 1;
    if (m_unplugAfterFrames)
        count = std::min(count, *m_unplugAfterFrames - m_counters.framesMade);
    m_counters.framesMade += count;
    m_counters.framesLost += count;
    m_lastFrameNs = due + int64_t(count - 1) * m_periodNs;
    m_nextFrameNs = *m_lastFrameNs + m_periodNs;
    if (m_settings.singleFrame)
        m_acquiring = false;
}

void AcquisitionEngine::MakeFrame(std::unique_lock<slimsync::SlimMutex>& lock, int64_t due) {
    if (m_settings.triggerMode)
        m_triggers.pop_front();
    m_lastFrameNs = due;
    m_nextFrameNs = due + m_periodNs;
    const uint64_t frameNumber = m_counters.framesMade++;
    if (m_settings.singleFrame)
        m_acquiring = false;

    FrameSink* sink = m_sink;
    FrameSink::Slot slot;
    if (!sink || !sink->TakeQueuedBuffer(slot)) {
        ++m_counters.framesLost;
        return;
    }
    const uint64_t result = ++m_counters.resultsFilled;
    const DescribedGrabResultFault* fault = ResultFaultOf(result);
    const std::optional<DescribedGrabResultFault> faultCopy = fault ? std::optional(*fault) : std::nullopt;
    const CameraSettings settings = m_settings;
    // The sink stays attached while we write: DetachSink waits for m_filling.
    m_filling = true;
    lock.unlock();
    const Velto::GrabResult::Fields fields = Fill(slot, settings, faultCopy ? &*faultCopy : nullptr, due, frameNumber);
    lock.lock();
    sink->Deliver(fields);
    if (m_fillObserver && fields.status == Velto::Grabbed && fields.buffer)
        m_fillObserver(m_fillContext, frameNumber);
    m_filling = false;
    m_fillDone.notify_all();
}

Velto::GrabResult::Fields AcquisitionEngine::Fill(const FrameSink::Slot& slot, const CameraSettings& settings,
                                                  const DescribedGrabResultFault* fault, int64_t timestamp,
                                                  uint64_t frameNumber) {
    Velto::GrabResult::Fields fields;
    fields.handle = slot.handle;
    fields.buffer = slot.data;
    fields.context = slot.context;
    fields.pixelType = settings.layout.pixelType;
    fields.sizeX = settings.layout.width;
    fields.sizeY = settings.layout.height;
    fields.paddingX = settings.layout.linePadding;
    fields.timeStamp = uint64_t(timestamp);
    fields.frameNumber = frameNumber;

    if (fault) {
        if (fault->nullBuffer) {
            fields.status = Velto::Grabbed;
            fields.buffer = nullptr;
        } else {
            fields.status = fault->status;
            if (fault->status == Velto::Failed) {
                fields.errorCode = 0xE1000014;
                fields.errorDescription = fault->errorDescription.c_str();
            }
        }
        return fields;
    }

    m_pattern.Prepare(settings.layout);
    const size_t imageBytes = m_pattern.ImageBytes();
    const size_t payload = imageBytes + (settings.chunkMode ? kChunkDataBytes : 0);
    if (slot.size < payload) {
        fields.status = Velto::Failed;
        fields.errorCode = 0xE1000018;
        fields.errorDescription =
            GenICam::FormatDescription("The buffer of %zu bytes is too small for a payload of %zu bytes", slot.size,
                                       payload)
                .c_str();
        return fields;
    }
    m_pattern.CopyFrame(frameNumber, slot.data);
    if (settings.chunkMode)
        WriteChunks(slot.data, imageBytes, {frameNumber, uint64_t(timestamp)});
    fields.status = Velto::Grabbed;
    fields.payloadSize = payload;
    return fields;
}

}  // namespace veltoimpl
