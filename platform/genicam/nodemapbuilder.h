// How a device (the camera SDK, a test) builds and runs a node map. Clients never see this: they get
// the INodeMap* that NodeMap() returns and go through genapi.h.
//
//   genapiimpl::CNodeMapBuilder map("Camera");
//   map.AddCategory({.name = "ImageFormatControl"});
//   map.AddInteger({.name = "Width", .category = "ImageFormatControl", .value = 1920, .min = 16,
//                   .max = 1920, .inc = 4, .written = [&](int64_t) { updatePayload(); }});
//   map.AddInteger({.name = "PayloadSize", .accessMode = GenApi::RO,
//                   .read = [&] { return width() * height(); }});
//   map.AddEnumeration({.name = "PixelFormat", .entries = {{"Mono8", 0x01080001}}, .value = "Mono8"});
//   map.AddCommand({.name = "AcquisitionStart", .execute = [&] { start(); }});
//   GenApi::INodeMap* clientView = map.NodeMap();
//
// - Every node lives in one category (default "Root", which always exists); a category must be
//   added before what it holds. Names are unique across the map; adding a duplicate throws
//   InvalidArgumentException.
// - `read` computes the value instead of the stored one. Its result is cached until any write to
//   the map, a set*() below, Invalidate() or a client's InvalidateNode(s); with cached = false it is
//   called on every read.
// - `written` runs after a client's write passed the access and range checks and the new value is
//   stored, so it can read the map (dependants). If it throws, the old value is restored and the
//   exception reaches the client unchanged.
// - Hooks run under the map's lock (re-entrant): they may use the map and this builder freely, but
//   a thread holding one of the owner's locks must not touch the map if a hook takes that lock.
// - The owner's own calls (set*, get*, ranges, access modes) bypass access modes, hooks and faults.
// - Lifetime: NodeMap() and every node in it live as long as the builder.
#pragma once

#include <cfloat>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/genicam/genapi.h"

namespace genapiimpl {

struct NodeText {
    GenICam::gcstring displayName = {};  // defaults to the name
    GenICam::gcstring description = {};
    GenICam::gcstring toolTip = {};  // defaults to the description
};

struct CategorySpec {
    GenICam::gcstring name;
    GenICam::gcstring category = GenApi::kRootCategoryName;
    GenApi::EVisibility visibility = GenApi::Beginner;
    NodeText text = {};
};

struct IntegerSpec {
    GenICam::gcstring name;
    GenICam::gcstring category = GenApi::kRootCategoryName;
    GenApi::EVisibility visibility = GenApi::Beginner;
    GenApi::EAccessMode accessMode = GenApi::RW;
    NodeText text = {};
    int64_t value = 0;
    int64_t min = 0;
    int64_t max = INT64_MAX;
    int64_t inc = 1;
    GenICam::gcstring unit = {};
    std::function<int64_t()> read = {};
    bool cached = true;
    std::function<void(int64_t)> written = {};
};

struct FloatSpec {
    GenICam::gcstring name;
    GenICam::gcstring category = GenApi::kRootCategoryName;
    GenApi::EVisibility visibility = GenApi::Beginner;
    GenApi::EAccessMode accessMode = GenApi::RW;
    NodeText text = {};
    double value = 0.0;
    double min = 0.0;
    double max = DBL_MAX;
    GenICam::gcstring unit = {};
    std::function<double()> read = {};
    bool cached = true;
    std::function<void(double)> written = {};
};

struct BooleanSpec {
    GenICam::gcstring name;
    GenICam::gcstring category = GenApi::kRootCategoryName;
    GenApi::EVisibility visibility = GenApi::Beginner;
    GenApi::EAccessMode accessMode = GenApi::RW;
    NodeText text = {};
    bool value = false;
    std::function<bool()> read = {};
    bool cached = true;
    std::function<void(bool)> written = {};
};

struct EnumEntrySpec {
    GenICam::gcstring symbolic;
    int64_t value;
    GenApi::EAccessMode accessMode = GenApi::RO;  // RO or RW: available; NA or NI: not
    NodeText text = {};
};

struct EnumerationSpec {
    GenICam::gcstring name;
    GenICam::gcstring category = GenApi::kRootCategoryName;
    GenApi::EVisibility visibility = GenApi::Beginner;
    GenApi::EAccessMode accessMode = GenApi::RW;
    NodeText text = {};
    std::vector<EnumEntrySpec> entries = {};
    GenICam::gcstring value = {};  // symbolic name of the initial entry; empty: the first entry
    // Integer value of the current entry, computed instead of the stored one.
    std::function<int64_t()> read = {};
    bool cached = true;
    std::function<void(int64_t)> written = {};  // the new entry's integer value
};

struct CommandSpec {
    GenICam::gcstring name;
    GenICam::gcstring category = GenApi::kRootCategoryName;
    GenApi::EVisibility visibility = GenApi::Beginner;
    GenApi::EAccessMode accessMode = GenApi::WO;
    NodeText text = {};
    std::function<void()> execute = {};
    std::function<bool()> isDone = {};  // none: always done
};

// Which client accesses of a node a fault affects.
// clang-format off
enum class FaultAccess {
    Read,   // GetValue, ToString, GetIntValue, GetCurrentEntry, GetMin/GetMax/GetInc, IsDone
    Write,  // SetValue, FromString, SetIntValue, Execute
    Any,
};
// clang-format on

// The exception kind an injected fault throws.
enum class FaultKind { Generic, Runtime, LogicalError, OutOfRange, Access, InvalidArgument, Timeout, BadAlloc };

// Throws the GenICam exception of that kind with the description.
[[noreturn]] GENAPI_API void ThrowFault(FaultKind kind, const char* description);

class GENAPI_API CNodeMapBuilder {
public:
    explicit CNodeMapBuilder(const GenICam::gcstring& deviceName);
    ~CNodeMapBuilder();
    CNodeMapBuilder(const CNodeMapBuilder&) = delete;
    CNodeMapBuilder& operator=(const CNodeMapBuilder&) = delete;

    GenApi::INodeMap* NodeMap() const;

    GenApi::INode* AddCategory(const CategorySpec& definition);
    GenApi::IInteger* AddInteger(const IntegerSpec& definition);
    GenApi::IFloat* AddFloat(const FloatSpec& definition);
    GenApi::IBoolean* AddBoolean(const BooleanSpec& definition);
    GenApi::IEnumeration* AddEnumeration(const EnumerationSpec& definition);
    GenApi::ICommand* AddCommand(const CommandSpec& definition);

    // The owner's changes at run time. A name that is absent (or, for the typed calls, of another
    // kind) throws InvalidArgumentException.
    void SetAccessMode(const GenICam::gcstring& name, GenApi::EAccessMode mode);
    void SetEntryAccessMode(const GenICam::gcstring& enumeration, const GenICam::gcstring& symbolic,
                            GenApi::EAccessMode mode);
    void SetVisibility(const GenICam::gcstring& name, GenApi::EVisibility visibility);
    void SetIntegerRange(const GenICam::gcstring& name, int64_t min, int64_t max, int64_t inc);
    void SetFloatRange(const GenICam::gcstring& name, double min, double max);
    void SetInteger(const GenICam::gcstring& name, int64_t value);
    void SetFloat(const GenICam::gcstring& name, double value);
    void SetBoolean(const GenICam::gcstring& name, bool value);
    void SetEnumeration(const GenICam::gcstring& name, const GenICam::gcstring& symbolic);

    // The owner's reads: the stored value, or what `read` computes.
    int64_t GetInteger(const GenICam::gcstring& name) const;
    double GetFloat(const GenICam::gcstring& name) const;
    bool GetBoolean(const GenICam::gcstring& name) const;
    GenICam::gcstring GetEnumeration(const GenICam::gcstring& name) const;  // symbolic name
    int64_t GetEnumerationValue(const GenICam::gcstring& name) const;

    // Drops every cached value computed by a `read` hook.
    void Invalidate();

    // Makes client accesses of the node throw `kind` with this description: `count` times, or for
    // good when count is negative. Replaces an earlier fault on the node.
    void InjectFault(const GenICam::gcstring& name, FaultAccess access, const GenICam::gcstring& description,
                     FaultKind kind = FaultKind::Generic, int count = -1);
    void ClearFault(const GenICam::gcstring& name);
    void ClearFaults();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace genapiimpl
