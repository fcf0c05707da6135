/*
 * Keeps two views of the same nodes in step: a vector that owns them in the order they were
 * adopted, and a name index of plain pointers to them. Lookups and listings hand out borrowed
 * pointers, which the vector keeps alive.
 */
#include "platform/genicam/nodemap.h"

namespace genapiimpl {

CNodeMap::CNodeMap(const gcstring& deviceName) : m_deviceName(deviceName) {}

CNodeMap::~CNodeMap() = default;

void CNodeMap::GetNodes(NodeList_t& nodes) const {
    const auto guard = lock();
    nodes.assign(m_nodes.size(), nullptr);
    for (size_t i = 0; i < m_nodes.size(); ++i)
        nodes[i] = m_nodes[i].get();
}

INode* CNodeMap::GetNode(const gcstring& name) const {
    const auto guard = lock();
    return Find(name);
}

void CNodeMap::InvalidateNodes() const {
    const auto guard = lock();
    ++m_generation;
}

gcstring CNodeMap::GetDeviceName() const {
    return m_deviceName;
}

CNode* CNodeMap::Find(const gcstring& name) const {
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

// Takes no lock itself. Adding to a map that other threads use needs lock() held around the call.
void CNodeMap::Adopt(std::unique_ptr<CNode> node) {
    const gcstring name = node->GetName();
    if (name.empty())
        throw GenICam::InvalidArgumentException("A node needs a name", __FILE__, __LINE__);
    if (Find(name))
        GENICAM_THROW(InvalidArgumentException, "The node map already holds a node '%s'", name.c_str());
    m_nodes.push_back(std::move(node));
    // If the index cannot grow, the vector gives the node up again, so both containers hold the
    // same nodes.
    try {
        m_byName.emplace(name, m_nodes.back().get());
    } catch (...) {
        m_nodes.pop_back();
        throw;
    }
}

}  // namespace genapiimpl
