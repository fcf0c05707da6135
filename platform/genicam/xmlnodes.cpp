/*
 * Holds the shared base of the description's nodes, the references between them, and the map that
 * ties them together. Elements become nodes through MakeXmlNode and join the map through Add; once
 * they are in, Complete resolves names to node pointers and builds the dependency tables. A client
 * call takes the map's recursive lock through CXmlAccess, checks the access mode and reads its
 * inputs through ValueRef, so nested reads re-enter the same lock and share one depth count and
 * one work budget. After a write, the tables decide which register caches are dropped.
 */
#include "platform/genicam/xmlnodes.h"

#include <cmath>
#include <set>

#include "platform/genicam/gcbase.h"
#include "platform/genicam/node.h"
#include "platform/genicam/xmlcategorynode.h"
#include "platform/genicam/xmldescription.h"
#include "platform/genicam/xmlnodekinds.h"

namespace genapiimpl {

// ---- References ---------------------------------------------------------------------------------

int64_t ValueRef::Integer(bool ignoreCache) const {
    if (node) {
        // The guard lives until the nested read returns, so the depth count covers the whole chain
        // of references below this one.
        const CXmlMap::DepthGuard guard(node->Map());
        return node->IntegerValue(ignoreCache);
    }
    // With neither a node nor a constant the result is 0, so a caller that needs another default
    // must test Present() first.
    return constant ? ParseInteger(*constant) : 0;
}

// Reads through FloatValue so that a fraction survives: a float node at 2.6 gives 2.6 here but 3
// through Integer().
double ValueRef::Number(bool ignoreCache) const {
    if (node) {
        const CXmlMap::DepthGuard guard(node->Map());
        return node->FloatValue(ignoreCache);
    }
    return constant ? ParseFloat(*constant) : 0.0;
}

// The test goes through Integer(), so a float node at 0.4 rounds to 0 and counts as false, while
// 0.5 rounds to 1 and counts as true.
bool ValueRef::Truthy() const {
    try {
        return Integer() != 0;
    } catch (const GenICam::GenericException&) {
        // A spent budget must not be taken for an ordinary failed read, or the evaluation would
        // carry on with the answer "no".
        if (node && node->Map().OverBudget())
            throw;
        return false;
    }
}

// ---- What every node shares ---------------------------------------------------------------------

CXmlNode::CXmlNode(CXmlMap& map, const XmlElement& element)
    : m_map(map),
      m_name(element.Attribute("Name")),
      m_displayName(ChildText(element, "DisplayName")),
      m_description(ChildText(element, "Description")),
      m_toolTip(ChildText(element, "ToolTip")),
      m_visibility(ParseVisibility(ChildText(element, "Visibility"))),
      m_stated(ParseAccessMode(ChildText(element, "AccessMode"))),
      m_isImplemented(MakeRef(element, "IsImplemented")),
      m_isAvailable(MakeRef(element, "IsAvailable")),
      m_isLocked(MakeRef(element, "IsLocked")),
      m_selected(MakeRefs(element, "pSelected")),
      m_invalidators(MakeRefs(element, "pInvalidator")) {
    if (m_displayName.empty())
        m_displayName = m_name;
    if (m_toolTip.empty())
        m_toolTip = m_description;
}

// The conditions are read in order and only as far as needed: a node that is not implemented never
// has its availability read, and the lock is read only if the mode is writable. Since a failed
// read counts as zero, an unreadable pIsAvailable gives NA, while an unreadable pIsLocked leaves
// the mode as it is.
EAccessMode CXmlNode::GetAccessMode() const {
    const auto guard = lock();
    EAccessMode mode;
    if (m_isImplemented.Present() && !m_isImplemented.Truthy())
        mode = NI;
    else if (m_isAvailable.Present() && !m_isAvailable.Truthy())
        mode = NA;
    else
        mode = KindAccessMode();
    // A lock takes away writing only: RW becomes RO, and WO, which has no reading left, becomes
    // NA.
    if (IsWritable(mode) && m_isLocked.Present() && m_isLocked.Truthy())
        mode = mode == RW ? RO : NA;
    return CombineAccessModes(mode, m_imposedAccessMode);
}

EVisibility CXmlNode::GetVisibility() const {
    const auto guard = lock();
    // The larger value is the more restricted one, so an imposed visibility can hide a node
    // further but never reveal it.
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
    m_map.InvalidateFrom(*this);
}

INodeMap* CXmlNode::GetNodeMap() const {
    return &m_map;
}

// Default for kinds that do not override it: reading them as a number throws
// LogicalErrorException.
int64_t CXmlNode::IntegerValue(bool) {
    ThrowNoValue();
}
void CXmlNode::SetIntegerValue(int64_t, bool) {
    ThrowNoValue();
}
void CXmlNode::SetFloatValue(double value, bool verify) {
    // The range is checked before rounding because llround has no defined result outside int64_t;
    // 9.2e18 lies just below 2^63, about 9.223e18. NaN and infinities fail isfinite. Halves round
    // away from zero, so 2.5 is written as 3.
    if (!std::isfinite(value) || value < -9.2e18 || value > 9.2e18)
        ThrowOutOfRange("value " + std::to_string(value) + " is not an integer");
    SetIntegerValue(int64_t(std::llround(value)), verify);
}

void CXmlNode::References(std::vector<ValueRef*>& list) {
    for (ValueRef* ref : {&m_isImplemented, &m_isAvailable, &m_isLocked})
        list.push_back(ref);
}

// Kept apart from References because Complete() fills m_inputs from References alone; otherwise
// InvalidateFrom would also walk into selected nodes and invalidators as if they were inputs.
void CXmlNode::Relations(std::vector<ValueRef*>& list) {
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
void CXmlNode::BeginRead() const {
    const EAccessMode mode = GetAccessMode();
    CheckAccess(mode, IsReadable(mode), "readable");
}
void CXmlNode::BeginWrite() const {
    const EAccessMode mode = GetAccessMode();
    CheckAccess(mode, IsWritable(mode), "writable");
}
// Asks for less than BeginRead, so a write-only node can still report its limits.
void CXmlNode::BeginRangeQuery() const {
    const EAccessMode mode = GetAccessMode();
    CheckAccess(mode, IsAvailable(mode), "available");
}

void CXmlNode::Written() {
    m_map.NodeWritten(*this);
}

void CXmlNode::CheckAccess(EAccessMode mode, bool allowed, const char* what) const {
    if (!allowed)
        GENICAM_THROW(AccessException, "Node '%s' is not %s (access mode %d)", m_name.c_str(), what, int(mode));
}

void CXmlNode::ThrowOutOfRange(const std::string& detail) const {
    GENICAM_THROW(OutOfRangeException, "Node '%s': %s", m_name.c_str(), detail.c_str());
}

void CXmlNode::ThrowInvalidArgument(const std::string& detail) const {
    GENICAM_THROW(InvalidArgumentException, "Node '%s': %s", m_name.c_str(), detail.c_str());
}

void CXmlNode::ThrowNoValue() const {
    GENICAM_THROW(LogicalErrorException, "Node '%s' has no numeric value", m_name.c_str());
}

// ---- The map ------------------------------------------------------------------------------------

CXmlAccess::CXmlAccess(const CXmlMap& map, const CXmlNode& node) : m_map(map), m_lock(map.m_mutex) {
    // The lock is already held here, which protects the counters. Only the step from 0 to 1 resets
    // the work; nested calls keep adding to the outermost call's sum.
    if (m_map.m_calls++ == 0) {
        m_map.m_work = 0;
        m_map.m_called = &node;
    }
}

CXmlAccess::~CXmlAccess() {
    // Runs before m_lock is released, since members are destroyed after the destructor's body.
    --m_map.m_calls;
}

// Exactly 100000 units still pass. A call at 99950 that is charged 100 for a port read reaches
// 100050 and throws; after that nothing is added, but each further charge throws until a new
// outermost call resets the sum.
void CXmlMap::Charge(int64_t units) const {
    if (m_work <= kAccessBudget)
        m_work += units;
    if (m_work > kAccessBudget)
        ThrowUnusableDescription("using " + (m_called ? m_called->GetName().str() : std::string("a node")) +
                                 " takes more work than " + std::to_string(kAccessBudget) +
                                 " node reads (its nodes read one another over and over)");
}

CXmlMap::DepthGuard::DepthGuard(const CXmlMap& map) : m_map(map) {
    // Charged before the depth is raised, so a throw from here leaves the depth unchanged.
    m_map.Charge(1);
    if (++m_map.m_depth > 64) {
        // A constructor that throws gets no destructor call, so the count is taken back by hand.
        // 64 nested reads pass and the 65th throws.
        --m_map.m_depth;
        ThrowUnusableDescription("node references form a cycle");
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
    return Find(name.str());
}

void CXmlMap::InvalidateNodes() const {
    const auto guard = lock();
    for (CRegisterBlock* block : m_registers)
        block->Drop();
}

CXmlNode* CXmlMap::Find(const std::string& name) const {
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

void CXmlMap::Add(std::unique_ptr<CXmlNode> node) {
    const std::string name = node->GetName().str();
    if (name.empty())
        ThrowBadDescription("", "a node without a name");
    // The table keeps a plain pointer, which stays valid as m_nodes grows because only the owning
    // pointers move, not the nodes.
    if (!m_byName.emplace(name, node.get()).second)
        ThrowBadDescription(name, "the name is used twice");
    m_nodes.push_back(std::move(node));
}

// Must run after the last Add, since an element may refer to one that comes later in the
// description.
void CXmlMap::Complete() {
    std::vector<ValueRef*> refs;
    auto resolve = [&](CXmlNode& node) {
        for (ValueRef* ref : refs) {
            if (ref->nodeName.empty())
                continue;
            ref->node = Find(ref->nodeName);
            if (!ref->node)
                ThrowBadDescription(node.GetName().str(), "refers to the missing node '" + ref->nodeName + "'");
        }
    };
    for (const auto& node : m_nodes) {
        refs.clear();
        node->Relations(refs);
        resolve(*node);
        // Cleared between the two passes so that afterwards refs holds only what the node reads,
        // which is what goes into m_inputs.
        refs.clear();
        node->References(refs);
        resolve(*node);
        std::vector<CXmlNode*>& inputs = m_inputs[node.get()];
        for (ValueRef* ref : refs)
            if (ref->node)
                inputs.push_back(ref->node);
        // Turns the relation round: if B names A as its pInvalidator, B is listed under A, so a
        // write to A finds B directly.
        for (const ValueRef& invalidator : node->Invalidators())
            m_invalidatedBy[invalidator.node].push_back(node.get());
        if (auto* category = dynamic_cast<CCategory*>(node.get()))
            for (ValueRef& feature : category->Features())
                feature.node->MarkFeature();
    }
}

// Follows the tables one step from the written node, then lets InvalidateFrom go down through the
// inputs of each node found. The written node's own cache is dropped only if such a walk reaches
// it.
void CXmlMap::NodeWritten(CXmlNode& node) {
    if (const auto found = m_invalidatedBy.find(&node); found != m_invalidatedBy.end())
        for (CXmlNode* dependant : found->second)
            InvalidateFrom(*dependant);
    for (const ValueRef& selected : node.Selected())
        InvalidateFrom(*selected.node);
}

void CXmlMap::RegisterWritten(const CRegisterBlock& block, int64_t address, int64_t length) {
    // Compares addresses, not references: a 4-byte write at 0x100 also drops another block that
    // has cached 0x102 to 0x103. The writing block itself is skipped.
    for (CRegisterBlock* other : m_registers)
        if (other != &block && other->CachedOver(address, length))
            other->Drop();
}

// A computed node has no bytes to drop, so its staleness lies in the registers it reads, directly
// or through others. The seen set visits a shared input once and ends the walk on a cycle; the
// explicit stack keeps it independent of the depth limit.
void CXmlMap::InvalidateFrom(CXmlNode& start) {
    std::set<CXmlNode*> seen;
    std::vector<CXmlNode*> pending{&start};
    while (!pending.empty()) {
        CXmlNode* node = pending.back();
        pending.pop_back();
        if (!seen.insert(node).second)
            continue;
        node->DropCache();
        for (CXmlNode* input : m_inputs[node])
            pending.push_back(input);
    }
}

// The makers are tried in turn and the first to return a node wins; null means that none of them
// takes this kind of element.
std::unique_ptr<CXmlNode> MakeXmlNode(CXmlMap& map, const XmlElement& element) {
    for (const auto make : {MakeValueNode, MakeRegisterNode, MakeFormulaNode, MakeEnumerationNode, MakeCommandNode,
                            MakeStringNode, MakeCategoryNode})
        if (auto node = make(map, element))
            return node;
    return nullptr;
}

}  // namespace genapiimpl
