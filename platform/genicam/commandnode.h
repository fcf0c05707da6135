// Command feature nodes: executed, not written.
#pragma once

#include <functional>

#include "platform/genicam/node.h"

namespace genapiimpl {

class CCommandNode : public CValueNode<ICommand> {
public:
    CCommandNode(CNodeMap& map, const CommandSpec& definition);

    EInterfaceType GetPrincipalInterfaceType() const override { return intfICommand; }
    gcstring ToString(bool Verify, bool IgnoreCache) override;
    void FromString(const gcstring& ValueStr, bool Verify) override;
    void Execute(bool Verify) override;
    bool IsDone(bool Verify) override;

private:
    // May be empty: Execute then still runs beginWrite and invalidates the map.
    std::function<void()> m_execute;
    // May be empty: IsDone then returns true, so a command without this query counts as finished.
    std::function<bool()> m_isDone;
};

}  // namespace genapiimpl
