/*
 * Builds the node map from definitions and gives its owner a way to change it that does not go
 * through the client interfaces. The public methods are thin: most take the map's lock, find a
 * node by name, check its kind where that matters, and call the node's owner-side method. Holding
 * the lock over both lookup and call makes them one step for other threads. Additions check the
 * category and the name before anything enters the map, and a category has to exist before its
 * features.
 */
#include "platform/genicam/nodemapbuilder.h"

#include <memory>

#include "platform/genicam/categorynode.h"
#include "platform/genicam/commandnode.h"
#include "platform/genicam/enumerationnode.h"
#include "platform/genicam/nodemap.h"
#include "platform/genicam/scalarnodes.h"

namespace genapiimpl {

// Holds the map and the lookup helpers, which keeps the concrete node types out of the header. The
// helpers take no lock, so their callers do.
struct CNodeMapBuilder::Impl {
    // The root goes straight into the map, because AddFeature needs a parent category and there is
    // none yet. The last argument is true only here; AddCategory passes false.
    explicit Impl(const gcstring& deviceName) : map(deviceName) {
        map.Add(std::make_unique<CCategoryNode>(map, CategorySpec{.name = kRootCategoryName}, true));
    }

    // Throws instead of returning null, so callers can use the reference unchecked. It outlasts
    // the lock, since the map keeps its nodes until it is destroyed.
    CNode& Node(const gcstring& name) const {
        CNode* found = map.Find(name);
        if (!found)
            GENICAM_THROW(InvalidArgumentException, "The node map has no node '%s'", name.c_str());
        return *found;
    }

    template <class T>
    T& Typed(const gcstring& name) const {
        // The cast checks the kind at run time: SetInteger on the name of a float node ends here
        // with an exception, while an absent name has already thrown in Node.
        T* found = dynamic_cast<T*>(&Node(name));
        if (!found)
            GENICAM_THROW(InvalidArgumentException, "Node '%s' is of another kind", name.c_str());
        return *found;
    }

    // Adopt makes the same test, but only once a node is on its way in. Asking first refuses a
    // duplicate while the map is still untouched.
    void RequireFreeName(const gcstring& name) const {
        if (map.Find(name))
            GENICAM_THROW(InvalidArgumentException, "The node map already holds a node '%s'", name.c_str());
    }

    // Adds a node made from its definition to the map and to the definition's category.
    template <class T, class Spec, class... Extra>
    T* AddFeature(const Spec& definition, Extra&&... extra) {
        // Held from the name check to the insertion, so no other thread can take the name in
        // between. Adopt and Find rely on this lock.
        const auto guard = map.lock();
        // Looked up before the new node exists, so an unknown category changes nothing. A category
        // that names itself as its parent is refused too, as it is not in the map yet.
        CCategoryNode& parent = Typed<CCategoryNode>(definition.category);
        RequireFreeName(definition.name);
        T* added = map.Add(std::make_unique<T>(map, definition, std::forward<Extra>(extra)...));
        parent.AddFeature(added);
        return added;
    }

    // Each entry becomes a node of its own beside the enumeration. All of them are built outside
    // the map first and moved in at the end, so a repeated entry or a taken name throws while the
    // map is unchanged.
    IEnumeration* AddEnumeration(const EnumerationSpec& definition) {
        const auto guard = map.lock();
        // Called for its check alone; the category is looked up again once the enumeration has
        // been added.
        Typed<CCategoryNode>(definition.category);
        RequireFreeName(definition.name);
        std::vector<std::unique_ptr<CEnumEntryNode>> entries;
        std::vector<CEnumEntryNode*> order;
        for (const EnumEntrySpec& entrySpec : definition.entries) {
            // Compares each entry with all earlier ones. With entries A = 1, B = 2, C = 1, the
            // third is refused because its value equals that of A, although its name is new.
            for (CEnumEntryNode* earlier : order)
                if (earlier->GetSymbolic() == entrySpec.symbolic || earlier->GetValue() == entrySpec.value)
                    GENICAM_THROW(InvalidArgumentException, "Enumeration '%s' repeats the name or value of entry '%s'",
                                  definition.name.c_str(), entrySpec.symbolic.c_str());
            entries.push_back(std::make_unique<CEnumEntryNode>(map, definition.name, entrySpec));
            // These plain pointers stay good when the owning pointers move into the map below,
            // since such a move does not relocate the node.
            order.push_back(entries.back().get());
            RequireFreeName(order.back()->GetName());
        }
        // Made before anything is added, so that a definition it refuses leaves the map as it was.
        auto enumeration = std::make_unique<CEnumerationNode>(map, definition, order);
        for (auto& entry : entries)
            map.Add(std::move(entry));
        CEnumerationNode* added = map.Add(std::move(enumeration));
        Typed<CCategoryNode>(definition.category).AddFeature(added);
        return added;
    }

    mutable CNodeMap map;
};

CNodeMapBuilder::CNodeMapBuilder(const gcstring& deviceName) : m_impl(std::make_unique<Impl>(deviceName)) {}

CNodeMapBuilder::~CNodeMapBuilder() = default;

INodeMap* CNodeMapBuilder::NodeMap() const {
    return &m_impl->map;
}

INode* CNodeMapBuilder::AddCategory(const CategorySpec& definition) {
    return m_impl->AddFeature<CCategoryNode>(definition, false);
}

IInteger* CNodeMapBuilder::AddInteger(const IntegerSpec& definition) {
    return m_impl->AddFeature<CIntegerNode>(definition);
}
IFloat* CNodeMapBuilder::AddFloat(const FloatSpec& definition) {
    return m_impl->AddFeature<CFloatNode>(definition);
}
IBoolean* CNodeMapBuilder::AddBoolean(const BooleanSpec& definition) {
    return m_impl->AddFeature<CBooleanNode>(definition);
}
IEnumeration* CNodeMapBuilder::AddEnumeration(const EnumerationSpec& definition) {
    return m_impl->AddEnumeration(definition);
}
ICommand* CNodeMapBuilder::AddCommand(const CommandSpec& definition) {
    return m_impl->AddFeature<CCommandNode>(definition);
}

void CNodeMapBuilder::SetAccessMode(const gcstring& name, EAccessMode mode) {
    const auto guard = m_impl->map.lock();
    m_impl->Node(name).SetOwnAccessMode(mode);
}

// The entry is found as a node in its own right, under the name NodeName forms from both parts.
// The Typed call before it only makes sure that the first name is an enumeration.
void CNodeMapBuilder::SetEntryAccessMode(const gcstring& enumeration, const gcstring& symbolic, EAccessMode mode) {
    const auto guard = m_impl->map.lock();
    m_impl->Typed<CEnumerationNode>(enumeration);
    m_impl->Node(CEnumEntryNode::NodeName(enumeration, symbolic)).SetOwnAccessMode(mode);
}

void CNodeMapBuilder::SetVisibility(const gcstring& name, EVisibility visibility) {
    const auto guard = m_impl->map.lock();
    m_impl->Node(name).SetOwnVisibility(visibility);
}

void CNodeMapBuilder::SetIntegerRange(const gcstring& name, int64_t min, int64_t max, int64_t inc) {
    const auto guard = m_impl->map.lock();
    m_impl->Typed<CIntegerNode>(name).SetRange(min, max, inc);
}

void CNodeMapBuilder::SetFloatRange(const gcstring& name, double min, double max) {
    const auto guard = m_impl->map.lock();
    m_impl->Typed<CFloatNode>(name).SetRange(min, max);
}

void CNodeMapBuilder::SetInteger(const gcstring& name, int64_t value) {
    const auto guard = m_impl->map.lock();
    m_impl->Typed<CIntegerNode>(name).Set(value);
}

void CNodeMapBuilder::SetFloat(const gcstring& name, double value) {
    const auto guard = m_impl->map.lock();
    m_impl->Typed<CFloatNode>(name).Set(value);
}

void CNodeMapBuilder::SetBoolean(const gcstring& name, bool value) {
    const auto guard = m_impl->map.lock();
    m_impl->Typed<CBooleanNode>(name).Set(value);
}

void CNodeMapBuilder::SetEnumeration(const gcstring& name, const gcstring& symbolic) {
    const auto guard = m_impl->map.lock();
    m_impl->Typed<CEnumerationNode>(name).Set(symbolic);
}

int64_t CNodeMapBuilder::GetInteger(const gcstring& name) const {
    const auto guard = m_impl->map.lock();
    return m_impl->Typed<CIntegerNode>(name).OwnerValue();
}

double CNodeMapBuilder::GetFloat(const gcstring& name) const {
    const auto guard = m_impl->map.lock();
    return m_impl->Typed<CFloatNode>(name).OwnerValue();
}

bool CNodeMapBuilder::GetBoolean(const gcstring& name) const {
    const auto guard = m_impl->map.lock();
    return m_impl->Typed<CBooleanNode>(name).OwnerValue();
}

gcstring CNodeMapBuilder::GetEnumeration(const gcstring& name) const {
    const auto guard = m_impl->map.lock();
    return m_impl->Typed<CEnumerationNode>(name).OwnerEntry().GetSymbolic();
}

int64_t CNodeMapBuilder::GetEnumerationValue(const gcstring& name) const {
    const auto guard = m_impl->map.lock();
    return m_impl->Typed<CEnumerationNode>(name).OwnerEntry().GetValue();
}

// Needs no guard, because InvalidateNodes takes the lock itself.
void CNodeMapBuilder::Invalidate() {
    m_impl->map.InvalidateNodes();
}

void CNodeMapBuilder::InjectFault(const gcstring& name, FaultAccess access, const gcstring& description, FaultKind kind,
                                  int count) {
    const auto guard = m_impl->map.lock();
    m_impl->Node(name).InjectFault(access, description, kind, count);
}

void CNodeMapBuilder::ClearFault(const gcstring& name) {
    const auto guard = m_impl->map.lock();
    m_impl->Node(name).ClearFault();
}

// GetNodes locks again inside this guard, which works because the mutex is recursive. The outer
// guard keeps the clearing of all nodes one step.
void CNodeMapBuilder::ClearFaults() {
    const auto guard = m_impl->map.lock();
    NodeList_t nodes;
    m_impl->map.GetNodes(nodes);
    // The downcast holds because Adopt accepts nothing but CNode objects.
    for (INode* node : nodes)
        static_cast<CNode*>(node)->ClearFault();
}

}  // namespace genapiimpl
