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

namespace GenApi {

[[noreturn]] void throwBadDescription(const std::string& node, const std::string& what);

int64_t parseInteger(const std::string& text);
double parseFloat(const std::string& text);
std::string childText(const XmlElement& element, const char* name);

// <Name> as a constant, or <pName> as a node.
ValueRef makeRef(const XmlElement& element, const std::string& name);
ValueRef makeConstant(std::string text);
std::vector<ValueRef> makeRefs(const XmlElement& element, const char* name);

std::optional<EAccessMode> parseAccessMode(const std::string& text);
EVisibility parseVisibility(const std::string& text);
gcstring shortest(double value);

template <class T>
bool parseWhole(const gcstring& text, T& value) {
    const char* first = text.c_str();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last;
}

EAccessMode accessOf(const ValueRef& ref, EAccessMode fallback);

// The limits of the node a value stands on, when it has some.
std::pair<double, double> rangeOf(const ValueRef& ref, double low, double high);
int64_t clampToInteger(double value);

}  // namespace GenApi
