/*
 * Makes the node for a Category or Port element and returns null for any other kind, which tells
 * the caller that the element is not handled here.
 */
#include "platform/genicam/gcbase.h"
#include "platform/genicam/xmlcategorynode.h"
#include "platform/genicam/xmlnodekinds.h"

namespace genapiimpl {

namespace {

// A port carries no value: it reads as empty text and throws on FromString, even though its kind's
// access mode is RW.
class CPortNode : public CXmlValueNode<IValue> {
public:
    using CXmlValueNode::CXmlValueNode;

    EInterfaceType GetPrincipalInterfaceType() const override { return intfIPort; }
    gcstring ToString(bool, bool) override { return gcstring(); }
    void FromString(const gcstring&, bool) override {
        GENICAM_THROW(LogicalErrorException, "Port '%s' has no value", GetName().c_str());
    }

protected:
    EAccessMode KindAccessMode() const override { return RW; }
};

}  // namespace

std::unique_ptr<CXmlNode> MakeCategoryNode(CXmlMap& map, const XmlElement& element) {
    const std::string& kind = element.name;
    if (kind == "Category")
        return std::make_unique<CCategory>(map, element);
    if (kind == "Port")
        return std::make_unique<CPortNode>(map, element);
    return nullptr;
}

}  // namespace genapiimpl
