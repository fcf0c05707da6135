#include "platform/genicam/commandnode.h"

namespace genapiimpl {

CCommandNode::CCommandNode(CNodeMap& map, const CommandSpec& definition)
    : CValueNode(map, definition.name, definition.text, definition.visibility, definition.accessMode, true),
      m_execute(definition.execute),
      m_isDone(definition.isDone) {}

gcstring CCommandNode::ToString(bool, bool) {
    return gcstring();
}

void CCommandNode::FromString(const gcstring&, bool) {
    GENICAM_THROW(LogicalErrorException, "Command '%s' is executed, not written", GetName().c_str());
}

void CCommandNode::Execute(bool) {
    const auto guard = lock();
    BeginWrite();
    // A command may change what other nodes compute (a stream that starts locks the image size).
    InvalidateMap();
    if (m_execute)
        m_execute();
}

bool CCommandNode::IsDone(bool) {
    const auto guard = lock();
    BeginRangeQuery();
    return !m_isDone || m_isDone();
}

}  // namespace genapiimpl
