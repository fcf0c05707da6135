/*
 * Moves registered buffers between the application and the camera's engine. A buffer goes from
 * Idle to Queued in QueueBuffer, to Filling when the engine takes it, to Done when it is delivered
 * or canceled, and back to Idle when its result is retrieved. The calls build on one another:
 * Open, RegisterBuffer, PrepareGrab, QueueBuffer, with FinishGrab and Close undoing them. m_mutex
 * guards the queues and flags, and the engine is called with it released because the engine calls
 * back into methods that take it.
 */
#include "platform/velto/streamgrabber.h"

#include <algorithm>
#include <chrono>

#include "platform/velto/device.h"
#include "platform/velto/operationfaults.h"

namespace veltoimpl {

namespace {

// Must match the names AddBufferFeatures creates: PrepareGrab and Finish switch the access mode of
// these nodes by name.
constexpr const char* kGrabberFeatures[] = {"MaxBufferSize", "MaxNumBuffer"};

}  // namespace

StreamGrabber::StreamGrabber(Device& device) : m_device(device), m_features("StreamGrabber") {
    AddBufferFeatures(m_features);
}

StreamGrabber::~StreamGrabber() {
    // Not Close: a fault armed for it would throw out of the destructor and terminate the process.
    Shutdown();
}

bool StreamGrabber::HasFeature(const std::string& name) {
    return std::find(std::begin(kGrabberFeatures), std::end(kGrabberFeatures), name) != std::end(kGrabberFeatures);
}

void StreamGrabber::InjectFault(const veltotest::Fault& fault) {
    m_features.InjectFault(fault.target.c_str(), fault.access, fault.description.c_str(), fault.kind, fault.count);
}

StreamGrabber::Buffer& StreamGrabber::BufferOf(Velto::StreamBufferHandle handle) {
    // The handle is compared with the addresses of live buffers and not dereferenced before it
    // matches, so an unknown one ends in an exception instead of a bad read.
    for (const std::unique_ptr<Buffer>& buffer : m_buffers)
        if (buffer.get() == handle)
            return *buffer;
    GENICAM_THROW(LogicalErrorException, "%p is no buffer handle of this stream grabber", handle);
}

void StreamGrabber::RequireOpen(const char* operation) const {
    if (!m_open)
        GENICAM_THROW(LogicalErrorException, "%s: the stream grabber of %s is not open", operation,
                      m_device.Scope().c_str());
}

void StreamGrabber::Open() {
    CheckFault("IStreamGrabber::Open", m_device.Scope());
    m_device.RequireStreamAccess();
    {
        std::lock_guard lock(m_mutex);
        if (m_open)
            GENICAM_THROW(LogicalErrorException, "The stream grabber of %s is open already", m_device.Scope().c_str());
    }
    // The stream is claimed before m_open is set, so a claim that throws leaves the grabber
    // closed.
    m_device.Camera().ClaimStream(this);
    // The payload size is read once, at opening; this sets the limit RegisterBuffer compares with.
    m_features.SetInteger("MaxBufferSize", m_device.Camera().Features().PayloadSize());
    std::lock_guard lock(m_mutex);
    m_open = true;
}

void StreamGrabber::Close() {
    // A fault thrown here leaves the grabber open and its buffers registered.
    CheckFault("IStreamGrabber::Close", m_device.Scope());
    Shutdown();
}

void StreamGrabber::Shutdown() {
    std::unique_lock lock(m_mutex);
    // Makes a second call harmless, such as the destructor's after Close.
    if (!m_open)
        return;
    // Comes before m_buffers is cleared, because m_queue and m_results hold raw pointers to those
    // buffers. Finish releases the lock for a while and returns with it held.
    Finish(lock);
    // The cast to int comes before the minus sign; negating the unsigned size would wrap around.
    m_device.Camera().CountRegisteredBuffers(-int(m_buffers.size()));
    m_buffers.clear();
    m_registeredBytes = 0;
    m_open = false;
    lock.unlock();
    m_device.Camera().ReleaseStream(this);
}

bool StreamGrabber::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

Velto::StreamBufferHandle StreamGrabber::RegisterBuffer(void* buffer, size_t bufferSize) {
    CheckFault("IStreamGrabber::RegisterBuffer", m_device.Scope());
    const int64_t maxSize = m_features.GetInteger("MaxBufferSize");
    const int64_t maxCount = m_features.GetInteger("MaxNumBuffer");
    const int64_t limit = m_device.Camera().RegistrationMemoryLimit();
    std::lock_guard lock(m_mutex);
    RequireOpen("RegisterBuffer");
    if (!buffer || bufferSize == 0)
        GENICAM_THROW(InvalidArgumentException, "RegisterBuffer: no buffer given");
    if (int64_t(bufferSize) > maxSize)
        GENICAM_THROW(InvalidArgumentException, "RegisterBuffer: %zu bytes exceed MaxBufferSize (%lld)", bufferSize,
                      static_cast<long long>(maxSize));
    if (int64_t(m_buffers.size()) >= maxCount)
        GENICAM_THROW(InvalidArgumentException, "RegisterBuffer: MaxNumBuffer (%lld) buffers are registered already",
                      static_cast<long long>(maxCount));
    // Duplicates are found by start address, whatever the size.
    if (std::any_of(m_buffers.begin(), m_buffers.end(), [buffer](const auto& b) { return b->data == buffer; }))
        GENICAM_THROW(LogicalErrorException, "RegisterBuffer: %p is registered already", buffer);
    // A negative limit means none. With a limit of 1000 and 600 bytes registered, 400 more are
    // accepted and 500 more throw.
    if (limit >= 0 && int64_t(m_registeredBytes + bufferSize) > limit)
        GENICAM_THROW(BadAllocException, "Not enough memory to register a buffer of %zu bytes", bufferSize);
    m_buffers.push_back(std::make_unique<Buffer>(Buffer{static_cast<uint8_t*>(buffer), bufferSize}));
    m_registeredBytes += bufferSize;
    m_device.Camera().CountRegisteredBuffers(1);
    // The handle is the address of the heap-allocated Buffer, which stays put when the vector
    // grows.
    return m_buffers.back().get();
}

void* StreamGrabber::DeregisterBuffer(Velto::StreamBufferHandle handle) {
    CheckFault("IStreamGrabber::DeregisterBuffer", m_device.Scope());
    std::lock_guard lock(m_mutex);
    RequireOpen("DeregisterBuffer");
    Buffer& buffer = BufferOf(handle);
    // A buffer that is not Idle is still referenced by m_queue, by m_results or by the engine, so
    // erasing it would leave a dangling pointer.
    if (buffer.state != Buffer::Idle)
        GENICAM_THROW(LogicalErrorException, "DeregisterBuffer: buffer %p is queued or its result not retrieved",
                      handle);
    // Copied out now because the erase below destroys the Buffer that `buffer` refers to.
    void* data = buffer.data;
    m_registeredBytes -= buffer.size;
    std::erase_if(m_buffers, [&buffer](const auto& b) { return b.get() == &buffer; });
    m_device.Camera().CountRegisteredBuffers(-1);
    return data;
}

void StreamGrabber::PrepareGrab() {
    CheckFault("IStreamGrabber::PrepareGrab", m_device.Scope());
    m_device.RequireStreamAccess();
    {
        std::lock_guard lock(m_mutex);
        RequireOpen("PrepareGrab");
        if (m_prepared)
            GENICAM_THROW(LogicalErrorException, "PrepareGrab: the grab is prepared already");
        // Set in the same locked section as the test, so of two concurrent calls one throws.
        m_prepared = true;
    }
    m_device.Camera().CountGrabPrepared();
    // The limits are read-only while a grab is prepared; Finish makes them writable again.
    for (const char* name : kGrabberFeatures)
        m_features.SetAccessMode(name, GenApi::RO);
    // Attached last and without m_mutex: from here on the engine may call HasQueuedBuffer and
    // TakeQueuedBuffer, which lock it.
    m_device.Camera().Engine().AttachSink(this);
}

void StreamGrabber::FinishGrab() {
    CheckFault("IStreamGrabber::FinishGrab", m_device.Scope());
    std::unique_lock lock(m_mutex);
    Finish(lock);
}

void StreamGrabber::Finish(std::unique_lock<slimsync::SlimMutex>& lock) {
    if (!m_prepared)
        return;
    // The engine may be writing into one of our buffers; it finishes that first.
    lock.unlock();
    // Waiting for the engine with m_mutex held would deadlock, since a fill in progress ends in
    // Deliver, which locks it.
    m_device.Camera().Engine().DetachSink(this);
    for (const char* name : kGrabberFeatures)
        m_features.SetAccessMode(name, GenApi::RW);
    lock.lock();
    // With the engine detached nothing fills these buffers any more. Queued buffers return to Idle
    // without a Canceled result, and results not yet retrieved are dropped, so a caller who wants
    // them calls CancelGrab and retrieves them first.
    for (Buffer* buffer : m_queue)
        buffer->state = Buffer::Idle;
    m_queue.clear();
    for (const Velto::GrabResult::Fields& result : m_results)
        static_cast<Buffer*>(result.handle)->state = Buffer::Idle;
    m_results.clear();
    m_prepared = false;
    m_device.Camera().CountGrabFinished();
}

void StreamGrabber::QueueBuffer(Velto::StreamBufferHandle handle, const void* context) {
    CheckFault("IStreamGrabber::QueueBuffer", m_device.Scope());
    {
        std::lock_guard lock(m_mutex);
        RequireOpen("QueueBuffer");
        if (!m_prepared)
            GENICAM_THROW(LogicalErrorException, "QueueBuffer: the grab is not prepared");
        Buffer& buffer = BufferOf(handle);
        if (buffer.state != Buffer::Idle)
            GENICAM_THROW(LogicalErrorException, "QueueBuffer: buffer %p is queued or its result not retrieved",
                          handle);
        buffer.state = Buffer::Queued;
        buffer.context = context;
        m_queue.push_back(&buffer);
    }
    // Tells the engine after the lock is released, so that it can take the buffer at once.
    m_device.Camera().Engine().BufferQueued();
}

void StreamGrabber::CancelGrab() {
    CheckFault("IStreamGrabber::CancelGrab", m_device.Scope());
    std::unique_lock lock(m_mutex);
    RequireOpen("CancelGrab");
    CancelQueued(lock);
}

void StreamGrabber::CancelQueued(std::unique_lock<slimsync::SlimMutex>& lock) {
    // Waits out a running fill so that its result precedes the Canceled ones. The wait releases
    // m_mutex, which Deliver needs to clear m_filling. The grab stays prepared afterwards.
    m_changed.wait(lock, [this] { return !m_filling; });
    CancelQueuedBuffers(m_queue, m_results);
    // Wakes threads in WaitForResult, as the canceled buffers now count as results.
    m_changed.notify_all();
}

bool StreamGrabber::RetrieveResult(Velto::GrabResult& result) {
    CheckFault("IStreamGrabber::RetrieveResult", m_device.Scope());
    std::lock_guard lock(m_mutex);
    if (m_results.empty())
        return false;
    // The caller may queue the buffer again from here on, so its data has to be used before that.
    // An empty result queue is no error and gives false.
    static_cast<Buffer*>(m_results.front().handle)->state = Buffer::Idle;
    result.Assign(m_results.front());
    m_results.pop_front();
    return true;
}

GenApi::INodeMap* StreamGrabber::GetNodeMap() {
    CheckFault("IStreamGrabber::GetNodeMap", m_device.Scope());
    return m_features.NodeMap();
}

bool StreamGrabber::WaitForResult(uint32_t timeoutMs) const {
    CheckFault("WaitObject::Wait", m_device.Scope());
    std::unique_lock lock(m_mutex);
    // Does not consume the result, so another thread may still retrieve it first. A timeout of 0
    // just reports whether one is there.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_results.empty(); });
}

bool StreamGrabber::HasQueuedBuffer() {
    std::lock_guard lock(m_mutex);
    return !m_queue.empty();
}

bool StreamGrabber::TakeQueuedBuffer(Slot& slot) {
    std::lock_guard lock(m_mutex);
    if (m_queue.empty())
        return false;
    Buffer* buffer = m_queue.front();
    m_queue.pop_front();
    buffer->state = Buffer::Filling;
    // One flag covers the whole grabber, so one buffer is filled at a time. Each successful take
    // must be followed by a Deliver, or CancelGrab waits forever.
    m_filling = true;
    slot = {buffer, buffer->data, buffer->size, buffer->context};
    return true;
}

void StreamGrabber::Deliver(const Velto::GrabResult::Fields& result) {
    std::lock_guard lock(m_mutex);
    static_cast<Buffer*>(result.handle)->state = Buffer::Done;
    m_results.push_back(result);
    m_filling = false;
    // Wakes both kinds of waiter: WaitForResult, which looks for a result, and CancelQueued, which
    // looks for the end of the fill.
    m_changed.notify_all();
}

}  // namespace veltoimpl
