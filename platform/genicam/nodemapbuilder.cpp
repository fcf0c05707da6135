#include "platform/genicam/nodemapbuilder.h"

#include <memory>

#include "platform/genicam/categorynode.h"
#include "platform/genicam/commandnode.h"
#include "platform/genicam/enumerationnode.h"
#include "platform/genicam/nodemap.h"
#include "platform/genicam/scalarnodes.h"

namespace GenApi {

struct CNodeMapBuilder::Impl {
    explicit Impl(const gcstring& deviceName) : map(deviceName) {
        map.add(std::make_unique<CCategoryNode>(map, CategorySpec{.name = RootCategoryName}, true));
    }

    CNode& node(const gcstring& name) const {
        CNode* found = map.find(name);
        if (!found)
            GENICAM_THROW(InvalidArgumentException, "The node map has no node '%s'", name.c_str());
        return *found;
    }

    template <class T>
    T& typed(const gcstring& name) const {
        T* found = dynamic_cast<T*>(&node(name));
        if (!found)
            GENICAM_THROW(InvalidArgumentException, "Node '%s' is of another kind", name.c_str());
        return *found;
    }

    void requireFreeName(const gcstring& name) const {
        if (map.find(name))
            GENICAM_THROW(InvalidArgumentException, "The node map already holds a node '%s'", name.c_str());
    }

    // Adds a node made from its definition to the map and to the definition's category.
    template <class T, class Spec, class... Extra>
    T* addFeature(const Spec& definition, Extra&&... extra) {
        const auto guard = map.lock();
        CCategoryNode& parent = typed<CCategoryNode>(definition.category);
        requireFreeName(definition.name);
        T* added = map.add(std::make_unique<T>(map, definition, std::forward<Extra>(extra)...));
        parent.addFeature(added);
        return added;
    }

    IEnumeration* addEnumeration(const EnumerationSpec& definition) {
        const auto guard = map.lock();
        typed<CCategoryNode>(definition.category);
        requireFreeName(definition.name);
        std::vector<std::unique_ptr<CEnumEntryNode>> entries;
        std::vector<CEnumEntryNode*> order;
        for (const EnumEntrySpec& entrySpec : definition.entries) {
            for (CEnumEntryNode* earlier : order)
                if (earlier->GetSymbolic() == entrySpec.symbolic || earlier->GetValue() == entrySpec.value)
                    GENICAM_THROW(InvalidArgumentException, "Enumeration '%s' repeats the name or value of entry '%s'",
                                  definition.name.c_str(), entrySpec.symbolic.c_str());
            entries.push_back(std::make_unique<CEnumEntryNode>(map, definition.name, entrySpec));
            order.push_back(entries.back().get());
            requireFreeName(order.back()->GetName());
        }
        // Made before anything is added, so that a definition it refuses leaves the map as it was.
        auto enumeration = std::make_unique<CEnumerationNode>(map, definition, order);
        for (auto& entry : entries)
            map.add(std::move(entry));
        CEnumerationNode* added = map.add(std::move(enumeration));
        typed<CCategoryNode>(definition.category).addFeature(added);
        return added;
    }

    mutable CNodeMap map;
};

CNodeMapBuilder::CNodeMapBuilder(const gcstring& deviceName) : m_impl(std::make_unique<Impl>(deviceName)) {}

CNodeMapBuilder::~CNodeMapBuilder() = default;

INodeMap* CNodeMapBuilder::nodeMap() const {
    return &m_impl->map;
}

INode* CNodeMapBuilder::addCategory(const CategorySpec& definition) {
    return m_impl->addFeature<CCategoryNode>(definition, false);
}

IInteger* CNodeMapBuilder::addInteger(const IntegerSpec& definition) {
    return m_impl->addFeature<CIntegerNode>(definition);
}
IFloat* CNodeMapBuilder::addFloat(const FloatSpec& definition) {
    return m_impl->addFeature<CFloatNode>(definition);
}
IBoolean* CNodeMapBuilder::addBoolean(const BooleanSpec& definition) {
    return m_impl->addFeature<CBooleanNode>(definition);
}
IEnumeration* CNodeMapBuilder::addEnumeration(const EnumerationSpec& definition) {
    return m_impl->addEnumeration(definition);
}
ICommand* CNodeMapBuilder::addCommand(const CommandSpec& definition) {
    return m_impl->addFeature<CCommandNode>(definition);
}

void CNodeMapBuilder::setAccessMode(const gcstring& name, EAccessMode mode) {
    const auto guard = m_impl->map.lock();
    m_impl->node(name).setOwnAccessMode(mode);
}

void CNodeMapBuilder::setEntryAccessMode(const gcstring& enumeration, const gcstring& symbolic, EAccessMode mode) {
    const auto guard = m_impl->map.lock();
    m_impl->typed<CEnumerationNode>(enumeration);
    m_impl->node(CEnumEntryNode::nodeName(enumeration, symbolic)).setOwnAccessMode(mode);
}

void CNodeMapBuilder::setVisibility(const gcstring& name, EVisibility visibility) {
    const auto guard = m_impl->map.lock();
    m_impl->node(name).setOwnVisibility(visibility);
}

void CNodeMapBuilder::setIntegerRange(const gcstring& name, int64_t min, int64_t max, int64_t inc) {
    const auto guard = m_impl->map.lock();
    m_impl->typed<CIntegerNode>(name).setRange(min, max, inc);
}

void CNodeMapBuilder::setFloatRange(const gcstring& name, double min, double max) {
    const auto guard = m_impl->map.lock();
    m_impl->typed<CFloatNode>(name).setRange(min, max);
}

void CNodeMapBuilder::setInteger(const gcstring& name, int64_t value) {
    const auto guard = m_impl->map.lock();
    m_impl->typed<CIntegerNode>(name).set(value);
}

void CNodeMapBuilder::setFloat(const gcstring& name, double value) {
    const auto guard = m_impl->map.lock();
    m_impl->typed<CFloatNode>(name).set(value);
}

void CNodeMapBuilder::setBoolean(const gcstring& name, bool value) {
    const auto guard = m_impl->map.lock();
    m_impl->typed<CBooleanNode>(name).set(value);
}

void CNodeMapBuilder::setEnumeration(const gcstring& name, const gcstring& symbolic) {
    const auto guard = m_impl->map.lock();
    m_impl->typed<CEnumerationNode>(name).set(symbolic);
}

int64_t CNodeMapBuilder::getInteger(const gcstring& name) const {
    const auto guard = m_impl->map.lock();
    return m_impl->typed<CIntegerNode>(name).ownerValue();
}

double CNodeMapBuilder::getFloat(const gcstring& name) const {
    const auto guard = m_impl->map.lock();
    return m_impl->typed<CFloatNode>(name).ownerValue();
}

bool CNodeMapBuilder::getBoolean(const gcstring& name) const {
    const auto guard = m_impl->map.lock();
    return m_impl->typed<CBooleanNode>(name).ownerValue();
}

gcstring CNodeMapBuilder::getEnumeration(const gcstring& name) const {
    const auto guard = m_impl->map.lock();
    return m_impl->typed<CEnumerationNode>(name).ownerEntry().GetSymbolic();
}

int64_t CNodeMapBuilder::getEnumerationValue(const gcstring& name) const {
    const auto guard = m_impl->map.lock();
    return m_impl->typed<CEnumerationNode>(name).ownerEntry().GetValue();
}

void CNodeMapBuilder::invalidate() {
    m_impl->map.InvalidateNodes();
}

void CNodeMapBuilder::injectFault(const gcstring& name, FaultAccess access, const gcstring& description, FaultKind kind,
                                  int count) {
    const auto guard = m_impl->map.lock();
    m_impl->node(name).injectFault(access, description, kind, count);
}

void CNodeMapBuilder::clearFault(const gcstring& name) {
    const auto guard = m_impl->map.lock();
    m_impl->node(name).clearFault();
}

void CNodeMapBuilder::clearFaults() {
    const auto guard = m_impl->map.lock();
    NodeList_t nodes;
    m_impl->map.GetNodes(nodes);
    for (INode* node : nodes)
        static_cast<CNode*>(node)->clearFault();
}

}  // namespace GenApi
