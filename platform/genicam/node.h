// What every node of a node map shares: identity, texts, access mode and visibility (the owner's
// combined with what a client imposed), the injected fault, and the value storage with its hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/genicam/nodemapbuilder.h"

namespace genapiimpl {

// The internals implement GenApi's interfaces in its own terms.
using namespace GenApi;

class CNodeMap;

// The more restrictive of two access modes; RO combined with WO leaves nothing (NA).
EAccessMode CombineAccessModes(EAccessMode a, EAccessMode b);

class CNode : public INode {
public:
    CNode(CNodeMap& map, const gcstring& name, const NodeText& text, EVisibility visibility, EAccessMode accessMode,
          bool isFeature);

    EAccessMode GetAccessMode() const override;
    gcstring GetName() const override;
    gcstring GetDisplayName() const override;
    gcstring GetDescription() const override;
    gcstring GetToolTip() const override;
    EVisibility GetVisibility() const override;
    bool IsFeature() const override;
    void ImposeAccessMode(EAccessMode mode) override;
    void ImposeVisibility(EVisibility visibility) override;
    void InvalidateNode() override;
    INodeMap* GetNodeMap() const override;

    void SetOwnAccessMode(EAccessMode mode);
    void SetOwnVisibility(EVisibility visibility);
    void InjectFault(FaultAccess access, const gcstring& description, FaultKind kind, int count);
    void ClearFault();

    CNodeMap& Map() const { return m_map; }
    // Every write may change what other nodes compute.
    void InvalidateMap() const;
    // Whether a value computed on read may still be served from the cache.
    bool CacheValid() const;
    void MarkCached();

protected:
    std::unique_lock<std::recursive_mutex> lock() const;
    // Each throws AccessException, then the injected fault if it applies.
    void BeginRead() const;
    void BeginWrite() const;
    void BeginRangeQuery() const;  // min, max, increment, IsDone: the node must be available

    // Out-of-range and invalid-argument texts name the node.
    [[noreturn]] void ThrowOutOfRange(const std::string& detail) const;
    [[noreturn]] void ThrowInvalidArgument(const std::string& detail) const;

private:
    struct Fault {
        FaultAccess access;
        gcstring description;
        FaultKind kind;
        int remaining;  // negative: for good
    };

    void CheckAccess(bool allowed, const char* what) const;
    void FireFault(FaultAccess access) const;

    CNodeMap& m_map;
    gcstring m_name;
    NodeText m_text;
    EVisibility m_visibility;
    EVisibility m_imposedVisibility = Beginner;
    EAccessMode m_accessMode;
    EAccessMode m_imposedAccessMode = RW;
    bool m_isFeature;
    uint64_t m_cachedGeneration = 0;
    mutable std::optional<Fault> m_fault;
};

// A node that is also the typed view T.
template <class T>
class CValueNode : public CNode, public T {
public:
    using CNode::CNode;
    INode* GetNode() override { return this; }
};

// A node's value: stored, or computed by the owner's read hook (cached as the map says), and the
// hook told of every client write, which it may refuse by throwing.
template <class T>
class CValueStore {
public:
    CValueStore(T initial, std::function<T()> read, bool cached, std::function<void(T)> written)
        : m_stored(initial), m_read(std::move(read)), m_cached(cached), m_written(std::move(written)) {}

    T Current(CNode& node, bool ignoreCache) {
        if (!m_read)
            return m_stored;
        if (!m_cached || ignoreCache || !node.CacheValid()) {
            m_computed = m_read();
            node.MarkCached();
        }
        return m_computed;
    }

    // A client's write that passed every check. The hook sees the new value stored.
    void Write(CNode& node, T value) {
        const T previous = m_stored;
        Set(node, value);
        if (!m_written)
            return;
        try {
            m_written(value);
        } catch (...) {
            Set(node, previous);
            throw;
        }
    }

    // The owner's write: no hook.
    void Set(CNode& node, T value) {
        m_stored = value;
        node.InvalidateMap();
    }

private:
    T m_stored;
    T m_computed{};
    std::function<T()> m_read;
    bool m_cached;
    std::function<void(T)> m_written;
};

}  // namespace genapiimpl
