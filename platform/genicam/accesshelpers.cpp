#include "platform/genicam/genapi.h"

namespace GenApi {

bool IsReadable(const IBase* node) {
    return node && IsReadable(node->GetAccessMode());
}
bool IsWritable(const IBase* node) {
    return node && IsWritable(node->GetAccessMode());
}
bool IsAvailable(const IBase* node) {
    return node && IsAvailable(node->GetAccessMode());
}
bool IsImplemented(const IBase* node) {
    return node && IsImplemented(node->GetAccessMode());
}

}  // namespace GenApi

namespace genapiimpl {

void ThrowNullPointerDereferenced(const char* sourceFile, unsigned int sourceLine) {
    throw GenICam::LogicalErrorException("NULL pointer dereferenced", sourceFile, sourceLine);
}

}  // namespace genapiimpl
