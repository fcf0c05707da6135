/*
 * Implements nodes whose value is computed by a formula from other nodes, in an integer and a
 * floating-point form that share templates. CVariables gathers an element's variables and
 * constants and compiles formula texts against them, so that names become indexes once, at
 * construction. Each evaluation then fetches values by index through a callback. A swiss knife
 * only reads; a converter stands on pValue and has one formula for each direction. IntegerKind and
 * FloatKind supply the arithmetic and the calls on referenced nodes.
 */
#include "platform/genicam/formula.h"
#include "platform/genicam/xmlnodekinds.h"
#include "platform/genicam/xmlnumbernodes.h"

namespace genapiimpl {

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
                // The two vectors run in parallel: an index found in m_names picks the reference
                // in m_refs.
                m_names.push_back(child.Attribute("Name"));
                m_refs.push_back(std::move(ref));
            }
    }

    // Adds the converter's own FROM or TO, read through `value`.
    CFormula Compile(const std::string& owner, const std::string& text, const char* own = nullptr) const {
        if (text.empty())
            ThrowBadDescription(owner, "a formula is missing");
        const auto resolve = [&](std::string_view name) -> int {
            // The converter's own value takes the index just past the variables: with X and Y as 0
            // and 1, FROM or TO is 2. It is tested first, so it wins over a variable of the same
            // name. The index stays right only while no variable is added after compiling.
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
            // Rethrown so that a formula that does not compile is reported as an unusable
            // description, like the other faults found while building.
            ThrowUnusableDescription(e.GetDescription());
        }
    }

    int64_t Integer(int index, int64_t own) const {
        // An index equal to the number of variables is the one Compile gave to the converter's own
        // value.
        return size_t(index) == m_refs.size() ? own : m_refs[size_t(index)].Integer();
    }
    double Number(int index, double own) const {
        return size_t(index) == m_refs.size() ? own : m_refs[size_t(index)].Number();
    }

    // The result can be computed only if each variable can be read, so one unreadable node makes
    // it NA. Constants have no node and count as RO.
    EAccessMode AccessMode() const {
        for (const ValueRef& ref : m_refs)
            if (!IsReadable(AccessOf(ref, RO)))
                return NA;
        return RO;
    }

    // Hands out addresses inside m_refs, so the vector must not grow afterwards.
    void References(std::vector<ValueRef*>& list) {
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
    static Value Evaluate(const CFormula& formula, Variable&& variable) {
        return formula.EvaluateInteger(variable);
    }
    static Value VariableValue(const CVariables& variables, int index, Value own) {
        return variables.Integer(index, own);
    }
    static Value Read(ValueRef& ref, bool ignoreCache) { return ref.Integer(ignoreCache); }
    // Needs a resolved node: a reference holding only a constant cannot be written. The
    // converter's constructor insists on a pValue for this reason.
    static void Write(ValueRef& ref, Value value, bool verify) { ref.node->SetIntegerValue(value, verify); }
};

struct FloatKind {
    using Base = CFloatBase;
    using Value = double;
    template <class Variable>
    static Value Evaluate(const CFormula& formula, Variable&& variable) {
        return formula.EvaluateFloat(variable);
    }
    static Value VariableValue(const CVariables& variables, int index, Value own) {
        return variables.Number(index, own);
    }
    static Value Read(ValueRef& ref, bool ignoreCache) { return ref.Number(ignoreCache); }
    static void Write(ValueRef& ref, Value value, bool verify) { ref.node->SetFloatValue(value, verify); }
};

// A formula's evaluation costs its node's access a unit of work for every 16 steps, about what
// one node read costs.
template <class Kind, class Variable>
typename Kind::Value Evaluated(const CXmlNode& node, const CFormula& formula, Variable&& variable) {
    // Charged before evaluating, and at least one unit: 15 steps cost 1, 40 steps cost 1 + 2 = 3.
    node.Map().Charge(1 + int64_t(formula.Steps() / 16));
    return Kind::Evaluate(formula, variable);
}

// IntSwissKnife and SwissKnife: a read-only formula over variables.
template <class Kind>
class CSwissKnifeOf : public Kind::Base {
public:
    using Value = typename Kind::Value;

    CSwissKnifeOf(CXmlMap& map, const XmlElement& element)
        : Kind::Base(map, element),
          m_variables(element),
          m_formula(m_variables.Compile(element.Attribute("Name"), ChildText(element, "Formula"))) {}

    void References(std::vector<ValueRef*>& list) override {
        Kind::Base::References(list);
        m_variables.References(list);
    }

protected:
    EAccessMode KindAccessMode() const override { return m_variables.AccessMode(); }
    Value Load(bool) override {
        // The formula was compiled without an own name, so no index reaches past the variables and
        // Value{} is never used.
        return Evaluated<Kind>(*this, m_formula, [&](int i) { return Kind::VariableValue(m_variables, i, Value{}); });
    }
    void Store(Value, bool) override { this->ThrowNoValue(); }

private:
    // Must stay declared before m_formula: members are initialised in this order, and compiling
    // needs the variables.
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
          m_value(MakeRef(element, "Value")),
          m_variables(element),
          m_to(m_variables.Compile(element.Attribute("Name"), ChildText(element, "FormulaTo"), "FROM")),
          m_from(m_variables.Compile(element.Attribute("Name"), ChildText(element, "FormulaFrom"), "TO")) {
        if (m_value.nodeName.empty())
            ThrowBadDescription(element.Attribute("Name"), "a converter without pValue");
    }

    void References(std::vector<ValueRef*>& list) override {
        Kind::Base::References(list);
        list.push_back(&m_value);
        m_variables.References(list);
    }

protected:
    EAccessMode KindAccessMode() const override {
        return CombineAccessModes(this->StatedAccessMode(RW), AccessOf(m_value, RW));
    }
    Value Load(bool ignoreCache) override { return From(Kind::Read(m_value, ignoreCache)); }
    void Store(Value value, bool verify) override {
        Kind::Write(m_value,
                    Evaluated<Kind>(*this, m_to, [&](int i) { return Kind::VariableValue(m_variables, i, value); }),
                    verify);
    }

    Value From(Value to) {
        return Evaluated<Kind>(*this, m_from, [&](int i) { return Kind::VariableValue(m_variables, i, to); });
    }

    ValueRef m_value;

private:
    // Declared before both formulas, which are compiled from it in the constructor.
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
    int64_t NaturalMin() override { return Limits().first; }
    int64_t NaturalMax() override { return Limits().second; }

private:
    // The converted limits of pValue, in whichever order the formula puts them.
    std::pair<int64_t, int64_t> Limits() {
        // Without limits on pValue, the fallback of ±1e19 lies beyond 64 bits, and ClampToInteger
        // turns it into INT64_MIN and INT64_MAX.
        const auto [low, high] = RangeOf(m_value, -1e19, 1e19);
        try {
            // A falling formula swaps the ends: with pValue from 0 to 100 and "100-TO", a is 100
            // and b is 0, and sorting them gives 0 to 100.
            const int64_t a = From(ClampToInteger(low)), b = From(ClampToInteger(high));
            return {std::min(a, b), std::max(a, b)};
        } catch (const GenICam::GenericException&) {
            // A formula that fails at a limit, for example by dividing by zero, just leaves the
            // range open. An exhausted budget must go on to the caller instead of passing for an
            // unlimited range.
            if (this->Map().OverBudget())
                throw;
            return {INT64_MIN, INT64_MAX};
        }
    }
};

class CConverter : public CConverterOf<FloatKind> {
public:
    using CConverterOf::CConverterOf;

protected:
    std::pair<double, double> NaturalRange() override {
        const auto [low, high] = RangeOf(m_value, -DBL_MAX, DBL_MAX);
        const double a = From(low), b = From(high);
        // NaN compares false with everything, so min and max would give a result that depends on
        // argument order; the full range is used instead.
        if (std::isnan(a) || std::isnan(b))
            return {-DBL_MAX, DBL_MAX};
        return {std::min(a, b), std::max(a, b)};
    }
};

}  // namespace

// The element's name alone decides between 64-bit integer and double arithmetic; the description's
// formula text has no say in it.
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

}  // namespace genapiimpl
