// A Category of a camera description: the features it groups. The map marks them as features.
#pragma once

#include <vector>

#include "platform/genicam/gcbase.h"
#include "platform/genicam/xmldescription.h"
#include "platform/genicam/xmlnodes.h"

namespace genapiimpl {

// Groups features by reference: each entry points to a node that the category does not own. It has
// no value, so it reads as empty text.
class CCategory : public CXmlValueNode<ICategory> {
public:
    CCategory(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element), m_features(MakeRefs(element, "pFeature")) {}

    EInterfaceType GetPrincipalInterfaceType() const override { return intfICategory; }
    gcstring ToString(bool, bool) override { return gcstring(); }
    void FromString(const gcstring&, bool) override {
        GENICAM_THROW(LogicalErrorException, "Category '%s' has no value", GetName().c_str());
    }

    // Replaces whatever the caller's list held. References without a node are left out, so the
    // result can be shorter than m_features.
    void GetFeatures(NodeList_t& Features) override {
        const auto guard = lock();
        Features.clear();
        for (const ValueRef& ref : m_features)
            if (ref.node)
                Features.push_back(ref.node);
    }

    // Hands out pointers into m_features, so the vector must not be resized while the list is in
    // use.
    void References(std::vector<ValueRef*>& list) override {
        CXmlNode::References(list);
        for (ValueRef& ref : m_features)
            list.push_back(&ref);
    }

    // Gives direct access to the vector, without the lock.
    std::vector<ValueRef>& Features() { return m_features; }

protected:
    EAccessMode KindAccessMode() const override { return RO; }

private:
    std::vector<ValueRef> m_features;
};

}  // namespace genapiimpl
