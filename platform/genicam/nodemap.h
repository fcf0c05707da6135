// The node map: owns every node, finds them by name, and keeps the lock and the cache generation
// that all its nodes share.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/genicam/node.h"

namespace genapiimpl {

class CNodeMap : public INodeMap {
public:
    explicit CNodeMap(const gcstring& deviceName);
    ~CNodeMap() override;

    void GetNodes(NodeList_t& nodes) const override;
    INode* GetNode(const gcstring& name) const override;
    void InvalidateNodes() const override;
    gcstring GetDeviceName() const override;

    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(m_mutex); }
    // Cached computed values belong to one generation; invalidation starts the next.
    uint64_t Generation() const { return m_generation; }

    CNode* Find(const gcstring& name) const;
    // Takes ownership; the name must be new (InvalidArgumentException otherwise).
    template <class T>
    T* Add(std::unique_ptr<T> node) {
        T* raw = node.get();
        Adopt(std::unique_ptr<CNode>(std::move(node)));
        return raw;
    }

private:
    void Adopt(std::unique_ptr<CNode> node);

    mutable std::recursive_mutex m_mutex;
    mutable uint64_t m_generation = 1;
    gcstring m_deviceName;
    std::vector<std::unique_ptr<CNode>> m_nodes;
    std::map<gcstring, CNode*> m_byName;
};

}  // namespace genapiimpl
