#include "platform/genicam/gcbase.h"
#include "platform/genicam/node.h"
#include "platform/genicam/xmldescription.h"
#include "platform/genicam/xmlnodekinds.h"

namespace GenApi {

namespace {

class CCommand : public CXmlValueNode<ICommand> {
public:
    CCommand(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element), m_value(makeRef(element, "Value")), m_command(makeRef(element, "CommandValue")) {
        if (!m_command.present())
            m_command.constant = "1";
    }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfICommand; }
    gcstring ToString(bool, bool) override { return gcstring(); }
    void FromString(const gcstring&, bool) override {
        GENICAM_THROW(LogicalErrorException, "Command '%s' has no value", GetName().c_str());
    }

    void Execute(bool Verify) override {
        const auto guard = lock();
        beginWrite();
        if (m_value.node)
            m_value.node->setIntegerValue(m_command.integer(), Verify);
        written();
    }

    // Done once the device no longer reads back the command value; a command register that
    // cannot be read is done at once.
    bool IsDone(bool) override {
        const auto guard = lock();
        beginRangeQuery();
        if (!m_value.node || !IsReadable(accessOf(m_value, NA)))
            return true;
        return m_value.integer(true) != m_command.integer();
    }

    void references(std::vector<ValueRef*>& list) override {
        CXmlNode::references(list);
        list.push_back(&m_value);
        list.push_back(&m_command);
    }

protected:
    EAccessMode kindAccessMode() const override {
        // Writing is what a command needs; a readable register does not make it readable.
        const EAccessMode target = accessOf(m_value, WO);
        return CombineAccessModes(statedAccessMode(WO), IsWritable(target) ? WO : NA);
    }

private:
    ValueRef m_value;
    ValueRef m_command;
};

}  // namespace

std::unique_ptr<CXmlNode> MakeCommandNode(CXmlMap& map, const XmlElement& element) {
    return element.name == "Command" ? std::make_unique<CCommand>(map, element) : nullptr;
}

}  // namespace GenApi
