// Reading a camera description's texts (numbers, access modes, visibility) and the references
// between its nodes: what every kind of node uses while it is built and read.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/genicam/xmlnodes.h"

namespace genapiimpl {

[[noreturn]] void ThrowBadDescription(const std::string& node, const std::string& what);

int64_t ParseInteger(const std::string& text);
double ParseFloat(const std::string& text);
std::string ChildText(const XmlElement& element, const char* name);

// <Name> as a constant, or <pName> as a node.
ValueRef MakeRef(const XmlElement& element, const std::string& name);
ValueRef MakeConstant(std::string text);
std::vector<ValueRef> MakeRefs(const XmlElement& element, const char* name);

std::optional<EAccessMode> ParseAccessMode(const std::string& text);
EVisibility ParseVisibility(const std::string& text);
gcstring Shortest(double value);

template <class T>
bool ParseWhole(const gcstring& text, T& value) {
    const char* first = text.c_str();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last;
}

EAccessMode AccessOf(const ValueRef& ref, EAccessMode fallback);

// The limits of the node a value stands on, when it has some.
std::pair<double, double> RangeOf(const ValueRef& ref, double low, double high);
int64_t ClampToInteger(double value);

}  // namespace genapiimpl
