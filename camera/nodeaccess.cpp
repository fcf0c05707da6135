/*
 * Reads and writes single GenICam features by name and turns each outcome into an HRESULT. The
 * public functions supply a view type and a lambda; AccessNode finds the node, checks its kind,
 * runs the lambda and catches GenICam exceptions. Readers fill a local first and copy it out after
 * success, so a read that throws half-way leaves no partial result. Nothing is kept between calls
 * and no lock is taken.
 */
#include "camera/nodeaccess.h"

#include <array>

#include "common/log.h"

namespace {

// What a helper gives when the node is of another kind.
constexpr HRESULT kGetter = E_FAIL;
// The enumeration setters pass kGetter instead, so a write to a node of another kind gives E_FAIL
// there.
constexpr HRESULT kPlainSetter = E_INVALIDARG;

// Access runs at most once, inside the try and before the return, so callers may capture their
// locals by reference. Only GenICam exceptions are caught: a std::bad_alloc from growing a vector
// in the lambda passes on to the caller.
template <class View, class Access>
HRESULT AccessNode(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, HRESULT wrongKind, Access access) {
    if (!nodeMap)
        return E_INVALIDARG;
    try {
        GenApi::INode* node = nodeMap->GetNode(name);
        // Only NI is turned away here. A node that is merely unavailable at the moment goes on to
        // the access, and if that throws, the result is E_NOTIMPL as well.
        if (!node || node->GetAccessMode() == GenApi::NI)
            return E_NOTIMPL;
        // The smart pointer casts to View and is invalid when the node does not implement that
        // interface.
        GenApi::CPointer<View> view(node);
        if (!view.IsValid())
            return wrongKind;
        access(*view);
        return S_OK;
    } catch (const GenICam::GenericException& e) {
        LogCamera(LogLevel::NodeAccessFailure, "Failed to get value of node %hs: %hs", name.c_str(),
                  e.GetDescription());
        return E_NOTIMPL;
    }
}

// Reads the properties asked for (a null output is not asked for), each with its reader, in order;
// the outputs are written only when every read succeeded.
template <class View, class Value, size_t Count>
HRESULT ReadNodeProperties(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name,
                           const std::array<Value*, Count>& outputs,
                           const std::array<Value (*)(View&), Count>& readers) {
    // Holds the values until all reads are done: if value reads well but maximum throws, the
    // caller's value keeps its old content.
    std::array<Value, Count> read = {};
    const HRESULT hr = AccessNode<View>(nodeMap, name, kGetter, [&](View& node) {
        // Output i belongs to reader i, so both arrays must list the properties in the same order.
        for (size_t i = 0; i < Count; ++i) {
            if (outputs[i])
                read[i] = readers[i](node);
        }
    });
    if (SUCCEEDED(hr)) {
        for (size_t i = 0; i < Count; ++i) {
            if (outputs[i])
                *outputs[i] = read[i];
        }
    }
    return hr;
}

// Replaces out only on success and leaves it alone on failure; the two callers below clear it
// beforehand.
template <class Entry>
HRESULT CollectAvailableEntries(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, std::vector<Entry>& out,
                                Entry (*read)(GenApi::IEnumEntry&)) {
    std::vector<Entry> collected;
    const HRESULT hr = AccessNode<GenApi::IEnumeration>(nodeMap, name, kGetter, [&](GenApi::IEnumeration& enumeration) {
        GenApi::NodeList_t entries;
        enumeration.GetEntries(entries);
        for (GenApi::INode* node : entries) {
            GenApi::CEnumEntryPtr entry(node);
            // With three entries of which the second is unavailable, the result holds the first
            // and third, so a position in it is not a position in the node's own entry list.
            if (entry.IsValid() && GenApi::IsAvailable(node->GetAccessMode()))
                collected.push_back(read(*entry));
        }
    });
    if (SUCCEEDED(hr))
        out = std::move(collected);
    return hr;
}

}  // namespace

// With every pointer null nothing is read, yet the node is still looked up and its kind checked.
HRESULT GetNodeInteger(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, int64_t* value, int64_t* minimum,
                       int64_t* maximum, int64_t* increment) {
    return ReadNodeProperties<GenApi::IInteger, int64_t, 4>(
        nodeMap, name, {value, minimum, maximum, increment},
        {[](GenApi::IInteger& node) { return node.GetValue(false, false); },
         [](GenApi::IInteger& node) { return node.GetMin(); }, [](GenApi::IInteger& node) { return node.GetMax(); },
         [](GenApi::IInteger& node) { return node.GetInc(); }});
}

// Verification makes GenApi check access and range, so an out-of-range value throws and comes back
// as E_NOTIMPL, not E_INVALIDARG.
HRESULT SetNodeInteger(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, int64_t value) {
    return AccessNode<GenApi::IInteger>(nodeMap, name, kPlainSetter,
                                        [&](GenApi::IInteger& node) { node.SetValue(value, true); });
}

// The value is read even when the pointer is null, so a failing read is reported either way,
// unlike in ReadNodeProperties.
HRESULT GetNodeBoolean(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, bool* value) {
    bool read = false;
    const HRESULT hr = AccessNode<GenApi::IBoolean>(
        nodeMap, name, kGetter, [&](GenApi::IBoolean& node) { read = node.GetValue(false, false); });
    if (SUCCEEDED(hr) && value)
        *value = read;
    return hr;
}

HRESULT SetNodeBoolean(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, bool value) {
    return AccessNode<GenApi::IBoolean>(nodeMap, name, kPlainSetter,
                                        [&](GenApi::IBoolean& node) { node.SetValue(value, true); });
}

HRESULT GetNodeFloat(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, double* value, double* minimum,
                     double* maximum) {
    return ReadNodeProperties<GenApi::IFloat, double, 3>(
        nodeMap, name, {value, minimum, maximum},
        {[](GenApi::IFloat& node) { return node.GetValue(false, false); },
         [](GenApi::IFloat& node) { return node.GetMin(); }, [](GenApi::IFloat& node) { return node.GetMax(); }});
}

HRESULT SetNodeFloat(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, double value) {
    return AccessNode<GenApi::IFloat>(nodeMap, name, kPlainSetter,
                                      [&](GenApi::IFloat& node) { node.SetValue(value, true); });
}

// The node belongs to the node map and the pointer does not own it, so the command must not be
// used after the map is gone. Whether it can be executed now is not checked.
HRESULT GetNodeCommand(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, GenApi::CCommandPtr& command) {
    GenApi::ICommand* found = nullptr;
    const HRESULT hr =
        AccessNode<GenApi::ICommand>(nodeMap, name, kGetter, [&](GenApi::ICommand& node) { found = &node; });
    if (SUCCEEDED(hr))
        command = GenApi::CCommandPtr(found);
    return hr;
}

// Gives the integer value of the current entry, which need not be its position in the list.
HRESULT GetNodeEnumInteger(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, int64_t& value) {
    int64_t read = 0;
    const HRESULT hr = AccessNode<GenApi::IEnumeration>(
        nodeMap, name, kGetter, [&](GenApi::IEnumeration& node) { read = node.GetIntValue(false, false); });
    if (SUCCEEDED(hr))
        value = read;
    return hr;
}

HRESULT SetNodeEnumInteger(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, int64_t value) {
    return AccessNode<GenApi::IEnumeration>(nodeMap, name, kGetter,
                                            [&](GenApi::IEnumeration& node) { node.SetIntValue(value, true); });
}

HRESULT GetNodeEnumString(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, GenICam::gcstring& value) {
    GenICam::gcstring read;
    const HRESULT hr = AccessNode<GenApi::IEnumeration>(
        nodeMap, name, kGetter, [&](GenApi::IEnumeration& node) { read = node.ToString(false, false); });
    if (SUCCEEDED(hr))
        value = read;
    return hr;
}

// Takes the symbolic name, as GetNodeEnumEntryNames lists it; a name that matches no entry throws
// and gives E_NOTIMPL.
HRESULT SetNodeEnumString(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, const GenICam::gcstring& value) {
    return AccessNode<GenApi::IEnumeration>(nodeMap, name, kGetter,
                                            [&](GenApi::IEnumeration& node) { node.FromString(value, true); });
}

HRESULT GetNodeEnumEntryValues(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, std::vector<int64_t>& values) {
    // Cleared before the access, so a failure leaves the vector empty, where the single-value
    // getters leave their output untouched.
    values.clear();
    return CollectAvailableEntries<int64_t>(nodeMap, name, values,
                                            [](GenApi::IEnumEntry& entry) { return entry.GetValue(); });
}

HRESULT GetNodeEnumEntryNames(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name,
                              std::vector<GenICam::gcstring>& names) {
    names.clear();
    return CollectAvailableEntries<GenICam::gcstring>(nodeMap, name, names,
                                                      [](GenApi::IEnumEntry& entry) { return entry.GetSymbolic(); });
}
