// The GVSP packet size of a stream channel: the largest the device keeps and the path to it carries
// whole. Sizes count the IP and UDP headers, as the device's packet size register does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

namespace velto {

// Where the interface tells nothing.
inline constexpr uint32_t EthernetMtu = 1500;

// The MTU of the local interface with this IPv4 address (host byte order), the one the route to
// the device leaves by; EthernetMtu where the system does not say.
uint32_t InterfaceMtu(uint32_t localAddress);

// The largest size at most `limit` that the device keeps, by halving the range: `keep` writes a size
// and gives what the device then reads back (0 where it refuses the write). A device that rounds
// gives a smaller read-back, which is taken as kept, and larger sizes are tried still: they may be
// rounded to more. Sizes of `smallest` or less are never taken.
// The device holds the result when this returns; 0 when it kept nothing tried.
inline uint32_t LargestKeptPacketSize(uint32_t limit, uint32_t smallest, const std::function<uint32_t(uint32_t)>& keep)
{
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

}  // namespace velto
