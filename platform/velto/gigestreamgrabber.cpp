#include "platform/velto/gigestreamgrabber.h"

#include <algorithm>
#include <cstring>

#include "platform/velto/gigedevice.h"
#include "platform/velto/gigepacketsize.h"
#include "platform/velto/vtlog.h"

namespace velto {

namespace {

constexpr uint8_t FormatLeader = 1, FormatTrailer = 2, FormatPayload = 3;
constexpr size_t GvspHeader = 8;
constexpr size_t LeaderSize = 36;
constexpr uint32_t MaxPacketSize = 16384;
constexpr uint32_t FireTestPacket = 1u << 31;  // of the packet size register
constexpr uint16_t PayloadTypeImage = 0x0001;
// Large enough for several frames at line rate while the receiving thread is held up.
constexpr int ReceiveBufferBytes = 32 * 1024 * 1024;

uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t get32(const uint8_t* p) {
    return uint32_t(get16(p)) << 16 | get16(p + 2);
}

}  // namespace

GigeStreamGrabber::GigeStreamGrabber(GigeDevice& device) : m_device(device) {
    addBufferFeatures(m_features);
    m_features.addInteger({.name = "PacketSize",
                           .text = {.displayName = {},
                                    .description = "GVSP packet size the device is asked to send, in bytes with "
                                                   "IP and UDP headers; 0 asks for the largest that arrives whole.",
                                    .toolTip = {}},
                           .value = 0,
                           .min = 0,
                           .max = MaxPacketSize});
}

GigeStreamGrabber::~GigeStreamGrabber() {
    shutdown();
}

bool GigeStreamGrabber::GrabberWaitObject::Wait(uint32_t timeoutMs) const {
    std::unique_lock lock(m_grabber.m_mutex);
    return m_grabber.m_resultsChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                               [&] { return !m_grabber.m_results.empty(); });
}

void GigeStreamGrabber::Open() {
    m_device.requireStreamAccess();
    // PayloadSize of the camera's own map, read before the grabber's lock.
    GenApi::CIntegerPtr payload = m_device.GetNodeMap()->GetNode("PayloadSize");
    const int64_t payloadSize = GenApi::IsReadable(payload) ? payload->GetValue() : 0;
    std::lock_guard lock(m_mutex);
    if (m_open)
        GENICAM_THROW(LogicalErrorException, "The stream grabber of %s is open already",
                      m_device.GetDeviceInfo().GetFullName().c_str());
    m_features.setInteger("MaxBufferSize", payloadSize);
    m_open = true;
}

bool GigeStreamGrabber::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

void GigeStreamGrabber::shutdown() {
    std::unique_lock lock(m_mutex);
    if (!m_open)
        return;
    stopReceiving(lock);
    cancelAll();
    m_results.clear();
    m_prepared = false;
    m_buffers.clear();
    m_open = false;
}

GigeStreamGrabber::Buffer& GigeStreamGrabber::bufferOf(Velto::StreamBufferHandle handle) {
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
    const int64_t maxSize = m_features.getInteger("MaxBufferSize");
    if (maxSize > 0 && int64_t(bufferSize) > maxSize)
        GENICAM_THROW(InvalidArgumentException, "RegisterBuffer: %zu bytes exceed MaxBufferSize (%lld)", bufferSize,
                      static_cast<long long>(maxSize));
    if (int64_t(m_buffers.size()) >= m_features.getInteger("MaxNumBuffer"))
        GENICAM_THROW(InvalidArgumentException, "RegisterBuffer: MaxNumBuffer buffers are registered already");
    m_buffers.push_back(std::make_unique<Buffer>(Buffer{static_cast<uint8_t*>(buffer), bufferSize}));
    return m_buffers.back().get();
}

void* GigeStreamGrabber::DeregisterBuffer(Velto::StreamBufferHandle handle) {
    std::lock_guard lock(m_mutex);
    Buffer& buffer = bufferOf(handle);
    if (buffer.state != Buffer::Idle)
        GENICAM_THROW(LogicalErrorException, "DeregisterBuffer: the buffer is queued or its result not retrieved");
    void* data = buffer.data;
    m_buffers.erase(
        std::find_if(m_buffers.begin(), m_buffers.end(), [&](const auto& b) { return b.get() == &buffer; }));
    return data;
}

void GigeStreamGrabber::PrepareGrab() {
    m_device.requireStreamAccess();
    GvcpClient& client = m_device.client();
    auto socket = std::make_unique<UdpSocket>();
    socket->setReceiveBuffer(ReceiveBufferBytes);
    const uint32_t localAddress = client.localAddress();
    // The destination before the size: the device's test packets go there.
    client.writeRegister(gvcp::StreamDestination0, localAddress);
    client.writeRegister(gvcp::StreamPort0, socket->localPort());
    const int64_t requested = m_features.getInteger("PacketSize");
    if (requested > 0)
        client.writeRegister(gvcp::StreamPacketSize0, uint32_t(requested));
    else
        negotiatePacketSize(client, *socket, localAddress);
    // The device may round the size; what it reads back is what it sends.
    const uint32_t packetSize = client.readRegister(gvcp::StreamPacketSize0) & 0xFFFF;
    if (packetSize <= IpUdpHeaders + GvspHeader)
        GENICAM_THROW(RuntimeException, "The device streams packets of %u bytes", packetSize);
    const bool resend = (client.readRegister(gvcp::Capability) & gvcp::CapabilityPacketResend) != 0;

    std::unique_lock lock(m_mutex);
    if (!m_open)
        GENICAM_THROW(LogicalErrorException, "PrepareGrab: the stream grabber is not open");
    m_packetPayload = packetSize - IpUdpHeaders - GvspHeader;
    m_resend = resend;
    m_socket = std::move(socket);
    m_stop = false;
    m_blocks.clear();
    m_prepared = true;
    m_features.setAccessMode("MaxBufferSize", GenApi::RO);
    m_features.setAccessMode("MaxNumBuffer", GenApi::RO);
    m_receiver = std::thread([this] { receiveLoop(); });
}

void GigeStreamGrabber::negotiatePacketSize(GvcpClient& client, const UdpSocket& stream, uint32_t localAddress) {
    // The flags beside the size (do not fragment, pixel byte order) stay; the register is never left
    // firing test packets.
    const uint32_t before = client.readRegister(gvcp::StreamPacketSize0) & ~FireTestPacket;
    const uint32_t flags = before & 0xFFFF0000;
    // The size the device holds after the write; 0 where it refuses it.
    const auto write = [&](uint32_t value) -> uint32_t {
        try {
            client.writeRegister(gvcp::StreamPacketSize0, value);
        } catch (const GenICam::RuntimeException&) {
            return 0;
        }
        return client.readRegister(gvcp::StreamPacketSize0) & 0xFFFF;
    };
    const uint32_t limit = std::min(InterfaceMtu(localAddress), MaxPacketSize);
    const uint32_t kept =
        LargestKeptPacketSize(limit, IpUdpHeaders + GvspHeader, [&](uint32_t size) { return write(flags | size); });
    const char* const name = m_device.GetDeviceInfo().GetFullName().c_str();
    const vtlog::CatID category = vtlog::LogGetCatID("velto.GigE");
    if (kept == 0) {
        client.writeRegister(gvcp::StreamPacketSize0, before);
        vtlog::LogTrace(category, 128, "%s: packets of %u bytes, as it had them: it keeps none of the sizes tried",
                        name, before & 0xFFFF);
        return;
    }
    const PathCheck path = ConfirmedPacketSize(kept, [&](uint32_t size) -> uint32_t {
        const uint32_t held = write(flags | FireTestPacket | size);
        return held != 0 && TestPacketArrives(stream, client.deviceAddress(), held) ? held : 0;
    });
    client.writeRegister(gvcp::StreamPacketSize0, flags | path.size);
    vtlog::LogTrace(category, 128, "%s: packets of %u bytes (its interface carries %u), %s", name, path.size, limit,
                    path.confirmed ? "confirmed by a test packet" : "unconfirmed: the device fires no test packets");
}

void GigeStreamGrabber::stopReceiving(std::unique_lock<slimsync::SlimMutex>& lock) {
    m_stop = true;
    std::thread receiver = std::move(m_receiver);
    lock.unlock();
    if (receiver.joinable())
        receiver.join();
    if (m_socket && !m_device.IsRemoved()) {
        try {
            m_device.client().writeRegister(gvcp::StreamPort0, 0);  // the device stops sending to us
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
    stopReceiving(lock);
    cancelAll();
    m_results.clear();
    for (const auto& buffer : m_buffers)
        buffer->state = Buffer::Idle;
    m_prepared = false;
    m_features.setAccessMode("MaxBufferSize", GenApi::RW);
    m_features.setAccessMode("MaxNumBuffer", GenApi::RW);
}

void GigeStreamGrabber::QueueBuffer(Velto::StreamBufferHandle handle, const void* context) {
    std::lock_guard lock(m_mutex);
    if (!m_prepared)
        GENICAM_THROW(LogicalErrorException, "QueueBuffer: no grab is prepared");
    Buffer& buffer = bufferOf(handle);
    if (buffer.state != Buffer::Idle)
        GENICAM_THROW(LogicalErrorException, "QueueBuffer: the buffer is queued already or its result not retrieved");
    buffer.state = Buffer::Queued;
    buffer.context = context;
    m_queue.push_back(&buffer);
}

void GigeStreamGrabber::cancelAll() {
    for (Block& block : m_blocks)
        complete(block, Velto::Canceled, nullptr);
    m_blocks.clear();
    cancelQueuedBuffers(m_queue, m_results);
    m_resultsChanged.notify_all();
}

void GigeStreamGrabber::CancelGrab() {
    std::lock_guard lock(m_mutex);
    cancelAll();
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

void GigeStreamGrabber::deviceLost() {
    std::lock_guard lock(m_mutex);
    for (Block& block : m_blocks)
        complete(block, Velto::Failed, "The device has been removed");
    m_blocks.clear();
}

// ---- Receiving ----------------------------------------------------------------------------------

void GigeStreamGrabber::receiveLoop() {
    // Packets wait only in the socket's buffer: the receiver goes ahead of ordinary work.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    std::vector<uint8_t> packet;
    for (;;) {
        uint32_t from = 0;
        // Short waits, so that a block whose packets stopped is decided in time.
        const size_t size = m_socket->receive(packet, from, 10);
        std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
        if (size > 0 && from == m_device.client().deviceAddress())
            onPacket(packet.data(), size);
        // Time-outs count only once the socket is drained: a receiver that was held up finds the
        // packets it missed waiting, and its blocks are not incomplete for that.
        if (size == 0)
            checkBlocks(std::chrono::steady_clock::now());
    }
}

namespace {

constexpr const char* Incomplete = "The frame is incomplete: packets are missing";

}  // namespace

void GigeStreamGrabber::onPacket(const uint8_t* packet, size_t size) {
    if (size < GvspHeader || (packet[4] & 0x80) != 0)  // extended ids are not asked for
        return;
    const uint16_t blockId = get16(packet + 2);
    const uint8_t format = packet[4] & 0x0F;
    const uint32_t packetId = get32(packet + 4) & 0xFFFFFF;
    const uint8_t* data = packet + GvspHeader;
    const size_t length = size - GvspHeader;
    if (blockId == 0)
        return;
    const auto block = std::find_if(m_blocks.begin(), m_blocks.end(), [&](const Block& b) { return b.id == blockId; });
    if (format == FormatLeader) {
        if (block == m_blocks.end())  // else a resent or duplicated leader
            onLeader(blockId, data, length);
        return;
    }
    if (block == m_blocks.end())
        return;  // a late packet of a block already decided
    const auto now = std::chrono::steady_clock::now();
    block->deadline = now + BlockTimeout;
    if (format == FormatTrailer) {
        block->trailer = true;
    } else if (format == FormatPayload && packetId >= 1 && packetId <= block->packets) {
        if (block->received[packetId - 1])
            return;  // duplicate
        block->received[packetId - 1] = true;
        ++block->receivedCount;
        if (block->buffer) {
            const size_t offset = size_t(packetId - 1) * m_packetPayload;
            if (offset + length > block->buffer->size || length > m_packetPayload)
                block->overflow = true;
            else {
                std::memcpy(block->buffer->data + offset, data, length);
                block->end = std::max(block->end, offset + length);
            }
        }
    }
    if (block->receivedCount == block->packets && block->trailer) {
        complete(*block, block->overflow ? Velto::Failed : Velto::Grabbed,
                 block->overflow ? "The frame is larger than the buffer" : nullptr);
        m_blocks.erase(block);
    } else if (format == FormatTrailer) {
        askResend(*block, now);
    }
}

void GigeStreamGrabber::onLeader(uint16_t blockId, const uint8_t* data, size_t length) {
    const auto now = std::chrono::steady_clock::now();
    // The blocks before this one have had all their packets sent: those still missing some ask
    // for them, or are incomplete when the device cannot resend.
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (it->resendAsked || askResend(*it, now)) {
            ++it;
            continue;
        }
        complete(*it, Velto::Failed, Incomplete);
        it = m_blocks.erase(it);
    }
    if (m_blocks.size() == MaxBlocksInFlight) {
        complete(m_blocks.front(), Velto::Failed, Incomplete);
        m_blocks.pop_front();
    }
    if (length < LeaderSize || get16(data + 2) != PayloadTypeImage)
        return;
    Block block;
    block.id = blockId;
    block.fields.timeStamp = uint64_t(get32(data + 4)) << 32 | get32(data + 8);
    block.fields.pixelType = Velto::EPixelType(get32(data + 12));
    block.fields.sizeX = get32(data + 16);
    block.fields.sizeY = get32(data + 20);
    block.fields.paddingX = get16(data + 32);
    const uint64_t bits = (uint64_t(block.fields.pixelType) >> 16) & 0xFF;
    const uint64_t bytes = (uint64_t(block.fields.sizeX) + block.fields.paddingX) * block.fields.sizeY * bits / 8;
    block.packets = uint32_t(std::min<uint64_t>((bytes + m_packetPayload - 1) / m_packetPayload, 0xFFFFFF));
    block.received.assign(block.packets, false);
    block.deadline = now + BlockTimeout;
    block.fields.frameNumber = ++m_frameNumber;
    if (!m_queue.empty()) {
        block.buffer = m_queue.front();
        m_queue.pop_front();
        block.buffer->state = Buffer::Filling;
    }
    m_blocks.push_back(std::move(block));
}

bool GigeStreamGrabber::askResend(Block& block, std::chrono::steady_clock::time_point now) {
    if (!m_resend || block.resendAsked || !block.buffer)
        return false;
    block.resendAsked = true;
    // Each run of missing packets in one request.
    for (uint32_t first = 0; first < block.packets;) {
        if (block.received[first]) {
            ++first;
            continue;
        }
        uint32_t last = first;
        while (last + 1 < block.packets && !block.received[last + 1])
            ++last;
        m_device.client().requestResend(block.id, first + 1, last + 1);
        first = last + 1;
    }
    if (!block.trailer)
        m_device.client().requestResend(block.id, block.packets + 1, block.packets + 1);
    block.deadline = now + BlockTimeout;
    return true;
}

void GigeStreamGrabber::checkBlocks(std::chrono::steady_clock::time_point now) {
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (now < it->deadline || askResend(*it, now)) {
            ++it;
            continue;
        }
        complete(*it, Velto::Failed, Incomplete);
        it = m_blocks.erase(it);
    }
}

void GigeStreamGrabber::complete(Block& block, Velto::EGrabStatus status, const char* error) {
    if (!block.buffer)
        return;
    Velto::GrabResult::Fields fields = block.fields;
    fields.handle = block.buffer;
    fields.buffer = block.buffer->data;
    fields.context = block.buffer->context;
    fields.status = status;
    fields.payloadSize = block.end;
    if (error) {
        fields.errorCode = 1;
        fields.errorDescription = error;
    }
    block.buffer->state = Buffer::Done;
    m_results.push_back(fields);
    m_resultsChanged.notify_all();
}

}  // namespace velto
