// The GVSP packet size of a stream channel: the largest the device keeps and the path to it carries
// whole. Sizes count the IP and UDP headers, as the device's packet size register does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

namespace veltoimpl {

class UdpSocket;

// What a packet size counts besides the GVSP packet.
inline constexpr uint32_t kIpUdpHeaderBytes = 20 + 8;
// Where the interface tells nothing.
inline constexpr uint32_t kEthernetMtuBytes = 1500;
// What every IPv4 path carries whole.
inline constexpr uint32_t kSmallestPathPacketBytes = 576;

// The MTU of the local interface with this IPv4 address (host byte order), the one the route to
// the device leaves by; kEthernetMtuBytes where the system does not say.
uint32_t InterfaceMtu(uint32_t localAddress);

// The largest size at most `limit` that the device keeps, by halving the range: `keep` writes a size
// and gives what the device then reads back (0 where it refuses the write). A device that rounds
// gives a smaller read-back, which is taken as kept, and larger sizes are tried still: they may be
// rounded to more. Sizes of `smallest` or less are never taken.
// The device holds the result when this returns; 0 when it kept nothing tried. "Kept" may also
// mean that the size's test packet arrived (ConfirmedPacketSize).
inline uint32_t LargestKeptPacketSize(uint32_t limit, uint32_t smallest,
                                      const std::function<uint32_t(uint32_t)>& keep) {
    uint32_t best = 0, held = 0;
    for (uint32_t low = smallest + 1, high = limit, tried = limit; low <= high; tried = low + (high - low + 1) / 2) {
        held = keep(tried);
        if (held > smallest && held <= tried) {
            best = std::max(best, held);
            low = tried + 1;
        } else {
            high = tried - 1;
        }
    }
    if (best != 0 && held != best)
        held = keep(best);
    return best != 0 && held == best ? best : 0;
}

struct PathCheck {
    uint32_t size = 0;
    bool confirmed = false;  // by a test packet; else the size is the kept one, as the device fires none
};

// The largest size up to `kept` (which the device keeps) whose test packet arrives: `fire` asks the
// device for a test packet of a size and gives the size it fired at once that packet arrived (0 where
// none came or the device refused). Where the small one that every path carries does not arrive, the
// device fires none and `kept` stays, unconfirmed. It is asked for first, so that a device that fires
// none costs one wait; the search above it starts at `kept`.
inline PathCheck ConfirmedPacketSize(uint32_t kept, const std::function<uint32_t(uint32_t)>& fire) {
    const uint32_t small = std::min(kept, kSmallestPathPacketBytes);
    const uint32_t arrived = fire(small);
    if (arrived == 0)
        return {kept, false};
    if (small == kept)
        return {arrived, true};
    const uint32_t larger = LargestKeptPacketSize(kept, small, fire);
    return {larger != 0 ? larger : arrived, true};
}

// Whether a test packet of `packetSize` bytes comes from `device` to `stream` within a short wait
// (20 ms); other datagrams on the way are passed over.
bool TestPacketArrives(const UdpSocket& stream, uint32_t device, uint32_t packetSize);

}  // namespace veltoimpl
