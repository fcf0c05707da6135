#include "platform/genicam/formula.h"
#include "platform/genicam/xmlnodekinds.h"
#include "platform/genicam/xmlnumbernodes.h"

namespace GenApi {

namespace {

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
        : CIntegerBase(map, element),
          m_variables(element),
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
        : CIntegerBase(map, element),
          m_value(makeRef(element, "Value")),
          m_variables(element),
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

class CSwissKnife : public CFloatBase {
public:
    CSwissKnife(CXmlMap& map, const XmlElement& element)
        : CFloatBase(map, element),
          m_variables(element),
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
        : CFloatBase(map, element),
          m_value(makeRef(element, "Value")),
          m_variables(element),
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

}  // namespace

std::unique_ptr<CXmlNode> MakeFormulaNode(CXmlMap& map, const XmlElement& element)
{
    const std::string& kind = element.name;
    if (kind == "IntSwissKnife")
        return std::make_unique<CIntSwissKnife>(map, element);
    if (kind == "IntConverter")
        return std::make_unique<CIntConverter>(map, element);
    if (kind == "SwissKnife")
        return std::make_unique<CSwissKnife>(map, element);
    if (kind == "Converter")
        return std::make_unique<CConverter>(map, element);
    return nullptr;
}

}  // namespace GenApi
