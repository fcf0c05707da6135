// Stream grabber 0 of a device object: buffer registration, the input queue the camera fills,
// the result queue and its wait object.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/genicam/nodemapbuilder.h"
#include "platform/slimsync/slimsync.h"
#include "platform/velto/framesink.h"
#include "platform/velto/streambuffers.h"
#include "platform/velto/velto.h"
#include "platform/velto/veltotest.h"

namespace veltoimpl {

class Device;

// Has two sides that run on different threads: the application drives the IStreamGrabber methods,
// while the camera's engine calls the FrameSink ones between PrepareGrab and Finish.
class StreamGrabber final : public Velto::IStreamGrabber, public FrameSink {
public:
    explicit StreamGrabber(Device& device);
    ~StreamGrabber() override;

    void Open() override;
    void Close() override;
    bool IsOpen() const override;
    Velto::StreamBufferHandle RegisterBuffer(void* buffer, size_t bufferSize) override;
    void* DeregisterBuffer(Velto::StreamBufferHandle handle) override;
    void PrepareGrab() override;
    void FinishGrab() override;
    void QueueBuffer(Velto::StreamBufferHandle handle, const void* context) override;
    void CancelGrab() override;
    bool RetrieveResult(Velto::GrabResult& result) override;
    const Velto::WaitObject& GetWaitObject() const override { return m_waitObject; }
    GenApi::INodeMap* GetNodeMap() override;

    bool HasQueuedBuffer() override;
    bool TakeQueuedBuffer(Slot& slot) override;
    void Deliver(const Velto::GrabResult::Fields& result) override;

    bool WaitForResult(uint32_t timeoutMs) const;
    // Close without the fault check, also for the device's destructor.
    void Shutdown();
    void InjectFault(const veltotest::Fault& fault);
    void ClearFaults() { m_features.ClearFaults(); }

    static bool HasFeature(const std::string& name);

private:
    using Buffer = StreamBuffer;

    // Holds no state of its own: a wait looks at the grabber's result queue, so the object is
    // usable just as long as its grabber lives.
    class GrabberWaitObject final : public Velto::WaitObject {
    public:
        explicit GrabberWaitObject(const StreamGrabber& grabber) : m_grabber(grabber) {}
        bool Wait(uint32_t timeoutMs) const override { return m_grabber.WaitForResult(timeoutMs); }

    private:
        const StreamGrabber& m_grabber;
    };

    // Under m_mutex.
    Buffer& BufferOf(Velto::StreamBufferHandle handle);
    void RequireOpen(const char* operation) const;
    // Takes the caller's lock because it releases it while waiting for a fill; state read before
    // the call may have changed afterwards.
    void CancelQueued(std::unique_lock<slimsync::SlimMutex>& lock);
    void Finish(std::unique_lock<slimsync::SlimMutex>& lock);

    // Must outlive the grabber, whose destructor still reaches the camera through it.
    Device& m_device;
    genapiimpl::CNodeMapBuilder m_features;
    GrabberWaitObject m_waitObject{*this};

    // Mutable so that const methods such as IsOpen and WaitForResult can lock.
    mutable slimsync::SlimMutex m_mutex;
    mutable slimsync::SlimCondition m_changed;  // results came, a fill ended
    bool m_open = false;
    bool m_prepared = false;
    // Held by pointer because the buffer addresses serve as handles.
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    // Not owning: points into m_buffers, oldest first.
    std::deque<Buffer*> m_queue;
    std::deque<Velto::GrabResult::Fields> m_results;
    // Sum of the sizes in m_buffers, compared with the camera's memory limit.
    size_t m_registeredBytes = 0;
    // True from TakeQueuedBuffer until Deliver.
    bool m_filling = false;
};

}  // namespace veltoimpl
