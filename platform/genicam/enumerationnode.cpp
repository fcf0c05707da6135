#include "platform/genicam/enumerationnode.h"

#include <string>

namespace genapiimpl {

namespace {

int64_t InitialValue(const EnumerationSpec& definition) {
    if (definition.entries.empty())
        return 0;
    if (definition.value.empty())
        return definition.entries.front().value;
    for (const EnumEntrySpec& entry : definition.entries)
        if (entry.symbolic == definition.value)
            return entry.value;
    GENICAM_THROW(InvalidArgumentException, "Enumeration '%s' has no entry '%s' to start on", definition.name.c_str(),
                  definition.value.c_str());
}

}  // namespace

CEnumEntryNode::CEnumEntryNode(CNodeMap& map, const gcstring& enumeration, const EnumEntrySpec& definition)
    : CValueNode(map, NodeName(enumeration, definition.symbolic),
                 NodeText{definition.text.displayName.empty() ? definition.symbolic : definition.text.displayName,
                          definition.text.description, definition.text.toolTip},
                 Beginner, definition.accessMode, false),
      m_symbolic(definition.symbolic),
      m_value(definition.value) {}

gcstring CEnumEntryNode::NodeName(const gcstring& enumeration, const gcstring& symbolic) {
    return "EnumEntry_" + enumeration + "_" + symbolic;
}

gcstring CEnumEntryNode::ToString(bool, bool) {
    return m_symbolic;
}

void CEnumEntryNode::FromString(const gcstring&, bool) {
    GENICAM_THROW(LogicalErrorException, "Entry '%s' is selected through its enumeration", GetName().c_str());
}

int64_t CEnumEntryNode::GetValue() {
    return m_value;
}
gcstring CEnumEntryNode::GetSymbolic() const {
    return m_symbolic;
}

CEnumerationNode::CEnumerationNode(CNodeMap& map, const EnumerationSpec& definition,
                                   std::vector<CEnumEntryNode*> entries)
    : CValueNode(map, definition.name, definition.text, definition.visibility, definition.accessMode, true),
      m_entries(std::move(entries)),
      m_value(InitialValue(definition), definition.read, definition.cached, definition.written) {}

gcstring CEnumerationNode::ToString(bool Verify, bool IgnoreCache) {
    return GetCurrentEntry(Verify, IgnoreCache)->GetSymbolic();
}

void CEnumerationNode::FromString(const gcstring& ValueStr, bool) {
    const auto guard = lock();
    BeginWrite();
    Select(FindByName(ValueStr), "'" + ValueStr.str() + "'");
}

void CEnumerationNode::GetSymbolics(StringList_t& Symbolics) {
    const auto guard = lock();
    Symbolics.clear();
    for (CEnumEntryNode* entry : m_entries)
        if (IsAvailable(entry))
            Symbolics.push_back(entry->GetSymbolic());
}

void CEnumerationNode::GetEntries(NodeList_t& Entries) {
    const auto guard = lock();
    Entries.assign(m_entries.begin(), m_entries.end());
}

void CEnumerationNode::SetIntValue(int64_t Value, bool) {
    const auto guard = lock();
    BeginWrite();
    Select(FindByValue(Value), std::to_string(Value));
}

int64_t CEnumerationNode::GetIntValue(bool Verify, bool IgnoreCache) {
    const auto guard = lock();
    BeginRead();
    if (Verify)
        return CurrentEntry(true, IgnoreCache).GetValue();
    return m_value.Current(*this, IgnoreCache);
}

IEnumEntry* CEnumerationNode::GetEntryByName(const gcstring& Symbolic) {
    const auto guard = lock();
    return FindByName(Symbolic);
}

IEnumEntry* CEnumerationNode::GetEntry(int64_t IntValue) {
    const auto guard = lock();
    return FindByValue(IntValue);
}

IEnumEntry* CEnumerationNode::GetCurrentEntry(bool Verify, bool IgnoreCache) {
    const auto guard = lock();
    BeginRead();
    return &CurrentEntry(Verify, IgnoreCache);
}

void CEnumerationNode::Set(const gcstring& symbolic) {
    CEnumEntryNode* entry = FindByName(symbolic);
    if (!entry)
        ThrowInvalidArgument("no entry '" + symbolic.str() + "'");
    m_value.Set(*this, entry->GetValue());
}

CEnumEntryNode& CEnumerationNode::OwnerEntry() {
    return CurrentEntry(false, false);
}

CEnumEntryNode* CEnumerationNode::FindByName(const gcstring& symbolic) const {
    for (CEnumEntryNode* entry : m_entries)
        if (entry->GetSymbolic() == symbolic)
            return entry;
    return nullptr;
}

CEnumEntryNode* CEnumerationNode::FindByValue(int64_t value) const {
    for (CEnumEntryNode* entry : m_entries)
        if (entry->GetValue() == value)
            return entry;
    return nullptr;
}

CEnumEntryNode& CEnumerationNode::CurrentEntry(bool verify, bool ignoreCache) {
    const int64_t value = m_value.Current(*this, ignoreCache);
    CEnumEntryNode* entry = FindByValue(value);
    if (!entry)
        ThrowOutOfRange("value " + std::to_string(value) + " has no entry");
    if (verify && !IsAvailable(entry))
        ThrowOutOfRange("the current entry '" + entry->GetSymbolic().str() + "' is not available");
    return *entry;
}

void CEnumerationNode::Select(CEnumEntryNode* entry, const std::string& requested) {
    if (!entry)
        ThrowInvalidArgument("no entry " + requested);
    if (!IsAvailable(entry))
        GENICAM_THROW(AccessException, "Node '%s': entry '%s' is not available", GetName().c_str(),
                      entry->GetSymbolic().c_str());
    m_value.Write(*this, entry->GetValue());
}

}  // namespace genapiimpl
