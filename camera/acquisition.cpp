// The acquisition stream: preparing the stream grabber and its grab buffers, the acquisition
// thread and the hand-off of filled frames to the sample callbacks, starting and stopping the
// camera, trigger mode and the software trigger.
#include <memory>
#include <new>
#include <process.h>

#include "camera/camera.h"
#include "camera/nodeaccess.h"
#include "common/comerror.h"
#include "common/log.h"
#include "common/threadname.h"
#include "conversion/formatdescriptors.h"

namespace {

constexpr uint32_t kPollTimeoutMs = 50;
constexpr DWORD kThreadEndTimeoutMs = 10000;
// How long an SDK failure on the acquisition thread may keep repeating before acquisition ends.
// Frames that come incomplete are no such failure: they are lost frames, and the stream goes on
// until the device is gone (its removal report ends it).
constexpr ULONGLONG kFailureGiveUpMs = 1000;

[[noreturn]] void ThrowNoImageMemory(unsigned int line) {
    throw GenICam::BadAllocException("Not enough memory to allocate image buffer", "camera/acquisition.cpp", line);
}

// The camera's lines come top-down: the height says so for the layouts whose rows a positive
// height describes as bottom-up (the camera's packed BGR formats travel in the RGB rows).
int32_t HandOverHeight(FormatIndex formatIndex, int32_t height) {
    const FormatDescriptor* layout = FindDescriptor(formatIndex);
    return layout && !RowsRunTopDown(*layout, height) ? -height : height;
}

}  // namespace

void CQuorinCamera::AddSampleCallback(ISampleOutputCallback* callback) {
    if (!callback)
        return;
    std::lock_guard guard(m_cameraLock);
    m_sampleCallbacks.push_back(callback);
}

HRESULT CQuorinCamera::PrepareAcquisition() {
    return OutOfMemoryAsResult([&] {
        std::lock_guard guard(m_cameraLock);
        LogAcquisition(LogLevel::LifeCycle, "Preparing acquisition on %p.", static_cast<void*>(m_device.get()));
        if (m_acquisition)
            return S_OK;
        if (!m_streamGrabber || !m_device)
            return E_UNEXPECTED;

        m_payloadSize = 0;
        m_width = 0;
        m_height = 0;
        m_triggerMode = false;
        const HRESULT settings = ReadAcquisitionSettings();
        ReadTriggerMode();
        if (settings != S_OK)
            return settings;

        const HRESULT continuous = SdkStep(
            AcquisitionLogCategory(),
            [&] { return SetNodeEnumString(m_device->GetNodeMap(), "AcquisitionMode", "Continuous"); },
            "Failed to prepare acquisition (acquistion mode continuous) on %p: %hs",
            static_cast<void*>(m_device.get()));
        if (FAILED(continuous))
            return E_FAIL;

        // Made before the grab is prepared: should it not be made, there is nothing to give back.
        Acquisition& acquisition = m_acquisition.emplace();
        if (FAILED(SdkStep(
                AcquisitionLogCategory(), [&] { m_streamGrabber->PrepareGrab(); },
                "Failed to prepare acquisition (prepare grab) on %p: %hs", static_cast<void*>(m_device.get())))) {
            m_acquisition.reset();
            return E_FAIL;
        }
        // From here on a failure gives back what was set up, so that the next preparation starts clean.
        if (FAILED(SdkStep(
                AcquisitionLogCategory(), [&] { CreateGrabBuffers(); },
                "Failed to prepare acquisition (queue buffer) on %p: %hs", static_cast<void*>(m_device.get())))) {
            EndGrab();
            return E_FAIL;
        }

        acquisition.lending.Open();
        acquisition.thread.reset(
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &AcquisitionThread, this, 0, nullptr)));
        if (!acquisition.thread) {
            acquisition.lending.Close();
            EndGrab();
            return E_FAIL;
        }
        LogAcquisition(LogLevel::LifeCycle, "Prepared acquisition on %p.", static_cast<void*>(m_device.get()));
        return S_OK;
    });
}

HRESULT CQuorinCamera::ReadAcquisitionSettings() {
    HRESULT hr = E_FAIL;
    SdkStep(
        AcquisitionLogCategory(),
        [&] {
            GenApi::INodeMap* nodeMap = m_device->GetNodeMap();
            GenApi::INodeMap* grabberNodeMap = m_streamGrabber->GetNodeMap();
            if (FAILED(GetNodeInteger(nodeMap, "PayloadSize", &m_payloadSize)) ||
                FAILED(SetNodeInteger(grabberNodeMap, "MaxBufferSize", m_payloadSize)) ||
                FAILED(SetNodeInteger(grabberNodeMap, "MaxNumBuffer", kGrabBufferCount)) ||
                FAILED(GetNodeInteger(nodeMap, "Width", &m_width)) ||
                FAILED(GetNodeInteger(nodeMap, "Height", &m_height)) ||
                FAILED(GetNodeEnumString(nodeMap, "PixelFormat", m_pixelFormat)))
                return;
            LogAcquisition(LogLevel::Settings,
                           "Apply settings on %p: MaxBuffersize %I64d, Width=%I64d, Height=%I64d, Pixelformat=%hs",
                           static_cast<void*>(m_device.get()), m_payloadSize, m_width, m_height, m_pixelFormat.c_str());
            if (m_payloadSize >= 1 && m_width >= 1 && m_height >= 1 && !m_pixelFormat.empty())
                hr = S_OK;
        },
        "Failed to prepare acquisition on %p: %hs", static_cast<void*>(m_device.get()));
    return hr;
}

void CQuorinCamera::ReadTriggerMode() {
    SdkStep(
        AcquisitionLogCategory(),
        [&] {
            GenICam::gcstring mode;
            if (SUCCEEDED(GetNodeEnumString(m_device->GetNodeMap(), "TriggerMode", mode)) && mode == "On")
                m_triggerMode = true;
        },
        "Failed to prepare acquisition (trigger mode) on %p: %hs", static_cast<void*>(m_device.get()));
}

void CQuorinCamera::ReleaseAcquisition() {
    std::lock_guard guard(m_cameraLock);
    LogAcquisition(LogLevel::LifeCycle, "Stopping/releasing acquisition on %p", static_cast<void*>(m_device.get()));
    if (!m_acquisition || !m_streamGrabber)
        return;
    Acquisition& acquisition = *m_acquisition;
    acquisition.stopThread = 1;
    // The thread reads the buffers and the stream grabber until it ends: nothing is given back
    // before that, however long a sample callback keeps it.
    if (WaitForSingleObject(acquisition.thread.get(), kThreadEndTimeoutMs) == WAIT_TIMEOUT) {
        LogAcquisition(LogLevel::Error, "AcquisitionThread for %p still running after %u ms; waiting for it to end",
                       static_cast<void*>(m_device.get()), unsigned(kThreadEndTimeoutMs));
        WaitForSingleObject(acquisition.thread.get(), INFINITE);
    }
    acquisition.thread.reset();
    // Frames kept but not started come back now, those being read once they are read: no block
    // is freed under a reader.
    for (ISampleOutputCallback* callback : m_sampleCallbacks)
        ComBoundary([&] { callback->WithdrawFrames(); });
    acquisition.lending.Close();
    EndGrab();
    LogAcquisition(LogLevel::LifeCycle, "Stopped/released acquisition on %p.", static_cast<void*>(m_device.get()));
}

void CQuorinCamera::EndGrab() {
    void* device = m_device.get();
    SdkStep(
        AcquisitionLogCategory(), [&] { m_streamGrabber->CancelGrab(); }, "Failed to cancel grab on %p: %hs", device);
    SdkStep(
        AcquisitionLogCategory(),
        [&] {
            Velto::GrabResult discarded;
            while (m_streamGrabber->RetrieveResult(discarded)) {
            }
        },
        "Failed to retrieve result on %p: %hs", device);
    DeregisterGrabBuffers();
    SdkStep(
        AcquisitionLogCategory(), [&] { m_streamGrabber->FinishGrab(); }, "Failed to finish grab %p : %hs", device);
    // The grab is over and no thread runs: no one writes into the blocks any more, also not those
    // whose deregistration failed.
    m_acquisition.reset();
}

unsigned __stdcall CQuorinCamera::AcquisitionThread(void* camera) {
    NameCurrentThread(L"Quorin acquisition");
    // Nothing leaves a thread procedure.
    ComBoundary([&] { static_cast<CQuorinCamera*>(camera)->RunAcquisitionLoop(); });
    return 0;
}

void CQuorinCamera::RunAcquisitionLoop() {
    // Reads the acquisition object, the stream grabber, the chunk parser, the frame size and the
    // sample callbacks without the camera lock: they do not change while this thread runs.
    const std::atomic<uint32_t>& stopThread = m_acquisition->stopThread;
    void* device = m_device.get();
    const unsigned threadId = unsigned(GetCurrentThreadId());
    LogAcquisition(LogLevel::LifeCycle, "Starting AcquisitionThread for %p, id=0x%X", device, threadId);
    const FormatIndex formatIndex = FormatIndexFromName(m_pixelFormat);
    int buffersOut = 0;
    ULONGLONG failingSince = 0;
    ULONGLONG losingSince = 0;  // since the first of the frames lost since the last delivered one
    bool losingTold = false;
    while (stopThread == 0) {
        GrabPoll poll = GrabPoll::Nothing;
        const bool polled = SUCCEEDED(ComBoundary([&] {
            return SdkStep(
                AcquisitionLogCategory(), [&] { poll = PollGrabResult(formatIndex, buffersOut); },
                "Failed to grab on %p: %hs", device);
        }));
        if (poll == GrabPoll::Lost) {
            for (ISampleOutputCallback* callback : m_sampleCallbacks)
                ComBoundary([&] { callback->FrameLost(); });
            const ULONGLONG now = GetTickCount64();
            if (losingSince == 0)
                losingSince = now;
            if (!losingTold && now - losingSince >= kFailureGiveUpMs) {
                LogAcquisition(LogLevel::Error, "Every frame on %p incomplete for %u ms; acquisition goes on", device,
                               unsigned(now - losingSince));
                losingTold = true;
                if (m_eventCallback)
                    m_eventCallback->OnFramesFailing(E_FAIL);
            }
        } else if (poll == GrabPoll::Delivered) {
            losingSince = 0;
            losingTold = false;
        }
        if (!polled) {
            // A transient SDK failure is retried on the next poll; one that keeps coming ends
            // acquisition.
            const ULONGLONG now = GetTickCount64();
            if (failingSince == 0)
                failingSince = now;
            if (now - failingSince >= kFailureGiveUpMs) {
                ReportAcquisitionFailure(E_FAIL);
                break;
            }
            Sleep(kPollTimeoutMs);
        } else if (poll != GrabPoll::Nothing) {
            failingSince = 0;  // the camera answers
        }
        if (buffersOut >= kGrabBufferCount) {
            LogAcquisition(LogLevel::Error, "No grab buffer left in the queue on %p", device);
            ReportAcquisitionFailure(E_FAIL);
            break;
        }
    }
    LogAcquisition(LogLevel::LifeCycle, "Stopped AcquisitionThread for %p, id=0x%X", device, threadId);
}

CQuorinCamera::GrabPoll CQuorinCamera::PollGrabResult(FormatIndex formatIndex, int& buffersOut) {
    Velto::GrabResult result;
    const bool filled = m_streamGrabber->GetWaitObject().Wait(kPollTimeoutMs);
    // The stream grabber is this thread's alone: buffers the pins let go are queued here.
    m_acquisition->lending.QueueReturned(*m_streamGrabber.get());
    if (!filled || !m_streamGrabber->RetrieveResult(result))
        return GrabPoll::Nothing;
    switch (result.Status()) {
        case Velto::Grabbed:
            if (!result.Buffer()) {
                m_streamGrabber->QueueBuffer(result.Handle(), nullptr);
                return GrabPoll::Lost;
            }
            // Lends the buffer to the pins or queues it again, also when it throws.
            DeliverFrame(result, formatIndex);
            return GrabPoll::Delivered;
        case Velto::Failed:
            m_streamGrabber->QueueBuffer(result.Handle(), nullptr);
            return GrabPoll::Lost;
        default:
            // Any other status takes the buffer out of circulation.
            ++buffersOut;
            LogAcquisition(LogLevel::Error, "Grab result with status %d on %p not requeued; %d of %d buffers out",
                           int(result.Status()), static_cast<void*>(m_device.get()), buffersOut, kGrabBufferCount);
            return GrabPoll::Lost;
    }
}

void CQuorinCamera::ReportAcquisitionFailure(HRESULT error) {
    LogAcquisition(LogLevel::Error, "Acquisition on %p ended, hr=0x%X", static_cast<void*>(m_device.get()),
                   unsigned(error));
    // No frame is made for nobody: the camera stops before the owner hears of the end. Without the
    // camera lock, which a release holds while it waits for this thread: the device outlives the
    // thread, and its node map serialises its own access.
    ExecuteDeviceCommand("AcquisitionStop", "Stopped acquisition on %p.", "Failed to stop acquisition on %p: %hs");
    if (m_eventCallback)
        m_eventCallback->OnAcquisitionFailed(error);
}

HRESULT CQuorinCamera::ExecuteAcquisitionCommand(const char* command, const char* doneMessage,
                                                 const char* failureMessage) {
    std::lock_guard guard(m_cameraLock);
    return ExecuteDeviceCommand(command, doneMessage, failureMessage);
}

HRESULT CQuorinCamera::ExecuteDeviceCommand(const char* command, const char* doneMessage, const char* failureMessage) {
    return OutOfMemoryAsResult([&] {
        if (!m_device)
            return E_FAIL;
        return SdkStep(
            AcquisitionLogCategory(),
            [&] {
                GenApi::CCommandPtr node;
                if (FAILED(GetNodeCommand(m_device->GetNodeMap(), command, node)) || !node.IsValid())
                    return E_FAIL;
                node->Execute(true);
                LogAcquisition(LogLevel::LifeCycle, doneMessage, static_cast<void*>(m_device.get()));
                return S_OK;
            },
            failureMessage, static_cast<void*>(m_device.get()));
    });
}

HRESULT CQuorinCamera::StartAcquisition() {
    return ExecuteAcquisitionCommand("AcquisitionStart", "Started acquisition on %p.",
                                     "Failed to start acquisition on %p., %hs");
}

HRESULT CQuorinCamera::StopAcquisition() {
    return ExecuteAcquisitionCommand("AcquisitionStop", "Stopped acquisition on %p.",
                                     "Failed to stop acquisition on %p: %hs");
}

HRESULT CQuorinCamera::SetTriggerMode(int32_t mode) {
    return OutOfMemoryAsResult([&] {
        std::lock_guard guard(m_cameraLock);
        if (!m_device)
            return E_FAIL;
        const char* value = mode == 1 ? "On" : "Off";
        const HRESULT hr = SdkStep(
            AcquisitionLogCategory(), [&] { return SetNodeEnumString(m_device->GetNodeMap(), "TriggerMode", value); },
            "Failed to set trigger mode %hs: %hs", value);
        if (hr == S_OK)
            m_triggerMode = mode == 1;
        return hr;
    });
}

HRESULT CQuorinCamera::ExecuteSoftwareTrigger() {
    return OutOfMemoryAsResult([&] {
        std::lock_guard guard(m_cameraLock);
        if (!m_triggerMode || !m_device)
            return E_UNEXPECTED;
        void* device = m_device.get();
        GenApi::INodeMap* nodeMap = nullptr;
        int64_t source = 0;
        HRESULT hr = SdkStep(
            AcquisitionLogCategory(), [&] { nodeMap = m_device->GetNodeMap(); }, "Failed to trigger on %p: %hs",
            device);
        if (SUCCEEDED(hr))
            hr = GetNodeEnumInteger(nodeMap, "TriggerSource", source);
        if (FAILED(hr))
            return hr;
        hr = SdkStep(
            AcquisitionLogCategory(),
            [&] {
                GenApi::CCommandPtr trigger;
                HRESULT step = SetNodeEnumString(nodeMap, "TriggerSource", "Software");
                if (SUCCEEDED(step))
                    step = GetNodeCommand(nodeMap, "TriggerSoftware", trigger);
                if (SUCCEEDED(step) && trigger.IsValid())
                    trigger->Execute(true);
                return step;
            },
            "Failed to trigger on %p: %hs", device);
        // Also after a failed trigger: the camera keeps the source it had.
        SetNodeEnumInteger(nodeMap, "TriggerSource", source);
        return hr;
    });
}

bool CQuorinCamera::IsTriggerModeOn() {
    std::lock_guard guard(m_cameraLock);
    return m_triggerMode;
}

void CQuorinCamera::CreateGrabBuffers() {
    std::vector<GrabBuffer>& grabBuffers = m_acquisition->grabBuffers;
    if (FAILED(OutOfMemoryAsResult([&] { grabBuffers.reserve(kGrabBufferCount); })))
        ThrowNoImageMemory(__LINE__);
    const size_t size = size_t(m_payloadSize);
    for (int i = 0; i < kGrabBufferCount; ++i) {
        GrabBuffer buffer;
        buffer.data = AllocatePageBlock(size);
        if (!buffer.data)
            ThrowNoImageMemory(__LINE__);
        buffer.handle = m_streamGrabber->RegisterBuffer(buffer.data.get(), size);
        // Listed as soon as it is registered, so that a failure from here on deregisters it.
        grabBuffers.push_back(std::move(buffer));
        m_streamGrabber->QueueBuffer(grabBuffers.back().handle, nullptr);
    }
}

void CQuorinCamera::DeregisterGrabBuffers() {
    // Every buffer is tried: one that fails does not keep the others registered.
    for (const GrabBuffer& buffer : m_acquisition->grabBuffers) {
        SdkStep(
            AcquisitionLogCategory(), [&] { m_streamGrabber->DeregisterBuffer(buffer.handle); },
            "Failed to deregister buffer on %p: %hs", static_cast<void*>(m_device.get()));
    }
}

void CQuorinCamera::DeliverFrame(const Velto::GrabResult& result, FormatIndex formatIndex) {
    const int64_t capturedAt = HostTimeNow();
    if (m_chunkParser && m_chunkModeActive) {
        try {
            m_chunkParser->AttachBuffer(result.Buffer(), result.GetPayloadSize(), nullptr);
        } catch (...) {
            m_streamGrabber->QueueBuffer(result.Handle(), nullptr);
            throw;
        }
    }

    // Size and pixel format are those of the preparation; only the packing comes with the result.
    const uint32_t width = uint32_t(m_width);
    const int32_t height = int32_t(m_height);
    uint32_t stride = 0;
    // A pixel type of unknown size cannot be handed to any callback. Lines of packed pixels end on
    // a whole byte, also where the last pixel ends inside one.
    bool deliverable = SUCCEEDED(SdkStep(
        AcquisitionLogCategory(),
        [&] {
            stride = uint32_t(
                PackedRowBytes(Velto::BitPerPixel(result.GetPixelType()), uint64_t(width) + result.GetPaddingX()));
        },
        "Frame on %p of a pixel type of unknown size; not delivered: %hs", static_cast<void*>(m_device.get())));
    // The callbacks read stride x height bytes: never more than the block holds.
    const uint64_t frameBytes = uint64_t(stride) * uint64_t(m_height);
    if (deliverable && frameBytes > uint64_t(m_payloadSize)) {
        LogAcquisition(
            LogLevel::Error,
            "Frame on %p needs %I64u bytes (stride %u, height %d), more than its buffer of %I64d; not delivered",
            static_cast<void*>(m_device.get()), frameBytes, stride, height, m_payloadSize);
        deliverable = false;
    }
    if (!deliverable) {
        m_streamGrabber->QueueBuffer(result.Handle(), nullptr);
        return;
    }

    SharedFrame frame;
    if (FAILED(OutOfMemoryAsResult([&] {
            frame = m_acquisition->lending.Lend(
                result.Handle(), {static_cast<const uint8_t*>(result.Buffer()), width,
                                  HandOverHeight(formatIndex, height), int32_t(stride), formatIndex, capturedAt});
        })))
        return;  // the buffer is queued again
    // A failing callback keeps neither the others nor the next frames from being delivered.
    for (ISampleOutputCallback* callback : m_sampleCallbacks)
        ComBoundary([&] { callback->OutputSample(frame); });
    // This thread's hold ends here: a frame no callback kept goes back into the queue now.
}
