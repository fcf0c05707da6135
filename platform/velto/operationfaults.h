// Faults injected into the SDK's own operations ("IVeltoDevice::Open", ...), as opposed to feature
// accesses, which the node maps fault themselves.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/genicam/nodemapbuilder.h"
#include "platform/velto/veltotest.h"

namespace veltoimpl {

// Throws the GenICam exception of that kind with that description.
[[noreturn]] void ThrowFaultKind(genapiimpl::FaultKind kind, const std::string& description);

class OperationFaults {
public:
    static OperationFaults& Instance();

    // True for an operation name ("Class::Method"), false for a feature name.
    static bool IsOperation(std::string_view target);

    // InvalidArgumentException for an unknown operation.
    void Add(const veltotest::Fault& fault);
    void Clear();

    // Throws when a fault is armed for this operation and scope (a camera's full name or a
    // transport layer's name).
    void Check(std::string_view operation, std::string_view scope);

private:
    OperationFaults() = default;

    std::mutex m_mutex;
    std::vector<veltotest::Fault> m_faults;
    // m_faults.size(), read without the lock: the stream grabber checks on every frame, from
    // every camera's thread, and almost always finds nothing armed.
    std::atomic<size_t> m_armed = 0;
};

// For an SDK entry point: throws when the test control armed a fault for it.
inline void CheckFault(std::string_view operation, std::string_view scope = {}) {
    OperationFaults::Instance().Check(operation, scope);
}

}  // namespace veltoimpl
