/*
 * Asks the operating system for the size in bytes of the largest cache that can hold data, through
 * the Windows processor information call or Linux sysfs, and gives 0 when neither yields an
 * answer.
 */
#include "conversion/oscaches.h"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#else
#include <fstream>
#include <string>
#endif

namespace cpu {

#if defined(_WIN32)

uint64_t OsLargestCacheSize() {
    DWORD bytes = 0;
    // Called without a buffer, the function is expected to fail and store the size it needs in
    // `bytes`; any other outcome leaves nothing to read.
    if (GetLogicalProcessorInformation(nullptr, &bytes) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return 0;
    }
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries(bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!GetLogicalProcessorInformation(entries.data(), &bytes)) {
        return 0;
    }
    uint64_t largest = 0;
    for (const auto& entry : entries) {
        if (entry.Relationship == RelationCache && entry.Cache.Type != CacheInstruction) {
            largest = std::max<uint64_t>(largest, entry.Cache.Size);
        }
    }
    return largest;
}

#else

// sysfs: cpu0's caches as index0, index1, ... each with its type and a size such as "32768K".
uint64_t OsLargestCacheSize() {
    uint64_t largest = 0;
    for (int index = 0; index < 16; ++index) {
        const std::string folder = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        std::ifstream typeFile(folder + "type"), sizeFile(folder + "size");
        std::string type;
        uint64_t size = 0;
        char unit = 0;
        if (!(typeFile >> type) || !(sizeFile >> size)) {
            // The first index without readable files ends the list.
            break;
        }
        if (type == "Instruction") {
            continue;
        }
        if (sizeFile >> unit) {
            // "32768K" reads as 32768 and 'K', giving 32768 << 10 = 33554432 bytes. Without a
            // known suffix the number counts as bytes.
            size <<= unit == 'K' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : 0;
        }
        largest = std::max(largest, size);
    }
    return largest;
}

#endif

}  // namespace cpu
