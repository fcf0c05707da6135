// The operating system's account of the processor's caches, for processors whose CPUID leaves
// describe none.
#pragma once

#include <cstdint>

namespace cpu {

// The largest data or unified cache the operating system reports, 0 when it reports none.
uint64_t OsLargestCacheSize();

}  // namespace cpu
