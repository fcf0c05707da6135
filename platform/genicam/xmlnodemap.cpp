#include "platform/genicam/xmlnodemap.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/genicam/xmlnodes.h"

namespace genapiimpl {

namespace {

// Each entry of a StructReg is a masked register with the struct's address, length, port and byte
// order, and whatever of them the entry states itself.
XmlElement StructEntryRegister(const XmlElement& structReg, const XmlElement& entry) {
    XmlElement reg = entry;
    reg.name = "MaskedIntReg";
    for (const XmlElement& shared : structReg.children)
        if (shared.name != "StructEntry" && !entry.Child(shared.name))
            reg.children.push_back(shared);
    return reg;
}

void AddNodes(CXmlMap& map, const XmlElement& parent) {
    for (const XmlElement& element : parent.children) {
        if (element.name == "Group") {
            AddNodes(map, element);
            continue;
        }
        if (element.name == "StructReg") {
            for (const XmlElement& entry : element.children)
                if (entry.name == "StructEntry")
                    map.Add(MakeXmlNode(map, StructEntryRegister(element, entry)));
            continue;
        }
        if (auto node = MakeXmlNode(map, element))
            map.Add(std::move(node));
    }
}

// The node names an element refers to: the text of every p<Name> element inside it.
void ReferencedNames(const XmlElement& element, std::vector<std::string>& names) {
    for (const XmlElement& child : element.children) {
        if (child.name.size() > 1 && child.name[0] == 'p' && std::isupper(static_cast<unsigned char>(child.name[1])))
            names.push_back(child.text);
        ReferencedNames(child, names);
    }
}

// A supplement node joins when its name is free and everything it refers to is in the map; those
// it refers to may be supplement nodes that joined before it. Of several with one name, the first
// that can join does.
void AddSupplement(CXmlMap& map, const XmlElement& supplement) {
    std::vector<const XmlElement*> pending;
    for (const XmlElement& element : supplement.children)
        pending.push_back(&element);
    for (bool joined = true; joined;) {
        joined = false;
        for (auto it = pending.begin(); it != pending.end();) {
            std::vector<std::string> names;
            ReferencedNames(**it, names);
            const bool free = !map.Contains((*it)->Attribute("Name"));
            const bool complete =
                std::all_of(names.begin(), names.end(), [&](const std::string& name) { return map.Contains(name); });
            if (free && complete) {
                if (auto node = MakeXmlNode(map, **it))
                    map.Add(std::move(node));
                joined = true;
            }
            it = free && !complete ? it + 1 : pending.erase(it);
        }
    }
}

}  // namespace

struct CXmlNodeMap::Impl {
    Impl(IPort& port, const gcstring& deviceName) : map(port, deviceName) {}
    CXmlMap map;
};

CXmlNodeMap::CXmlNodeMap(const void* xml, size_t size, IPort& port, const gcstring& deviceName, const char* supplement)
    : m_impl(std::make_unique<Impl>(port, deviceName)) {
    AddNodes(m_impl->map, ReadXml(xml, size));
    if (supplement)
        AddSupplement(m_impl->map, ReadXml(supplement, std::strlen(supplement)));
    m_impl->map.Complete();
}

CXmlNodeMap::~CXmlNodeMap() = default;

INodeMap* CXmlNodeMap::NodeMap() const {
    return &m_impl->map;
}

}  // namespace genapiimpl
