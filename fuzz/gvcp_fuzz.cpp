// Reads arbitrary datagrams as a device's answer to a command and as a discovery acknowledgement:
// whatever the device sends, what is read stays inside the datagram (a heap block of exactly its
// size), and the names made of its text fields hold no separator or control byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/velto/gvcpwire.h"

namespace {

void CheckName(const std::string& text) {
    for (const char c : veltoimpl::gvcp::EscapeNamePart(text)) {
        const auto byte = uint8_t(c);
        if (c == '#' || byte < 0x20 || byte >= 0x7F)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const uint16_t id = in.ConsumeIntegral<uint16_t>();
    const uint16_t expected =
        in.PickValueInArray<uint16_t>({veltoimpl::gvcp::kReadRegAck, veltoimpl::gvcp::kWriteRegAck,
                                       veltoimpl::gvcp::kReadMemAck, veltoimpl::gvcp::kWriteMemAck});
    const std::vector<uint8_t> datagram = in.ConsumeRemainingBytes<uint8_t>();
    const uint8_t* begin = datagram.data();
    const size_t length = datagram.size();

    const veltoimpl::gvcp::Answer answer = veltoimpl::gvcp::ReadAnswer(begin, length, id, expected);
    if (answer.kind == veltoimpl::gvcp::Answer::Final) {
        if (answer.payload < begin || answer.payload + answer.length > begin + length)
            std::abort();
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < answer.length; ++i)
            sum = uint8_t(sum + answer.payload[i]);
    }
    if (const auto device = veltoimpl::gvcp::ReadDiscoveryAck(begin, length, id)) {
        for (const std::string* text :
             {&device->manufacturer, &device->model, &device->version, &device->serial, &device->userName})
            CheckName(*text);
    }
    return 0;
}
