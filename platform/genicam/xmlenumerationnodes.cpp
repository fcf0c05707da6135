/*
 * Builds an enumeration and its entries from a description, each entry being a node of its own in
 * the map. The enumeration's state is one integer, kept in the object or in the node that pValue
 * names; symbolic names are only a view of it through the entries. Reads go through Current, which
 * finds the entry for that integer, and writes through Select, which stores the integer of a
 * chosen entry. Both take entries from Find, which passes over those that are not implemented.
 */
#include "platform/genicam/gcbase.h"
#include "platform/genicam/node.h"
#include "platform/genicam/xmldescription.h"
#include "platform/genicam/xmlnodekinds.h"

namespace genapiimpl {

namespace {

class CEnumEntry : public CXmlValueNode<IEnumEntry> {
public:
    // The symbolic name is passed separately because the element's Name has by now been replaced
    // with the longer node name. An entry without <Value> counts as 0.
    CEnumEntry(CXmlMap& map, const XmlElement& element, const std::string& symbolic)
        : CXmlValueNode(map, element),
          m_symbolic(symbolic),
          m_value(ParseInteger(element.Child("Value") ? element.Child("Value")->text : "0")) {}

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumEntry; }
    gcstring ToString(bool, bool) override { return m_symbolic; }
    void FromString(const gcstring&, bool) override {
        GENICAM_THROW(AccessException, "Entry '%s' is read-only", GetName().c_str());
    }
    int64_t GetValue() override { return m_value; }
    gcstring GetSymbolic() const override { return m_symbolic; }

protected:
    EAccessMode KindAccessMode() const override { return RO; }

private:
    gcstring m_symbolic;
    int64_t m_value;
};

class CEnumeration : public CXmlValueNode<IEnumeration> {
public:
    CEnumeration(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element), m_value(MakeRef(element, "Value")) {
        // `node` is not set yet during construction, so the name decides. With a pValue, m_stored
        // stays unused; without pValue or Value it starts at 0. The number is not checked against
        // the entries, which are added later; Current does that on each read.
        if (m_value.nodeName.empty())
            m_stored = m_value.constant ? ParseInteger(*m_value.constant) : 0;
    }

    // Keeps a plain pointer: the map is given the entry, and it has to outlive this node.
    void AddEntry(CEnumEntry* entry) { m_entries.push_back(entry); }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumeration; }
    gcstring ToString(bool Verify, bool IgnoreCache) override { return Current(Verify, IgnoreCache).GetSymbolic(); }

    void FromString(const gcstring& ValueStr, bool Verify) override {
        const auto guard = lock();
        Select(Find([&](CEnumEntry* e) { return e->GetSymbolic() == ValueStr; }), "'" + ValueStr.str() + "'", Verify);
    }

    // Lists just the entries that can be used now, while GetEntries returns every entry whatever
    // its access mode.
    void GetSymbolics(StringList_t& Symbolics) override {
        const auto guard = lock();
        Symbolics.clear();
        for (CEnumEntry* entry : m_entries)
            if (IsAvailable(entry->GetAccessMode()))
                Symbolics.push_back(entry->GetSymbolic());
    }

    void GetEntries(NodeList_t& Entries) override {
        const auto guard = lock();
        Entries.assign(m_entries.begin(), m_entries.end());
    }

    void SetIntValue(int64_t Value, bool Verify) override {
        const auto guard = lock();
        Select(Find([&](CEnumEntry* e) { return e->GetValue() == Value; }), std::to_string(Value), Verify);
    }

    int64_t GetIntValue(bool Verify, bool IgnoreCache) override { return Current(Verify, IgnoreCache).GetValue(); }

    IEnumEntry* GetEntryByName(const gcstring& Symbolic) override {
        const auto guard = lock();
        return Find([&](CEnumEntry* e) { return e->GetSymbolic() == Symbolic; });
    }

    IEnumEntry* GetEntry(int64_t IntValue) override {
        const auto guard = lock();
        return Find([&](CEnumEntry* e) { return e->GetValue() == IntValue; });
    }

    IEnumEntry* GetCurrentEntry(bool Verify, bool IgnoreCache) override { return &Current(Verify, IgnoreCache); }

    int64_t IntegerValue(bool ignoreCache) override { return GetIntValue(false, ignoreCache); }
    // Lets another node stand on this enumeration: a write through that node's pValue arrives here
    // and goes through the same entry checks as a direct one.
    void SetIntegerValue(int64_t value, bool verify) override { SetIntValue(value, verify); }

    void References(std::vector<ValueRef*>& list) override {
        CXmlNode::References(list);
        list.push_back(&m_value);
    }

protected:
    EAccessMode KindAccessMode() const override {
        return CombineAccessModes(StatedAccessMode(RW), AccessOf(m_value, RW));
    }

private:
    // Expects the lock to be held. The first match in description order wins, so of two entries
    // with value 1 the second is found only if the first is not implemented.
    template <class Match>
    CEnumEntry* Find(Match match) const {
        for (CEnumEntry* entry : m_entries)
            if (IsImplemented(entry->GetAccessMode()) && match(entry))
                return entry;
        return nullptr;
    }

    CEnumEntry& Current(bool verify, bool ignoreCache) {
        const auto guard = lock();
        BeginRead();
        const int64_t value = m_value.node ? m_value.Integer(ignoreCache) : m_stored;
        CEnumEntry* entry = Find([&](CEnumEntry* e) { return e->GetValue() == value; });
        // Thrown even without `verify`, since there is no entry to return: a referenced node that
        // reads 3 fails when the entries are 0 and 1. `verify` adds only the check that the entry
        // is available.
        if (!entry)
            ThrowOutOfRange("value " + std::to_string(value) + " is no entry");
        if (verify && !IsAvailable(entry->GetAccessMode()))
            ThrowOutOfRange("entry '" + entry->GetSymbolic().str() + "' is not available");
        return *entry;
    }

    // Called with the lock held and the result of a Find, which may be null; `requested` is used
    // only for the message.
    void Select(CEnumEntry* entry, const std::string& requested, bool verify) {
        BeginWrite();
        if (!entry)
            ThrowInvalidArgument(requested + " is no entry");
        // Checked whatever `verify` says; that flag is merely passed on to the referenced node.
        if (!IsAvailable(entry->GetAccessMode()))
            GENICAM_THROW(AccessException, "Node '%s': entry '%s' is not available", GetName().c_str(),
                          entry->GetSymbolic().c_str());
        if (m_value.node)
            m_value.node->SetIntegerValue(entry->GetValue(), verify);
        else
            m_stored = entry->GetValue();
        // Reached only after the value has been stored; if the referenced node throws, this step
        // is skipped.
        Written();
    }

    ValueRef m_value;
    int64_t m_stored = 0;
    std::vector<CEnumEntry*> m_entries;
};

}  // namespace

std::unique_ptr<CXmlNode> MakeEnumerationNode(CXmlMap& map, const XmlElement& element) {
    if (element.name != "Enumeration")
        return nullptr;
    auto enumeration = std::make_unique<CEnumeration>(map, element);
    for (const XmlElement& child : element.children) {
        if (child.name != "EnumEntry")
            continue;
        const std::string symbolic = child.Attribute("Name");
        // A copy, because the element is const and its Name must change. Entry "Off" of "GainAuto"
        // becomes node "EnumEntry_GainAuto_Off", so that another enumeration's "Off" gets a
        // different name in the map.
        XmlElement named = child;
        for (auto& [key, value] : named.attributes)
            if (key == "Name")
                value = "EnumEntry_" + element.Attribute("Name") + "_" + symbolic;
        auto entry = std::make_unique<CEnumEntry>(map, named, symbolic);
        // The pointer has to be taken before the move below, which leaves `entry` null.
        enumeration->AddEntry(entry.get());
        map.Add(std::move(entry));
    }
    return enumeration;
}

}  // namespace genapiimpl
