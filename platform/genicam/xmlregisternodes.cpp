#include <cstring>

#include "platform/genicam/xmlnodekinds.h"
#include "platform/genicam/xmlnumbernodes.h"

namespace genapiimpl {

// ---- Registers ----------------------------------------------------------------------------------

CRegisterBlock::CRegisterBlock(CXmlNode& owner, const XmlElement& element)
    : m_owner(owner), m_length(MakeRef(element, "Length")), m_port(MakeRef(element, "Port")) {
    for (const XmlElement& child : element.children) {
        if (child.name == "Address")
            m_addresses.push_back(MakeConstant(child.text));
        else if (child.name == "pAddress") {
            ValueRef& ref = m_addresses.emplace_back();
            ref.nodeName = child.text;
        } else if (child.name == "pIndex") {
            auto& [index, offset] = m_indexes.emplace_back();
            index.nodeName = child.text;
            if (const std::string pOffset = child.Attribute("pOffset"); !pOffset.empty())
                offset.nodeName = pOffset;
            else
                offset.constant = child.Attribute("Offset").empty() ? "1" : child.Attribute("Offset");
        }
    }
    m_bigEndian = ChildText(element, "Endianess") == "BigEndian";
    const std::string caching = ChildText(element, "Cachable");
    m_caching = caching == "NoCache"       ? Caching::None
                : caching == "WriteAround" ? Caching::WriteAround
                                           : Caching::WriteThrough;
    if (!m_length.Present())
        ThrowBadDescription(owner.GetName().str(), "a register without a length");
    if (!m_port.Present())
        ThrowBadDescription(owner.GetName().str(), "a register without a port");
}

// Addresses are sums on 64 bits that wrap, as the formulas' integers do.
int64_t CRegisterBlock::Address() const {
    uint64_t address = 0;
    for (const ValueRef& part : m_addresses)
        address += uint64_t(part.Integer());
    for (const auto& [index, offset] : m_indexes)
        address += uint64_t(index.Integer()) * uint64_t(offset.Integer());
    return int64_t(address);
}

int64_t CRegisterBlock::Length() const {
    const int64_t length = m_length.Integer();
    // A register longer than a camera's memory is a fault of the description, not a read to try.
    if (length < 1 || length > 65536)
        ThrowBadDescription(m_owner.GetName().str(), "register length " + std::to_string(length));
    return length;
}

IPort& CRegisterBlock::Port() const {
    return m_owner.Map().Port();
}

std::vector<uint8_t> CRegisterBlock::Read(bool ignoreCache) {
    const int64_t at = Address();
    if (m_cache && m_caching != Caching::None && !ignoreCache && m_cache->address == at)
        return m_cache->bytes;
    std::vector<uint8_t> bytes(static_cast<size_t>(Length()));
    m_owner.Map().Charge(CXmlMap::kPortReadCost);
    Port().Read(bytes.data(), at, int64_t(bytes.size()));
    if (m_caching != Caching::None)
        m_cache = Cached{at, bytes};
    return bytes;
}

void CRegisterBlock::Write(const std::vector<uint8_t>& bytes) {
    const int64_t at = Address();
    Port().Write(bytes.data(), at, int64_t(bytes.size()));
    m_owner.Map().RegisterWritten(*this, at, int64_t(bytes.size()));
    if (m_caching == Caching::WriteThrough)
        m_cache = Cached{at, bytes};
    else
        m_cache.reset();
}

bool CRegisterBlock::CachedOver(int64_t address, int64_t length) const {
    if (!m_cache)
        return false;
    // Ends saturate: an address near the top of the range must not wrap below its start.
    const auto end = [](int64_t start, int64_t size) { return start > INT64_MAX - size ? INT64_MAX : start + size; };
    const int64_t start = m_cache->address;
    return start < end(address, length) && address < end(start, int64_t(m_cache->bytes.size()));
}

uint64_t CRegisterBlock::ToNumber(const std::vector<uint8_t>& bytes) const {
    if (bytes.size() > 8)
        ThrowBadDescription(m_owner.GetName().str(), "an integer register longer than 8 bytes");
    uint64_t value = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        value |= uint64_t(bytes[m_bigEndian ? bytes.size() - 1 - i : i]) << (8 * i);
    return value;
}

std::vector<uint8_t> CRegisterBlock::FromNumber(uint64_t value, size_t size) const {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size && i < 8; ++i)
        bytes[m_bigEndian ? size - 1 - i : i] = uint8_t(value >> (8 * i));
    return bytes;
}

void CRegisterBlock::References(std::vector<ValueRef*>& list) {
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
        : CIntegerBase(map, element), m_block(*this, element), m_signed(ChildText(element, "Sign") == "Signed") {
        map.AddRegister(m_block);
        if (!masked)
            return;
        if (const XmlElement* bit = element.Child("Bit")) {
            m_lsb = m_msb = int(ParseInteger(bit->text));
        } else {
            m_lsb = int(ParseInteger(ChildText(element, "LSB")));
            m_msb = int(ParseInteger(ChildText(element, "MSB")));
        }
        m_masked = true;
    }

    void References(std::vector<ValueRef*>& list) override {
        CIntegerBase::References(list);
        m_block.References(list);
    }
    void DropCache() override { m_block.Drop(); }

protected:
    EAccessMode KindAccessMode() const override { return StatedAccessMode(RO); }

    int64_t Load(bool ignoreCache) override {
        const uint64_t raw = m_block.ToNumber(m_block.Read(ignoreCache));
        const auto [low, width] = Bits();
        const uint64_t field = width == 64 ? raw : (raw >> low) & ((uint64_t(1) << width) - 1);
        if (m_signed && width < 64 && (field >> (width - 1)) != 0)
            return int64_t(field | ~((uint64_t(1) << width) - 1));
        return int64_t(field);
    }

    void Store(int64_t value, bool) override {
        const int64_t size = m_block.Length();
        const auto [low, width] = Bits();
        uint64_t raw = uint64_t(value);
        if (m_masked) {
            const uint64_t mask = (width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1) << low;
            raw = (m_block.ToNumber(m_block.Read(false)) & ~mask) | ((uint64_t(value) << low) & mask);
        }
        m_block.Write(m_block.FromNumber(raw, size_t(size)));
    }

    int64_t NaturalMin() override {
        const int width = Bits().second;
        return m_signed ? (width == 64 ? INT64_MIN : -(int64_t(1) << (width - 1))) : 0;
    }
    int64_t NaturalMax() override {
        const int width = Bits().second;
        if (m_signed)
            return width == 64 ? INT64_MAX : (int64_t(1) << (width - 1)) - 1;
        return width >= 63 ? INT64_MAX : (int64_t(1) << width) - 1;
    }

private:
    // The lowest bit of the field in the number and its width; big-endian registers count bit 0
    // from the most significant end.
    std::pair<int, int> Bits() const {
        const int total = int(std::min<int64_t>(m_block.Length(), 8)) * 8;
        if (!m_masked)
            return {0, total};
        auto position = [&](int bit) { return m_block.BigEndian() ? total - 1 - bit : bit; };
        const int a = position(m_lsb), b = position(m_msb);
        const int low = std::min(a, b), high = std::max(a, b);
        if (low < 0 || high >= total)
            ThrowBadDescription(GetName().str(), "bits outside the register");
        return {low, high - low + 1};
    }

    CRegisterBlock m_block;
    bool m_signed;
    bool m_masked = false;
    // Kept as the description numbers them and used only when m_masked is set; bits() converts
    // them.
    int m_lsb = 0;
    int m_msb = 0;
};

class CFloatRegister : public CFloatBase {
public:
    CFloatRegister(CXmlMap& map, const XmlElement& element) : CFloatBase(map, element), m_block(*this, element) {
        map.AddRegister(m_block);
    }

    void References(std::vector<ValueRef*>& list) override {
        CFloatBase::References(list);
        m_block.References(list);
    }
    void DropCache() override { m_block.Drop(); }

protected:
    EAccessMode KindAccessMode() const override { return StatedAccessMode(RO); }
    double Load(bool ignoreCache) override {
        const std::vector<uint8_t> bytes = m_block.Read(ignoreCache);
        const uint64_t raw = m_block.ToNumber(bytes);
        if (bytes.size() == 4) {
            float value;
            const uint32_t narrow = uint32_t(raw);
            std::memcpy(&value, &narrow, 4);
            return value;
        }
        if (bytes.size() != 8)
            ThrowBadDescription(GetName().str(), "a float register of " + std::to_string(bytes.size()) + " bytes");
        double value;
        std::memcpy(&value, &raw, 8);
        return value;
    }
    void Store(double value, bool) override {
        const int64_t size = m_block.Length();
        uint64_t raw = 0;
        if (size == 4) {
            const float narrow = float(value);
            uint32_t bits;
            std::memcpy(&bits, &narrow, 4);
            raw = bits;
        } else {
            std::memcpy(&raw, &value, 8);
        }
        m_block.Write(m_block.FromNumber(raw, size_t(size)));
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

}  // namespace genapiimpl
