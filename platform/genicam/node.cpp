/*
 * Holds the state nodes share and the gates that typed accesses pass before touching a value.
 * BeginRead, BeginWrite and BeginRangeQuery first test the effective access mode, then fire an
 * injected fault if it matches. Caching rests on comparing a node's recorded generation with the
 * map's. The mutex belongs to the map, so its nodes share one lock; it is recursive, which lets a
 * holder call the getters that lock again.
 */
#include "platform/genicam/node.h"

#include <algorithm>

#include "platform/genicam/nodemap.h"

namespace genapiimpl {

EAccessMode CombineAccessModes(EAccessMode a, EAccessMode b) {
    if (a == NI || b == NI)
        return NI;
    if (a == NA || b == NA)
        return NA;
    // RW restricts nothing, so the other mode decides: RW with RO gives RO.
    if (a == RW)
        return b;
    if (b == RW || a == b)
        return a;
    // Only RO with WO gets here. Taking the smaller enum value would give WO and wrongly allow
    // writing.
    return NA;
}

CNode::CNode(CNodeMap& map, const gcstring& name, const NodeText& text, EVisibility visibility, EAccessMode accessMode,
             bool isFeature)
    : m_map(map),
      m_name(name),
      m_text(text),
      m_visibility(visibility),
      m_accessMode(accessMode),
      m_isFeature(isFeature) {
    if (m_text.displayName.empty())
        m_text.displayName = name;
    if (m_text.toolTip.empty())
        m_text.toolTip = m_text.description;
}

EAccessMode CNode::GetAccessMode() const {
    const auto guard = lock();
    return CombineAccessModes(m_accessMode, m_imposedAccessMode);
}

gcstring CNode::GetName() const {
    return m_name;
}
gcstring CNode::GetDisplayName() const {
    return m_text.displayName;
}
gcstring CNode::GetDescription() const {
    return m_text.description;
}
gcstring CNode::GetToolTip() const {
    return m_text.toolTip;
}

EVisibility CNode::GetVisibility() const {
    const auto guard = lock();
    // Larger values are more restrictive: Expert (1) with an imposed Guru (2) gives Guru, and an
    // imposed Beginner (0) changes nothing.
    return std::max(m_visibility, m_imposedVisibility);
}

bool CNode::IsFeature() const {
    return m_isFeature;
}

void CNode::ImposeAccessMode(EAccessMode mode) {
    const auto guard = lock();
    m_imposedAccessMode = mode;
}

void CNode::ImposeVisibility(EVisibility visibility) {
    const auto guard = lock();
    m_imposedVisibility = visibility;
}

void CNode::InvalidateNode() {
    const auto guard = lock();
    // Back to the value a node starts with before its first MarkCached; other nodes keep their
    // marks.
    m_cachedGeneration = 0;
}

INodeMap* CNode::GetNodeMap() const {
    return &m_map;
}

void CNode::SetOwnAccessMode(EAccessMode mode) {
    m_accessMode = mode;
}
void CNode::SetOwnVisibility(EVisibility visibility) {
    m_visibility = visibility;
}

void CNode::InjectFault(FaultAccess access, const gcstring& description, FaultKind kind, int count) {
    // A count of zero removes the fault, a positive one fires that many times, a negative one
    // stays until cleared or replaced.
    if (count == 0)
        m_fault.reset();
    else
        m_fault = Fault{access, description, kind, count};
}

void CNode::ClearFault() {
    m_fault.reset();
}

void CNode::InvalidateMap() const {
    m_map.InvalidateNodes();
}
bool CNode::CacheValid() const {
    // Once the map's generation moves on, earlier marks stop matching without any node being
    // visited.
    return m_cachedGeneration == m_map.Generation();
}
void CNode::MarkCached() {
    m_cachedGeneration = m_map.Generation();
}

std::unique_lock<std::recursive_mutex> CNode::lock() const {
    return m_map.lock();
}

void CNode::BeginRead() const {
    // The access check goes first, so a refused read does not use up one of the fault's firings.
    CheckAccess(IsReadable(GetAccessMode()), "readable");
    FireFault(FaultAccess::Read);
}

void CNode::BeginWrite() const {
    CheckAccess(IsWritable(GetAccessMode()), "writable");
    FireFault(FaultAccess::Write);
}

void CNode::BeginRangeQuery() const {
    // A WO node passes here although BeginRead refuses it. Faults set for reads fire here too and
    // are counted down.
    CheckAccess(IsAvailable(GetAccessMode()), "available");
    FireFault(FaultAccess::Read);
}

void CNode::CheckAccess(bool allowed, const char* what) const {
    if (!allowed)
        GENICAM_THROW(AccessException, "Node '%s' is not %s (access mode %d)", m_name.c_str(), what,
                      int(GetAccessMode()));
}

void CNode::FireFault(FaultAccess access) const {
    if (!m_fault || (m_fault->access != FaultAccess::Any && m_fault->access != access))
        return;
    // Copied because the reset below destroys the original, and counted before throwing because
    // nothing after the throw runs. With a count of 2, the first firing leaves 1 and the second
    // removes the fault.
    const Fault fault = *m_fault;
    if (m_fault->remaining > 0 && --m_fault->remaining == 0)
        m_fault.reset();
    // Named like every other fault of a node, so that whoever logs it says which node failed.
    ThrowFault(fault.kind, ("Node '" + m_name.str() + "': " + fault.description.str()).c_str());
}

void CNode::ThrowOutOfRange(const std::string& detail) const {
    GENICAM_THROW(OutOfRangeException, "Node '%s': %s", m_name.c_str(), detail.c_str());
}

void CNode::ThrowInvalidArgument(const std::string& detail) const {
    GENICAM_THROW(InvalidArgumentException, "Node '%s': %s", m_name.c_str(), detail.c_str());
}

}  // namespace genapiimpl
