/*
 * Makes named SDK operations throw on demand. Add checks a fault's target against a fixed list and
 * stores it; Check, given an operation and its scope, finds the first stored fault that matches,
 * uses up one of its count and throws it through ThrowFaultKind. m_armed mirrors the number of
 * stored faults, so that Check costs one atomic read while there are none.
 */
#include "platform/velto/operationfaults.h"

#include <algorithm>

namespace veltoimpl {

namespace {

// The operations that can be faulted.
const std::vector<std::string_view>& Operations() {
    // The views point at string literals, which live as long as the process. Add refuses a target
    // that is not listed here, so a new operation needs its entry.
    static const std::vector<std::string_view> kNames = {
        "CTlFactory::EnumerateTls",
        "CTlFactory::CreateTl",
        "CTlFactory::ReleaseTl",
        "ITransportLayer::EnumerateDevices",
        "ITransportLayer::CreateDevice",
        "ITransportLayer::DestroyDevice",
        "IVeltoDevice::Open",
        "IVeltoDevice::Close",
        "IVeltoDevice::GetNodeMap",
        "IVeltoDevice::GetTLNodeMap",
        "IVeltoDevice::GetStreamGrabber",
        "IVeltoDevice::CreateChunkParser",
        "IVeltoDevice::RegisterRemovalCallback",
        "IVeltoDevice::DeregisterRemovalCallback",
        "IStreamGrabber::Open",
        "IStreamGrabber::Close",
        "IStreamGrabber::RegisterBuffer",
        "IStreamGrabber::DeregisterBuffer",
        "IStreamGrabber::PrepareGrab",
        "IStreamGrabber::FinishGrab",
        "IStreamGrabber::QueueBuffer",
        "IStreamGrabber::CancelGrab",
        "IStreamGrabber::RetrieveResult",
        "IStreamGrabber::GetNodeMap",
        "WaitObject::Wait",
        "IChunkParser::AttachBuffer",
    };
    return kNames;
}

}  // namespace

// Does not return: Generic, like a value outside the enumeration, reaches the throw at the end.
void ThrowFaultKind(genapiimpl::FaultKind kind, const std::string& description) {
    using genapiimpl::FaultKind;
    const char* text = description.c_str();
    switch (kind) {
        case FaultKind::Runtime:
            throw GenICam::RuntimeException(text);
        case FaultKind::LogicalError:
            throw GenICam::LogicalErrorException(text);
        case FaultKind::OutOfRange:
            throw GenICam::OutOfRangeException(text);
        case FaultKind::Access:
            throw GenICam::AccessException(text);
        case FaultKind::InvalidArgument:
            throw GenICam::InvalidArgumentException(text);
        case FaultKind::Timeout:
            throw GenICam::TimeoutException(text);
        case FaultKind::BadAlloc:
            throw GenICam::BadAllocException(text);
        case FaultKind::Generic:
            break;
    }
    throw GenICam::GenericException(text);
}

OperationFaults& OperationFaults::Instance() {
    // Never deleted, so a Check made while the process exits still finds its object.
    static OperationFaults* faults = new OperationFaults();
    return *faults;
}

// Looks only at the form: "IStreamGrabber::Open" passes and "Gain" does not. Whether the operation
// exists is settled in Add.
bool OperationFaults::IsOperation(std::string_view target) {
    return target.find("::") != std::string_view::npos;
}

void OperationFaults::Add(const veltotest::Fault& fault) {
    const auto& names = Operations();
    if (std::find(names.begin(), names.end(), fault.target) == names.end())
        GENICAM_THROW(InvalidArgumentException, "no SDK operation is called %s", fault.target.c_str());
    // Must not be stored: Check would skip the countdown for a count of 0 and the fault would keep
    // firing.
    if (fault.count == 0)
        return;
    std::lock_guard lock(m_mutex);
    m_faults.push_back(fault);
    m_armed = m_faults.size();
}

void OperationFaults::Clear() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_armed = 0;
}

void OperationFaults::Check(std::string_view operation, std::string_view scope) {
    // Read without the mutex, so a fault added at the same moment may miss this call.
    if (m_armed.load(std::memory_order_acquire) == 0)
        return;
    veltotest::Fault fired;
    {
        std::lock_guard lock(m_mutex);
        // Faults match in the order they were added, and an empty scope fits any scope.
        const auto it = std::find_if(m_faults.begin(), m_faults.end(), [&](const veltotest::Fault& fault) {
            return fault.target == operation && (fault.scope.empty() || fault.scope == scope);
        });
        if (it == m_faults.end())
            return;
        // Copied, because the entry may be erased below and the throw comes after the mutex is
        // released.
        fired = *it;
        // A count of 2 fires twice: the first call leaves 1, the second reaches 0 and removes the
        // fault. A count that is not positive is left alone, and that fault stays until Clear.
        if (it->count > 0 && --it->count == 0) {
            m_faults.erase(it);
            m_armed = m_faults.size();
        }
    }
    ThrowFaultKind(fired.kind, fired.description);
}

}  // namespace veltoimpl
