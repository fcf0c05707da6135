// Which primitive table runs: the processor's level, probed once on first use, or the level a
// test or benchmark holds with ScopedDispatchLevel.
#include <algorithm>
#include <atomic>

#include "conversion/cpuinfo.h"
#include "conversion/primitives.h"

namespace prim {

namespace {

const PrimitiveTable* const kTables[] = {&kLevel0, &kLevel1, &kLevel2, &kLevel3, &kLevel4};
static_assert(std::size(kTables) == kTopLevel + 1);

// Null means no override, so Active falls back to the processor's level. A forced table is used
// whatever the cap in g_highestLevel.
std::atomic<const PrimitiveTable*> g_override{nullptr};
std::atomic<int32_t> g_highestLevel{kTopLevel};

int32_t ProbedLevel() {
    // The initialiser of a function-local static runs once, even when several threads arrive here
    // first together.
    static const int32_t level = cpu::DispatchLevelFor(cpu::FeatureMask());
    return level;
}

}  // namespace

int32_t ProcessorLevel() {
    return std::min(ProbedLevel(), g_highestLevel.load(std::memory_order_relaxed));
}

void LimitProcessorLevel(int32_t highest) {
    // Clamping keeps the limit a valid position in kTables. It can lower the probed level but not
    // raise it, since ProcessorLevel takes the smaller.
    g_highestLevel.store(std::clamp(highest, 0, kTopLevel));
}

const PrimitiveTable& Active() {
    const PrimitiveTable* forced = g_override.load(std::memory_order_relaxed);
    return forced ? *forced : *kTables[ProcessorLevel()];
}

const PrimitiveTable& AtLevel(int32_t level) {
    return *kTables[std::clamp(level, 0, kTopLevel)];
}

ScopedDispatchLevel::ScopedDispatchLevel(int32_t level) : ScopedDispatchLevel(AtLevel(level)) {}

// The exchange returns the table forced before, null included, so nested scopes must end in
// reverse order to restore it.
ScopedDispatchLevel::ScopedDispatchLevel(const PrimitiveTable& table) : m_previous(g_override.exchange(&table)) {}

ScopedDispatchLevel::~ScopedDispatchLevel() {
    g_override.store(m_previous);
}

}  // namespace prim
