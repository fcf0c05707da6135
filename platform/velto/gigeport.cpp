#include "platform/velto/gigeport.h"

#include "platform/genicam/gcbase.h"

namespace veltoimpl {

namespace {

bool SingleWord(int64_t address, int64_t length) {
    return length == 4 && address % 4 == 0;
}

}  // namespace

void GigePort::Check(int64_t address, int64_t length) const {
    if (m_removed)
        GENICAM_THROW(RuntimeException, "The device has been removed");
    // Compared without adding: a description may name any 64-bit address.
    constexpr int64_t kAddressSpaceBytes = 0x100000000ll;
    if (address < 0 || length < 0 || address > kAddressSpaceBytes || length > kAddressSpaceBytes - address)
        GENICAM_THROW(OutOfRangeException, "Register block 0x%llx + %lld is outside the device's address space",
                      static_cast<unsigned long long>(address), static_cast<long long>(length));
}

void GigePort::Read(void* buffer, int64_t address, int64_t length) {
    Check(address, length);
    if (!SingleWord(address, length)) {
        m_client.ReadMemory(uint32_t(address), buffer, size_t(length));
        return;
    }
    const uint32_t value = m_client.ReadRegister(uint32_t(address));
    auto* out = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (24 - 8 * i));
}

void GigePort::Write(const void* buffer, int64_t address, int64_t length) {
    Check(address, length);
    if (!SingleWord(address, length)) {
        m_client.WriteMemory(uint32_t(address), buffer, size_t(length));
        return;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    m_client.WriteRegister(uint32_t(address),
                           uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3]);
}

}  // namespace veltoimpl
