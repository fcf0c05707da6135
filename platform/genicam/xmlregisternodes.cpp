#include <cstring>

#include "platform/genicam/xmlnodekinds.h"
#include "platform/genicam/xmlnumbernodes.h"

namespace GenApi {

// ---- Registers ----------------------------------------------------------------------------------

CRegisterBlock::CRegisterBlock(CXmlNode& owner, const XmlElement& element)
    : m_owner(owner), m_length(makeRef(element, "Length")), m_port(makeRef(element, "Port")) {
    for (const XmlElement& child : element.children) {
        if (child.name == "Address")
            m_addresses.push_back(makeConstant(child.text));
        else if (child.name == "pAddress") {
            ValueRef& ref = m_addresses.emplace_back();
            ref.nodeName = child.text;
        } else if (child.name == "pIndex") {
            auto& [index, offset] = m_indexes.emplace_back();
            index.nodeName = child.text;
            if (const std::string pOffset = child.attribute("pOffset"); !pOffset.empty())
                offset.nodeName = pOffset;
            else
                offset.constant = child.attribute("Offset").empty() ? "1" : child.attribute("Offset");
        }
    }
    m_bigEndian = childText(element, "Endianess") == "BigEndian";
    const std::string caching = childText(element, "Cachable");
    m_caching = caching == "NoCache"       ? Caching::None
                : caching == "WriteAround" ? Caching::WriteAround
                                           : Caching::WriteThrough;
    if (!m_length.present())
        throwBadDescription(owner.GetName().str(), "a register without a length");
    if (!m_port.present())
        throwBadDescription(owner.GetName().str(), "a register without a port");
}

// Addresses are sums on 64 bits that wrap, as the formulas' integers do.
int64_t CRegisterBlock::address() const {
    uint64_t address = 0;
    for (const ValueRef& part : m_addresses)
        address += uint64_t(part.integer());
    for (const auto& [index, offset] : m_indexes)
        address += uint64_t(index.integer()) * uint64_t(offset.integer());
    return int64_t(address);
}

int64_t CRegisterBlock::length() const {
    const int64_t length = m_length.integer();
    // A register longer than a camera's memory is a fault of the description, not a read to try.
    if (length < 1 || length > 65536)
        throwBadDescription(m_owner.GetName().str(), "register length " + std::to_string(length));
    return length;
}

IPort& CRegisterBlock::port() const {
    return m_owner.map().port();
}

std::vector<uint8_t> CRegisterBlock::read(bool ignoreCache) {
    const int64_t at = address();
    if (m_cache && m_caching != Caching::None && !ignoreCache && m_cache->address == at)
        return m_cache->bytes;
    std::vector<uint8_t> bytes(static_cast<size_t>(length()));
    m_owner.map().charge(CXmlMap::PortReadCost);
    port().Read(bytes.data(), at, int64_t(bytes.size()));
    if (m_caching != Caching::None)
        m_cache = Cached{at, bytes};
    return bytes;
}

void CRegisterBlock::write(const std::vector<uint8_t>& bytes) {
    const int64_t at = address();
    port().Write(bytes.data(), at, int64_t(bytes.size()));
    m_owner.map().registerWritten(*this, at, int64_t(bytes.size()));
    if (m_caching == Caching::WriteThrough)
        m_cache = Cached{at, bytes};
    else
        m_cache.reset();
}

bool CRegisterBlock::cachedOver(int64_t address, int64_t length) const {
    if (!m_cache)
        return false;
    // Ends saturate: an address near the top of the range must not wrap below its start.
    const auto end = [](int64_t start, int64_t size) { return start > INT64_MAX - size ? INT64_MAX : start + size; };
    const int64_t start = m_cache->address;
    return start < end(address, length) && address < end(start, int64_t(m_cache->bytes.size()));
}

uint64_t CRegisterBlock::toNumber(const std::vector<uint8_t>& bytes) const {
    if (bytes.size() > 8)
        throwBadDescription(m_owner.GetName().str(), "an integer register longer than 8 bytes");
    uint64_t value = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        value |= uint64_t(bytes[m_bigEndian ? bytes.size() - 1 - i : i]) << (8 * i);
    return value;
}

std::vector<uint8_t> CRegisterBlock::fromNumber(uint64_t value, size_t size) const {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size && i < 8; ++i)
        bytes[m_bigEndian ? size - 1 - i : i] = uint8_t(value >> (8 * i));
    return bytes;
}

void CRegisterBlock::references(std::vector<ValueRef*>& list) {
    for (ValueRef& ref : m_addresses)
        list.push_back(&ref);
    for (auto& [index, offset] : m_indexes) {
        list.push_back(&index);
        list.push_back(&offset);
    }
    list.push_back(&m_length);
    list.push_back(&m_port);
}

namespace {

// IntReg and MaskedIntReg: the whole register or a run of its bits.
class CIntRegister : public CIntegerBase {
public:
    CIntRegister(CXmlMap& map, const XmlElement& element, bool masked)
        : CIntegerBase(map, element), m_block(*this, element), m_signed(childText(element, "Sign") == "Signed") {
        map.addRegister(m_block);
        if (!masked)
            return;
        if (const XmlElement* bit = element.child("Bit")) {
            m_lsb = m_msb = int(parseInteger(bit->text));
        } else {
            m_lsb = int(parseInteger(childText(element, "LSB")));
            m_msb = int(parseInteger(childText(element, "MSB")));
        }
        m_masked = true;
    }

    void references(std::vector<ValueRef*>& list) override {
        CIntegerBase::references(list);
        m_block.references(list);
    }
    void dropCache() override { m_block.drop(); }

protected:
    EAccessMode kindAccessMode() const override { return statedAccessMode(RO); }

    int64_t load(bool ignoreCache) override {
        const uint64_t raw = m_block.toNumber(m_block.read(ignoreCache));
        const auto [low, width] = bits();
        const uint64_t field = width == 64 ? raw : (raw >> low) & ((uint64_t(1) << width) - 1);
        if (m_signed && width < 64 && (field >> (width - 1)) != 0)
            return int64_t(field | ~((uint64_t(1) << width) - 1));
        return int64_t(field);
    }

    void store(int64_t value, bool) override {
        const int64_t size = m_block.length();
        const auto [low, width] = bits();
        uint64_t raw = uint64_t(value);
        if (m_masked) {
            const uint64_t mask = (width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1) << low;
            raw = (m_block.toNumber(m_block.read(false)) & ~mask) | ((uint64_t(value) << low) & mask);
        }
        m_block.write(m_block.fromNumber(raw, size_t(size)));
    }

    int64_t naturalMin() override {
        const int width = bits().second;
        return m_signed ? (width == 64 ? INT64_MIN : -(int64_t(1) << (width - 1))) : 0;
    }
    int64_t naturalMax() override {
        const int width = bits().second;
        if (m_signed)
            return width == 64 ? INT64_MAX : (int64_t(1) << (width - 1)) - 1;
        return width >= 63 ? INT64_MAX : (int64_t(1) << width) - 1;
    }

private:
    // The lowest bit of the field in the number and its width; big-endian registers count bit 0
    // from the most significant end.
    std::pair<int, int> bits() const {
        const int total = int(std::min<int64_t>(m_block.length(), 8)) * 8;
        if (!m_masked)
            return {0, total};
        auto position = [&](int bit) { return m_block.bigEndian() ? total - 1 - bit : bit; };
        const int a = position(m_lsb), b = position(m_msb);
        const int low = std::min(a, b), high = std::max(a, b);
        if (low < 0 || high >= total)
            throwBadDescription(GetName().str(), "bits outside the register");
        return {low, high - low + 1};
    }

    CRegisterBlock m_block;
    bool m_signed;
    bool m_masked = false;
    int m_lsb = 0;
    int m_msb = 0;
};

class CFloatRegister : public CFloatBase {
public:
    CFloatRegister(CXmlMap& map, const XmlElement& element) : CFloatBase(map, element), m_block(*this, element) {
        map.addRegister(m_block);
    }

    void references(std::vector<ValueRef*>& list) override {
        CFloatBase::references(list);
        m_block.references(list);
    }
    void dropCache() override { m_block.drop(); }

protected:
    EAccessMode kindAccessMode() const override { return statedAccessMode(RO); }
    double load(bool ignoreCache) override {
        const std::vector<uint8_t> bytes = m_block.read(ignoreCache);
        const uint64_t raw = m_block.toNumber(bytes);
        if (bytes.size() == 4) {
            float value;
            const uint32_t narrow = uint32_t(raw);
            std::memcpy(&value, &narrow, 4);
            return value;
        }
        if (bytes.size() != 8)
            throwBadDescription(GetName().str(), "a float register of " + std::to_string(bytes.size()) + " bytes");
        double value;
        std::memcpy(&value, &raw, 8);
        return value;
    }
    void store(double value, bool) override {
        const int64_t size = m_block.length();
        uint64_t raw = 0;
        if (size == 4) {
            const float narrow = float(value);
            uint32_t bits;
            std::memcpy(&bits, &narrow, 4);
            raw = bits;
        } else {
            std::memcpy(&raw, &value, 8);
        }
        m_block.write(m_block.fromNumber(raw, size_t(size)));
    }

private:
    CRegisterBlock m_block;
};

}  // namespace

std::unique_ptr<CXmlNode> MakeRegisterNode(CXmlMap& map, const XmlElement& element) {
    const std::string& kind = element.name;
    if (kind == "IntReg")
        return std::make_unique<CIntRegister>(map, element, false);
    if (kind == "MaskedIntReg")
        return std::make_unique<CIntRegister>(map, element, true);
    if (kind == "FloatReg")
        return std::make_unique<CFloatRegister>(map, element);
    return nullptr;
}

}  // namespace GenApi
