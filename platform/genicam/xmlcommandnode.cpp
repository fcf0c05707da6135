#include "platform/genicam/gcbase.h"
#include "platform/genicam/node.h"
#include "platform/genicam/xmldescription.h"
#include "platform/genicam/xmlnodekinds.h"

namespace genapiimpl {

namespace {

class CCommand : public CXmlValueNode<ICommand> {
public:
    CCommand(CXmlMap& map, const XmlElement& element)
        : CXmlValueNode(map, element), m_value(MakeRef(element, "Value")), m_command(MakeRef(element, "CommandValue")) {
        if (!m_command.Present())
            m_command.constant = "1";
    }

    EInterfaceType GetPrincipalInterfaceType() const override { return intfICommand; }
    gcstring ToString(bool, bool) override { return gcstring(); }
    void FromString(const gcstring&, bool) override {
        GENICAM_THROW(LogicalErrorException, "Command '%s' has no value", GetName().c_str());
    }

    void Execute(bool Verify) override {
        const auto guard = lock();
        BeginWrite();
        if (m_value.node)
            m_value.node->SetIntegerValue(m_command.Integer(), Verify);
        Written();
    }

    // Done once the device no longer reads back the command value; a command register that
    // cannot be read is done at once.
    bool IsDone(bool) override {
        const auto guard = lock();
        BeginRangeQuery();
        if (!m_value.node || !IsReadable(AccessOf(m_value, NA)))
            return true;
        return m_value.Integer(true) != m_command.Integer();
    }

    void References(std::vector<ValueRef*>& list) override {
        CXmlNode::References(list);
        list.push_back(&m_value);
        list.push_back(&m_command);
    }

protected:
    EAccessMode KindAccessMode() const override {
        // Writing is what a command needs; a readable register does not make it readable.
        const EAccessMode target = AccessOf(m_value, WO);
        return CombineAccessModes(StatedAccessMode(WO), IsWritable(target) ? WO : NA);
    }

private:
    ValueRef m_value;
    ValueRef m_command;
};

}  // namespace

std::unique_ptr<CXmlNode> MakeCommandNode(CXmlMap& map, const XmlElement& element) {
    return element.name == "Command" ? std::make_unique<CCommand>(map, element) : nullptr;
}

}  // namespace genapiimpl
