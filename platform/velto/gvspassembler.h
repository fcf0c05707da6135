// GVSP reassembly without sockets: packets of one stream channel, as they arrive, become frames in
// the owner's buffers (leader, payload packets at (packet id - 1) x packet payload, trailer).
// Packets count only from the device's address and the stream's source port (given, or else the
// port of the first packet from that address); others are counted and dropped. Where the device
// can resend, a block with packets missing asks for them once (as soon as its trailer or the next
// block's leader shows the gap) and waits for them beside the newer blocks; a block still missing
// packets is handed over incomplete.
//
// One thread at a time uses an assembler; its statistics may be read from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

namespace veltoimpl {

// What a stream lost and why, since it was prepared.
struct GvspStatistics {
    std::atomic<uint64_t> framesCompleted{0};   // handed over whole
    std::atomic<uint64_t> framesIncomplete{0};  // handed over with packets missing, or too large
    std::atomic<uint64_t> packetsMissing{0};    // of decided blocks, never received
    std::atomic<uint64_t> packetsResent{0};     // received after they were asked for again
    std::atomic<uint64_t> resendRequests{0};    // each run of missing packets asked for
    std::atomic<uint64_t> packetsForeign{0};    // from another address or port than the stream's
    std::atomic<uint64_t> bufferUnderruns{0};   // blocks dropped because no buffer was queued

    void Clear() {
        for (std::atomic<uint64_t>* count : {&framesCompleted, &framesIncomplete, &packetsMissing, &packetsResent,
                                             &resendRequests, &packetsForeign, &bufferUnderruns})
            count->store(0);
    }
};

// A buffer the owner lends to a block; owner null: none is queued.
struct GvspTarget {
    uint8_t* data = nullptr;
    size_t size = 0;
    void* owner = nullptr;
};

struct GvspFrame {
    enum Outcome { Whole, Incomplete, TooLarge };
    GvspTarget target;
    Outcome outcome = Whole;
    uint64_t timeStamp = 0;
    uint32_t pixelType = 0;
    uint32_t sizeX = 0;
    uint32_t sizeY = 0;
    uint32_t paddingX = 0;
    uint64_t frameNumber = 0;
    size_t payloadSize = 0;  // highest byte written + 1
};

class GvspSink {
public:
    // The next queued buffer for a new block.
    virtual GvspTarget TakeBuffer() = 0;
    virtual void Deliver(const GvspFrame& frame) = 0;
    // Asks the device for packets first..last of the block again.
    virtual void RequestResend(uint16_t blockId, uint32_t firstPacket, uint32_t lastPacket) = 0;

protected:
    ~GvspSink() = default;
};

class GvspAssembler {
public:
    using Clock = std::chrono::steady_clock;
    // How long a block may go without packets before it is decided, and the wait after a resend
    // request.
    static constexpr std::chrono::milliseconds kBlockTimeout{100};
    static constexpr size_t kMaxBlocksInFlight = 4;

    // `sourcePort` 0: the first packet from `deviceAddress` names the port. `largestBuffer` (0:
    // unknown) bounds what a block without a buffer keeps track of.
    GvspAssembler(GvspSink& sink, GvspStatistics& statistics, size_t packetPayload, bool resend, uint32_t deviceAddress,
                  uint16_t sourcePort, size_t largestBuffer);

    void OnPacket(uint32_t fromAddress, uint16_t fromPort, const uint8_t* packet, size_t size, Clock::time_point now);
    // Decides the blocks whose time is up; for when no packet is waiting.
    void OnIdle(Clock::time_point now);
    // The blocks in flight that have a buffer, handed back undecided, oldest first.
    std::vector<GvspFrame> Abandon();

private:
    struct Block {
        uint16_t id = 0;
        GvspFrame frame;
        uint32_t packets = 0;  // payload packets the leader's image needs
        std::vector<bool> received;
        uint32_t receivedCount = 0;
        bool overflow = false;
        bool trailer = false;
        bool resendAsked = false;
        Clock::time_point deadline;
    };

    void OnLeader(uint16_t blockId, const uint8_t* data, size_t size, Clock::time_point now);
    // Asks for the block's missing packets; false when the device cannot resend or was asked once.
    bool AskResend(Block& block, Clock::time_point now);
    void Decide(Block& block);
    // Decides the blocks that cannot be completed any more, then drops them.
    void DecideStale(Clock::time_point now, bool gapShown);

    GvspSink& m_sink;
    GvspStatistics& m_statistics;
    const size_t m_packetPayload;
    const bool m_resend;
    const uint32_t m_deviceAddress;
    uint16_t m_sourcePort;
    const size_t m_largestBuffer;
    std::deque<Block> m_blocks;  // in flight, oldest first
    uint64_t m_frameNumber = 0;
};

}  // namespace veltoimpl
