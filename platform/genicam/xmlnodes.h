// The nodes of a node map interpreted from a camera description, and the map that owns them.
// The kinds of node are made and live where xmlnodekinds.h says.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/genicam/formula.h"
#include "platform/genicam/xmlelement.h"
#include "platform/genicam/xmlnodemap.h"

namespace genapiimpl {

// The internals implement GenApi's interfaces in its own terms.
using namespace GenApi;

class CXmlMap;
class CXmlNode;

// One client call of a node: holds the map's lock and, when it is the outermost call, starts the
// budget of work that the call may do (CXmlMap::charge).
class CXmlAccess {
public:
    CXmlAccess(const CXmlMap& map, const CXmlNode& node);
    ~CXmlAccess();
    CXmlAccess(const CXmlAccess&) = delete;
    CXmlAccess& operator=(const CXmlAccess&) = delete;

private:
    const CXmlMap& m_map;
    std::unique_lock<std::recursive_mutex> m_lock;
};

// A value the description gives either as a constant (<Min>) or as another node (<pMin>).
struct ValueRef {
    std::string nodeName;
    CXmlNode* node = nullptr;
    std::optional<std::string> constant;

    bool Present() const { return !nodeName.empty() || constant; }
    int64_t Integer(bool ignoreCache = false) const;
    double Number(bool ignoreCache = false) const;
    // Whether a present reference reads as non-zero; one that cannot be read counts as zero.
    bool Truthy() const;
};

class CXmlNode : public INode {
public:
    CXmlNode(CXmlMap& map, const XmlElement& element);

    EAccessMode GetAccessMode() const override;
    gcstring GetName() const override { return m_name; }
    gcstring GetDisplayName() const override { return m_displayName; }
    gcstring GetDescription() const override { return m_description; }
    gcstring GetToolTip() const override { return m_toolTip; }
    EVisibility GetVisibility() const override;
    bool IsFeature() const override { return m_isFeature; }
    void ImposeAccessMode(EAccessMode mode) override;
    void ImposeVisibility(EVisibility visibility) override;
    void InvalidateNode() override;
    INodeMap* GetNodeMap() const override;

    // What other nodes read of this one when it is their pValue, pMin, variable and so on.
    virtual int64_t IntegerValue(bool ignoreCache);
    virtual double FloatValue(bool ignoreCache) { return double(IntegerValue(ignoreCache)); }
    virtual void SetIntegerValue(int64_t value, bool verify);
    virtual void SetFloatValue(double value, bool verify);
    // The value range when this node is the pValue of another.
    virtual std::optional<std::pair<double, double>> ValueRange() { return std::nullopt; }

    // Every reference this node reads, for resolving them once the map is complete.
    virtual void References(std::vector<ValueRef*>& list);
    // The nodes it selects and those whose writes make it stale: resolved, but not read.
    void Relations(std::vector<ValueRef*>& list);
    // Registers drop their cached bytes.
    virtual void DropCache() {}

    const std::vector<ValueRef>& Selected() const { return m_selected; }
    const std::vector<ValueRef>& Invalidators() const { return m_invalidators; }
    void MarkFeature() { m_isFeature = true; }
    CXmlMap& Map() const { return m_map; }

protected:
    // The kind's own mode before availability, lock and imposition.
    virtual EAccessMode KindAccessMode() const = 0;
    // The mode the element states, or the fallback.
    EAccessMode StatedAccessMode(EAccessMode fallback) const { return m_stated.value_or(fallback); }

    // Every client call of a node holds this: the map's lock and its budget of work.
    CXmlAccess lock() const;
    void BeginRead() const;
    void BeginWrite() const;
    void BeginRangeQuery() const;
    // After every client write: what depends on this node forgets its cache.
    void Written();
    [[noreturn]] void ThrowOutOfRange(const std::string& detail) const;
    [[noreturn]] void ThrowInvalidArgument(const std::string& detail) const;
    [[noreturn]] void ThrowNoValue() const;

private:
    void CheckAccess(EAccessMode mode, bool allowed, const char* what) const;

    CXmlMap& m_map;
    gcstring m_name;
    gcstring m_displayName;
    gcstring m_description;
    gcstring m_toolTip;
    EVisibility m_visibility = Beginner;
    EVisibility m_imposedVisibility = Beginner;
    EAccessMode m_imposedAccessMode = RW;
    std::optional<EAccessMode> m_stated;
    bool m_isFeature = false;
    ValueRef m_isImplemented;
    ValueRef m_isAvailable;
    ValueRef m_isLocked;
    std::vector<ValueRef> m_selected;
    std::vector<ValueRef> m_invalidators;
};

template <class T>
class CXmlValueNode : public CXmlNode, public T {
public:
    using CXmlNode::CXmlNode;
    INode* GetNode() override { return this; }
};

// The register part of IntReg, MaskedIntReg, FloatReg, StringReg and StructEntry: where the bytes
// are, how they are cached, and the port they go through.
class CRegisterBlock {
public:
    CRegisterBlock(CXmlNode& owner, const XmlElement& element);

    int64_t Address() const;
    int64_t Length() const;
    bool BigEndian() const { return m_bigEndian; }
    std::vector<uint8_t> Read(bool ignoreCache);
    void Write(const std::vector<uint8_t>& bytes);
    void Drop() { m_cache.reset(); }
    // Whether the cached bytes lie over [address, address + length).
    bool CachedOver(int64_t address, int64_t length) const;

    // Bytes as an unsigned number and back, in the block's byte order (at most 8 bytes).
    uint64_t ToNumber(const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> FromNumber(uint64_t value, size_t size) const;

    void References(std::vector<ValueRef*>& list);

private:
    enum class Caching { WriteThrough, WriteAround, None };
    struct Cached {
        int64_t address;
        std::vector<uint8_t> bytes;
    };

    IPort& Port() const;

    CXmlNode& m_owner;
    std::vector<ValueRef> m_addresses;                     // summed: <Address> and <pAddress>
    std::vector<std::pair<ValueRef, ValueRef>> m_indexes;  // <pIndex> times its offset
    ValueRef m_length;
    ValueRef m_port;
    bool m_bigEndian = false;
    Caching m_caching = Caching::WriteThrough;
    std::optional<Cached> m_cache;
};

class CXmlMap : public INodeMap {
public:
    CXmlMap(IPort& port, const gcstring& deviceName) : m_port(port), m_deviceName(deviceName) {}

    void GetNodes(NodeList_t& nodes) const override;
    INode* GetNode(const gcstring& name) const override;
    void InvalidateNodes() const override;
    gcstring GetDeviceName() const override { return m_deviceName; }

    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(m_mutex); }
    IPort& Port() const { return m_port; }

    CXmlNode* Find(const std::string& name) const;
    bool Contains(const std::string& name) const { return m_byName.count(name) != 0; }
    void Add(std::unique_ptr<CXmlNode> node);
    void AddRegister(CRegisterBlock& block) { m_registers.push_back(&block); }
    // Resolves every reference and marks the features; RuntimeException for a missing node.
    void Complete();

    void NodeWritten(CXmlNode& node);
    void RegisterWritten(const CRegisterBlock& block, int64_t address, int64_t length);
    // Drops the caches of the node and of everything it reads.
    void InvalidateFrom(CXmlNode& node);

    // The work one client call may do: a read of one node through another costs one unit, as
    // does every 16 steps of a formula's evaluation; a read from the port costs kPortReadCost. A description whose
    // nodes read each other over and over (each twice through the next, say) fails the call
    // with the called node's name instead of running for minutes.
    static constexpr int64_t kAccessBudget = 100000;
    static constexpr int64_t kPortReadCost = 100;
    // RuntimeException once the call's budget is spent; from then on every charge throws, so
    // that a caller that takes a failed read for "no" (pIsAvailable) stops all the same.
    void Charge(int64_t units) const;
    bool OverBudget() const { return m_work > kAccessBudget; }

    // Counts nested reference reads so that a cycle in the description throws instead of
    // overflowing the stack; each costs one unit of the budget.
    class DepthGuard {
    public:
        explicit DepthGuard(const CXmlMap& map);
        ~DepthGuard() { --m_map.m_depth; }

    private:
        const CXmlMap& m_map;
    };

private:
    friend class CXmlAccess;

    IPort& m_port;
    gcstring m_deviceName;
    mutable std::recursive_mutex m_mutex;
    mutable int m_depth = 0;
    mutable int m_calls = 0;  // client calls in progress, nested in one another
    mutable int64_t m_work = 0;
    mutable const CXmlNode* m_called = nullptr;  // the outermost call's node
    std::vector<std::unique_ptr<CXmlNode>> m_nodes;
    std::map<std::string, CXmlNode*> m_byName;
    std::vector<CRegisterBlock*> m_registers;
    std::map<CXmlNode*, std::vector<CXmlNode*>> m_invalidatedBy;
    std::map<CXmlNode*, std::vector<CXmlNode*>> m_inputs;
};

// Makes the node for one element of the description; null for kinds the map leaves out.
std::unique_ptr<CXmlNode> MakeXmlNode(CXmlMap& map, const XmlElement& element);

}  // namespace genapiimpl
