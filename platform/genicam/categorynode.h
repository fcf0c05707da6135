// Category nodes: the tree a feature browser shows.
#pragma once

#include "platform/genicam/node.h"

namespace genapiimpl {

class CCategoryNode : public CValueNode<ICategory> {
public:
    // The root category is the one node that sits in no category.
    CCategoryNode(CNodeMap& map, const CategorySpec& definition, bool isRoot);

    EInterfaceType GetPrincipalInterfaceType() const override { return intfICategory; }
    gcstring ToString(bool Verify, bool IgnoreCache) override;
    void FromString(const gcstring& ValueStr, bool Verify) override;
    void GetFeatures(NodeList_t& Features) override;

    void AddFeature(INode* feature) { m_features.push_back(feature); }

private:
    NodeList_t m_features;
};

}  // namespace genapiimpl
