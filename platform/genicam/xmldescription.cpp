/*
 * Turns the texts of a description's elements into numbers, access modes, visibilities and value
 * references, and throws when an integer, a number or a listed node name cannot be read. Node
 * constructors use the parsers and the reference makers. AccessOf and RangeOf matter later, once a
 * reference's node is set; while it is null they hand back what the caller supplied.
 */
#include "platform/genicam/xmldescription.h"

#include <cstdlib>

#include "platform/genicam/gcbase.h"

namespace genapiimpl {

[[noreturn]] void ThrowUnusableDescription(const std::string& fault) {
    // The fault can quote text from the description, so it goes in as an argument: a '%' in it is
    // then not taken for a format directive.
    GENICAM_THROW(RuntimeException, "the camera's description is not usable: %s", fault.c_str());
}

[[noreturn]] void ThrowBadDescription(const std::string& node, const std::string& what) {
    ThrowUnusableDescription("node '" + node + "': " + what);
}

// Reads the digits as an unsigned 64-bit number and applies the sign afterwards, so a full-width
// hexadecimal mask fits: 0xFFFFFFFFFFFFFFFF gives -1, and -0x10 gives -16.
int64_t ParseInteger(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    uint64_t value = 0;
    const char* first = digits.c_str() + (hex ? 2 : 0);
    const char* last = digits.c_str() + digits.size();
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    // Refuses an empty text, a lone '-', anything left over after the digits, and a number wider
    // than 64 bits.
    if (error != std::errc() || end != last || first == last)
        ThrowUnusableDescription("'" + text.substr(0, 64) + "' is not an integer");
    return negative ? int64_t(0 - value) : int64_t(value);
}

double ParseFloat(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at once on an empty text and leaves `end` on its terminator, which would pass
    // for a complete parse of 0.
    if (text.empty() || *end != '\0')
        ThrowUnusableDescription("'" + text.substr(0, 64) + "' is not a number");
    return value;
}

std::string ChildText(const XmlElement& element, const char* name) {
    const XmlElement* child = element.Child(name);
    return child ? child->text : std::string();
}

// For "Value" this looks for <Value> and <pValue>. Only the name of the node is recorded; `node`
// is not set here, so constructors have to test nodeName instead.
ValueRef MakeRef(const XmlElement& element, const std::string& name) {
    ValueRef ref;
    if (const XmlElement* constant = element.Child(name))
        ref.constant = constant->text;
    if (const XmlElement* pointer = element.Child("p" + name))
        ref.nodeName = pointer->text;
    return ref;
}

ValueRef MakeConstant(std::string text) {
    ValueRef ref;
    ref.constant = std::move(text);
    return ref;
}

std::vector<ValueRef> MakeRefs(const XmlElement& element, const char* name) {
    std::vector<ValueRef> refs;
    for (const XmlElement& child : element.children)
        if (child.name == name) {
            // Each names a node: an empty one would stand for none where one is needed.
            if (child.text.empty())
                ThrowBadDescription(element.Attribute("Name"), std::string("an empty <") + name + ">");
            ValueRef& ref = refs.emplace_back();
            ref.nodeName = child.text;
        }
    return refs;
}

std::optional<EAccessMode> ParseAccessMode(const std::string& text) {
    if (text == "RO")
        return RO;
    if (text == "WO")
        return WO;
    if (text == "RW")
        return RW;
    return std::nullopt;
}

EVisibility ParseVisibility(const std::string& text) {
    if (text == "Expert")
        return Expert;
    if (text == "Guru")
        return Guru;
    if (text == "Invisible")
        return Invisible;
    return Beginner;
}

gcstring Shortest(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminator, so the length comes from the end pointer.
    return gcstring(text, size_t(result.ptr - text));
}

EAccessMode AccessOf(const ValueRef& ref, EAccessMode fallback) {
    if (!ref.node)
        return fallback;
    // Held until the call returns, because a node's own access mode may depend on further
    // references and come back here.
    const CXmlMap::DepthGuard guard(ref.node->Map());
    return ref.node->GetAccessMode();
}

std::pair<double, double> RangeOf(const ValueRef& ref, double low, double high) {
    if (ref.node) {
        const CXmlMap::DepthGuard guard(ref.node->Map());
        if (const auto range = ref.node->ValueRange())
            return *range;
    }
    return {low, high};
}

int64_t ClampToInteger(double value) {
    // The negated comparison also catches NaN, which becomes INT64_MIN. Both bounds lie just
    // inside the 64-bit range (about 9.223e18), since casting a double beyond it is undefined;
    // 9.21e18 therefore gives INT64_MAX.
    if (!(value > -9.2e18))
        return INT64_MIN;
    if (!(value < 9.2e18))
        return INT64_MAX;
    return int64_t(value);
}

}  // namespace genapiimpl
