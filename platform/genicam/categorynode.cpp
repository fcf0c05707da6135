#include "platform/genicam/categorynode.h"

namespace genapiimpl {

CCategoryNode::CCategoryNode(CNodeMap& map, const CategorySpec& definition, bool isRoot)
    : CValueNode(map, definition.name, definition.text, definition.visibility, RO, !isRoot) {}

gcstring CCategoryNode::ToString(bool, bool) {
    return gcstring();
}

void CCategoryNode::FromString(const gcstring&, bool) {
    GENICAM_THROW(LogicalErrorException, "Category '%s' has no value", GetName().c_str());
}

void CCategoryNode::GetFeatures(NodeList_t& Features) {
    const auto guard = lock();
    Features = m_features;
}

}  // namespace genapiimpl
