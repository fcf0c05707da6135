#include "platform/genicam/xmlnodes.h"

#include <cmath>
#include <set>

#include "platform/genicam/gcbase.h"
#include "platform/genicam/node.h"
#include "platform/genicam/xmlcategorynode.h"
#include "platform/genicam/xmldescription.h"
#include "platform/genicam/xmlnodekinds.h"

namespace GenApi {

// ---- References ---------------------------------------------------------------------------------

int64_t ValueRef::integer(bool ignoreCache) const {
    if (node) {
        const CXmlMap::DepthGuard guard(node->map());
        return node->integerValue(ignoreCache);
    }
    return constant ? parseInteger(*constant) : 0;
}

double ValueRef::number(bool ignoreCache) const {
    if (node) {
        const CXmlMap::DepthGuard guard(node->map());
        return node->floatValue(ignoreCache);
    }
    return constant ? parseFloat(*constant) : 0.0;
}

bool ValueRef::truthy() const {
    try {
        return integer() != 0;
    } catch (const GenICam::GenericException&) {
        if (node && node->map().overBudget())
            throw;
        return false;
    }
}

// ---- What every node shares ---------------------------------------------------------------------

CXmlNode::CXmlNode(CXmlMap& map, const XmlElement& element)
    : m_map(map),
      m_name(element.attribute("Name")),
      m_displayName(childText(element, "DisplayName")),
      m_description(childText(element, "Description")),
      m_toolTip(childText(element, "ToolTip")),
      m_visibility(parseVisibility(childText(element, "Visibility"))),
      m_stated(parseAccessMode(childText(element, "AccessMode"))),
      m_isImplemented(makeRef(element, "IsImplemented")),
      m_isAvailable(makeRef(element, "IsAvailable")),
      m_isLocked(makeRef(element, "IsLocked")),
      m_selected(makeRefs(element, "pSelected")),
      m_invalidators(makeRefs(element, "pInvalidator")) {
    if (m_displayName.empty())
        m_displayName = m_name;
    if (m_toolTip.empty())
        m_toolTip = m_description;
}

EAccessMode CXmlNode::GetAccessMode() const {
    const auto guard = lock();
    EAccessMode mode;
    if (m_isImplemented.present() && !m_isImplemented.truthy())
        mode = NI;
    else if (m_isAvailable.present() && !m_isAvailable.truthy())
        mode = NA;
    else
        mode = kindAccessMode();
    if (IsWritable(mode) && m_isLocked.present() && m_isLocked.truthy())
        mode = mode == RW ? RO : NA;
    return CombineAccessModes(mode, m_imposedAccessMode);
}

EVisibility CXmlNode::GetVisibility() const {
    const auto guard = lock();
    return std::max(m_visibility, m_imposedVisibility);
}

void CXmlNode::ImposeAccessMode(EAccessMode mode) {
    const auto guard = lock();
    m_imposedAccessMode = mode;
}

void CXmlNode::ImposeVisibility(EVisibility visibility) {
    const auto guard = lock();
    m_imposedVisibility = visibility;
}

void CXmlNode::InvalidateNode() {
    const auto guard = lock();
    m_map.invalidateFrom(*this);
}

INodeMap* CXmlNode::GetNodeMap() const {
    return &m_map;
}

int64_t CXmlNode::integerValue(bool) {
    throwNoValue();
}
void CXmlNode::setIntegerValue(int64_t, bool) {
    throwNoValue();
}
void CXmlNode::setFloatValue(double value, bool verify) {
    if (!std::isfinite(value) || value < -9.2e18 || value > 9.2e18)
        throwOutOfRange("value " + std::to_string(value) + " is not an integer");
    setIntegerValue(int64_t(std::llround(value)), verify);
}

void CXmlNode::references(std::vector<ValueRef*>& list) {
    for (ValueRef* ref : {&m_isImplemented, &m_isAvailable, &m_isLocked})
        list.push_back(ref);
}

void CXmlNode::relations(std::vector<ValueRef*>& list) {
    for (ValueRef& ref : m_selected)
        list.push_back(&ref);
    for (ValueRef& ref : m_invalidators)
        list.push_back(&ref);
}

CXmlAccess CXmlNode::lock() const {
    return CXmlAccess(m_map, *this);
}

// The mode is evaluated once: its inputs may be expensive, and a second evaluation for the
// message alone doubled the work of every failing level of a chain.
void CXmlNode::beginRead() const {
    const EAccessMode mode = GetAccessMode();
    checkAccess(mode, IsReadable(mode), "readable");
}
void CXmlNode::beginWrite() const {
    const EAccessMode mode = GetAccessMode();
    checkAccess(mode, IsWritable(mode), "writable");
}
void CXmlNode::beginRangeQuery() const {
    const EAccessMode mode = GetAccessMode();
    checkAccess(mode, IsAvailable(mode), "available");
}

void CXmlNode::written() {
    m_map.nodeWritten(*this);
}

void CXmlNode::checkAccess(EAccessMode mode, bool allowed, const char* what) const {
    if (!allowed)
        GENICAM_THROW(AccessException, "Node '%s' is not %s (access mode %d)", m_name.c_str(), what, int(mode));
}

void CXmlNode::throwOutOfRange(const std::string& detail) const {
    GENICAM_THROW(OutOfRangeException, "Node '%s': %s", m_name.c_str(), detail.c_str());
}

void CXmlNode::throwInvalidArgument(const std::string& detail) const {
    GENICAM_THROW(InvalidArgumentException, "Node '%s': %s", m_name.c_str(), detail.c_str());
}

void CXmlNode::throwNoValue() const {
    GENICAM_THROW(LogicalErrorException, "Node '%s' has no numeric value", m_name.c_str());
}

// ---- The map ------------------------------------------------------------------------------------

CXmlAccess::CXmlAccess(const CXmlMap& map, const CXmlNode& node) : m_map(map), m_lock(map.m_mutex) {
    if (m_map.m_calls++ == 0) {
        m_map.m_work = 0;
        m_map.m_called = &node;
    }
}

CXmlAccess::~CXmlAccess() {
    --m_map.m_calls;
}

void CXmlMap::charge(int64_t units) const {
    if (m_work <= AccessBudget)
        m_work += units;
    if (m_work > AccessBudget)
        throwUnusableDescription("using " + (m_called ? m_called->GetName().str() : std::string("a node")) +
                                 " takes more work than " + std::to_string(AccessBudget) +
                                 " node reads (its nodes read one another over and over)");
}

CXmlMap::DepthGuard::DepthGuard(const CXmlMap& map) : m_map(map) {
    m_map.charge(1);
    if (++m_map.m_depth > 64) {
        --m_map.m_depth;
        throwUnusableDescription("node references form a cycle");
    }
}

void CXmlMap::GetNodes(NodeList_t& nodes) const {
    const auto guard = lock();
    nodes.clear();
    for (const auto& node : m_nodes)
        nodes.push_back(node.get());
}

INode* CXmlMap::GetNode(const gcstring& name) const {
    const auto guard = lock();
    return find(name.str());
}

void CXmlMap::InvalidateNodes() const {
    const auto guard = lock();
    for (CRegisterBlock* block : m_registers)
        block->drop();
}

CXmlNode* CXmlMap::find(const std::string& name) const {
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

void CXmlMap::add(std::unique_ptr<CXmlNode> node) {
    const std::string name = node->GetName().str();
    if (name.empty())
        throwBadDescription("", "a node without a name");
    if (!m_byName.emplace(name, node.get()).second)
        throwBadDescription(name, "the name is used twice");
    m_nodes.push_back(std::move(node));
}

void CXmlMap::complete() {
    std::vector<ValueRef*> refs;
    auto resolve = [&](CXmlNode& node) {
        for (ValueRef* ref : refs) {
            if (ref->nodeName.empty())
                continue;
            ref->node = find(ref->nodeName);
            if (!ref->node)
                throwBadDescription(node.GetName().str(), "refers to the missing node '" + ref->nodeName + "'");
        }
    };
    for (const auto& node : m_nodes) {
        refs.clear();
        node->relations(refs);
        resolve(*node);
        refs.clear();
        node->references(refs);
        resolve(*node);
        std::vector<CXmlNode*>& inputs = m_inputs[node.get()];
        for (ValueRef* ref : refs)
            if (ref->node)
                inputs.push_back(ref->node);
        for (const ValueRef& invalidator : node->invalidators())
            m_invalidatedBy[invalidator.node].push_back(node.get());
        if (auto* category = dynamic_cast<CCategory*>(node.get()))
            for (ValueRef& feature : category->features())
                feature.node->markFeature();
    }
}

void CXmlMap::nodeWritten(CXmlNode& node) {
    if (const auto found = m_invalidatedBy.find(&node); found != m_invalidatedBy.end())
        for (CXmlNode* dependant : found->second)
            invalidateFrom(*dependant);
    for (const ValueRef& selected : node.selected())
        invalidateFrom(*selected.node);
}

void CXmlMap::registerWritten(const CRegisterBlock& block, int64_t address, int64_t length) {
    for (CRegisterBlock* other : m_registers)
        if (other != &block && other->cachedOver(address, length))
            other->drop();
}

void CXmlMap::invalidateFrom(CXmlNode& start) {
    std::set<CXmlNode*> seen;
    std::vector<CXmlNode*> pending{&start};
    while (!pending.empty()) {
        CXmlNode* node = pending.back();
        pending.pop_back();
        if (!seen.insert(node).second)
            continue;
        node->dropCache();
        for (CXmlNode* input : m_inputs[node])
            pending.push_back(input);
    }
}

std::unique_ptr<CXmlNode> MakeXmlNode(CXmlMap& map, const XmlElement& element) {
    for (const auto make : {MakeValueNode, MakeRegisterNode, MakeFormulaNode, MakeEnumerationNode, MakeCommandNode,
                            MakeStringNode, MakeCategoryNode})
        if (auto node = make(map, element))
            return node;
    return nullptr;
}

}  // namespace GenApi
