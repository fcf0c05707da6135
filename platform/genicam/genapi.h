// GenApi: node maps of camera features and the typed views a client reads and writes them through.
//
// The interfaces are abstract classes defined entirely here; the node map and its nodes are made
// inside the GenApi DLL (see nodemapbuilder.h) and reached only through virtual calls and the few
// exported functions below.
//
// Semantics a client can rely on:
// - Access mode: NI (not implemented), NA (not available), WO, RO, RW. Reading needs RO or RW,
//   writing or executing WO or RW; otherwise AccessException. A node's effective mode is the more
//   restrictive of the mode its owner gives it and the mode a client imposed on it (ImposeAccessMode;
//   imposing RW lifts an earlier imposition).
// - Reads take Verify and IgnoreCache. Verify also checks the value read: an integer or float outside
//   [min, max] or an enumeration standing on an unavailable entry throws OutOfRangeException.
//   Values the device computes are cached until any write to the map or InvalidateNodes; IgnoreCache
//   asks the device again.
// - Writes take Verify (on by default): an integer outside [min, max] or off min + k * inc, a float
//   outside [min, max] throws OutOfRangeException and nothing is written. Without Verify only the
//   access mode is checked. The device may still refuse a value by throwing; the old value then stays.
// - Enumerations: FromString with an unknown name or SetIntValue with an unknown value throws
//   InvalidArgumentException, one naming an entry that is not available AccessException.
//   GetEntries lists every entry node; GetSymbolics only the available ones.
// - Any access may throw a GenICam::GenericException of any kind that the device raises.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/genicam/gcbase.h"

#if defined(QUORIN_GENAPI_BUILD)
#define GENAPI_API __declspec(dllexport)
#elif defined(_WIN64)
#define GENAPI_API __declspec(dllimport)
#else
// i686 binutils leaves a dllimport slot bound through a delay-import library empty until the
// library is loaded; plain declarations call through the library's own loading thunks instead.
#define GENAPI_API
#endif

namespace genapiimpl {
// Throws LogicalErrorException "NULL pointer dereferenced".
[[noreturn]] GENAPI_API void ThrowNullPointerDereferenced(const char* sourceFile, unsigned int sourceLine);
}  // namespace genapiimpl

namespace GenApi {

using GenICam::gcstring;
using GenICam::gcstring_vector;

enum EAccessMode { NI = 0, NA = 1, WO = 2, RO = 3, RW = 4 };

enum EVisibility { Beginner = 0, Expert = 1, Guru = 2, Invisible = 3 };

// Which typed view a node principally offers.
enum EInterfaceType {
    intfIInteger,
    intfIBoolean,
    intfICommand,
    intfIFloat,
    intfICategory,
    intfIEnumeration,
    intfIEnumEntry,
    intfIString,
    intfIPort,
};

struct INode;
struct INodeMap;
struct IEnumEntry;

using node_vector = std::vector<INode*>;
using NodeList_t = node_vector;
using StringList_t = gcstring_vector;

struct IBase {
    virtual ~IBase() {}
    virtual EAccessMode GetAccessMode() const = 0;
};

struct INode : virtual IBase {
    virtual gcstring GetName() const = 0;
    virtual gcstring GetDisplayName() const = 0;
    virtual gcstring GetDescription() const = 0;
    virtual gcstring GetToolTip() const = 0;
    virtual EVisibility GetVisibility() const = 0;
    virtual EInterfaceType GetPrincipalInterfaceType() const = 0;
    // True for nodes that sit in a category (features, as opposed to enumeration entries).
    virtual bool IsFeature() const = 0;
    virtual void ImposeAccessMode(EAccessMode mode) = 0;
    // The more restrictive of the owner's visibility and this one counts; Beginner lifts it.
    virtual void ImposeVisibility(EVisibility visibility) = 0;
    // Drops this node's cached value.
    virtual void InvalidateNode() = 0;
    virtual INodeMap* GetNodeMap() const = 0;
};

struct IValue : virtual IBase {
    virtual INode* GetNode() = 0;
    // Integers in decimal, floats in shortest round-trip form, booleans as "1"/"0", enumerations and
    // entries as the symbolic name; commands and categories as "".
    virtual gcstring ToString(bool Verify = false, bool IgnoreCache = false) = 0;
    // Booleans also take "true"/"false"; commands and categories throw LogicalErrorException.
    virtual void FromString(const gcstring& ValueStr, bool Verify = true) = 0;
};

struct IInteger : virtual IValue {
    virtual void SetValue(int64_t Value, bool Verify = true) = 0;
    virtual int64_t GetValue(bool Verify = false, bool IgnoreCache = false) = 0;
    virtual int64_t GetMin() = 0;
    virtual int64_t GetMax() = 0;
    virtual int64_t GetInc() = 0;
    virtual gcstring GetUnit() const = 0;
};

struct IFloat : virtual IValue {
    virtual void SetValue(double Value, bool Verify = true) = 0;
    virtual double GetValue(bool Verify = false, bool IgnoreCache = false) = 0;
    virtual double GetMin() = 0;
    virtual double GetMax() = 0;
    virtual gcstring GetUnit() const = 0;
};

struct IBoolean : virtual IValue {
    virtual void SetValue(bool Value, bool Verify = true) = 0;
    virtual bool GetValue(bool Verify = false, bool IgnoreCache = false) = 0;
};

struct ICommand : virtual IValue {
    virtual void Execute(bool Verify = true) = 0;
    virtual bool IsDone(bool Verify = true) = 0;
};

struct IEnumEntry : virtual IValue {
    virtual int64_t GetValue() = 0;
    virtual gcstring GetSymbolic() const = 0;
};

struct IEnumeration : virtual IValue {
    // Symbolic names of the available entries, in entry order.
    virtual void GetSymbolics(StringList_t& Symbolics) = 0;
    // Every entry node, available or not, in entry order.
    virtual void GetEntries(NodeList_t& Entries) = 0;
    virtual void SetIntValue(int64_t Value, bool Verify = true) = 0;
    virtual int64_t GetIntValue(bool Verify = false, bool IgnoreCache = false) = 0;
    // Null when there is no entry of that name or value.
    virtual IEnumEntry* GetEntryByName(const gcstring& Symbolic) = 0;
    virtual IEnumEntry* GetEntry(int64_t IntValue) = 0;
    virtual IEnumEntry* GetCurrentEntry(bool Verify = false, bool IgnoreCache = false) = 0;
};

struct IString : virtual IValue {
    virtual void SetValue(const gcstring& Value, bool Verify = true) = 0;
    virtual gcstring GetValue(bool Verify = false, bool IgnoreCache = false) = 0;
    // Bytes the value can hold, its terminating zero excluded.
    virtual int64_t GetMaxLength() = 0;
};

struct ICategory : virtual IValue {
    // The features and sub-categories of this category, in the order they were added.
    virtual void GetFeatures(NodeList_t& Features) = 0;
};

struct INodeMap {
    virtual ~INodeMap() {}
    // Every node, entries included, in the order they were added.
    virtual void GetNodes(NodeList_t& Nodes) const = 0;
    // Null when there is no node of that name. Entries are named "EnumEntry_<enumeration>_<name>".
    virtual INode* GetNode(const gcstring& Name) const = 0;
    virtual void InvalidateNodes() const = 0;
    virtual gcstring GetDeviceName() const = 0;
};

// The root category of every node map is called this.
inline constexpr const char* kRootCategoryName = "Root";

inline bool IsReadable(EAccessMode mode) {
    return mode == RO || mode == RW;
}
inline bool IsWritable(EAccessMode mode) {
    return mode == WO || mode == RW;
}
inline bool IsAvailable(EAccessMode mode) {
    return mode > NA;
}
inline bool IsImplemented(EAccessMode mode) {
    return mode != NI;
}

// The same for a node or any typed view of one; a null pointer is neither.
GENAPI_API bool IsReadable(const IBase* node);
GENAPI_API bool IsWritable(const IBase* node);
GENAPI_API bool IsAvailable(const IBase* node);
GENAPI_API bool IsImplemented(const IBase* node);

// A typed view of a node, made by dynamic cast: empty when the node is null or of another kind.
// Dereferencing an empty view throws LogicalErrorException "NULL pointer dereferenced".
template <class T, class B = IBase>
class CPointer {
public:
    CPointer() : m_ptr(nullptr) {}
    CPointer(B* node) : m_ptr(node ? dynamic_cast<T*>(node) : nullptr) {}
    template <class U, class V>
    CPointer(const CPointer<U, V>& other) : m_ptr(other.IsValid() ? dynamic_cast<T*>(other.get()) : nullptr) {}

    CPointer& operator=(B* node) {
        m_ptr = node ? dynamic_cast<T*>(node) : nullptr;
        return *this;
    }

    bool IsValid() const { return m_ptr != nullptr; }
    void Release() { m_ptr = nullptr; }
    T* get() const { return m_ptr; }
    operator T*() const { return m_ptr; }
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }

private:
    T* Checked() const {
        if (!m_ptr)
            genapiimpl::ThrowNullPointerDereferenced(__FILE__, __LINE__);
        return m_ptr;
    }

    T* m_ptr;
};

using CNodePtr = CPointer<INode>;
using CValuePtr = CPointer<IValue>;
using CIntegerPtr = CPointer<IInteger>;
using CFloatPtr = CPointer<IFloat>;
using CBooleanPtr = CPointer<IBoolean>;
using CCommandPtr = CPointer<ICommand>;
using CEnumerationPtr = CPointer<IEnumeration>;
using CEnumEntryPtr = CPointer<IEnumEntry>;
using CCategoryPtr = CPointer<ICategory>;
using CStringPtr = CPointer<IString>;
using CNodeMapPtr = CPointer<INodeMap, INodeMap>;

}  // namespace GenApi
