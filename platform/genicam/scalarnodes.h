// Integer, float and boolean feature nodes.
#pragma once

#include "platform/genicam/node.h"

namespace genapiimpl {

// An integer feature with limits and a step. Verified writes accept m_min, m_min + m_inc and so on
// up to m_max. The overrides serve clients and lock where they touch changeable state; SetRange,
// Set and OwnerValue serve the owner and leave locking to the caller.
class CIntegerNode : public CValueNode<IInteger> {
public:
    CIntegerNode(CNodeMap& map, const IntegerSpec& definition);

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }
    gcstring ToString(bool Verify, bool IgnoreCache) override;
    void FromString(const gcstring& ValueStr, bool Verify) override;
    void SetValue(int64_t Value, bool Verify) override;
    int64_t GetValue(bool Verify, bool IgnoreCache) override;
    int64_t GetMin() override;
    int64_t GetMax() override;
    int64_t GetInc() override;
    gcstring GetUnit() const override;

    void SetRange(int64_t min, int64_t max, int64_t inc);
    // Goes straight to the store, without BeginWrite or the range checks that SetValue makes.
    void Set(int64_t value) { m_value.Set(*this, value); }
    // Skips BeginRead, so the node's access mode is not consulted. Passing false permits a cached
    // result.
    int64_t OwnerValue() { return m_value.Current(*this, false); }

private:
    void RequireInRange(int64_t value) const;
    void RequireOnIncrement(int64_t value) const;

    // Once constructed, m_min <= m_max and m_inc >= 1 hold. SetRange alone changes these three,
    // and always together.
    int64_t m_min;
    int64_t m_max;
    int64_t m_inc;
    gcstring m_unit;
    CValueStore<int64_t> m_value;
};

// Works like the integer node but has no increment: any number between the limits is accepted.
class CFloatNode : public CValueNode<IFloat> {
public:
    CFloatNode(CNodeMap& map, const FloatSpec& definition);

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
    gcstring ToString(bool Verify, bool IgnoreCache) override;
    void FromString(const gcstring& ValueStr, bool Verify) override;
    void SetValue(double Value, bool Verify) override;
    double GetValue(bool Verify, bool IgnoreCache) override;
    double GetMin() override;
    double GetMax() override;
    gcstring GetUnit() const override;

    void SetRange(double min, double max);
    void Set(double value) { m_value.Set(*this, value); }
    double OwnerValue() { return m_value.Current(*this, false); }

private:
    void RequireInRange(double value) const;

    // Neither limit is ever NaN after construction, because SetRange refuses it.
    double m_min;
    double m_max;
    gcstring m_unit;
    CValueStore<double> m_value;
};

// Both values are valid, so there is no range to keep, and Verify changes nothing in SetValue or
// GetValue.
class CBooleanNode : public CValueNode<IBoolean> {
public:
    CBooleanNode(CNodeMap& map, const BooleanSpec& definition);

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIBoolean; }
    gcstring ToString(bool Verify, bool IgnoreCache) override;
    void FromString(const gcstring& ValueStr, bool Verify) override;
    void SetValue(bool Value, bool Verify) override;
    bool GetValue(bool Verify, bool IgnoreCache) override;

    void Set(bool value) { m_value.Set(*this, value); }
    bool OwnerValue() { return m_value.Current(*this, false); }

private:
    CValueStore<bool> m_value;
};

}  // namespace genapiimpl
