// A camera description read into a tree of elements with Windows' own XML reader (XmlLite).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace genapiimpl {

struct XmlElement {
    std::string name;  // local name, without a namespace prefix
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;  // the element's own character data, trimmed
    std::vector<XmlElement> children;

    // Empty when absent.
    std::string Attribute(std::string_view key) const;
    // The first child of that name, or null.
    const XmlElement* Child(std::string_view childName) const;
};

// RuntimeException "the camera's description is not usable: <fault>": what a user is shown of a
// description that the map cannot be built from, or cannot be used by.
[[noreturn]] void ThrowUnusableDescription(const std::string& fault);

// The document's root element (UTF-8 text in the tree). RuntimeException with the reader's
// position when the text is not well-formed XML or XmlLite is missing.
XmlElement ReadXml(const void* text, size_t size);

}  // namespace genapiimpl
