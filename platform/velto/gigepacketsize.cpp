#include "platform/velto/gigepacketsize.h"

#include <winsock2.h>
#include <ws2tcpip.h>  // before the IP helper, which declares the adapter records only after it
#include <iphlpapi.h>

#include <chrono>
#include <vector>

#include "platform/velto/gvcp.h"
#include "platform/velto/vtlog.h"

namespace veltoimpl {

namespace {

// The wait begins once the size is read back, after the device took the write that fires the packet:
// a test packet the path carries is there by then or just behind.
constexpr std::chrono::milliseconds kTestPacketWait{20};

// The adapters' records, grown until they fit; none where the system refuses.
std::vector<IP_ADAPTER_ADDRESSES> Adapters() {
    constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG bytes = 16 * 1024;
    std::vector<IP_ADAPTER_ADDRESSES> records;
    for (int attempt = 0; attempt < 4; ++attempt) {
        records.resize(bytes / sizeof(IP_ADAPTER_ADDRESSES) + 1);
        bytes = ULONG(records.size() * sizeof(IP_ADAPTER_ADDRESSES));
        const ULONG result = GetAdaptersAddresses(AF_INET, kFlags, nullptr, records.data(), &bytes);
        if (result == NO_ERROR)
            return records;
        if (result != ERROR_BUFFER_OVERFLOW)
            break;
    }
    return {};
}

}  // namespace

uint32_t InterfaceMtu(uint32_t localAddress) {
    // By the address, not GetBestInterface: Wine's names the default route's interface for 127.0.0.1.
    const std::vector<IP_ADAPTER_ADDRESSES> records = Adapters();
    for (const IP_ADAPTER_ADDRESSES* adapter = records.empty() ? nullptr : records.data(); adapter;
         adapter = adapter->Next)
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast;
             unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (address && address->sa_family == AF_INET &&
                ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) == localAddress &&
                adapter->Mtu != 0 && adapter->Mtu != ULONG(-1))
                return adapter->Mtu;
        }
    vtlog::LogTrace(vtlog::LogGetCatID("velto.GigE"), 64, "No MTU known for the interface of %s; %u assumed",
                    FormatAddress(localAddress).c_str(), kEthernetMtuBytes);
    return kEthernetMtuBytes;
}

bool TestPacketArrives(const UdpSocket& stream, uint32_t device, uint32_t packetSize) {
    const auto deadline = std::chrono::steady_clock::now() + kTestPacketWait;
    std::vector<uint8_t> datagram;
    // Bounded: late test packets of other sizes cannot keep it here.
    for (int received = 0; received < 64; ++received) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        uint32_t from = 0;
        const size_t size = left.count() > 0 ? stream.Receive(datagram, from, int(left.count())) : 0;
        if (size == 0)
            return false;
        if (from == device && size + kIpUdpHeaderBytes == packetSize)
            return true;
    }
    return false;
}

}  // namespace veltoimpl
