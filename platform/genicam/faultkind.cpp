#include "platform/genicam/nodemapbuilder.h"

namespace genapiimpl {

void ThrowFault(FaultKind kind, const char* description) {
    switch (kind) {
        case FaultKind::Runtime:
            throw GenICam::RuntimeException(description, __FILE__, __LINE__);
        case FaultKind::LogicalError:
            throw GenICam::LogicalErrorException(description, __FILE__, __LINE__);
        case FaultKind::OutOfRange:
            throw GenICam::OutOfRangeException(description, __FILE__, __LINE__);
        case FaultKind::Access:
            throw GenICam::AccessException(description, __FILE__, __LINE__);
        case FaultKind::InvalidArgument:
            throw GenICam::InvalidArgumentException(description, __FILE__, __LINE__);
        case FaultKind::Timeout:
            throw GenICam::TimeoutException(description, __FILE__, __LINE__);
        case FaultKind::BadAlloc:
            throw GenICam::BadAllocException(description, __FILE__, __LINE__);
        case FaultKind::Generic:
            break;
    }
    throw GenICam::GenericException(description, __FILE__, __LINE__);
}

}  // namespace genapiimpl
