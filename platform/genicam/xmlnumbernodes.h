// What the integer kinds and the float kinds of a camera description share.
#pragma once

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

#include "platform/genicam/gcbase.h"
#include "platform/genicam/node.h"
#include "platform/genicam/xmldescription.h"
#include "platform/genicam/xmlnodes.h"

namespace genapiimpl {

// What Integer, IntReg, MaskedIntReg, IntConverter and IntSwissKnife share: range checks and the
// typed view over value(), Store() and the limits.
class CIntegerBase : public CXmlValueNode<IInteger> {
public:
    CIntegerBase(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element),
          m_min(MakeRef(element, "Min")),
          m_max(MakeRef(element, "Max")),
          m_inc(MakeRef(element, "Inc")),
          m_unit(ChildText(element, "Unit")) {}

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }

    gcstring ToString(bool Verify, bool IgnoreCache) override {
        return gcstring(std::to_string(GetValue(Verify, IgnoreCache)));
    }

    void FromString(const gcstring& ValueStr, bool Verify) override {
        int64_t value = 0;
        // Text that does not parse is refused before SetValue, so it causes no access check and no
        // write.
        if (!ParseWhole(ValueStr, value))
            ThrowInvalidArgument("'" + ValueStr.str() + "' is not an integer");
        SetValue(value, Verify);
    }

    // Verify switches off only the range and increment checks; the access mode is checked either
    // way. Written() comes after Store() so that caches are dropped once the new value is in
    // place, and a read during Store() cannot refill them with old data.
    void SetValue(int64_t Value, bool Verify) override {
        const auto guard = lock();
        BeginWrite();
        if (Verify) {
            // Each limit may be a read of another node, so they are fetched once and reused in the
            // messages.
            const int64_t min = Minimum(), max = Maximum(), inc = Increment();
            if (Value < min || Value > max)
                ThrowOutOfRange("value " + std::to_string(Value) + " is not within [" + std::to_string(min) + ", " +
                                std::to_string(max) + "]");
            // The subtraction is unsigned because a signed one could overflow, for example from
            // INT64_MIN to INT64_MAX; Value is at least min here, so the distance is exact. With
            // minimum -5 and increment 4, value 7 is 12 away and passes, while 8 is 13 away and
            // throws.
            if ((uint64_t(Value) - uint64_t(min)) % uint64_t(inc) != 0)
                ThrowOutOfRange("value " + std::to_string(Value) + " is not the minimum " + std::to_string(min) +
                                " plus a multiple of the increment " + std::to_string(inc));
        }
        Store(Value, Verify);
        Written();
    }

    int64_t GetValue(bool Verify, bool IgnoreCache) override {
        const auto guard = lock();
        BeginRead();
        const int64_t value = Load(IgnoreCache);
        // IgnoreCache reaches only the value itself; the limits are read with caching allowed. The
        // increment is not checked on reading.
        if (Verify && (value < Minimum() || value > Maximum()))
            ThrowOutOfRange("value " + std::to_string(value) + " is not within [" + std::to_string(Minimum()) + ", " +
                            std::to_string(Maximum()) + "]");
        return value;
    }

    int64_t GetMin() override {
        const auto guard = lock();
        BeginRangeQuery();
        return Minimum();
    }

    int64_t GetMax() override {
        const auto guard = lock();
        BeginRangeQuery();
        return Maximum();
    }

    int64_t GetInc() override {
        const auto guard = lock();
        BeginRangeQuery();
        return Increment();
    }

    gcstring GetUnit() const override { return m_unit; }

    // Goes through GetValue, so a node that is not readable throws to the node that refers to it
    // instead of yielding a number.
    int64_t IntegerValue(bool ignoreCache) override { return GetValue(false, ignoreCache); }
    void SetIntegerValue(int64_t value, bool verify) override { SetValue(value, verify); }
    // Unlike GetMin and GetMax this checks no access mode. Limits beyond 2^53 may be rounded by
    // the conversion: INT64_MAX becomes 2^63.
    std::optional<std::pair<double, double>> ValueRange() override {
        const auto guard = lock();
        return std::pair(double(Minimum()), double(Maximum()));
    }

    // A reference left out of this list is never resolved: it would still count as present but,
    // having no node, read as 0. Derived kinds with references of their own must add them and call
    // this one too.
    void References(std::vector<ValueRef*>& list) override {
        CXmlNode::References(list);
        for (ValueRef* ref : {&m_min, &m_max, &m_inc})
            list.push_back(ref);
    }

protected:
    // GetValue calls this with the lock held and the mode checked, and does the range check on the
    // result itself.
    virtual int64_t Load(bool ignoreCache) = 0;
    virtual void Store(int64_t value, bool verify) = 0;
    // The limits when the description gives none.
    virtual int64_t NaturalMin() { return INT64_MIN; }
    virtual int64_t NaturalMax() { return INT64_MAX; }

    // Evaluated anew on each call, so a limit given by another node follows that node's current
    // value.
    int64_t Minimum() { return m_min.Present() ? m_min.Integer() : NaturalMin(); }
    int64_t Maximum() { return m_max.Present() ? m_max.Integer() : NaturalMax(); }
    // An increment of 0 or less counts as 1. SetValue divides by it, so 0 would be a division by
    // zero, and -2 cast to unsigned would be a huge divisor.
    int64_t Increment() { return m_inc.Present() ? std::max<int64_t>(1, m_inc.Integer()) : 1; }

private:
    ValueRef m_min;
    ValueRef m_max;
    ValueRef m_inc;
    gcstring m_unit;
};

// The counterpart of CIntegerBase for floating-point kinds, with the same sequence of lock, access
// check, range check, Store and Written. It has no increment, and NaN needs care in its range
// checks.
class CFloatBase : public CXmlValueNode<IFloat> {
public:
    CFloatBase(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element),
          m_min(MakeRef(element, "Min")),
          m_max(MakeRef(element, "Max")),
          m_unit(ChildText(element, "Unit")) {}

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
    gcstring ToString(bool Verify, bool IgnoreCache) override { return Shortest(GetValue(Verify, IgnoreCache)); }

    void FromString(const gcstring& ValueStr, bool Verify) override {
        double value = 0.0;
        if (!ParseWhole(ValueStr, value))
            ThrowInvalidArgument("'" + ValueStr.str() + "' is not a number");
        SetValue(value, Verify);
    }

    void SetValue(double Value, bool Verify) override {
        const auto guard = lock();
        BeginWrite();
        // Comparisons with NaN are false, so the negated form rejects it where "Value < min ||
        // Value > max" would let it pass. NaN is refused even without Verify; other values then go
        // to Store unchecked, such as 10.5 against a maximum of 10.
        if ((Verify || std::isnan(Value)) && !(Value >= Minimum() && Value <= Maximum()))
            ThrowOutOfRange("value " + std::to_string(Value) + " is not within [" + std::to_string(Minimum()) + ", " +
                            std::to_string(Maximum()) + "]");
        Store(Value, Verify);
        Written();
    }

    double GetValue(bool Verify, bool IgnoreCache) override {
        const auto guard = lock();
        BeginRead();
        const double value = Load(IgnoreCache);
        // The negated form makes a NaN fail a verified read; without Verify it is returned as it
        // is.
        if (Verify && !(value >= Minimum() && value <= Maximum()))
            ThrowOutOfRange("value " + std::to_string(value) + " is not within [" + std::to_string(Minimum()) + ", " +
                            std::to_string(Maximum()) + "]");
        return value;
    }

    double GetMin() override {
        const auto guard = lock();
        BeginRangeQuery();
        return Minimum();
    }

    double GetMax() override {
        const auto guard = lock();
        BeginRangeQuery();
        return Maximum();
    }

    gcstring GetUnit() const override { return m_unit; }

    double FloatValue(bool ignoreCache) override { return GetValue(false, ignoreCache); }
    // Rounds to the nearest integer with halves away from zero before the conversion: 2.5 gives 3
    // and -2.5 gives -3.
    int64_t IntegerValue(bool ignoreCache) override { return ClampToInteger(std::round(FloatValue(ignoreCache))); }
    void SetFloatValue(double value, bool verify) override { SetValue(value, verify); }
    // A double holds integers exactly only up to 2^53, so 9007199254740993 arrives as
    // 9007199254740992.
    void SetIntegerValue(int64_t value, bool verify) override { SetValue(double(value), verify); }
    // Takes the lock but checks no access mode, so the range can be had even when the value cannot
    // be read.
    std::optional<std::pair<double, double>> ValueRange() override {
        const auto guard = lock();
        return std::pair(Minimum(), Maximum());
    }

    void References(std::vector<ValueRef*>& list) override {
        CXmlNode::References(list);
        list.push_back(&m_min);
        list.push_back(&m_max);
    }

protected:
    virtual double Load(bool ignoreCache) = 0;
    virtual void Store(double value, bool verify) = 0;
    // The lower end is -DBL_MAX because DBL_MIN is the smallest positive normal number. With these
    // limits every finite value passes a verified write and an infinity does not.
    virtual std::pair<double, double> NaturalRange() { return {-DBL_MAX, DBL_MAX}; }

    // Each limit falls back on its own: with only a minimum in the description, the maximum still
    // comes from NaturalRange().
    double Minimum() { return m_min.Present() ? m_min.Number() : NaturalRange().first; }
    double Maximum() { return m_max.Present() ? m_max.Number() : NaturalRange().second; }

private:
    ValueRef m_min;
    ValueRef m_max;
    gcstring m_unit;
};

}  // namespace genapiimpl
