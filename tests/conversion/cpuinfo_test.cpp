// The processor probe: feature bits, the dispatch level they select and the cache-size decoding,
// fed with recorded CPUID register values.
#include <gtest/gtest.h>

#include "conversion/cpuinfo.h"
#include "conversion/formatconverter.h"
#include "conversion/primitives.h"

namespace {

TEST(ProcessorProbe, FeatureMaskTakesEachBitFromItsRegister) {
    struct Case {
        cpu::CpuidRegs leaf1;
        uint32_t mask;
    } cases[] = {
        {{0, 0, 0, 1u << 23}, cpu::kMmx},
        {{0, 0, 0, 1u << 25}, cpu::kSse},
        {{0, 0, 0, 1u << 26}, cpu::kSse2},
        {{0, 0, 1u << 0, 0}, cpu::kSse3},
        {{0, 0, 1u << 9, 0}, cpu::kSsse3},
        {{0, 0, 1u << 22, 0}, cpu::kMovbe},
        {{0, 0, 1u << 19, 0}, cpu::kSse41},
        {{0, 0, 1u << 20, 0}, cpu::kSse42},
        // Other bits, EAX and EBX do not count.
        {{0xFFFFFFFF, 0xFFFFFFFF, ~((1u << 0) | (1u << 9) | (1u << 19) | (1u << 20) | (1u << 22)),
          ~((1u << 23) | (1u << 25) | (1u << 26))},
         0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cpu::FeatureMaskFromLeaf1(c.leaf1), c.mask);
    }
}

TEST(ProcessorProbe, DispatchLevelFollowsTheHighestInstructionSet) {
    EXPECT_EQ(cpu::DispatchLevelFor(0), 0);
    EXPECT_EQ(cpu::DispatchLevelFor(cpu::kMmx | cpu::kSse | cpu::kSse2), 0);
    EXPECT_EQ(cpu::DispatchLevelFor(cpu::kSse2 | cpu::kSse3), 1);
    EXPECT_EQ(cpu::DispatchLevelFor(cpu::kSse3 | cpu::kSsse3), 2);
    EXPECT_EQ(cpu::DispatchLevelFor(cpu::kSsse3 | cpu::kMovbe), 2);  // MOVBE changes nothing
    EXPECT_EQ(cpu::DispatchLevelFor(cpu::kSse41), 3);
    EXPECT_EQ(cpu::DispatchLevelFor(0xFF), 3);
}

// The processor's level runs unless a test holds another; building a converter changes neither.
TEST(ProcessorProbe, TheProcessorLevelRunsUnlessOverridden) {
    const prim::PrimitiveTable* const tables[] = {&prim::kLevel0, &prim::kLevel1, &prim::kLevel2, &prim::kLevel3};
    EXPECT_EQ(prim::ProcessorLevel(), cpu::DispatchLevelFor(cpu::FeatureMask()));
    EXPECT_EQ(&prim::Active(), tables[prim::ProcessorLevel()]);
    {
        const prim::ScopedDispatchLevel scalar(0);
        const CFormatConverter converter;
        EXPECT_EQ(&prim::Active(), &prim::kLevel0);
        {
            const prim::ScopedDispatchLevel nested(7);
            EXPECT_EQ(&prim::Active(), &prim::kLevel3);
        }
        EXPECT_EQ(&prim::Active(), &prim::kLevel0);
    }
    EXPECT_EQ(&prim::Active(), tables[prim::ProcessorLevel()]);
}

TEST(CacheProbe, Leaf4SizeIsWaysTimesPartitionsTimesLineTimesSets) {
    // A 32 MiB unified third-level cache: 16 ways, 1 partition, 64-byte lines, 32768 sets.
    const cpu::CpuidRegs l3 = {0x163, (15u << 22) | (0u << 12) | 63u, 32767, 0};
    EXPECT_EQ(cpu::CacheSizeFromLeaf4(l3), 32ull << 20);
    // The same geometry as a data cache counts, as an instruction cache it does not.
    EXPECT_EQ(cpu::CacheSizeFromLeaf4({0x121, l3.ebx, 63, 0}), 64ull * 64 * 16);
    EXPECT_EQ(cpu::CacheSizeFromLeaf4({0x122, l3.ebx, 63, 0}), 0u);
    EXPECT_EQ(cpu::CacheSizeFromLeaf4({0, l3.ebx, l3.ecx, 0}), 0u);  // no more caches
}

TEST(CacheProbe, Leaf2TakesTheLargestKnownDescriptor) {
    // One round; descriptors 0x66 0x5B 0x50 (first-level and TLB), 0x7B (512 KiB) and 0x70.
    EXPECT_EQ(cpu::CacheSizeFromLeaf2({0x665B5001, 0, 0, 0x007B7000}), 512u << 10);
    // 0x2C (first-level data) and 0x4D (16 MiB third-level) and 0x7D (2 MiB).
    EXPECT_EQ(cpu::CacheSizeFromLeaf2({0x00000001, 0x004D7D2C, 0, 0}), 16u << 20);
    // A register with bit 31 set holds no descriptors.
    EXPECT_EQ(cpu::CacheSizeFromLeaf2({0x00000001, 0x804D0000, 0, 0x00000087}), 1u << 20);
    // More than one round is not understood; nothing known gives 0.
    EXPECT_EQ(cpu::CacheSizeFromLeaf2({0x00000002, 0x0000004D, 0, 0}), 0u);
    EXPECT_EQ(cpu::CacheSizeFromLeaf2({0x00000001, 0x0000FF40, 0, 0}), 0u);
}

TEST(CacheProbe, StatusAgreesWithTheSize) {
    const uint32_t size = cpu::LargestCacheSize();
    switch (cpu::LargestCacheSizeStatus()) {
        case cpu::kCacheSizeKnown:
            EXPECT_GT(size, 0u);
            break;
        case cpu::kCacheProbeUnsupported:
        case cpu::kCacheSizeUnknown:
            EXPECT_EQ(size, 0u);
            break;
        default:
            ADD_FAILURE() << "unexpected status " << cpu::LargestCacheSizeStatus();
    }
    EXPECT_EQ(cpu::ProbeProcessor().vendorStatus == cpu::kVendorIntel,
              cpu::LargestCacheSizeStatus() != cpu::kCacheProbeUnsupported);
}

}  // namespace
