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

namespace GenApi {

// What Integer, IntReg, MaskedIntReg, IntConverter and IntSwissKnife share: range checks and the
// typed view over value(), store() and the limits.
class CIntegerBase : public CXmlValueNode<IInteger> {
public:
    CIntegerBase(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element),
          m_min(makeRef(element, "Min")),
          m_max(makeRef(element, "Max")),
          m_inc(makeRef(element, "Inc")),
          m_unit(childText(element, "Unit")) {}

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }

    gcstring ToString(bool Verify, bool IgnoreCache) override {
        return gcstring(std::to_string(GetValue(Verify, IgnoreCache)));
    }

    void FromString(const gcstring& ValueStr, bool Verify) override {
        int64_t value = 0;
        if (!parseWhole(ValueStr, value))
            throwInvalidArgument("'" + ValueStr.str() + "' is not an integer");
        SetValue(value, Verify);
    }

    void SetValue(int64_t Value, bool Verify) override {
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

    int64_t GetValue(bool Verify, bool IgnoreCache) override {
        const auto guard = lock();
        beginRead();
        const int64_t value = load(IgnoreCache);
        if (Verify && (value < minimum() || value > maximum()))
            throwOutOfRange("value " + std::to_string(value) + " is not within [" + std::to_string(minimum()) + ", " +
                            std::to_string(maximum()) + "]");
        return value;
    }

    int64_t GetMin() override {
        const auto guard = lock();
        beginRangeQuery();
        return minimum();
    }

    int64_t GetMax() override {
        const auto guard = lock();
        beginRangeQuery();
        return maximum();
    }

    int64_t GetInc() override {
        const auto guard = lock();
        beginRangeQuery();
        return increment();
    }

    gcstring GetUnit() const override { return m_unit; }

    int64_t integerValue(bool ignoreCache) override { return GetValue(false, ignoreCache); }
    void setIntegerValue(int64_t value, bool verify) override { SetValue(value, verify); }
    std::optional<std::pair<double, double>> valueRange() override {
        const auto guard = lock();
        return std::pair(double(minimum()), double(maximum()));
    }

    void references(std::vector<ValueRef*>& list) override {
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

class CFloatBase : public CXmlValueNode<IFloat> {
public:
    CFloatBase(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element),
          m_min(makeRef(element, "Min")),
          m_max(makeRef(element, "Max")),
          m_unit(childText(element, "Unit")) {}

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
    gcstring ToString(bool Verify, bool IgnoreCache) override { return shortest(GetValue(Verify, IgnoreCache)); }

    void FromString(const gcstring& ValueStr, bool Verify) override {
        double value = 0.0;
        if (!parseWhole(ValueStr, value))
            throwInvalidArgument("'" + ValueStr.str() + "' is not a number");
        SetValue(value, Verify);
    }

    void SetValue(double Value, bool Verify) override {
        const auto guard = lock();
        beginWrite();
        if ((Verify || std::isnan(Value)) && !(Value >= minimum() && Value <= maximum()))
            throwOutOfRange("value " + std::to_string(Value) + " is not within [" + std::to_string(minimum()) + ", " +
                            std::to_string(maximum()) + "]");
        store(Value, Verify);
        written();
    }

    double GetValue(bool Verify, bool IgnoreCache) override {
        const auto guard = lock();
        beginRead();
        const double value = load(IgnoreCache);
        if (Verify && !(value >= minimum() && value <= maximum()))
            throwOutOfRange("value " + std::to_string(value) + " is not within [" + std::to_string(minimum()) + ", " +
                            std::to_string(maximum()) + "]");
        return value;
    }

    double GetMin() override {
        const auto guard = lock();
        beginRangeQuery();
        return minimum();
    }

    double GetMax() override {
        const auto guard = lock();
        beginRangeQuery();
        return maximum();
    }

    gcstring GetUnit() const override { return m_unit; }

    double floatValue(bool ignoreCache) override { return GetValue(false, ignoreCache); }
    int64_t integerValue(bool ignoreCache) override { return clampToInteger(std::round(floatValue(ignoreCache))); }
    void setFloatValue(double value, bool verify) override { SetValue(value, verify); }
    void setIntegerValue(int64_t value, bool verify) override { SetValue(double(value), verify); }
    std::optional<std::pair<double, double>> valueRange() override {
        const auto guard = lock();
        return std::pair(minimum(), maximum());
    }

    void references(std::vector<ValueRef*>& list) override {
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

}  // namespace GenApi
