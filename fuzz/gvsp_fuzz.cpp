// Feeds GvspAssembler arbitrary packet sequences (from the device, from another port), pauses and
// abandons, into three buffers of fuzzed sizes: whatever arrives, every write stays inside the
// buffer it goes to (heap blocks of exactly their sizes), a buffer is handed back at most once per
// loan, and the counts add up.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/velto/gvspassembler.h"

namespace {

// The sender the assembler is told to expect. Foreign packets come from the next address or the
// next port.
constexpr uint32_t kDevice = 0x7F000001;
constexpr uint16_t kStreamPort = 20202;

// Lends out three buffers and aborts when one comes back wrongly. Delivered and abandoned frames
// both pass through GiveBack, so its count covers each return.
class Pool final : public veltoimpl::GvspSink {
public:
    static constexpr size_t kLargest = 1 << 16;

    explicit Pool(FuzzedDataProvider& in) {
        for (auto& buffer : m_buffers) {
            buffer.size = in.ConsumeIntegralInRange<size_t>(1, kLargest);
            buffer.data = std::make_unique<uint8_t[]>(buffer.size);
        }
    }
    // Once all three buffers are lent the target is empty, which makes the assembler face a frame
    // with nowhere to go.
    veltoimpl::GvspTarget TakeBuffer() override {
        for (auto& buffer : m_buffers)
            if (!buffer.lent) {
                buffer.lent = true;
                return {buffer.data.get(), buffer.size, &buffer};
            }
        return {};
    }
    void Deliver(const veltoimpl::GvspFrame& frame) override { GiveBack(frame); }
    // A range must start at 1 or later and not run backwards: 4 to 4 passes, 4 to 3 aborts.
    void RequestResend(uint16_t, uint32_t first, uint32_t last) override {
        if (first == 0 || last < first)
            std::abort();
    }
    void GiveBack(const veltoimpl::GvspFrame& frame) {
        // The owner is the Buffer address TakeBuffer put into the target. Its lent flag is cleared
        // on return, so a second return of the same loan aborts.
        auto* buffer = static_cast<Buffer*>(frame.target.owner);
        if (!buffer || !buffer->lent || frame.payloadSize > buffer->size)
            std::abort();
        buffer->lent = false;
        ++m_handedBack;
    }
    uint64_t HandedBack() const { return m_handedBack; }

private:
    struct Buffer {
        std::unique_ptr<uint8_t[]> data;
        size_t size = 0;
        bool lent = false;
    };
    Buffer m_buffers[3];
    uint64_t m_handedBack = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Pool pool(in);
    veltoimpl::GvspStatistics statistics;
    const size_t packetPayload = in.ConsumeIntegralInRange<size_t>(1, 9000);
    const bool resend = in.ConsumeBool();
    const uint16_t sourcePort = in.ConsumeBool() ? kStreamPort : 0;
    veltoimpl::GvspAssembler assembler(pool, statistics, packetPayload, resend, kDevice, sourcePort, Pool::kLargest);
    // Time is simulated and moves only in the idle step, by up to 300 ms, so a given input replays
    // identically.
    auto now = veltoimpl::GvspAssembler::Clock::time_point();
    uint64_t abandoned = 0;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 7)) {
            case 0:
                now += std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 300));
                assembler.OnIdle(now);
                break;
            case 1:
                // Abandon returns its frames instead of delivering them, so they are given back
                // and counted here.
                for (const veltoimpl::GvspFrame& frame : assembler.Abandon()) {
                    pool.GiveBack(frame);
                    ++abandoned;
                }
                break;
            // Six of the eight values land here, so packets outnumber pauses and abandons.
            default: {
                // Mostly the stream's own packets, now and then another sender's.
                const bool foreign = in.ConsumeIntegralInRange(0, 15) == 0;
                // Lengths run from empty to 64 bytes past the payload size: with 1500, up to 1564.
                const std::vector<uint8_t> packet =
                    in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64 + packetPayload));
                // A foreign packet differs in either address or port, not both, so each check is
                // tested by itself.
                const bool otherAddress = foreign && in.ConsumeBool();
                assembler.OnPacket(otherAddress ? kDevice + 1 : kDevice,
                                   foreign && !otherAddress ? kStreamPort + 1 : kStreamPort, packet.data(),
                                   packet.size(), now);
                break;
            }
        }
    }
    // Frames the assembler still holds when the input ends are on neither side. Two completed, one
    // incomplete and one abandoned frame require exactly four returns.
    if (statistics.framesCompleted + statistics.framesIncomplete + abandoned != pool.HandedBack())
        std::abort();
    return 0;
}
