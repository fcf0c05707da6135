// Reading and writing one GenICam feature of a node map by name, every failure turned into a status:
//   E_INVALIDARG  no node map
//   E_NOTIMPL     no such feature, a feature not implemented, or an exception in the access (logged)
//   E_FAIL        the feature is of another kind (E_INVALIDARG from the three plain setters)
// Reads go with verify off and the cache allowed, writes with verify on. Out values are written only
// on success.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/genicam/genapi.h"

HRESULT GetNodeInteger(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, int64_t* value,
                       int64_t* minimum = nullptr, int64_t* maximum = nullptr, int64_t* increment = nullptr);
HRESULT SetNodeInteger(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, int64_t value);

HRESULT GetNodeBoolean(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, bool* value);
HRESULT SetNodeBoolean(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, bool value);

HRESULT GetNodeFloat(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, double* value, double* minimum = nullptr,
                     double* maximum = nullptr);
HRESULT SetNodeFloat(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, double value);

// Hands the command node out; the caller executes it.
HRESULT GetNodeCommand(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, GenApi::CCommandPtr& command);

HRESULT GetNodeEnumInteger(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, int64_t& value);
HRESULT SetNodeEnumInteger(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, int64_t value);
HRESULT GetNodeEnumString(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, GenICam::gcstring& value);
HRESULT SetNodeEnumString(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, const GenICam::gcstring& value);

// The integer values and the symbolic names of the available entries, in entry order; the vector
// is emptied first.
HRESULT GetNodeEnumEntryValues(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name, std::vector<int64_t>& values);
HRESULT GetNodeEnumEntryNames(GenApi::INodeMap* nodeMap, const GenICam::gcstring& name,
                              std::vector<GenICam::gcstring>& names);
