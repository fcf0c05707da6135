#include "platform/genicam/xmlnodes.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/genicam/gcbase.h"
#include "platform/genicam/node.h"

namespace GenApi {

namespace {

[[noreturn]] void throwBadDescription(const std::string& node, const std::string& what)
{
    GENICAM_THROW(RuntimeException, "Camera description, node '%s': %s", node.c_str(), what.c_str());
}

int64_t parseInteger(const std::string& text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    uint64_t value = 0;
    const char* first = digits.c_str() + (hex ? 2 : 0);
    const char* last = digits.c_str() + digits.size();
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    if (error != std::errc() || end != last || first == last)
        GENICAM_THROW(RuntimeException, "Camera description: '%s' is not an integer", text.c_str());
    return negative ? int64_t(0 - value) : int64_t(value);
}

double parseFloat(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        GENICAM_THROW(RuntimeException, "Camera description: '%s' is not a number", text.c_str());
    return value;
}

std::string childText(const XmlElement& element, const char* name)
{
    const XmlElement* child = element.child(name);
    return child ? child->text : std::string();
}

// <Name> as a constant, or <pName> as a node.
ValueRef makeRef(const XmlElement& element, const std::string& name)
{
    ValueRef ref;
    if (const XmlElement* constant = element.child(name))
        ref.constant = constant->text;
    if (const XmlElement* pointer = element.child("p" + name))
        ref.nodeName = pointer->text;
    return ref;
}

ValueRef makeConstant(std::string text)
{
    ValueRef ref;
    ref.constant = std::move(text);
    return ref;
}

std::vector<ValueRef> makeRefs(const XmlElement& element, const char* name)
{
    std::vector<ValueRef> refs;
    for (const XmlElement& child : element.children)
        if (child.name == name) {
            ValueRef& ref = refs.emplace_back();
            ref.nodeName = child.text;
        }
    return refs;
}

std::optional<EAccessMode> parseAccessMode(const std::string& text)
{
    if (text == "RO")
        return RO;
    if (text == "WO")
        return WO;
    if (text == "RW")
        return RW;
    return std::nullopt;
}

EVisibility parseVisibility(const std::string& text)
{
    if (text == "Expert")
        return Expert;
    if (text == "Guru")
        return Guru;
    if (text == "Invisible")
        return Invisible;
    return Beginner;
}

gcstring shortest(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return gcstring(text, size_t(result.ptr - text));
}

template <class T>
bool parseWhole(const gcstring& text, T& value)
{
    const char* first = text.c_str();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last;
}

EAccessMode accessOf(const ValueRef& ref, EAccessMode fallback)
{
    if (!ref.node)
        return fallback;
    const CXmlMap::DepthGuard guard(ref.node->map());
    return ref.node->GetAccessMode();
}

}  // namespace

// ---- References ---------------------------------------------------------------------------------

int64_t ValueRef::integer(bool ignoreCache) const
{
    if (node) {
        const CXmlMap::DepthGuard guard(node->map());
        return node->integerValue(ignoreCache);
    }
    return constant ? parseInteger(*constant) : 0;
}

double ValueRef::number(bool ignoreCache) const
{
    if (node) {
        const CXmlMap::DepthGuard guard(node->map());
        return node->floatValue(ignoreCache);
    }
    return constant ? parseFloat(*constant) : 0.0;
}

bool ValueRef::truthy() const
{
    try {
        return integer() != 0;
    } catch (const GenICam::GenericException&) {
        return false;
    }
}

// ---- What every node shares ---------------------------------------------------------------------

CXmlNode::CXmlNode(CXmlMap& map, const XmlElement& element)
    : m_map(map),
      m_name(element.attribute("Name")),
      m_displayName(childText(element, "DisplayName")),
      m_description(childText(element, "Description")),
      m_toolTip(childText(element, "ToolTip")),
      m_visibility(parseVisibility(childText(element, "Visibility"))),
      m_stated(parseAccessMode(childText(element, "AccessMode"))),
      m_isImplemented(makeRef(element, "IsImplemented")),
      m_isAvailable(makeRef(element, "IsAvailable")),
      m_isLocked(makeRef(element, "IsLocked")),
      m_selected(makeRefs(element, "pSelected")),
      m_invalidators(makeRefs(element, "pInvalidator"))
{
    if (m_displayName.empty())
        m_displayName = m_name;
    if (m_toolTip.empty())
        m_toolTip = m_description;
}

EAccessMode CXmlNode::GetAccessMode() const
{
    const auto guard = lock();
    EAccessMode mode;
    if (m_isImplemented.present() && !m_isImplemented.truthy())
        mode = NI;
    else if (m_isAvailable.present() && !m_isAvailable.truthy())
        mode = NA;
    else
        mode = kindAccessMode();
    if (IsWritable(mode) && m_isLocked.present() && m_isLocked.truthy())
        mode = mode == RW ? RO : NA;
    return CombineAccessModes(mode, m_imposedAccessMode);
}

EVisibility CXmlNode::GetVisibility() const
{
    const auto guard = lock();
    return std::max(m_visibility, m_imposedVisibility);
}

void CXmlNode::ImposeAccessMode(EAccessMode mode)
{
    const auto guard = lock();
    m_imposedAccessMode = mode;
}

void CXmlNode::ImposeVisibility(EVisibility visibility)
{
    const auto guard = lock();
    m_imposedVisibility = visibility;
}

void CXmlNode::InvalidateNode()
{
    const auto guard = lock();
    m_map.invalidateFrom(*this);
}

INodeMap* CXmlNode::GetNodeMap() const { return &m_map; }

int64_t CXmlNode::integerValue(bool) { throwNoValue(); }
void CXmlNode::setIntegerValue(int64_t, bool) { throwNoValue(); }
void CXmlNode::setFloatValue(double value, bool verify)
{
    if (!std::isfinite(value) || value < -9.2e18 || value > 9.2e18)
        throwOutOfRange("value " + std::to_string(value) + " is not an integer");
    setIntegerValue(int64_t(std::llround(value)), verify);
}

void CXmlNode::references(std::vector<ValueRef*>& list)
{
    for (ValueRef* ref : {&m_isImplemented, &m_isAvailable, &m_isLocked})
        list.push_back(ref);
}

void CXmlNode::relations(std::vector<ValueRef*>& list)
{
    for (ValueRef& ref : m_selected)
        list.push_back(&ref);
    for (ValueRef& ref : m_invalidators)
        list.push_back(&ref);
}

std::unique_lock<std::recursive_mutex> CXmlNode::lock() const { return m_map.lock(); }

void CXmlNode::beginRead() const { checkAccess(IsReadable(GetAccessMode()), "readable"); }
void CXmlNode::beginWrite() const { checkAccess(IsWritable(GetAccessMode()), "writable"); }
void CXmlNode::beginRangeQuery() const { checkAccess(IsAvailable(GetAccessMode()), "available"); }

void CXmlNode::written() { m_map.nodeWritten(*this); }

void CXmlNode::checkAccess(bool allowed, const char* what) const
{
    if (!allowed)
        GENICAM_THROW(AccessException, "Node '%s' is not %s (access mode %d)", m_name.c_str(), what,
                      int(GetAccessMode()));
}

void CXmlNode::throwOutOfRange(const std::string& detail) const
{
    GENICAM_THROW(OutOfRangeException, "Node '%s': %s", m_name.c_str(), detail.c_str());
}

void CXmlNode::throwInvalidArgument(const std::string& detail) const
{
    GENICAM_THROW(InvalidArgumentException, "Node '%s': %s", m_name.c_str(), detail.c_str());
}

void CXmlNode::throwNoValue() const
{
    GENICAM_THROW(LogicalErrorException, "Node '%s' has no numeric value", m_name.c_str());
}

// ---- Registers ----------------------------------------------------------------------------------

CRegisterBlock::CRegisterBlock(CXmlNode& owner, const XmlElement& element)
    : m_owner(owner), m_length(makeRef(element, "Length")), m_port(makeRef(element, "Port"))
{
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
    m_caching = caching == "NoCache" ? Caching::None : caching == "WriteAround" ? Caching::WriteAround : Caching::WriteThrough;
    if (!m_length.present())
        throwBadDescription(owner.GetName().str(), "a register without a length");
    if (!m_port.present())
        throwBadDescription(owner.GetName().str(), "a register without a port");
}

int64_t CRegisterBlock::address() const
{
    int64_t address = 0;
    for (const ValueRef& part : m_addresses)
        address += part.integer();
    for (const auto& [index, offset] : m_indexes)
        address += index.integer() * offset.integer();
    return address;
}

int64_t CRegisterBlock::length() const
{
    const int64_t length = m_length.integer();
    // A register longer than a camera's memory is a fault of the description, not a read to try.
    if (length < 1 || length > 65536)
        throwBadDescription(m_owner.GetName().str(), "register length " + std::to_string(length));
    return length;
}

IPort& CRegisterBlock::port() const { return m_owner.map().port(); }

std::vector<uint8_t> CRegisterBlock::read(bool ignoreCache)
{
    const int64_t at = address();
    if (m_cache && m_caching != Caching::None && !ignoreCache && m_cache->address == at)
        return m_cache->bytes;
    std::vector<uint8_t> bytes(static_cast<size_t>(length()));
    port().Read(bytes.data(), at, int64_t(bytes.size()));
    if (m_caching != Caching::None)
        m_cache = Cached{at, bytes};
    return bytes;
}

void CRegisterBlock::write(const std::vector<uint8_t>& bytes)
{
    const int64_t at = address();
    port().Write(bytes.data(), at, int64_t(bytes.size()));
    m_owner.map().registerWritten(*this, at, int64_t(bytes.size()));
    if (m_caching == Caching::WriteThrough)
        m_cache = Cached{at, bytes};
    else
        m_cache.reset();
}

bool CRegisterBlock::cachedOver(int64_t address, int64_t length) const
{
    if (!m_cache)
        return false;
    const int64_t start = m_cache->address;
    const int64_t end = start + int64_t(m_cache->bytes.size());
    return start < address + length && address < end;
}

uint64_t CRegisterBlock::toNumber(const std::vector<uint8_t>& bytes) const
{
    if (bytes.size() > 8)
        throwBadDescription(m_owner.GetName().str(), "an integer register longer than 8 bytes");
    uint64_t value = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        value |= uint64_t(bytes[m_bigEndian ? bytes.size() - 1 - i : i]) << (8 * i);
    return value;
}

std::vector<uint8_t> CRegisterBlock::fromNumber(uint64_t value, size_t size) const
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size && i < 8; ++i)
        bytes[m_bigEndian ? size - 1 - i : i] = uint8_t(value >> (8 * i));
    return bytes;
}

void CRegisterBlock::references(std::vector<ValueRef*>& list)
{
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

// ---- Integer kinds ------------------------------------------------------------------------------

// What Integer, IntReg, MaskedIntReg, IntConverter and IntSwissKnife share: range checks and the
// typed view over value(), store() and the limits.
class CIntegerBase : public CXmlValueNode<IInteger> {
public:
    CIntegerBase(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element), m_min(makeRef(element, "Min")), m_max(makeRef(element, "Max")),
          m_inc(makeRef(element, "Inc")), m_unit(childText(element, "Unit"))
    {
    }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }

    gcstring ToString(bool Verify, bool IgnoreCache) override
    {
        return gcstring(std::to_string(GetValue(Verify, IgnoreCache)));
    }

    void FromString(const gcstring& ValueStr, bool Verify) override
    {
        int64_t value = 0;
        if (!parseWhole(ValueStr, value))
            throwInvalidArgument("'" + ValueStr.str() + "' is not an integer");
        SetValue(value, Verify);
    }

    void SetValue(int64_t Value, bool Verify) override
    {
        const auto guard = lock();
        beginWrite();
        if (Verify) {
            const int64_t min = minimum(), max = maximum(), inc = increment();
            if (Value < min || Value > max)
                throwOutOfRange("value " + std::to_string(Value) + " is not within [" + std::to_string(min) + ", " +
                                std::to_string(max) + "]");
            if ((uint64_t(Value) - uint64_t(min)) % uint64_t(inc) != 0)
                throwOutOfRange("value " + std::to_string(Value) + " is not the minimum " + std::to_string(min) +
                                " plus a multiple of the increment " + std::to_string(inc));
        }
        store(Value, Verify);
        written();
    }

    int64_t GetValue(bool Verify, bool IgnoreCache) override
    {
        const auto guard = lock();
        beginRead();
        const int64_t value = load(IgnoreCache);
        if (Verify && (value < minimum() || value > maximum()))
            throwOutOfRange("value " + std::to_string(value) + " is not within [" + std::to_string(minimum()) +
                            ", " + std::to_string(maximum()) + "]");
        return value;
    }

    int64_t GetMin() override
    {
        const auto guard = lock();
        beginRangeQuery();
        return minimum();
    }

    int64_t GetMax() override
    {
        const auto guard = lock();
        beginRangeQuery();
        return maximum();
    }

    int64_t GetInc() override
    {
        const auto guard = lock();
        beginRangeQuery();
        return increment();
    }

    gcstring GetUnit() const override { return m_unit; }

    int64_t integerValue(bool ignoreCache) override { return GetValue(false, ignoreCache); }
    void setIntegerValue(int64_t value, bool verify) override { SetValue(value, verify); }
    std::optional<std::pair<double, double>> valueRange() override
    {
        const auto guard = lock();
        return std::pair(double(minimum()), double(maximum()));
    }

    void references(std::vector<ValueRef*>& list) override
    {
        CXmlNode::references(list);
        for (ValueRef* ref : {&m_min, &m_max, &m_inc})
            list.push_back(ref);
    }

protected:
    virtual int64_t load(bool ignoreCache) = 0;
    virtual void store(int64_t value, bool verify) = 0;
    // The limits when the description gives none.
    virtual int64_t naturalMin() { return INT64_MIN; }
    virtual int64_t naturalMax() { return INT64_MAX; }

    int64_t minimum() { return m_min.present() ? m_min.integer() : naturalMin(); }
    int64_t maximum() { return m_max.present() ? m_max.integer() : naturalMax(); }
    int64_t increment() { return m_inc.present() ? std::max<int64_t>(1, m_inc.integer()) : 1; }

private:
    ValueRef m_min;
    ValueRef m_max;
    ValueRef m_inc;
    gcstring m_unit;
};

// The limits of the node a value stands on, when it has some.
std::pair<double, double> rangeOf(const ValueRef& ref, double low, double high)
{
    if (ref.node) {
        const CXmlMap::DepthGuard guard(ref.node->map());
        if (const auto range = ref.node->valueRange())
            return *range;
    }
    return {low, high};
}

int64_t clampToInteger(double value)
{
    if (!(value > -9.2e18))
        return INT64_MIN;
    if (!(value < 9.2e18))
        return INT64_MAX;
    return int64_t(value);
}

// Integer: a stored <Value> or the <pValue> it stands on.
class CInteger : public CIntegerBase {
public:
    CInteger(CXmlMap& map, const XmlElement& element) : CIntegerBase(map, element), m_value(makeRef(element, "Value"))
    {
        if (!m_value.nodeName.empty())
            return;
        m_stored = m_value.constant ? parseInteger(*m_value.constant) : 0;
    }

    void references(std::vector<ValueRef*>& list) override
    {
        CIntegerBase::references(list);
        list.push_back(&m_value);
    }

protected:
    EAccessMode kindAccessMode() const override
    {
        return CombineAccessModes(statedAccessMode(RW), accessOf(m_value, RW));
    }
    int64_t load(bool ignoreCache) override { return m_value.node ? m_value.integer(ignoreCache) : m_stored; }
    void store(int64_t value, bool verify) override
    {
        if (m_value.node)
            m_value.node->setIntegerValue(value, verify);
        else
            m_stored = value;
    }
    int64_t naturalMin() override { return clampToInteger(rangeOf(m_value, -1e19, 1e19).first); }
    int64_t naturalMax() override { return clampToInteger(rangeOf(m_value, -1e19, 1e19).second); }

private:
    ValueRef m_value;
    int64_t m_stored = 0;
};

// IntReg and MaskedIntReg: the whole register or a run of its bits.
class CIntRegister : public CIntegerBase {
public:
    CIntRegister(CXmlMap& map, const XmlElement& element, bool masked)
        : CIntegerBase(map, element), m_block(*this, element), m_signed(childText(element, "Sign") == "Signed")
    {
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

    void references(std::vector<ValueRef*>& list) override
    {
        CIntegerBase::references(list);
        m_block.references(list);
    }
    void dropCache() override { m_block.drop(); }

protected:
    EAccessMode kindAccessMode() const override { return statedAccessMode(RO); }

    int64_t load(bool ignoreCache) override
    {
        const uint64_t raw = m_block.toNumber(m_block.read(ignoreCache));
        const auto [low, width] = bits();
        const uint64_t field = width == 64 ? raw : (raw >> low) & ((uint64_t(1) << width) - 1);
        if (m_signed && width < 64 && (field >> (width - 1)) != 0)
            return int64_t(field | ~((uint64_t(1) << width) - 1));
        return int64_t(field);
    }

    void store(int64_t value, bool) override
    {
        const int64_t size = m_block.length();
        const auto [low, width] = bits();
        uint64_t raw = uint64_t(value);
        if (m_masked) {
            const uint64_t mask = (width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1) << low;
            raw = (m_block.toNumber(m_block.read(false)) & ~mask) | ((uint64_t(value) << low) & mask);
        }
        m_block.write(m_block.fromNumber(raw, size_t(size)));
    }

    int64_t naturalMin() override
    {
        const int width = bits().second;
        return m_signed ? (width == 64 ? INT64_MIN : -(int64_t(1) << (width - 1))) : 0;
    }
    int64_t naturalMax() override
    {
        const int width = bits().second;
        if (m_signed)
            return width == 64 ? INT64_MAX : (int64_t(1) << (width - 1)) - 1;
        return width >= 63 ? INT64_MAX : (int64_t(1) << width) - 1;
    }

private:
    // The lowest bit of the field in the number and its width; big-endian registers count bit 0
    // from the most significant end.
    std::pair<int, int> bits() const
    {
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

// Formula variables: <pVariable Name="X">Node</pVariable>, plus <Constant Name="C">.
class CVariables {
public:
    explicit CVariables(const XmlElement& element)
    {
        for (const XmlElement& child : element.children)
            if (child.name == "pVariable" || child.name == "Constant") {
                ValueRef ref;
                if (child.name == "pVariable")
                    ref.nodeName = child.text;
                else
                    ref.constant = child.text;
                m_names.push_back(child.attribute("Name"));
                m_refs.push_back(std::move(ref));
            }
    }

    // Adds the converter's own FROM or TO, read through `value`.
    CFormula compile(const std::string& owner, const std::string& text, const char* own = nullptr) const
    {
        if (text.empty())
            throwBadDescription(owner, "a formula is missing");
        return CFormula(text, [&](std::string_view name) -> int {
            if (own && name == own)
                return int(m_names.size());
            for (size_t i = 0; i < m_names.size(); ++i)
                if (m_names[i] == name)
                    return int(i);
            return -1;
        });
    }

    int64_t integer(int index, int64_t own) const
    {
        return size_t(index) == m_refs.size() ? own : m_refs[size_t(index)].integer();
    }
    double number(int index, double own) const
    {
        return size_t(index) == m_refs.size() ? own : m_refs[size_t(index)].number();
    }

    EAccessMode accessMode() const
    {
        for (const ValueRef& ref : m_refs)
            if (!IsReadable(accessOf(ref, RO)))
                return NA;
        return RO;
    }

    void references(std::vector<ValueRef*>& list)
    {
        for (ValueRef& ref : m_refs)
            list.push_back(&ref);
    }

private:
    std::vector<std::string> m_names;
    std::vector<ValueRef> m_refs;
};

class CIntSwissKnife : public CIntegerBase {
public:
    CIntSwissKnife(CXmlMap& map, const XmlElement& element)
        : CIntegerBase(map, element), m_variables(element),
          m_formula(m_variables.compile(element.attribute("Name"), childText(element, "Formula")))
    {
    }

    void references(std::vector<ValueRef*>& list) override
    {
        CIntegerBase::references(list);
        m_variables.references(list);
    }

protected:
    EAccessMode kindAccessMode() const override { return m_variables.accessMode(); }
    int64_t load(bool) override
    {
        return m_formula.evaluateInteger([&](int i) { return m_variables.integer(i, 0); });
    }
    void store(int64_t, bool) override { throwNoValue(); }

private:
    CVariables m_variables;
    CFormula m_formula;
};

class CIntConverter : public CIntegerBase {
public:
    CIntConverter(CXmlMap& map, const XmlElement& element)
        : CIntegerBase(map, element), m_value(makeRef(element, "Value")), m_variables(element),
          m_to(m_variables.compile(element.attribute("Name"), childText(element, "FormulaTo"), "FROM")),
          m_from(m_variables.compile(element.attribute("Name"), childText(element, "FormulaFrom"), "TO"))
    {
        if (m_value.nodeName.empty())
            throwBadDescription(element.attribute("Name"), "a converter without pValue");
    }

    void references(std::vector<ValueRef*>& list) override
    {
        CIntegerBase::references(list);
        list.push_back(&m_value);
        m_variables.references(list);
    }

protected:
    EAccessMode kindAccessMode() const override
    {
        return CombineAccessModes(statedAccessMode(RW), accessOf(m_value, RW));
    }
    int64_t load(bool ignoreCache) override { return from(m_value.integer(ignoreCache)); }
    void store(int64_t value, bool verify) override
    {
        const int64_t to = m_to.evaluateInteger([&](int i) { return m_variables.integer(i, value); });
        m_value.node->setIntegerValue(to, verify);
    }
    int64_t naturalMin() override { return limits().first; }
    int64_t naturalMax() override { return limits().second; }

private:
    int64_t from(int64_t to)
    {
        return m_from.evaluateInteger([&](int i) { return m_variables.integer(i, to); });
    }

    // The converted limits of pValue, in whichever order the formula puts them.
    std::pair<int64_t, int64_t> limits()
    {
        const auto [low, high] = rangeOf(m_value, -1e19, 1e19);
        try {
            const int64_t a = from(clampToInteger(low)), b = from(clampToInteger(high));
            return {std::min(a, b), std::max(a, b)};
        } catch (const GenICam::GenericException&) {
            return {INT64_MIN, INT64_MAX};
        }
    }

    ValueRef m_value;
    CVariables m_variables;
    CFormula m_to;
    CFormula m_from;
};

// ---- Float kinds --------------------------------------------------------------------------------

class CFloatBase : public CXmlValueNode<IFloat> {
public:
    CFloatBase(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element), m_min(makeRef(element, "Min")), m_max(makeRef(element, "Max")),
          m_unit(childText(element, "Unit"))
    {
    }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
    gcstring ToString(bool Verify, bool IgnoreCache) override { return shortest(GetValue(Verify, IgnoreCache)); }

    void FromString(const gcstring& ValueStr, bool Verify) override
    {
        double value = 0.0;
        if (!parseWhole(ValueStr, value))
            throwInvalidArgument("'" + ValueStr.str() + "' is not a number");
        SetValue(value, Verify);
    }

    void SetValue(double Value, bool Verify) override
    {
        const auto guard = lock();
        beginWrite();
        if ((Verify || std::isnan(Value)) && !(Value >= minimum() && Value <= maximum()))
            throwOutOfRange("value " + std::to_string(Value) + " is not within [" + std::to_string(minimum()) +
                            ", " + std::to_string(maximum()) + "]");
        store(Value, Verify);
        written();
    }

    double GetValue(bool Verify, bool IgnoreCache) override
    {
        const auto guard = lock();
        beginRead();
        const double value = load(IgnoreCache);
        if (Verify && !(value >= minimum() && value <= maximum()))
            throwOutOfRange("value " + std::to_string(value) + " is not within [" + std::to_string(minimum()) +
                            ", " + std::to_string(maximum()) + "]");
        return value;
    }

    double GetMin() override
    {
        const auto guard = lock();
        beginRangeQuery();
        return minimum();
    }

    double GetMax() override
    {
        const auto guard = lock();
        beginRangeQuery();
        return maximum();
    }

    gcstring GetUnit() const override { return m_unit; }

    double floatValue(bool ignoreCache) override { return GetValue(false, ignoreCache); }
    int64_t integerValue(bool ignoreCache) override { return clampToInteger(std::round(floatValue(ignoreCache))); }
    void setFloatValue(double value, bool verify) override { SetValue(value, verify); }
    void setIntegerValue(int64_t value, bool verify) override { SetValue(double(value), verify); }
    std::optional<std::pair<double, double>> valueRange() override
    {
        const auto guard = lock();
        return std::pair(minimum(), maximum());
    }

    void references(std::vector<ValueRef*>& list) override
    {
        CXmlNode::references(list);
        list.push_back(&m_min);
        list.push_back(&m_max);
    }

protected:
    virtual double load(bool ignoreCache) = 0;
    virtual void store(double value, bool verify) = 0;
    virtual std::pair<double, double> naturalRange() { return {-DBL_MAX, DBL_MAX}; }

    double minimum() { return m_min.present() ? m_min.number() : naturalRange().first; }
    double maximum() { return m_max.present() ? m_max.number() : naturalRange().second; }

private:
    ValueRef m_min;
    ValueRef m_max;
    gcstring m_unit;
};

class CFloat : public CFloatBase {
public:
    CFloat(CXmlMap& map, const XmlElement& element) : CFloatBase(map, element), m_value(makeRef(element, "Value"))
    {
        if (m_value.nodeName.empty())
            m_stored = m_value.constant ? parseFloat(*m_value.constant) : 0.0;
    }

    void references(std::vector<ValueRef*>& list) override
    {
        CFloatBase::references(list);
        list.push_back(&m_value);
    }

protected:
    EAccessMode kindAccessMode() const override
    {
        return CombineAccessModes(statedAccessMode(RW), accessOf(m_value, RW));
    }
    double load(bool ignoreCache) override { return m_value.node ? m_value.number(ignoreCache) : m_stored; }
    void store(double value, bool verify) override
    {
        if (m_value.node)
            m_value.node->setFloatValue(value, verify);
        else
            m_stored = value;
    }
    std::pair<double, double> naturalRange() override { return rangeOf(m_value, -DBL_MAX, DBL_MAX); }

private:
    ValueRef m_value;
    double m_stored = 0.0;
};

class CFloatRegister : public CFloatBase {
public:
    CFloatRegister(CXmlMap& map, const XmlElement& element) : CFloatBase(map, element), m_block(*this, element)
    {
        map.addRegister(m_block);
    }

    void references(std::vector<ValueRef*>& list) override
    {
        CFloatBase::references(list);
        m_block.references(list);
    }
    void dropCache() override { m_block.drop(); }

protected:
    EAccessMode kindAccessMode() const override { return statedAccessMode(RO); }
    double load(bool ignoreCache) override
    {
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
    void store(double value, bool) override
    {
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

class CSwissKnife : public CFloatBase {
public:
    CSwissKnife(CXmlMap& map, const XmlElement& element)
        : CFloatBase(map, element), m_variables(element),
          m_formula(m_variables.compile(element.attribute("Name"), childText(element, "Formula")))
    {
    }

    void references(std::vector<ValueRef*>& list) override
    {
        CFloatBase::references(list);
        m_variables.references(list);
    }

protected:
    EAccessMode kindAccessMode() const override { return m_variables.accessMode(); }
    double load(bool) override
    {
        return m_formula.evaluateFloat([&](int i) { return m_variables.number(i, 0.0); });
    }
    void store(double, bool) override { throwNoValue(); }

private:
    CVariables m_variables;
    CFormula m_formula;
};

class CConverter : public CFloatBase {
public:
    CConverter(CXmlMap& map, const XmlElement& element)
        : CFloatBase(map, element), m_value(makeRef(element, "Value")), m_variables(element),
          m_to(m_variables.compile(element.attribute("Name"), childText(element, "FormulaTo"), "FROM")),
          m_from(m_variables.compile(element.attribute("Name"), childText(element, "FormulaFrom"), "TO"))
    {
        if (m_value.nodeName.empty())
            throwBadDescription(element.attribute("Name"), "a converter without pValue");
    }

    void references(std::vector<ValueRef*>& list) override
    {
        CFloatBase::references(list);
        list.push_back(&m_value);
        m_variables.references(list);
    }

protected:
    EAccessMode kindAccessMode() const override
    {
        return CombineAccessModes(statedAccessMode(RW), accessOf(m_value, RW));
    }
    double load(bool ignoreCache) override { return from(m_value.number(ignoreCache)); }
    void store(double value, bool verify) override
    {
        m_value.node->setFloatValue(m_to.evaluateFloat([&](int i) { return m_variables.number(i, value); }), verify);
    }
    std::pair<double, double> naturalRange() override
    {
        const auto [low, high] = rangeOf(m_value, -DBL_MAX, DBL_MAX);
        const double a = from(low), b = from(high);
        if (std::isnan(a) || std::isnan(b))
            return {-DBL_MAX, DBL_MAX};
        return {std::min(a, b), std::max(a, b)};
    }

private:
    double from(double to)
    {
        return m_from.evaluateFloat([&](int i) { return m_variables.number(i, to); });
    }

    ValueRef m_value;
    CVariables m_variables;
    CFormula m_to;
    CFormula m_from;
};

// ---- Boolean, command, string, category, port ---------------------------------------------------

class CBoolean : public CXmlValueNode<IBoolean> {
public:
    CBoolean(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element), m_value(makeRef(element, "Value")), m_on(makeRef(element, "OnValue")),
          m_off(makeRef(element, "OffValue"))
    {
        if (!m_on.present())
            m_on.constant = "1";
        if (!m_off.present())
            m_off.constant = "0";
        if (m_value.nodeName.empty())
            m_stored = m_value.constant ? parseInteger(*m_value.constant) : 0;
    }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIBoolean; }
    gcstring ToString(bool Verify, bool IgnoreCache) override { return GetValue(Verify, IgnoreCache) ? "1" : "0"; }

    void FromString(const gcstring& ValueStr, bool Verify) override
    {
        if (ValueStr == "1" || ValueStr == "true")
            SetValue(true, Verify);
        else if (ValueStr == "0" || ValueStr == "false")
            SetValue(false, Verify);
        else
            throwInvalidArgument("'" + ValueStr.str() + "' is not a boolean");
    }

    void SetValue(bool Value, bool Verify) override
    {
        const auto guard = lock();
        beginWrite();
        const int64_t raw = Value ? m_on.integer() : m_off.integer();
        if (m_value.node)
            m_value.node->setIntegerValue(raw, Verify);
        else
            m_stored = raw;
        written();
    }

    bool GetValue(bool Verify, bool IgnoreCache) override
    {
        const auto guard = lock();
        beginRead();
        const int64_t raw = m_value.node ? m_value.integer(IgnoreCache) : m_stored;
        if (Verify && raw != m_on.integer() && raw != m_off.integer())
            throwOutOfRange("value " + std::to_string(raw) + " is neither on nor off");
        return raw == m_on.integer();
    }

    int64_t integerValue(bool ignoreCache) override { return GetValue(false, ignoreCache) ? 1 : 0; }
    void setIntegerValue(int64_t value, bool verify) override { SetValue(value != 0, verify); }

    void references(std::vector<ValueRef*>& list) override
    {
        CXmlNode::references(list);
        for (ValueRef* ref : {&m_value, &m_on, &m_off})
            list.push_back(ref);
    }

protected:
    EAccessMode kindAccessMode() const override
    {
        return CombineAccessModes(statedAccessMode(RW), accessOf(m_value, RW));
    }

private:
    ValueRef m_value;
    ValueRef m_on;
    ValueRef m_off;
    int64_t m_stored = 0;
};

class CCommand : public CXmlValueNode<ICommand> {
public:
    CCommand(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element), m_value(makeRef(element, "Value")), m_command(makeRef(element, "CommandValue"))
    {
        if (!m_command.present())
            m_command.constant = "1";
    }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfICommand; }
    gcstring ToString(bool, bool) override { return gcstring(); }
    void FromString(const gcstring&, bool) override
    {
        GENICAM_THROW(LogicalErrorException, "Command '%s' has no value", GetName().c_str());
    }

    void Execute(bool Verify) override
    {
        const auto guard = lock();
        beginWrite();
        if (m_value.node)
            m_value.node->setIntegerValue(m_command.integer(), Verify);
        written();
    }

    // Done once the device no longer reads back the command value; a command register that
    // cannot be read is done at once.
    bool IsDone(bool) override
    {
        const auto guard = lock();
        beginRangeQuery();
        if (!m_value.node || !IsReadable(accessOf(m_value, NA)))
            return true;
        return m_value.integer(true) != m_command.integer();
    }

    void references(std::vector<ValueRef*>& list) override
    {
        CXmlNode::references(list);
        list.push_back(&m_value);
        list.push_back(&m_command);
    }

protected:
    EAccessMode kindAccessMode() const override
    {
        // Writing is what a command needs; a readable register does not make it readable.
        const EAccessMode target = accessOf(m_value, WO);
        return CombineAccessModes(statedAccessMode(WO), IsWritable(target) ? WO : NA);
    }

private:
    ValueRef m_value;
    ValueRef m_command;
};

class CStringRegister : public CXmlValueNode<IString> {
public:
    CStringRegister(CXmlMap& map, const XmlElement& element) : CXmlValueNode(map, element), m_block(*this, element)
    {
        map.addRegister(m_block);
    }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
    gcstring ToString(bool Verify, bool IgnoreCache) override { return GetValue(Verify, IgnoreCache); }
    void FromString(const gcstring& ValueStr, bool Verify) override { SetValue(ValueStr, Verify); }

    void SetValue(const gcstring& Value, bool) override
    {
        const auto guard = lock();
        beginWrite();
        std::vector<uint8_t> bytes(size_t(m_block.length()), 0);
        if (Value.size() > bytes.size())
            throwOutOfRange("'" + Value.str() + "' is longer than " + std::to_string(bytes.size()) + " bytes");
        std::memcpy(bytes.data(), Value.c_str(), Value.size());
        m_block.write(bytes);
        written();
    }

    gcstring GetValue(bool, bool IgnoreCache) override
    {
        const auto guard = lock();
        beginRead();
        const std::vector<uint8_t> bytes = m_block.read(IgnoreCache);
        const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
        return gcstring(std::string(bytes.begin(), end));
    }

    int64_t GetMaxLength() override
    {
        const auto guard = lock();
        beginRangeQuery();
        return m_block.length();
    }

    void references(std::vector<ValueRef*>& list) override
    {
        CXmlNode::references(list);
        m_block.references(list);
    }
    void dropCache() override { m_block.drop(); }

protected:
    EAccessMode kindAccessMode() const override { return statedAccessMode(RO); }

private:
    CRegisterBlock m_block;
};

class CCategory : public CXmlValueNode<ICategory> {
public:
    CCategory(CXmlMap& map, const XmlElement& element) : CXmlValueNode(map, element), m_features(makeRefs(element, "pFeature")) {}

    EInterfaceType GetPrincipalInterfaceType() const override { return intfICategory; }
    gcstring ToString(bool, bool) override { return gcstring(); }
    void FromString(const gcstring&, bool) override
    {
        GENICAM_THROW(LogicalErrorException, "Category '%s' has no value", GetName().c_str());
    }

    void GetFeatures(NodeList_t& Features) override
    {
        const auto guard = lock();
        Features.clear();
        for (const ValueRef& ref : m_features)
            if (ref.node)
                Features.push_back(ref.node);
    }

    void references(std::vector<ValueRef*>& list) override
    {
        CXmlNode::references(list);
        for (ValueRef& ref : m_features)
            list.push_back(&ref);
    }

    std::vector<ValueRef>& features() { return m_features; }

protected:
    EAccessMode kindAccessMode() const override { return RO; }

private:
    std::vector<ValueRef> m_features;
};

class CPortNode : public CXmlValueNode<IValue> {
public:
    using CXmlValueNode::CXmlValueNode;

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIPort; }
    gcstring ToString(bool, bool) override { return gcstring(); }
    void FromString(const gcstring&, bool) override
    {
        GENICAM_THROW(LogicalErrorException, "Port '%s' has no value", GetName().c_str());
    }

protected:
    EAccessMode kindAccessMode() const override { return RW; }
};

}  // namespace

// ---- Enumerations (declared here: the builder makes entries with their enumeration) -------------

namespace {

class CEnumEntry : public CXmlValueNode<IEnumEntry> {
public:
    CEnumEntry(CXmlMap& map, const XmlElement& element, const std::string& symbolic)
        : CXmlValueNode(map, element), m_symbolic(symbolic),
          m_value(parseInteger(element.child("Value") ? element.child("Value")->text : "0"))
    {
    }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumEntry; }
    gcstring ToString(bool, bool) override { return m_symbolic; }
    void FromString(const gcstring&, bool) override
    {
        GENICAM_THROW(AccessException, "Entry '%s' is read-only", GetName().c_str());
    }
    int64_t GetValue() override { return m_value; }
    gcstring GetSymbolic() const override { return m_symbolic; }

protected:
    EAccessMode kindAccessMode() const override { return RO; }

private:
    gcstring m_symbolic;
    int64_t m_value;
};

class CEnumeration : public CXmlValueNode<IEnumeration> {
public:
    CEnumeration(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element), m_value(makeRef(element, "Value"))
    {
        if (m_value.nodeName.empty())
            m_stored = m_value.constant ? parseInteger(*m_value.constant) : 0;
    }

    void addEntry(CEnumEntry* entry) { m_entries.push_back(entry); }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumeration; }
    gcstring ToString(bool Verify, bool IgnoreCache) override { return current(Verify, IgnoreCache).GetSymbolic(); }

    void FromString(const gcstring& ValueStr, bool Verify) override
    {
        const auto guard = lock();
        select(find([&](CEnumEntry* e) { return e->GetSymbolic() == ValueStr; }), "'" + ValueStr.str() + "'", Verify);
    }

    void GetSymbolics(StringList_t& Symbolics) override
    {
        const auto guard = lock();
        Symbolics.clear();
        for (CEnumEntry* entry : m_entries)
            if (IsAvailable(entry->GetAccessMode()))
                Symbolics.push_back(entry->GetSymbolic());
    }

    void GetEntries(NodeList_t& Entries) override
    {
        const auto guard = lock();
        Entries.assign(m_entries.begin(), m_entries.end());
    }

    void SetIntValue(int64_t Value, bool Verify) override
    {
        const auto guard = lock();
        select(find([&](CEnumEntry* e) { return e->GetValue() == Value; }), std::to_string(Value), Verify);
    }

    int64_t GetIntValue(bool Verify, bool IgnoreCache) override { return current(Verify, IgnoreCache).GetValue(); }

    IEnumEntry* GetEntryByName(const gcstring& Symbolic) override
    {
        const auto guard = lock();
        return find([&](CEnumEntry* e) { return e->GetSymbolic() == Symbolic; });
    }

    IEnumEntry* GetEntry(int64_t IntValue) override
    {
        const auto guard = lock();
        return find([&](CEnumEntry* e) { return e->GetValue() == IntValue; });
    }

    IEnumEntry* GetCurrentEntry(bool Verify, bool IgnoreCache) override { return &current(Verify, IgnoreCache); }

    int64_t integerValue(bool ignoreCache) override { return GetIntValue(false, ignoreCache); }
    void setIntegerValue(int64_t value, bool verify) override { SetIntValue(value, verify); }

    void references(std::vector<ValueRef*>& list) override
    {
        CXmlNode::references(list);
        list.push_back(&m_value);
    }

protected:
    EAccessMode kindAccessMode() const override
    {
        return CombineAccessModes(statedAccessMode(RW), accessOf(m_value, RW));
    }

private:
    template <class Match>
    CEnumEntry* find(Match match) const
    {
        for (CEnumEntry* entry : m_entries)
            if (IsImplemented(entry->GetAccessMode()) && match(entry))
                return entry;
        return nullptr;
    }

    CEnumEntry& current(bool verify, bool ignoreCache)
    {
        const auto guard = lock();
        beginRead();
        const int64_t value = m_value.node ? m_value.integer(ignoreCache) : m_stored;
        CEnumEntry* entry = find([&](CEnumEntry* e) { return e->GetValue() == value; });
        if (!entry)
            throwOutOfRange("value " + std::to_string(value) + " is no entry");
        if (verify && !IsAvailable(entry->GetAccessMode()))
            throwOutOfRange("entry '" + entry->GetSymbolic().str() + "' is not available");
        return *entry;
    }

    void select(CEnumEntry* entry, const std::string& requested, bool verify)
    {
        beginWrite();
        if (!entry)
            throwInvalidArgument(requested + " is no entry");
        if (!IsAvailable(entry->GetAccessMode()))
            GENICAM_THROW(AccessException, "Node '%s': entry '%s' is not available", GetName().c_str(),
                          entry->GetSymbolic().c_str());
        if (m_value.node)
            m_value.node->setIntegerValue(entry->GetValue(), verify);
        else
            m_stored = entry->GetValue();
        written();
    }

    ValueRef m_value;
    int64_t m_stored = 0;
    std::vector<CEnumEntry*> m_entries;
};

}  // namespace

// ---- The map ------------------------------------------------------------------------------------

CXmlMap::DepthGuard::DepthGuard(const CXmlMap& map) : m_map(map)
{
    if (++m_map.m_depth > 64) {
        --m_map.m_depth;
        GENICAM_THROW(RuntimeException, "Camera description: node references form a cycle");
    }
}

void CXmlMap::GetNodes(NodeList_t& nodes) const
{
    const auto guard = lock();
    nodes.clear();
    for (const auto& node : m_nodes)
        nodes.push_back(node.get());
}

INode* CXmlMap::GetNode(const gcstring& name) const
{
    const auto guard = lock();
    return find(name.str());
}

void CXmlMap::InvalidateNodes() const
{
    const auto guard = lock();
    for (CRegisterBlock* block : m_registers)
        block->drop();
}

CXmlNode* CXmlMap::find(const std::string& name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

void CXmlMap::add(std::unique_ptr<CXmlNode> node)
{
    const std::string name = node->GetName().str();
    if (name.empty())
        throwBadDescription("", "a node without a name");
    if (!m_byName.emplace(name, node.get()).second)
        throwBadDescription(name, "the name is used twice");
    m_nodes.push_back(std::move(node));
}

void CXmlMap::complete()
{
    std::vector<ValueRef*> refs;
    auto resolve = [&](CXmlNode& node) {
        for (ValueRef* ref : refs) {
            if (ref->nodeName.empty())
                continue;
            ref->node = find(ref->nodeName);
            if (!ref->node)
                throwBadDescription(node.GetName().str(), "refers to the missing node '" + ref->nodeName + "'");
        }
    };
    for (const auto& node : m_nodes) {
        refs.clear();
        node->relations(refs);
        resolve(*node);
        refs.clear();
        node->references(refs);
        resolve(*node);
        std::vector<CXmlNode*>& inputs = m_inputs[node.get()];
        for (ValueRef* ref : refs)
            if (ref->node)
                inputs.push_back(ref->node);
        for (const ValueRef& invalidator : node->invalidators())
            m_invalidatedBy[invalidator.node].push_back(node.get());
        if (auto* category = dynamic_cast<CCategory*>(node.get()))
            for (ValueRef& feature : category->features())
                feature.node->markFeature();
    }
}

void CXmlMap::nodeWritten(CXmlNode& node)
{
    if (const auto found = m_invalidatedBy.find(&node); found != m_invalidatedBy.end())
        for (CXmlNode* dependant : found->second)
            invalidateFrom(*dependant);
    for (const ValueRef& selected : node.selected())
        invalidateFrom(*selected.node);
}

void CXmlMap::registerWritten(const CRegisterBlock& block, int64_t address, int64_t length)
{
    for (CRegisterBlock* other : m_registers)
        if (other != &block && other->cachedOver(address, length))
            other->drop();
}

void CXmlMap::invalidateFrom(CXmlNode& start)
{
    std::set<CXmlNode*> seen;
    std::vector<CXmlNode*> pending{&start};
    while (!pending.empty()) {
        CXmlNode* node = pending.back();
        pending.pop_back();
        if (!seen.insert(node).second)
            continue;
        node->dropCache();
        for (CXmlNode* input : m_inputs[node])
            pending.push_back(input);
    }
}

std::unique_ptr<CXmlNode> MakeXmlNode(CXmlMap& map, const XmlElement& element)
{
    const std::string& kind = element.name;
    if (kind == "Integer")
        return std::make_unique<CInteger>(map, element);
    if (kind == "IntReg")
        return std::make_unique<CIntRegister>(map, element, false);
    if (kind == "MaskedIntReg")
        return std::make_unique<CIntRegister>(map, element, true);
    if (kind == "IntSwissKnife")
        return std::make_unique<CIntSwissKnife>(map, element);
    if (kind == "IntConverter")
        return std::make_unique<CIntConverter>(map, element);
    if (kind == "Float")
        return std::make_unique<CFloat>(map, element);
    if (kind == "FloatReg")
        return std::make_unique<CFloatRegister>(map, element);
    if (kind == "SwissKnife")
        return std::make_unique<CSwissKnife>(map, element);
    if (kind == "Converter")
        return std::make_unique<CConverter>(map, element);
    if (kind == "Boolean")
        return std::make_unique<CBoolean>(map, element);
    if (kind == "Command")
        return std::make_unique<CCommand>(map, element);
    if (kind == "StringReg")
        return std::make_unique<CStringRegister>(map, element);
    if (kind == "Category")
        return std::make_unique<CCategory>(map, element);
    if (kind == "Port")
        return std::make_unique<CPortNode>(map, element);
    if (kind == "Enumeration") {
        auto enumeration = std::make_unique<CEnumeration>(map, element);
        for (const XmlElement& child : element.children) {
            if (child.name != "EnumEntry")
                continue;
            const std::string symbolic = child.attribute("Name");
            XmlElement named = child;
            for (auto& [key, value] : named.attributes)
                if (key == "Name")
                    value = "EnumEntry_" + element.attribute("Name") + "_" + symbolic;
            auto entry = std::make_unique<CEnumEntry>(map, named, symbolic);
            enumeration->addEntry(entry.get());
            map.add(std::move(entry));
        }
        return enumeration;
    }
    return nullptr;
}

}  // namespace GenApi
