#include "platform/genicam/xmldescription.h"

#include <cstdlib>

#include "platform/genicam/gcbase.h"

namespace GenApi {

[[noreturn]] void throwUnusableDescription(const std::string& fault) {
    GENICAM_THROW(RuntimeException, "the camera's description is not usable: %s", fault.c_str());
}

[[noreturn]] void throwBadDescription(const std::string& node, const std::string& what) {
    throwUnusableDescription("node '" + node + "': " + what);
}

int64_t parseInteger(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    uint64_t value = 0;
    const char* first = digits.c_str() + (hex ? 2 : 0);
    const char* last = digits.c_str() + digits.size();
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    if (error != std::errc() || end != last || first == last)
        throwUnusableDescription("'" + text.substr(0, 64) + "' is not an integer");
    return negative ? int64_t(0 - value) : int64_t(value);
}

double parseFloat(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        throwUnusableDescription("'" + text.substr(0, 64) + "' is not a number");
    return value;
}

std::string childText(const XmlElement& element, const char* name) {
    const XmlElement* child = element.child(name);
    return child ? child->text : std::string();
}

ValueRef makeRef(const XmlElement& element, const std::string& name) {
    ValueRef ref;
    if (const XmlElement* constant = element.child(name))
        ref.constant = constant->text;
    if (const XmlElement* pointer = element.child("p" + name))
        ref.nodeName = pointer->text;
    return ref;
}

ValueRef makeConstant(std::string text) {
    ValueRef ref;
    ref.constant = std::move(text);
    return ref;
}

std::vector<ValueRef> makeRefs(const XmlElement& element, const char* name) {
    std::vector<ValueRef> refs;
    for (const XmlElement& child : element.children)
        if (child.name == name) {
            // Each names a node: an empty one would stand for none where one is needed.
            if (child.text.empty())
                throwBadDescription(element.attribute("Name"), std::string("an empty <") + name + ">");
            ValueRef& ref = refs.emplace_back();
            ref.nodeName = child.text;
        }
    return refs;
}

std::optional<EAccessMode> parseAccessMode(const std::string& text) {
    if (text == "RO")
        return RO;
    if (text == "WO")
        return WO;
    if (text == "RW")
        return RW;
    return std::nullopt;
}

EVisibility parseVisibility(const std::string& text) {
    if (text == "Expert")
        return Expert;
    if (text == "Guru")
        return Guru;
    if (text == "Invisible")
        return Invisible;
    return Beginner;
}

gcstring shortest(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return gcstring(text, size_t(result.ptr - text));
}

EAccessMode accessOf(const ValueRef& ref, EAccessMode fallback) {
    if (!ref.node)
        return fallback;
    const CXmlMap::DepthGuard guard(ref.node->map());
    return ref.node->GetAccessMode();
}

std::pair<double, double> rangeOf(const ValueRef& ref, double low, double high) {
    if (ref.node) {
        const CXmlMap::DepthGuard guard(ref.node->map());
        if (const auto range = ref.node->valueRange())
            return *range;
    }
    return {low, high};
}

int64_t clampToInteger(double value) {
    if (!(value > -9.2e18))
        return INT64_MIN;
    if (!(value < 9.2e18))
        return INT64_MAX;
    return int64_t(value);
}

}  // namespace GenApi
