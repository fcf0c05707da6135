// Stream grabber 0 of a GigE Vision device: GVSP received on a socket of our own by a thread that
// owns the blocks it fills (GvspAssembler) and hands whole frames on; a block still missing
// packets is handed over as Failed ("incomplete"). What the stream lost is counted in its
// "Stream" features.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/genicam/nodemapbuilder.h"
#include "platform/slimsync/slimsync.h"
#include "platform/velto/gvcp.h"
#include "platform/velto/gvspassembler.h"
#include "platform/velto/streambuffers.h"
#include "platform/velto/velto.h"

namespace veltoimpl {

class GigeDevice;

class GigeStreamGrabber final : public Velto::IStreamGrabber, private GvspSink {
public:
    explicit GigeStreamGrabber(GigeDevice& device);
    ~GigeStreamGrabber() override;

    void Open() override;
    void Close() override { Shutdown(); }
    bool IsOpen() const override;
    Velto::StreamBufferHandle RegisterBuffer(void* buffer, size_t bufferSize) override;
    void* DeregisterBuffer(Velto::StreamBufferHandle handle) override;
    void PrepareGrab() override;
    void FinishGrab() override;
    void QueueBuffer(Velto::StreamBufferHandle handle, const void* context) override;
    void CancelGrab() override;
    bool RetrieveResult(Velto::GrabResult& result) override;
    const Velto::WaitObject& GetWaitObject() const override { return m_waitObject; }
    GenApi::INodeMap* GetNodeMap() override { return m_features.NodeMap(); }

    void Shutdown();
    // The camera is gone: the block being filled is handed over as failed.
    void DeviceLost();

private:
    using Buffer = StreamBuffer;

    class GrabberWaitObject final : public Velto::WaitObject {
    public:
        explicit GrabberWaitObject(const GigeStreamGrabber& grabber) : m_grabber(grabber) {}
        bool Wait(uint32_t timeoutMs) const override;

    private:
        const GigeStreamGrabber& m_grabber;
    };

    // With no size set: the largest the device keeps and the path to it carries, written to it; the
    // path is asked with test packets to `stream` where the device fires them.
    void NegotiatePacketSize(GvcpClient& client, const UdpSocket& stream, uint32_t localAddress);
    void AddStatisticsFeatures();
    void ReceiveLoop();
    // GvspSink, on the receiving thread.
    GvspTarget TakeBuffer() override;
    void Deliver(const GvspFrame& frame) override;
    void RequestResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket) override;
    // Under m_mutex: the blocks in flight are handed over with this status, by the receiving thread
    // where it runs (the caller waits for it), else here.
    void AbandonBlocks(std::unique_lock<slimsync::SlimMutex>& lock, Velto::EGrabStatus status, const char* error);
    void TakeAbandonRequest();
    void Complete(const GvspFrame& frame, Velto::EGrabStatus status, const char* error);
    Buffer& BufferOf(Velto::StreamBufferHandle handle);
    void StopReceiving(std::unique_lock<slimsync::SlimMutex>& lock);
    void CancelAll(std::unique_lock<slimsync::SlimMutex>& lock);

    GigeDevice& m_device;
    genapiimpl::CNodeMapBuilder m_features{"StreamGrabber"};
    GrabberWaitObject m_waitObject{*this};

    // Slim: taken for every frame by the receiver and by its consumer.
    mutable slimsync::SlimMutex m_mutex;
    mutable slimsync::SlimCondition m_resultsChanged;
    bool m_open = false;
    bool m_prepared = false;
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    std::deque<Buffer*> m_queue;
    std::deque<Velto::GrabResult::Fields> m_results;

    GvspStatistics m_statistics;
    // The receiving thread's while it runs (m_receiving), else the grabber's under m_mutex.
    std::unique_ptr<GvspAssembler> m_assembler;
    bool m_receiving = false;
    // A request to abandon the blocks in flight, for the receiving thread; under m_mutex but for
    // the receiver's look at m_abandonAsked.
    std::atomic<bool> m_abandonAsked{false};
    Velto::EGrabStatus m_abandonStatus = Velto::Canceled;
    const char* m_abandonError = nullptr;
    slimsync::SlimCondition m_abandoned;

    std::unique_ptr<UdpSocket> m_socket;
    std::atomic<bool> m_stop{false};
    std::thread m_receiver;
};

}  // namespace veltoimpl
