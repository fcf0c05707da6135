// The processor probe: feature bits, the dispatch level they select and the cache-size decoding,
// fed with recorded CPUID register values.
#include <gtest/gtest.h>

#include <map>
#include <utility>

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
    EXPECT_EQ(cpu::DispatchLevelFor(cpu::kSse41 | cpu::kAvx2), 4);
    EXPECT_EQ(cpu::DispatchLevelFor(cpu::kSsse3 | cpu::kAvx2), 2);  // AVX2 alone lifts nothing
    EXPECT_EQ(cpu::DispatchLevelFor(0), 0);
    EXPECT_EQ(cpu::DispatchLevelFor(cpu::kMmx | cpu::kSse | cpu::kSse2), 0);
    EXPECT_EQ(cpu::DispatchLevelFor(cpu::kSse2 | cpu::kSse3), 1);
    EXPECT_EQ(cpu::DispatchLevelFor(cpu::kSse3 | cpu::kSsse3), 2);
    EXPECT_EQ(cpu::DispatchLevelFor(cpu::kSsse3 | cpu::kMovbe), 2);  // MOVBE changes nothing
    EXPECT_EQ(cpu::DispatchLevelFor(cpu::kSse41), 3);
    EXPECT_EQ(cpu::DispatchLevelFor(0xFF), 3);
}

// AVX2 counts only when the OS saves the wide registers: OSXSAVE set and XCR0 holding the XMM
// and YMM state, as a kernel or a Wine without AVX state support would not report.
TEST(ProcessorProbe, Avx2NeedsTheProcessorAndTheOperatingSystem) {
    const cpu::CpuidRegs leaf1 = {0, 0, (1u << 27) | (1u << 28), 0};
    const cpu::CpuidRegs leaf7 = {0, 1u << 5, 0, 0};
    EXPECT_TRUE(cpu::Avx2Usable(leaf1, leaf7, 0x7));
    EXPECT_TRUE(cpu::Avx2Usable(leaf1, leaf7, 0xE7));  // AVX-512 state as well
    EXPECT_FALSE(cpu::Avx2Usable(leaf1, leaf7, 0x3));  // YMM state not saved
    EXPECT_FALSE(cpu::Avx2Usable(leaf1, {0, 0, 0, 0}, 0x7));
    EXPECT_FALSE(cpu::Avx2Usable({0, 0, 1u << 28, 0}, leaf7, 0x7));  // no OSXSAVE
    EXPECT_FALSE(cpu::Avx2Usable({0, 0, 1u << 27, 0}, leaf7, 0x7));  // no AVX
}

// The processor's level runs unless a test holds another; building a converter changes neither.
TEST(ProcessorProbe, TheProcessorLevelRunsUnlessOverridden) {
    const prim::PrimitiveTable* const tables[] = {&prim::kLevel0, &prim::kLevel1, &prim::kLevel2, &prim::kLevel3,
                                                  &prim::kLevel4};
    // At most the probed level: the tests' --max-level may hold it lower.
    EXPECT_LE(prim::ProcessorLevel(), cpu::DispatchLevelFor(cpu::FeatureMask()));
    EXPECT_EQ(&prim::Active(), tables[prim::ProcessorLevel()]);
    {
        const prim::ScopedDispatchLevel scalar(0);
        const CFormatConverter converter;
        EXPECT_EQ(&prim::Active(), &prim::kLevel0);
        {
            const prim::ScopedDispatchLevel nested(7);
            EXPECT_EQ(&prim::Active(), &prim::kLevel4);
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

// CPUID answers recorded from one processor; leaves it was not asked about are zero.
class RecordedCpuid {
public:
    RecordedCpuid(std::initializer_list<std::pair<const std::pair<uint32_t, uint32_t>, cpu::CpuidRegs>> leaves)
        : m_leaves(leaves) {}
    cpu::CpuidSource Source() const {
        return [this](uint32_t leaf, uint32_t subleaf) {
            const auto it = m_leaves.find({leaf, subleaf});
            return it == m_leaves.end() ? cpu::CpuidRegs{} : it->second;
        };
    }

private:
    std::map<std::pair<uint32_t, uint32_t>, cpu::CpuidRegs> m_leaves;
};

// "AuthenticAMD", "GenuineIntel" as leaf 0 spells them in EBX, EDX, ECX.
constexpr cpu::CpuidRegs kAmdLeaf0 = {0x1C, 0x68747541, 0x444D4163, 0x69746E65};
constexpr cpu::CpuidRegs kIntelLeaf0 = {0x16, 0x756E6547, 0x6C65746E, 0x49656E69};

// An AMD EPYC (family 19h): 48 KiB L1D, 32 KiB L1I, 1 MiB L2 and a 32 MiB L3 per core complex
// in leaf 0x8000001D; the legacy leaf 0x80000006 reports the whole package's 384 MiB of L3.
const RecordedCpuid kEpyc = {
    {{0, 0}, kAmdLeaf0},
    {{0x80000000, 0}, {0x80000021, 0x68747541, 0x444D4163, 0x69746E65}},
    {{0x80000001, 0}, {0x00B00F21, 0x40000000, 0x004003F3, 0x2FD3FBFD}},
    {{0x80000005, 0}, {0xFF60FF40, 0xFF60FF40, 0x300C0140, 0x20080140}},
    {{0x80000006, 0}, {0x40802040, 0x60804040, 0x04008140, 0x0C009140}},
    {{0x8000001D, 0}, {0x00000121, 0x02C0003F, 0x0000003F, 0}},
    {{0x8000001D, 1}, {0x00000122, 0x01C0003F, 0x0000003F, 0}},
    {{0x8000001D, 2}, {0x00000143, 0x03C0003F, 0x000003FF, 2}},
    {{0x8000001D, 3}, {0x00038163, 0x03C0003F, 0x00007FFF, 1}},
};

// An Intel desktop part: 32 KiB L1D and L1I, 256 KiB L2 and a 12 MiB L3 in leaf 4.
const RecordedCpuid kIntelDesktop = {
    {{0, 0}, kIntelLeaf0},
    {{4, 0}, {0x1C004121, 0x01C0003F, 0x0000003F, 0}},
    {{4, 1}, {0x1C004122, 0x01C0003F, 0x0000003F, 0}},
    {{4, 2}, {0x1C004143, 0x00C0003F, 0x000003FF, 0}},
    {{4, 3}, {0x1C03C163, 0x03C0003F, 0x00002FFF, 6}},
};

TEST(CacheProbe, ReadsTheLastLevelOfIntelAndAmdProcessors) {
    EXPECT_EQ(cpu::LargestCacheFromCpuid(kEpyc.Source()), 32ull << 20);
    EXPECT_EQ(cpu::LargestCacheFromCpuid(kIntelDesktop.Source()), 12ull << 20);
}

TEST(CacheProbe, OlderAmdProcessorsFallBackToTheLegacyLeaves) {
    // Without topology extensions (0x80000001 ECX 22) leaf 0x8000001D is not asked.
    const RecordedCpuid noTopology = {
        {{0, 0}, kAmdLeaf0},
        {{0x80000000, 0}, {0x8000001F, 0, 0, 0}},
        {{0x80000001, 0}, {0, 0, 0, 0}},
        {{0x80000005, 0}, {0, 0, 0x40020140, 0}},           // 64 KiB L1D
        {{0x80000006, 0}, {0, 0, 0x02006140, 0x00208140}},  // 512 KiB L2, 4 MiB L3
        {{0x8000001D, 3}, {0x00000163, 0x03C0003F, 0x0001FFFF, 0}},
    };
    EXPECT_EQ(cpu::LargestCacheFromCpuid(noTopology.Source()), 4ull << 20);
    const RecordedCpuid l2Only = {
        {{0, 0}, kAmdLeaf0},
        {{0x80000000, 0}, {0x80000006, 0, 0, 0}},
        {{0x80000006, 0}, {0, 0, 0x01006140, 0}},  // 256 KiB L2, no L3
    };
    EXPECT_EQ(cpu::LargestCacheFromCpuid(l2Only.Source()), 256ull << 10);
}

TEST(CacheProbe, OtherProcessorsDescribeNothing) {
    const RecordedCpuid other = {{{0, 0}, {0x10, 0x746E6543, 0x48727561, 0x736C7561}}};  // "CentaurHauls"
    EXPECT_EQ(cpu::LargestCacheFromCpuid(other.Source()), 0u);
    const RecordedCpuid oldIntel = {{{0, 0}, {1, kIntelLeaf0.ebx, kIntelLeaf0.ecx, kIntelLeaf0.edx}}};
    EXPECT_EQ(cpu::LargestCacheFromCpuid(oldIntel.Source()), 0u);  // maximum leaf below 2
    const RecordedCpuid leaf2Intel = {
        {{0, 0}, {2, kIntelLeaf0.ebx, kIntelLeaf0.ecx, kIntelLeaf0.edx}},
        {{2, 0}, {0x00000001, 0x004D7D2C, 0, 0}},
    };
    EXPECT_EQ(cpu::LargestCacheFromCpuid(leaf2Intel.Source()), 16ull << 20);
}

// The processor's own answer: its leaves, or the operating system's account where they say
// nothing; a size always comes with the status that says it is known.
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
}

}  // namespace
