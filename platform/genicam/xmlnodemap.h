// A node map interpreted from a camera's own GenICam description (the GenApi XML schema), reading
// and writing the camera's registers through a port that the transport gives.
//
//   class MyPort : public GenApi::IPort { ... GVCP reads and writes ... };
//   genapiimpl::CXmlNodeMap map(xml.data(), xml.size(), port, "QC-1920C");
//   GenApi::CIntegerPtr width = map.NodeMap()->GetNode("Width");
//
// - Node kinds: Category, Integer, IntReg, MaskedIntReg, Float, FloatReg, Converter, IntConverter,
//   SwissKnife, IntSwissKnife, Enumeration with EnumEntry, Boolean, Command, StringReg,
//   StructReg/StructEntry (each entry a masked integer register), Port, and Group (its nodes count
//   as the map's). Other kinds are left out of the map.
// - Access mode: the node's own (AccessMode, or what its pValue allows) limited by pIsImplemented,
//   pIsAvailable and pIsLocked and by what a client imposed.
// - Registers are cached per address (Cachable: WriteThrough, the default, WriteAround, NoCache).
//   A write drops what depends on it: registers naming the written node as pInvalidator, everything
//   a selector's pSelected reaches, and cached registers that overlap the written bytes. Computed
//   nodes are never cached, so they follow their inputs without polling.
// - `supplement` is a second description of nodes that join the map where it has no node of that
//   name and has every node they refer to (the description's, or supplement nodes that joined
//   before); of several supplement nodes with one name the first that can join does.
// - Faults in the description (bad XML, a reference to a missing node, a bad formula) throw
//   RuntimeException "the camera's description is not usable: ..." saying which and why;
//   references that form a cycle throw when they are read.
// - The description is untrusted input, and its work is bounded: elements nest at most 64 deep,
//   formulas have their limits of length and nesting (formula.h), and one client call of a node
//   has a budget of work (CXmlMap::kAccessBudget) past which it throws naming the node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/genicam/genapi.h"

namespace GenApi {

// The device's register space.
struct IPort {
    virtual void Read(void* buffer, int64_t address, int64_t length) = 0;
    virtual void Write(const void* buffer, int64_t address, int64_t length) = 0;

protected:
    virtual ~IPort() {}
};

}  // namespace GenApi

namespace genapiimpl {

class GENAPI_API CXmlNodeMap {
public:
    CXmlNodeMap(const void* xml, size_t size, GenApi::IPort& port, const GenICam::gcstring& deviceName,
                const char* supplement = nullptr);
    ~CXmlNodeMap();
    CXmlNodeMap(const CXmlNodeMap&) = delete;
    CXmlNodeMap& operator=(const CXmlNodeMap&) = delete;

    // Lives as long as this object.
    GenApi::INodeMap* NodeMap() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace genapiimpl
