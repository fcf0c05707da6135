#include "platform/velto/gigestreamgrabber.h"

#include <algorithm>
#include <cstring>

#include "platform/velto/gigedevice.h"
#include "platform/velto/gigepacketsize.h"
#include "platform/velto/vtlog.h"

namespace veltoimpl {

namespace {

constexpr size_t kGvspHeaderBytes = 8;
constexpr uint32_t kMaxPacketBytes = 16384;
constexpr uint32_t kFireTestPacket = 1u << 31;  // of the packet size register
// Large enough for several frames at line rate while the receiving thread is held up.
constexpr int kReceiveBufferBytes = 32 * 1024 * 1024;

constexpr const char* kIncompleteError = "The frame is incomplete: packets are missing";
constexpr const char* kTooLargeError = "The frame is larger than the buffer";

}  // namespace

GigeStreamGrabber::GigeStreamGrabber(GigeDevice& device) : m_device(device) {
    AddBufferFeatures(m_features);
    m_features.AddInteger({.name = "PacketSize",
                           .text = {.displayName = {},
                                    .description = "GVSP packet size the device is asked to send, in bytes with "
                                                   "IP and UDP headers; 0 asks for the largest that arrives whole.",
                                    .toolTip = {}},
                           .value = 0,
                           .min = 0,
                           .max = kMaxPacketBytes});
    AddStatisticsFeatures();
}

void GigeStreamGrabber::AddStatisticsFeatures() {
    m_features.AddCategory({.name = "Stream",
                            .text = {.displayName = {},
                                     .description = "What the stream received and lost since its grab was prepared.",
                                     .toolTip = {}}});
    const struct {
        const char* name;
        const char* description;
        const std::atomic<uint64_t>& count;
    } counters[] = {
        {"StreamDeliveredFrameCount", "Frames handed over whole.", m_statistics.framesCompleted},
        {"StreamIncompleteFrameCount", "Frames handed over with packets missing, or larger than their buffer.",
         m_statistics.framesIncomplete},
        {"StreamMissedPacketCount", "Packets that never arrived, after any resend.", m_statistics.packetsMissing},
        {"StreamResentPacketCount", "Packets that arrived after they were asked for again.",
         m_statistics.packetsResent},
        {"StreamResendRequestCount", "Requests to the device to send packets again.", m_statistics.resendRequests},
        {"StreamForeignPacketCount", "Packets from another sender than the device's stream channel, dropped.",
         m_statistics.packetsForeign},
        {"StreamBufferUnderrunCount", "Frames dropped because no buffer was queued.", m_statistics.bufferUnderruns},
    };
    for (const auto& counter : counters) {
        const std::atomic<uint64_t>& count = counter.count;
        m_features.AddInteger({.name = counter.name,
                               .category = "Stream",
                               .accessMode = GenApi::RO,
                               .text = {.displayName = {}, .description = counter.description, .toolTip = {}},
                               .read = [&count] { return int64_t(count.load(std::memory_order_relaxed)); },
                               .cached = false});
    }
}

GigeStreamGrabber::~GigeStreamGrabber() {
    Shutdown();
}

bool GigeStreamGrabber::GrabberWaitObject::Wait(uint32_t timeoutMs) const {
    std::unique_lock lock(m_grabber.m_mutex);
    return m_grabber.m_resultsChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                               [&] { return !m_grabber.m_results.empty(); });
}

void GigeStreamGrabber::Open() {
    m_device.RequireStreamAccess();
    // PayloadSize of the camera's own map, read before the grabber's lock.
    GenApi::CIntegerPtr payload = m_device.GetNodeMap()->GetNode("PayloadSize");
    const int64_t payloadSize = GenApi::IsReadable(payload) ? payload->GetValue() : 0;
    std::lock_guard lock(m_mutex);
    if (m_open)
        GENICAM_THROW(LogicalErrorException, "The stream grabber of %s is open already",
                      m_device.GetDeviceInfo().GetFullName().c_str());
    m_features.SetInteger("MaxBufferSize", payloadSize);
    m_open = true;
}

bool GigeStreamGrabber::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

void GigeStreamGrabber::Shutdown() {
    std::unique_lock lock(m_mutex);
    if (!m_open)
        return;
    StopReceiving(lock);
    CancelAll(lock);
    m_assembler.reset();
    m_results.clear();
    m_prepared = false;
    m_buffers.clear();
    m_open = false;
}

GigeStreamGrabber::Buffer& GigeStreamGrabber::BufferOf(Velto::StreamBufferHandle handle) {
    for (const auto& buffer : m_buffers)
        if (buffer.get() == handle)
            return *buffer;
    GENICAM_THROW(LogicalErrorException, "%p is no buffer registered with this stream grabber", handle);
}

Velto::StreamBufferHandle GigeStreamGrabber::RegisterBuffer(void* buffer, size_t bufferSize) {
    std::lock_guard lock(m_mutex);
    if (!m_open)
        GENICAM_THROW(LogicalErrorException, "RegisterBuffer: the stream grabber is not open");
    if (!buffer || bufferSize == 0)
        GENICAM_THROW(InvalidArgumentException, "RegisterBuffer: no buffer");
    const int64_t maxSize = m_features.GetInteger("MaxBufferSize");
    if (maxSize > 0 && int64_t(bufferSize) > maxSize)
        GENICAM_THROW(InvalidArgumentException, "RegisterBuffer: %zu bytes exceed MaxBufferSize (%lld)", bufferSize,
                      static_cast<long long>(maxSize));
    if (int64_t(m_buffers.size()) >= m_features.GetInteger("MaxNumBuffer"))
        GENICAM_THROW(InvalidArgumentException, "RegisterBuffer: MaxNumBuffer buffers are registered already");
    m_buffers.push_back(std::make_unique<Buffer>(Buffer{static_cast<uint8_t*>(buffer), bufferSize}));
    return m_buffers.back().get();
}

void* GigeStreamGrabber::DeregisterBuffer(Velto::StreamBufferHandle handle) {
    std::lock_guard lock(m_mutex);
    Buffer& buffer = BufferOf(handle);
    if (buffer.state != Buffer::Idle)
        GENICAM_THROW(LogicalErrorException, "DeregisterBuffer: the buffer is queued or its result not retrieved");
    void* data = buffer.data;
    m_buffers.erase(
        std::find_if(m_buffers.begin(), m_buffers.end(), [&](const auto& b) { return b.get() == &buffer; }));
    return data;
}

void GigeStreamGrabber::PrepareGrab() {
    m_device.RequireStreamAccess();
    GvcpClient& client = m_device.Client();
    auto socket = std::make_unique<UdpSocket>();
    socket->SetReceiveBuffer(kReceiveBufferBytes);
    const uint32_t localAddress = client.LocalAddress();
    // The destination before the size: the device's test packets go there.
    client.WriteRegister(gvcp::kStreamDestination0, localAddress);
    client.WriteRegister(gvcp::kStreamPort0, socket->LocalPort());
    const int64_t requested = m_features.GetInteger("PacketSize");
    if (requested > 0)
        client.WriteRegister(gvcp::kStreamPacketSize0, uint32_t(requested));
    else
        NegotiatePacketSize(client, *socket, localAddress);
    // The device may round the size; what it reads back is what it sends.
    const uint32_t packetSize = client.ReadRegister(gvcp::kStreamPacketSize0) & 0xFFFF;
    if (packetSize <= kIpUdpHeaderBytes + kGvspHeaderBytes)
        GENICAM_THROW(RuntimeException, "The device streams packets of %u bytes", packetSize);
    const bool resend = (client.ReadRegister(gvcp::kCapability) & gvcp::kCapabilityPacketResend) != 0;
    // The port the device streams from, where it says; else the first packet of the stream names it.
    uint16_t sourcePort = 0;
    try {
        sourcePort = uint16_t(client.ReadRegister(gvcp::kStreamSourcePort0));
    } catch (const GenICam::TimeoutException&) {
        throw;
    } catch (const GenICam::GenericException&) {
        // a device without the register refuses the read
    }

    std::unique_lock lock(m_mutex);
    if (!m_open)
        GENICAM_THROW(LogicalErrorException, "PrepareGrab: the stream grabber is not open");
    m_statistics.Clear();
    m_assembler = std::make_unique<GvspAssembler>(
        static_cast<GvspSink&>(*this), m_statistics, packetSize - kIpUdpHeaderBytes - kGvspHeaderBytes, resend,
        client.DeviceAddress(), sourcePort, size_t(m_features.GetInteger("MaxBufferSize")));
    m_socket = std::move(socket);
    m_stop = false;
    m_receiving = true;
    m_prepared = true;
    m_features.SetAccessMode("MaxBufferSize", GenApi::RO);
    m_features.SetAccessMode("MaxNumBuffer", GenApi::RO);
    m_receiver = std::thread([this] { ReceiveLoop(); });
}

void GigeStreamGrabber::NegotiatePacketSize(GvcpClient& client, const UdpSocket& stream, uint32_t localAddress) {
    // The flags beside the size (do not fragment, pixel byte order) stay; the register is never left
    // firing test packets.
    const uint32_t before = client.ReadRegister(gvcp::kStreamPacketSize0) & ~kFireTestPacket;
    const uint32_t flags = before & 0xFFFF0000;
    // The size the device holds after the write; 0 where it refuses it.
    const auto write = [&](uint32_t value) -> uint32_t {
        try {
            client.WriteRegister(gvcp::kStreamPacketSize0, value);
        } catch (const GenICam::RuntimeException&) {
            return 0;
        }
        return client.ReadRegister(gvcp::kStreamPacketSize0) & 0xFFFF;
    };
    const uint32_t limit = std::min(InterfaceMtu(localAddress), kMaxPacketBytes);
    const uint32_t kept = LargestKeptPacketSize(limit, kIpUdpHeaderBytes + kGvspHeaderBytes,
                                                [&](uint32_t size) { return write(flags | size); });
    const char* const name = m_device.GetDeviceInfo().GetFullName().c_str();
    const vtlog::CatID category = vtlog::LogGetCatID("velto.GigE");
    if (kept == 0) {
        client.WriteRegister(gvcp::kStreamPacketSize0, before);
        vtlog::LogTrace(category, 128, "%s: packets of %u bytes, as it had them: it keeps none of the sizes tried",
                        name, before & 0xFFFF);
        return;
    }
    const PathCheck path = ConfirmedPacketSize(kept, [&](uint32_t size) -> uint32_t {
        const uint32_t held = write(flags | kFireTestPacket | size);
        return held != 0 && TestPacketArrives(stream, client.DeviceAddress(), held) ? held : 0;
    });
    client.WriteRegister(gvcp::kStreamPacketSize0, flags | path.size);
    vtlog::LogTrace(category, 128, "%s: packets of %u bytes (its interface carries %u), %s", name, path.size, limit,
                    path.confirmed ? "confirmed by a test packet" : "unconfirmed: the device fires no test packets");
}

void GigeStreamGrabber::StopReceiving(std::unique_lock<slimsync::SlimMutex>& lock) {
    m_stop = true;
    std::thread receiver = std::move(m_receiver);
    lock.unlock();
    if (receiver.joinable())
        receiver.join();
    if (m_socket && !m_device.IsRemoved()) {
        try {
            m_device.Client().WriteRegister(gvcp::kStreamPort0, 0);  // the device stops sending to us
        } catch (const GenICam::GenericException&) {
        }
    }
    lock.lock();
    m_socket.reset();
}

void GigeStreamGrabber::FinishGrab() {
    std::unique_lock lock(m_mutex);
    if (!m_prepared)
        return;
    StopReceiving(lock);
    CancelAll(lock);
    m_assembler.reset();
    m_results.clear();
    for (const auto& buffer : m_buffers)
        buffer->state = Buffer::Idle;
    m_prepared = false;
    m_features.SetAccessMode("MaxBufferSize", GenApi::RW);
    m_features.SetAccessMode("MaxNumBuffer", GenApi::RW);
}

void GigeStreamGrabber::QueueBuffer(Velto::StreamBufferHandle handle, const void* context) {
    std::lock_guard lock(m_mutex);
    if (!m_prepared)
        GENICAM_THROW(LogicalErrorException, "QueueBuffer: no grab is prepared");
    Buffer& buffer = BufferOf(handle);
    if (buffer.state != Buffer::Idle)
        GENICAM_THROW(LogicalErrorException, "QueueBuffer: the buffer is queued already or its result not retrieved");
    buffer.state = Buffer::Queued;
    buffer.context = context;
    m_queue.push_back(&buffer);
}

void GigeStreamGrabber::CancelAll(std::unique_lock<slimsync::SlimMutex>& lock) {
    AbandonBlocks(lock, Velto::Canceled, nullptr);
    CancelQueuedBuffers(m_queue, m_results);
    m_resultsChanged.notify_all();
}

void GigeStreamGrabber::CancelGrab() {
    std::unique_lock lock(m_mutex);
    CancelAll(lock);
}

bool GigeStreamGrabber::RetrieveResult(Velto::GrabResult& result) {
    std::lock_guard lock(m_mutex);
    if (m_results.empty())
        return false;
    const Velto::GrabResult::Fields fields = m_results.front();
    m_results.pop_front();
    if (fields.handle)
        static_cast<Buffer*>(fields.handle)->state = Buffer::Idle;
    result.Assign(fields);
    return true;
}

void GigeStreamGrabber::DeviceLost() {
    std::unique_lock lock(m_mutex);
    AbandonBlocks(lock, Velto::Failed, "The device has been removed");
}

void GigeStreamGrabber::AbandonBlocks(std::unique_lock<slimsync::SlimMutex>& lock, Velto::EGrabStatus status,
                                      const char* error) {
    // One request at a time; the receiver looks for it between packets, at least every 10 ms.
    m_abandoned.wait(lock, [&] { return !m_abandonAsked || !m_receiving; });
    if (m_receiving) {
        m_abandonStatus = status;
        m_abandonError = error;
        m_abandonAsked = true;
        m_abandoned.wait(lock, [&] { return !m_abandonAsked || !m_receiving; });
        if (!m_abandonAsked)
            return;
        m_abandonAsked = false;  // it stopped first: the blocks are ours now
    }
    if (m_assembler)
        for (const GvspFrame& frame : m_assembler->Abandon())
            Complete(frame, status, error);
}

// ---- Receiving ----------------------------------------------------------------------------------

void GigeStreamGrabber::ReceiveLoop() {
    // Packets wait only in the socket's buffer: the receiver goes ahead of ordinary work.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    std::vector<uint8_t> packet;
    while (!m_stop) {
        if (m_abandonAsked)
            TakeAbandonRequest();
        uint32_t from = 0;
        uint16_t fromPort = 0;
        // Short waits, so that a block whose packets stopped is decided in time.
        const size_t size = m_socket->Receive(packet, from, 10, &fromPort);
        const auto now = GvspAssembler::Clock::now();
        // Time-outs count only once the socket is drained: a receiver that was held up finds the
        // packets it missed waiting, and its blocks are not incomplete for that.
        if (size > 0)
            m_assembler->OnPacket(from, fromPort, packet.data(), size, now);
        else
            m_assembler->OnIdle(now);
    }
    std::lock_guard lock(m_mutex);
    m_receiving = false;
    m_abandoned.notify_all();
}

void GigeStreamGrabber::TakeAbandonRequest() {
    const std::vector<GvspFrame> frames = m_assembler->Abandon();
    std::lock_guard lock(m_mutex);
    for (const GvspFrame& frame : frames)
        Complete(frame, m_abandonStatus, m_abandonError);
    m_abandonAsked = false;
    m_abandoned.notify_all();
}

GvspTarget GigeStreamGrabber::TakeBuffer() {
    std::lock_guard lock(m_mutex);
    if (m_queue.empty())
        return {};
    Buffer* buffer = m_queue.front();
    m_queue.pop_front();
    buffer->state = Buffer::Filling;
    return {buffer->data, buffer->size, buffer};
}

void GigeStreamGrabber::Deliver(const GvspFrame& frame) {
    std::lock_guard lock(m_mutex);
    switch (frame.outcome) {
        case GvspFrame::Whole:
            Complete(frame, Velto::Grabbed, nullptr);
            break;
        case GvspFrame::Incomplete:
            Complete(frame, Velto::Failed, kIncompleteError);
            break;
        case GvspFrame::TooLarge:
            Complete(frame, Velto::Failed, kTooLargeError);
            break;
    }
}

void GigeStreamGrabber::RequestResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket) {
    m_device.Client().RequestResend(blockId, firstPacket, lastPacket);
}

void GigeStreamGrabber::Complete(const GvspFrame& frame, Velto::EGrabStatus status, const char* error) {
    auto* buffer = static_cast<Buffer*>(frame.target.owner);
    Velto::GrabResult::Fields fields;
    fields.handle = buffer;
    fields.buffer = buffer->data;
    fields.context = buffer->context;
    fields.status = status;
    fields.pixelType = Velto::EPixelType(frame.pixelType);
    fields.sizeX = frame.sizeX;
    fields.sizeY = frame.sizeY;
    fields.paddingX = frame.paddingX;
    fields.payloadSize = frame.payloadSize;
    fields.timeStamp = frame.timeStamp;
    fields.frameNumber = frame.frameNumber;
    if (error) {
        fields.errorCode = 1;
        fields.errorDescription = error;
    }
    buffer->state = Buffer::Done;
    m_results.push_back(fields);
    m_resultsChanged.notify_all();
}

}  // namespace veltoimpl
