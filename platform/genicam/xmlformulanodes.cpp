#include "platform/genicam/formula.h"
#include "platform/genicam/xmlnodekinds.h"
#include "platform/genicam/xmlnumbernodes.h"

namespace GenApi {

namespace {

// Formula variables: <pVariable Name="X">Node</pVariable>, plus <Constant Name="C">.
class CVariables {
public:
    explicit CVariables(const XmlElement& element) {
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
    CFormula compile(const std::string& owner, const std::string& text, const char* own = nullptr) const {
        if (text.empty())
            throwBadDescription(owner, "a formula is missing");
        const auto resolve = [&](std::string_view name) -> int {
            if (own && name == own)
                return int(m_names.size());
            for (size_t i = 0; i < m_names.size(); ++i)
                if (m_names[i] == name)
                    return int(i);
            return -1;
        };
        try {
            return CFormula(text, resolve, owner);
        } catch (const GenICam::RuntimeException& e) {
            throwUnusableDescription(e.GetDescription());
        }
    }

    int64_t integer(int index, int64_t own) const {
        return size_t(index) == m_refs.size() ? own : m_refs[size_t(index)].integer();
    }
    double number(int index, double own) const {
        return size_t(index) == m_refs.size() ? own : m_refs[size_t(index)].number();
    }

    EAccessMode accessMode() const {
        for (const ValueRef& ref : m_refs)
            if (!IsReadable(accessOf(ref, RO)))
                return NA;
        return RO;
    }

    void references(std::vector<ValueRef*>& list) {
        for (ValueRef& ref : m_refs)
            list.push_back(&ref);
    }

private:
    std::vector<std::string> m_names;
    std::vector<ValueRef> m_refs;
};

// What separates the integer nodes from the float ones: the base, the value type, and how a formula
// and a referenced node give or take a value.
struct IntegerKind {
    using Base = CIntegerBase;
    using Value = int64_t;
    template <class Variable>
    static Value evaluate(const CFormula& formula, Variable&& variable) {
        return formula.evaluateInteger(variable);
    }
    static Value variable(const CVariables& variables, int index, Value own) { return variables.integer(index, own); }
    static Value read(ValueRef& ref, bool ignoreCache) { return ref.integer(ignoreCache); }
    static void write(ValueRef& ref, Value value, bool verify) { ref.node->setIntegerValue(value, verify); }
};

struct FloatKind {
    using Base = CFloatBase;
    using Value = double;
    template <class Variable>
    static Value evaluate(const CFormula& formula, Variable&& variable) {
        return formula.evaluateFloat(variable);
    }
    static Value variable(const CVariables& variables, int index, Value own) { return variables.number(index, own); }
    static Value read(ValueRef& ref, bool ignoreCache) { return ref.number(ignoreCache); }
    static void write(ValueRef& ref, Value value, bool verify) { ref.node->setFloatValue(value, verify); }
};

// A formula's evaluation costs its node's access a unit of work for every 16 steps, about what
// one node read costs.
template <class Kind, class Variable>
typename Kind::Value evaluated(const CXmlNode& node, const CFormula& formula, Variable&& variable) {
    node.map().charge(1 + int64_t(formula.steps() / 16));
    return Kind::evaluate(formula, variable);
}

// IntSwissKnife and SwissKnife: a read-only formula over variables.
template <class Kind>
class CSwissKnifeOf : public Kind::Base {
public:
    using Value = typename Kind::Value;

    CSwissKnifeOf(CXmlMap& map, const XmlElement& element)
        : Kind::Base(map, element),
          m_variables(element),
          m_formula(m_variables.compile(element.attribute("Name"), childText(element, "Formula"))) {}

    void references(std::vector<ValueRef*>& list) override {
        Kind::Base::references(list);
        m_variables.references(list);
    }

protected:
    EAccessMode kindAccessMode() const override { return m_variables.accessMode(); }
    Value load(bool) override {
        return evaluated<Kind>(*this, m_formula, [&](int i) { return Kind::variable(m_variables, i, Value{}); });
    }
    void store(Value, bool) override { this->throwNoValue(); }

private:
    CVariables m_variables;
    CFormula m_formula;
};

// IntConverter and Converter: pValue seen through FormulaFrom, written through FormulaTo.
template <class Kind>
class CConverterOf : public Kind::Base {
public:
    using Value = typename Kind::Value;

    CConverterOf(CXmlMap& map, const XmlElement& element)
        : Kind::Base(map, element),
          m_value(makeRef(element, "Value")),
          m_variables(element),
          m_to(m_variables.compile(element.attribute("Name"), childText(element, "FormulaTo"), "FROM")),
          m_from(m_variables.compile(element.attribute("Name"), childText(element, "FormulaFrom"), "TO")) {
        if (m_value.nodeName.empty())
            throwBadDescription(element.attribute("Name"), "a converter without pValue");
    }

    void references(std::vector<ValueRef*>& list) override {
        Kind::Base::references(list);
        list.push_back(&m_value);
        m_variables.references(list);
    }

protected:
    EAccessMode kindAccessMode() const override {
        return CombineAccessModes(this->statedAccessMode(RW), accessOf(m_value, RW));
    }
    Value load(bool ignoreCache) override { return from(Kind::read(m_value, ignoreCache)); }
    void store(Value value, bool verify) override {
        Kind::write(m_value, evaluated<Kind>(*this, m_to, [&](int i) { return Kind::variable(m_variables, i, value); }),
                    verify);
    }

    Value from(Value to) {
        return evaluated<Kind>(*this, m_from, [&](int i) { return Kind::variable(m_variables, i, to); });
    }

    ValueRef m_value;

private:
    CVariables m_variables;
    CFormula m_to;
    CFormula m_from;
};

using CIntSwissKnife = CSwissKnifeOf<IntegerKind>;
using CSwissKnife = CSwissKnifeOf<FloatKind>;

class CIntConverter : public CConverterOf<IntegerKind> {
public:
    using CConverterOf::CConverterOf;

protected:
    int64_t naturalMin() override { return limits().first; }
    int64_t naturalMax() override { return limits().second; }

private:
    // The converted limits of pValue, in whichever order the formula puts them.
    std::pair<int64_t, int64_t> limits() {
        const auto [low, high] = rangeOf(m_value, -1e19, 1e19);
        try {
            const int64_t a = from(clampToInteger(low)), b = from(clampToInteger(high));
            return {std::min(a, b), std::max(a, b)};
        } catch (const GenICam::GenericException&) {
            if (this->map().overBudget())
                throw;
            return {INT64_MIN, INT64_MAX};
        }
    }
};

class CConverter : public CConverterOf<FloatKind> {
public:
    using CConverterOf::CConverterOf;

protected:
    std::pair<double, double> naturalRange() override {
        const auto [low, high] = rangeOf(m_value, -DBL_MAX, DBL_MAX);
        const double a = from(low), b = from(high);
        if (std::isnan(a) || std::isnan(b))
            return {-DBL_MAX, DBL_MAX};
        return {std::min(a, b), std::max(a, b)};
    }
};

}  // namespace

std::unique_ptr<CXmlNode> MakeFormulaNode(CXmlMap& map, const XmlElement& element) {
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
