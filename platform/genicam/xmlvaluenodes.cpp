#include "platform/genicam/xmlnodekinds.h"
#include "platform/genicam/xmlnumbernodes.h"

namespace genapiimpl {

namespace {

// Integer: a stored <Value> or the <pValue> it stands on.
class CInteger : public CIntegerBase {
public:
    CInteger(CXmlMap& map, const XmlElement& element) : CIntegerBase(map, element), m_value(MakeRef(element, "Value")) {
        if (!m_value.nodeName.empty())
            return;
        m_stored = m_value.constant ? ParseInteger(*m_value.constant) : 0;
    }

    void References(std::vector<ValueRef*>& list) override {
        CIntegerBase::References(list);
        list.push_back(&m_value);
    }

protected:
    EAccessMode KindAccessMode() const override {
        return CombineAccessModes(StatedAccessMode(RW), AccessOf(m_value, RW));
    }
    int64_t Load(bool ignoreCache) override { return m_value.node ? m_value.Integer(ignoreCache) : m_stored; }
    void Store(int64_t value, bool verify) override {
        if (m_value.node)
            m_value.node->SetIntegerValue(value, verify);
        else
            m_stored = value;
    }
    int64_t NaturalMin() override { return ClampToInteger(RangeOf(m_value, -1e19, 1e19).first); }
    int64_t NaturalMax() override { return ClampToInteger(RangeOf(m_value, -1e19, 1e19).second); }

private:
    ValueRef m_value;
    int64_t m_stored = 0;
};

class CFloat : public CFloatBase {
public:
    CFloat(CXmlMap& map, const XmlElement& element) : CFloatBase(map, element), m_value(MakeRef(element, "Value")) {
        if (m_value.nodeName.empty())
            m_stored = m_value.constant ? ParseFloat(*m_value.constant) : 0.0;
    }

    void References(std::vector<ValueRef*>& list) override {
        CFloatBase::References(list);
        list.push_back(&m_value);
    }

protected:
    EAccessMode KindAccessMode() const override {
        return CombineAccessModes(StatedAccessMode(RW), AccessOf(m_value, RW));
    }
    double Load(bool ignoreCache) override { return m_value.node ? m_value.Number(ignoreCache) : m_stored; }
    void Store(double value, bool verify) override {
        if (m_value.node)
            m_value.node->SetFloatValue(value, verify);
        else
            m_stored = value;
    }
    std::pair<double, double> NaturalRange() override { return RangeOf(m_value, -DBL_MAX, DBL_MAX); }

private:
    ValueRef m_value;
    double m_stored = 0.0;
};

class CBoolean : public CXmlValueNode<IBoolean> {
public:
    CBoolean(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element),
          m_value(MakeRef(element, "Value")),
          m_on(MakeRef(element, "OnValue")),
          m_off(MakeRef(element, "OffValue")) {
        if (!m_on.Present())
            m_on.constant = "1";
        if (!m_off.Present())
            m_off.constant = "0";
        if (m_value.nodeName.empty())
            m_stored = m_value.constant ? ParseInteger(*m_value.constant) : 0;
    }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIBoolean; }
    gcstring ToString(bool Verify, bool IgnoreCache) override { return GetValue(Verify, IgnoreCache) ? "1" : "0"; }

    void FromString(const gcstring& ValueStr, bool Verify) override {
        if (ValueStr == "1" || ValueStr == "true")
            SetValue(true, Verify);
        else if (ValueStr == "0" || ValueStr == "false")
            SetValue(false, Verify);
        else
            ThrowInvalidArgument("'" + ValueStr.str() + "' is not a boolean");
    }

    void SetValue(bool Value, bool Verify) override {
        const auto guard = lock();
        BeginWrite();
        const int64_t raw = Value ? m_on.Integer() : m_off.Integer();
        if (m_value.node)
            m_value.node->SetIntegerValue(raw, Verify);
        else
            m_stored = raw;
        Written();
    }

    bool GetValue(bool Verify, bool IgnoreCache) override {
        const auto guard = lock();
        BeginRead();
        const int64_t raw = m_value.node ? m_value.Integer(IgnoreCache) : m_stored;
        if (Verify && raw != m_on.Integer() && raw != m_off.Integer())
            ThrowOutOfRange("value " + std::to_string(raw) + " is neither on nor off");
        return raw == m_on.Integer();
    }

    int64_t IntegerValue(bool ignoreCache) override { return GetValue(false, ignoreCache) ? 1 : 0; }
    void SetIntegerValue(int64_t value, bool verify) override { SetValue(value != 0, verify); }

    void References(std::vector<ValueRef*>& list) override {
        CXmlNode::References(list);
        for (ValueRef* ref : {&m_value, &m_on, &m_off})
            list.push_back(ref);
    }

protected:
    EAccessMode KindAccessMode() const override {
        return CombineAccessModes(StatedAccessMode(RW), AccessOf(m_value, RW));
    }

private:
    ValueRef m_value;
    ValueRef m_on;
    ValueRef m_off;
    int64_t m_stored = 0;
};

}  // namespace

std::unique_ptr<CXmlNode> MakeValueNode(CXmlMap& map, const XmlElement& element) {
    const std::string& kind = element.name;
    if (kind == "Integer")
        return std::make_unique<CInteger>(map, element);
    if (kind == "Float")
        return std::make_unique<CFloat>(map, element);
    if (kind == "Boolean")
        return std::make_unique<CBoolean>(map, element);
    return nullptr;
}

}  // namespace genapiimpl
