/*
 * Implements the integer, float and boolean features. A client's write runs from FromString, which
 * parses, to SetValue, which passes BeginWrite, then the range checks if asked for, and then the
 * value store. A read passes BeginRead, takes the store's current value and checks it last.
 * Methods that use changeable state on a client's behalf hold the map's lock throughout, and text
 * conversions nest in it, so the lock must stay re-entrant.
 */
#include "platform/genicam/scalarnodes.h"

#include <charconv>
#include <cmath>
#include <string>

namespace genapiimpl {

namespace {

// Parses the whole text or nothing.
template <class T>
bool ParseNumber(const gcstring& text, T& value) {
    // from_chars ignores the locale and skips no leading blanks. It stops at the first character
    // that does not fit, so "12 " yields 12 but leaves end short of last and is refused. Empty
    // text and numbers too large for T come back as an error.
    const char* first = text.c_str();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

}  // namespace

// The limits start as placeholders. SetRange then puts in the real ones, so an impossible range in
// the definition makes the constructor throw.
CIntegerNode::CIntegerNode(CNodeMap& map, const IntegerSpec& definition)
    : CValueNode(map, definition.name, definition.text, definition.visibility, definition.accessMode, true),
      m_min(0),
      m_max(0),
      m_inc(1),
      m_unit(definition.unit),
      m_value(definition.value, definition.read, definition.cached, definition.written) {
    SetRange(definition.min, definition.max, definition.inc);
}

gcstring CIntegerNode::ToString(bool Verify, bool IgnoreCache) {
    return gcstring(std::to_string(GetValue(Verify, IgnoreCache)));
}

// Parsing comes before SetValue and its access check, so malformed text is reported as an invalid
// argument even where writing is not allowed.
void CIntegerNode::FromString(const gcstring& ValueStr, bool Verify) {
    const auto guard = lock();
    int64_t value = 0;
    if (!ParseNumber(ValueStr, value))
        ThrowInvalidArgument("'" + ValueStr.str() + "' is not an integer");
    SetValue(value, Verify);
}

void CIntegerNode::SetValue(int64_t Value, bool Verify) {
    const auto guard = lock();
    BeginWrite();
    // The order matters: RequireOnIncrement depends on the value not being below the minimum.
    if (Verify) {
        RequireInRange(Value);
        RequireOnIncrement(Value);
    }
    m_value.Write(*this, Value);
}

int64_t CIntegerNode::GetValue(bool Verify, bool IgnoreCache) {
    const auto guard = lock();
    BeginRead();
    const int64_t value = m_value.Current(*this, IgnoreCache);
    if (Verify)
        RequireInRange(value);
    return value;
}

int64_t CIntegerNode::GetMin() {
    const auto guard = lock();
    BeginRangeQuery();
    return m_min;
}

int64_t CIntegerNode::GetMax() {
    const auto guard = lock();
    BeginRangeQuery();
    return m_max;
}

int64_t CIntegerNode::GetInc() {
    const auto guard = lock();
    BeginRangeQuery();
    return m_inc;
}

gcstring CIntegerNode::GetUnit() const {
    return m_unit;
}

// Checks before it assigns, so a refused range leaves the old one in force. An increment of at
// least 1 also keeps RequireOnIncrement from dividing by zero. Equal limits are allowed and leave
// a single value.
void CIntegerNode::SetRange(int64_t min, int64_t max, int64_t inc) {
    if (min > max || inc < 1)
        ThrowInvalidArgument("range [" + std::to_string(min) + ", " + std::to_string(max) + "] with increment " +
                             std::to_string(inc) + " is empty");
    m_min = min;
    m_max = max;
    m_inc = inc;
    InvalidateMap();
}

void CIntegerNode::RequireInRange(int64_t value) const {
    if (value < m_min || value > m_max)
        ThrowOutOfRange("value " + std::to_string(value) + " is not within [" + std::to_string(m_min) + ", " +
                        std::to_string(m_max) + "]");
}

// With minimum 16 and increment 4, 1920 passes because 1904 is a multiple of 4, while 1918 leaves
// a remainder of 2 and throws. A signed difference could overflow when the limits span most of the
// 64-bit range.
void CIntegerNode::RequireOnIncrement(int64_t value) const {
    // value >= m_min here, so the unsigned difference is exact.
    if ((uint64_t(value) - uint64_t(m_min)) % uint64_t(m_inc) != 0)
        ThrowOutOfRange("value " + std::to_string(value) + " is not the minimum " + std::to_string(m_min) +
                        " plus a multiple of the increment " + std::to_string(m_inc));
}

CFloatNode::CFloatNode(CNodeMap& map, const FloatSpec& definition)
    : CValueNode(map, definition.name, definition.text, definition.visibility, definition.accessMode, true),
      m_min(0.0),
      m_max(0.0),
      m_unit(definition.unit),
      m_value(definition.value, definition.read, definition.cached, definition.written) {
    SetRange(definition.min, definition.max);
}

// to_chars gives the shortest text that reads back as the same double, so 0.1 becomes "0.1". That
// takes at most 24 characters, which fits the buffer. No terminator is written, hence the explicit
// length.
gcstring CFloatNode::ToString(bool Verify, bool IgnoreCache) {
    const double value = GetValue(Verify, IgnoreCache);
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return gcstring(text, size_t(result.ptr - text));
}

void CFloatNode::FromString(const gcstring& ValueStr, bool Verify) {
    const auto guard = lock();
    double value = 0.0;
    if (!ParseNumber(ValueStr, value))
        ThrowInvalidArgument("'" + ValueStr.str() + "' is not a number");
    SetValue(value, Verify);
}

void CFloatNode::SetValue(double Value, bool Verify) {
    const auto guard = lock();
    BeginWrite();
    // Not a number is in no range, checked or not.
    if (Verify || std::isnan(Value))
        RequireInRange(Value);
    m_value.Write(*this, Value);
}

double CFloatNode::GetValue(bool Verify, bool IgnoreCache) {
    const auto guard = lock();
    BeginRead();
    const double value = m_value.Current(*this, IgnoreCache);
    if (Verify)
        RequireInRange(value);
    return value;
}

double CFloatNode::GetMin() {
    const auto guard = lock();
    BeginRangeQuery();
    return m_min;
}

double CFloatNode::GetMax() {
    const auto guard = lock();
    BeginRangeQuery();
    return m_max;
}

gcstring CFloatNode::GetUnit() const {
    return m_unit;
}

// Written as a negated comparison so that a NaN limit is refused as well: comparisons with NaN are
// false, and min > max would let it through.
void CFloatNode::SetRange(double min, double max) {
    if (!(min <= max))
        ThrowInvalidArgument("range [" + std::to_string(min) + ", " + std::to_string(max) + "] is empty");
    m_min = min;
    m_max = max;
    InvalidateMap();
}

// NaN fails this test for the same reason, which is what SetValue counts on.
void CFloatNode::RequireInRange(double value) const {
    if (!(value >= m_min && value <= m_max))
        ThrowOutOfRange("value " + std::to_string(value) + " is not within [" + std::to_string(m_min) + ", " +
                        std::to_string(m_max) + "]");
}

CBooleanNode::CBooleanNode(CNodeMap& map, const BooleanSpec& definition)
    : CValueNode(map, definition.name, definition.text, definition.visibility, definition.accessMode, true),
      m_value(definition.value, definition.read, definition.cached, definition.written) {}

gcstring CBooleanNode::ToString(bool Verify, bool IgnoreCache) {
    return GetValue(Verify, IgnoreCache) ? "1" : "0";
}

// Only these four spellings are accepted, in exact case, so "True" throws. ToString produces just
// "1" and "0", both of which can be read back here.
void CBooleanNode::FromString(const gcstring& ValueStr, bool Verify) {
    const auto guard = lock();
    if (ValueStr == "1" || ValueStr == "true")
        SetValue(true, Verify);
    else if (ValueStr == "0" || ValueStr == "false")
        SetValue(false, Verify);
    else
        ThrowInvalidArgument("'" + ValueStr.str() + "' is not a boolean");
}

void CBooleanNode::SetValue(bool Value, bool) {
    const auto guard = lock();
    BeginWrite();
    m_value.Write(*this, Value);
}

bool CBooleanNode::GetValue(bool, bool IgnoreCache) {
    const auto guard = lock();
    BeginRead();
    return m_value.Current(*this, IgnoreCache);
}

}  // namespace genapiimpl
