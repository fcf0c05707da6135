/*
 * Turns stream packets into frames through a short queue of blocks in flight. A leader opens a
 * block and takes a buffer from the sink, payload packets are copied to the place their id gives,
 * and a block that has its packets and its trailer is decided at once. Gaps come to light when a
 * trailer arrives early, when another leader arrives, or when OnIdle finds a deadline passed.
 * OnIdle must therefore be called while the stream is quiet, or the last unfinished block would
 * stay open.
 */
#include "platform/velto/gvspassembler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veltoimpl {

namespace {

constexpr uint8_t kFormatLeader = 1, kFormatTrailer = 2, kFormatPayload = 3;
constexpr size_t kGvspHeaderBytes = 8;
constexpr size_t kLeaderBytes = 36;
constexpr uint16_t kPayloadTypeImage = 0x0001;
constexpr uint32_t kMaxPackets = 0xFFFFFF;  // what a 24-bit packet id counts

uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(Get16(p)) << 16 | Get16(p + 2);
}

}  // namespace

// A packet payload of 0 is raised to 1, because OnLeader divides by it.
GvspAssembler::GvspAssembler(GvspSink& sink, GvspStatistics& statistics, size_t packetPayload, bool resend,
                             uint32_t deviceAddress, uint16_t sourcePort, size_t largestBuffer)
    : m_sink(sink),
      m_statistics(statistics),
      m_packetPayload(std::max<size_t>(packetPayload, 1)),
      m_resend(resend),
      m_deviceAddress(deviceAddress),
      m_sourcePort(sourcePort),
      m_largestBuffer(largestBuffer) {}

void GvspAssembler::OnPacket(uint32_t fromAddress, uint16_t fromPort, const uint8_t* packet, size_t size,
                             Clock::time_point now) {
    if (fromAddress != m_deviceAddress || (m_sourcePort != 0 && fromPort != m_sourcePort)) {
        ++m_statistics.packetsForeign;
        return;
    }
    // If the port was still 0, this packet fixes it, and from now on other ports count as foreign.
    m_sourcePort = fromPort;
    if (size < kGvspHeaderBytes || (packet[4] & 0x80) != 0)  // extended ids are not asked for
        return;
    const uint16_t blockId = Get16(packet + 2);
    const uint8_t format = packet[4] & 0x0F;
    // The mask drops the format byte that shares this word: 03 00 00 05 is format 3, packet id 5.
    const uint32_t packetId = Get32(packet + 4) & 0xFFFFFF;
    const uint8_t* data = packet + kGvspHeaderBytes;
    const size_t length = size - kGvspHeaderBytes;
    if (blockId == 0)
        return;
    const auto block = std::find_if(m_blocks.begin(), m_blocks.end(), [&](const Block& b) { return b.id == blockId; });
    if (format == kFormatLeader) {
        if (block == m_blocks.end())  // else a resent or duplicated leader
            OnLeader(blockId, data, length, now);
        return;
    }
    if (block == m_blocks.end())
        return;  // a late packet of a block already decided
    // Duplicates also extend the deadline; it measures silence, not the block's age.
    block->deadline = now + kBlockTimeout;
    if (format == kFormatTrailer) {
        block->trailer = true;
    } else if (format == kFormatPayload && packetId >= 1 && packetId <= block->packets) {
        // Packet ids start at 1 and the flags at 0. The range check above keeps the index inside
        // `received`, also when the block expects no packets.
        if (block->received[packetId - 1])
            return;  // duplicate
        block->received[packetId - 1] = true;
        ++block->receivedCount;
        // A late original cannot be told from a resent copy, so either counts here.
        if (block->resendAsked)
            ++m_statistics.packetsResent;
        GvspFrame& frame = block->frame;
        if (frame.target.owner) {
            // With a packet payload of 1400, packet 3 starts at byte 2800.
            const size_t offset = size_t(packetId - 1) * m_packetPayload;
            // A packet longer than the agreed payload would overwrite its neighbour's place, so it
            // is refused even where the buffer has room. It still counts as received, and the
            // block ends as TooLarge.
            if (length > m_packetPayload || offset + length > frame.target.size) {
                block->overflow = true;
            } else {
                std::memcpy(frame.target.data + offset, data, length);
                // Packets may come out of order, so a lower one must not shrink the size.
                frame.payloadSize = std::max(frame.payloadSize, offset + length);
            }
        }
    }
    // Either a payload packet or the trailer can be the one that completes the block, since resent
    // packets follow the trailer. The erase invalidates `block`, so nothing may use it afterwards.
    if (block->receivedCount == block->packets && block->trailer) {
        Decide(*block);
        m_blocks.erase(block);
    } else if (format == kFormatTrailer) {
        // The result is not needed: a block that cannot be asked for stays until the next leader
        // or its deadline.
        AskResend(*block, now);
    }
}

void GvspAssembler::OnLeader(uint16_t blockId, const uint8_t* data, size_t length, Clock::time_point now) {
    // The blocks before this one have had all their packets sent.
    DecideStale(now, true);
    // The blocks left by DecideStale have all had their resend request. If four still wait, the
    // oldest is given up to make room.
    if (m_blocks.size() == kMaxBlocksInFlight) {
        Decide(m_blocks.front());
        m_blocks.pop_front();
    }
    // Without a block, the later packets of this id are dropped in OnPacket. The older blocks have
    // been dealt with by then all the same.
    if (length < kLeaderBytes || Get16(data + 2) != kPayloadTypeImage)
        return;
    Block block;
    block.id = blockId;
    GvspFrame& frame = block.frame;
    frame.timeStamp = uint64_t(Get32(data + 4)) << 32 | Get32(data + 8);
    frame.pixelType = Get32(data + 12);
    frame.sizeX = Get32(data + 16);
    frame.sizeY = Get32(data + 20);
    frame.paddingX = Get16(data + 32);
    // In floating point: the leader's sizes multiply past 64 bits.
    const double bits = double((frame.pixelType >> 16) & 0xFF);
    // 640 by 480 pixels at 8 bits without padding are 307200 bytes; at 1400 bytes a packet that
    // makes 220 packets.
    const double bytes = (double(frame.sizeX) + frame.paddingX) * double(frame.sizeY) * bits / 8;
    // Counted before a buffer is sought, so a block without one leaves a gap in the delivered
    // frame numbers.
    frame.frameNumber = ++m_frameNumber;
    // A block without a buffer is still tracked, so that its lost packets reach the statistics,
    // but it is neither delivered nor asked for again.
    frame.target = m_sink.TakeBuffer();
    if (!frame.target.owner)
        ++m_statistics.bufferUnderruns;
    // An image larger than the buffer cannot fit: known now, and nothing past the buffer is waited
    // or asked for; the leader's word costs no more than the buffer's size.
    double packets = std::ceil(bytes / double(m_packetPayload));
    // A largest buffer of 0 sets no limit for a block without a buffer. Otherwise 100000 bytes of
    // room at 1400 a packet cap the count at 72.
    if (const size_t room = frame.target.owner ? frame.target.size : m_largestBuffer;
        room != 0 && bytes > double(room)) {
        block.overflow = true;
        packets = std::ceil(double(room) / double(m_packetPayload));
    }
    // Limited before the cast, since converting a double beyond the range of uint32_t is
    // undefined.
    block.packets = uint32_t(std::min(packets, double(kMaxPackets)));
    block.received.assign(block.packets, false);
    block.deadline = now + kBlockTimeout;
    m_blocks.push_back(std::move(block));
}

// True means that the block has a new deadline and must be kept; DecideStale relies on this to
// choose between waiting and deciding.
bool GvspAssembler::AskResend(Block& block, Clock::time_point now) {
    if (!m_resend || block.resendAsked || !block.frame.target.owner)
        return false;
    block.resendAsked = true;
    // Each run of missing packets in one request.
    for (uint32_t first = 0; first < block.packets;) {
        if (block.received[first]) {
            ++first;
            continue;
        }
        // With packets 1, 2 and 5 of 6 received, the requests are 3 to 4 and 6 to 6.
        uint32_t last = first;
        while (last + 1 < block.packets && !block.received[last + 1])
            ++last;
        m_sink.RequestResend(block.id, first + 1, last + 1);
        ++m_statistics.resendRequests;
        first = last + 1;
    }
    // The trailer is asked for as the packet after the last one counted: id 221 after 220 payload
    // packets.
    if (!block.trailer) {
        m_sink.RequestResend(block.id, block.packets + 1, block.packets + 1);
        ++m_statistics.resendRequests;
    }
    block.deadline = now + kBlockTimeout;
    return true;
}

// Settles the outcome but leaves the block in m_blocks; the caller removes it.
void GvspAssembler::Decide(Block& block) {
    // A missing trailer counts as one packet, so a block with all its payload but no trailer is
    // still Incomplete.
    const uint64_t missing = uint64_t(block.packets - block.receivedCount) + (block.trailer ? 0 : 1);
    m_statistics.packetsMissing += missing;
    GvspFrame& frame = block.frame;
    if (!frame.target.owner)
        return;
    frame.outcome = block.overflow ? GvspFrame::TooLarge : missing ? GvspFrame::Incomplete : GvspFrame::Whole;
    ++(frame.outcome == GvspFrame::Whole ? m_statistics.framesCompleted : m_statistics.framesIncomplete);
    m_sink.Deliver(frame);
}

void GvspAssembler::DecideStale(Clock::time_point now, bool gapShown) {
    // Those still missing packets ask for them, or are incomplete when the device cannot resend or
    // was asked already.
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        // After a new leader, blocks already asked for keep waiting, whatever their deadline. On
        // idle only the deadline counts: the first time it passes, the block is asked for if
        // possible and gets another 100 ms; the second time it is decided.
        const bool waiting = gapShown ? it->resendAsked : now < it->deadline;
        if (waiting || AskResend(*it, now)) {
            ++it;
            continue;
        }
        Decide(*it);
        it = m_blocks.erase(it);
    }
}

void GvspAssembler::OnIdle(Clock::time_point now) {
    DecideStale(now, false);
}

// For taking the lent buffers back. The sink and the statistics are not told, and the frames keep
// their default outcome Whole, which says nothing about their data.
std::vector<GvspFrame> GvspAssembler::Abandon() {
    std::vector<GvspFrame> frames;
    for (Block& block : m_blocks)
        if (block.frame.target.owner)
            frames.push_back(block.frame);
    m_blocks.clear();
    return frames;
}

}  // namespace veltoimpl
