// Stream grabber 0 of a GigE Vision device: GVSP received on a socket of our own and reassembled
// into the registered buffers (leader, payload packets at (packet id - 1) x packet payload, trailer).
// Where the device can resend, a block with packets missing is asked for them once (as soon as its
// trailer or the next block's leader shows the gap) and waits for them beside the newer blocks;
// a block still missing packets is handed over as Failed ("incomplete").
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/genicam/nodemapbuilder.h"
#include "platform/slimsync/slimsync.h"
#include "platform/velto/gvcp.h"
#include "platform/velto/streambuffers.h"
#include "platform/velto/velto.h"

namespace velto {

class GigeDevice;

class GigeStreamGrabber final : public Velto::IStreamGrabber {
public:
    explicit GigeStreamGrabber(GigeDevice& device);
    ~GigeStreamGrabber() override;

    void Open() override;
    void Close() override { shutdown(); }
    bool IsOpen() const override;
    Velto::StreamBufferHandle RegisterBuffer(void* buffer, size_t bufferSize) override;
    void* DeregisterBuffer(Velto::StreamBufferHandle handle) override;
    void PrepareGrab() override;
    void FinishGrab() override;
    void QueueBuffer(Velto::StreamBufferHandle handle, const void* context) override;
    void CancelGrab() override;
    bool RetrieveResult(Velto::GrabResult& result) override;
    const Velto::WaitObject& GetWaitObject() const override { return m_waitObject; }
    GenApi::INodeMap* GetNodeMap() override { return m_features.nodeMap(); }

    void shutdown();
    // The camera is gone: the block being filled is handed over as failed.
    void deviceLost();

    // How long a block may go without packets before it is decided, and the wait after a resend
    // request.
    static constexpr std::chrono::milliseconds BlockTimeout{100};
    static constexpr size_t MaxBlocksInFlight = 4;

private:
    using Buffer = StreamBuffer;

    // The block being received.
    struct Block {
        uint16_t id = 0;
        Buffer* buffer = nullptr;  // null: no buffer was queued, the block is dropped
        Velto::GrabResult::Fields fields;
        uint32_t packets = 0;  // payload packets the leader's image needs
        std::vector<bool> received;
        uint32_t receivedCount = 0;
        size_t end = 0;  // highest byte written + 1
        bool overflow = false;
        bool trailer = false;
        bool resendAsked = false;
        std::chrono::steady_clock::time_point deadline;
    };

    class GrabberWaitObject final : public Velto::WaitObject {
    public:
        explicit GrabberWaitObject(const GigeStreamGrabber& grabber) : m_grabber(grabber) {}
        bool Wait(uint32_t timeoutMs) const override;

    private:
        const GigeStreamGrabber& m_grabber;
    };

    // With no size set: the largest the device keeps and the path to it carries, written to it; the
    // path is asked with test packets to `stream` where the device fires them.
    void negotiatePacketSize(GvcpClient& client, const UdpSocket& stream, uint32_t localAddress);
    void receiveLoop();
    // Under m_mutex.
    void onPacket(const uint8_t* packet, size_t size);
    void onLeader(uint16_t blockId, const uint8_t* data, size_t size);
    void checkBlocks(std::chrono::steady_clock::time_point now);
    // Asks for the block's missing packets; false when the device cannot resend or was asked once.
    bool askResend(Block& block, std::chrono::steady_clock::time_point now);
    // Hands the block's buffer over (if it has one); the caller drops the block.
    void complete(Block& block, Velto::EGrabStatus status, const char* error);
    Buffer& bufferOf(Velto::StreamBufferHandle handle);
    void stopReceiving(std::unique_lock<slimsync::SlimMutex>& lock);
    void cancelAll();

    GigeDevice& m_device;
    GenApi::CNodeMapBuilder m_features{"StreamGrabber"};
    GrabberWaitObject m_waitObject{*this};

    // Slim: taken for every packet by the receiver, and waited on for every frame.
    mutable slimsync::SlimMutex m_mutex;
    mutable slimsync::SlimCondition m_resultsChanged;
    bool m_open = false;
    bool m_prepared = false;
    bool m_resend = false;  // the device can resend packets
    size_t m_packetPayload = 0;
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    std::deque<Buffer*> m_queue;
    std::deque<Velto::GrabResult::Fields> m_results;
    std::deque<Block> m_blocks;  // in flight, oldest first
    uint64_t m_frameNumber = 0;

    std::unique_ptr<UdpSocket> m_socket;
    bool m_stop = false;
    std::thread m_receiver;
};

}  // namespace velto
