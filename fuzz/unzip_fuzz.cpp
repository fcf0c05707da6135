// Unpacks arbitrary bytes as a device's zipped description: the archive may be refused as
// damaged, but every read stays inside it and what it yields is at most the description cap.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/genicam/gcbase.h"
#include "platform/velto/zipreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const std::string text = veltoimpl::UnzipFirstFile(std::string(reinterpret_cast<const char*>(data), size));
        if (text.size() > veltoimpl::kMaxDescriptionBytes)
            std::abort();
    } catch (const GenICam::RuntimeException&) {
    }
    return 0;
}
