// Enumeration feature nodes and their entries.
#pragma once

#include <vector>

#include "platform/genicam/node.h"

namespace genapiimpl {

class CEnumEntryNode : public CValueNode<IEnumEntry> {
public:
    CEnumEntryNode(CNodeMap& map, const gcstring& enumeration, const EnumEntrySpec& definition);

    // Entries are named after their enumeration so that names stay unique across the map.
    static gcstring NodeName(const gcstring& enumeration, const gcstring& symbolic);

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumEntry; }
    gcstring ToString(bool Verify, bool IgnoreCache) override;
    void FromString(const gcstring& ValueStr, bool Verify) override;
    int64_t GetValue() override;
    gcstring GetSymbolic() const override;

private:
    gcstring m_symbolic;
    int64_t m_value;
};

class CEnumerationNode : public CValueNode<IEnumeration> {
public:
    // The entries belong to the map; the enumeration refers to them in order.
    CEnumerationNode(CNodeMap& map, const EnumerationSpec& definition, std::vector<CEnumEntryNode*> entries);

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumeration; }
    gcstring ToString(bool Verify, bool IgnoreCache) override;
    void FromString(const gcstring& ValueStr, bool Verify) override;
    void GetSymbolics(StringList_t& Symbolics) override;
    void GetEntries(NodeList_t& Entries) override;
    void SetIntValue(int64_t Value, bool Verify) override;
    int64_t GetIntValue(bool Verify, bool IgnoreCache) override;
    IEnumEntry* GetEntryByName(const gcstring& Symbolic) override;
    IEnumEntry* GetEntry(int64_t IntValue) override;
    IEnumEntry* GetCurrentEntry(bool Verify, bool IgnoreCache) override;

    // The owner's side; an unknown name throws InvalidArgumentException.
    void Set(const gcstring& symbolic);
    CEnumEntryNode& OwnerEntry();

private:
    CEnumEntryNode* FindByName(const gcstring& symbolic) const;
    CEnumEntryNode* FindByValue(int64_t value) const;
    // The entry the current value stands on; OutOfRangeException when there is none, or under Verify
    // when it is not available.
    CEnumEntryNode& CurrentEntry(bool verify, bool ignoreCache);
    void Select(CEnumEntryNode* entry, const std::string& requested);

    std::vector<CEnumEntryNode*> m_entries;
    CValueStore<int64_t> m_value;
};

}  // namespace genapiimpl
