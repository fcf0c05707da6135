// The process-wide dispatch level. Every primitive call reads it anew, so a level set by one
// converter's Init applies to all at once.
#include <atomic>

#include "primitives.h"

namespace prim {

namespace {

std::atomic<int32_t> g_level{0};

const PrimitiveTable* const kTables[] = {&kLevel0, &kLevel1, &kLevel2, &kLevel3};

}  // namespace

const PrimitiveTable& Active() {
    return *kTables[g_level.load(std::memory_order_relaxed)];
}

void SetDispatchLevel(int32_t level) {
    g_level.store(level < 0 ? 0 : level > 3 ? 3 : level, std::memory_order_relaxed);
}

int32_t DispatchLevel() {
    return g_level.load(std::memory_order_relaxed);
}

}  // namespace prim
