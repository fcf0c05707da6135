// Which primitive table runs: the processor's level, probed once on first use, or the level a
// test or benchmark holds with ScopedDispatchLevel.
#include <atomic>

#include "cpuinfo.h"
#include "primitives.h"

namespace prim {

namespace {

const PrimitiveTable* const kTables[] = {&kLevel0, &kLevel1, &kLevel2, &kLevel3};

const PrimitiveTable& ProcessorTable() {
    static const PrimitiveTable& table = *kTables[ProcessorLevel()];
    return table;
}

std::atomic<const PrimitiveTable*> g_override{nullptr};

}  // namespace

int32_t ProcessorLevel() {
    static const int32_t level = cpu::DispatchLevelFor(cpu::FeatureMask());
    return level;
}

const PrimitiveTable& Active() {
    const PrimitiveTable* forced = g_override.load(std::memory_order_relaxed);
    return forced ? *forced : ProcessorTable();
}

ScopedDispatchLevel::ScopedDispatchLevel(int32_t level)
    : m_previous(g_override.exchange(kTables[level < 0   ? 0
                                             : level > 3 ? 3
                                                         : level])) {}

ScopedDispatchLevel::~ScopedDispatchLevel() {
    g_override.store(m_previous);
}

}  // namespace prim
