// Where each kind of node interpreted from a camera description lives. Each maker builds the node
// for an element of its kinds and gives null for any other element.
#pragma once

#include <memory>

#include "platform/genicam/xmlnodes.h"

namespace genapiimpl {

// Integer, Float, Boolean: a stored value or the node it stands on (xmlvaluenodes.cpp); what the
// integer and float kinds share is in xmlnumbernodes.h.
std::unique_ptr<CXmlNode> MakeValueNode(CXmlMap& map, const XmlElement& element);
// IntReg, MaskedIntReg, FloatReg, and the register block of every register kind
// (xmlregisternodes.cpp).
std::unique_ptr<CXmlNode> MakeRegisterNode(CXmlMap& map, const XmlElement& element);
// IntSwissKnife, IntConverter, SwissKnife, Converter: formulas over other nodes (xmlformulanodes.cpp).
std::unique_ptr<CXmlNode> MakeFormulaNode(CXmlMap& map, const XmlElement& element);
// Enumeration with its EnumEntry nodes, which it adds to the map (xmlenumerationnodes.cpp).
std::unique_ptr<CXmlNode> MakeEnumerationNode(CXmlMap& map, const XmlElement& element);
// Command (xmlcommandnode.cpp).
std::unique_ptr<CXmlNode> MakeCommandNode(CXmlMap& map, const XmlElement& element);
// StringReg (xmlstringnode.cpp); a StructReg's entries become MaskedIntReg nodes (xmlnodemap.cpp).
std::unique_ptr<CXmlNode> MakeStringNode(CXmlMap& map, const XmlElement& element);
// Category (xmlcategorynode.h) and Port (xmlcategorynode.cpp).
std::unique_ptr<CXmlNode> MakeCategoryNode(CXmlMap& map, const XmlElement& element);

}  // namespace genapiimpl
