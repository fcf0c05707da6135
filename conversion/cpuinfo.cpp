/*
 * Turns raw CPUID answers into two cached facts: the instruction-set level for kernel dispatch,
 * and the size of the largest data or unified cache. The feature path reads leaves 1 and 7 plus
 * XCR0 into one bit mask, from which the level is derived. The cache path picks its leaves by
 * vendor and asks the operating system only when they yield nothing. Decoders work on register
 * values passed in, while the probing functions execute the instructions and keep their results in
 * function-local statics.
 */
#include "conversion/cpuinfo.h"

#include <algorithm>
#include <cpuid.h>
#include <cstring>
#include <iterator>

#include "conversion/oscaches.h"

namespace cpu {

namespace {

constexpr uint32_t kKiB = 1024;
constexpr uint32_t kMiB = 1024 * kKiB;

// CPUID leaf 2 descriptors of second- and third-level data or unified caches with their total
// sizes, as the processor maker documents them. First-level and instruction caches, TLBs and
// prefetch hints are left out: only the largest cache matters here.
struct CacheDescriptor {
    uint8_t code;
    uint32_t size;
};
// Searched linearly, so the order of entries carries no meaning, but a code listed twice would use
// its first entry.
constexpr CacheDescriptor kCacheDescriptors[] = {
    {0x1D, 128 * kKiB}, {0x21, 256 * kKiB},  {0x22, 512 * kKiB}, {0x23, 1 * kMiB},   {0x24, 1 * kMiB},
    {0x25, 2 * kMiB},   {0x29, 4 * kMiB},    {0x41, 128 * kKiB}, {0x42, 256 * kKiB}, {0x43, 512 * kKiB},
    {0x44, 1 * kMiB},   {0x45, 2 * kMiB},    {0x46, 4 * kMiB},   {0x47, 8 * kMiB},   {0x48, 3 * kMiB},
    {0x49, 4 * kMiB},   {0x4A, 6 * kMiB},    {0x4B, 8 * kMiB},   {0x4C, 12 * kMiB},  {0x4D, 16 * kMiB},
    {0x4E, 6 * kMiB},   {0x78, 1 * kMiB},    {0x79, 128 * kKiB}, {0x7A, 256 * kKiB}, {0x7B, 512 * kKiB},
    {0x7C, 1 * kMiB},   {0x7D, 2 * kMiB},    {0x7F, 512 * kKiB}, {0x80, 512 * kKiB}, {0x82, 256 * kKiB},
    {0x83, 512 * kKiB}, {0x84, 1 * kMiB},    {0x85, 2 * kMiB},   {0x86, 512 * kKiB}, {0x87, 1 * kMiB},
    {0xD0, 512 * kKiB}, {0xD1, 1 * kMiB},    {0xD2, 2 * kMiB},   {0xD6, 1 * kMiB},   {0xD7, 2 * kMiB},
    {0xD8, 4 * kMiB},   {0xDC, 1536 * kKiB}, {0xDD, 3 * kMiB},   {0xDE, 6 * kMiB},   {0xE2, 2 * kMiB},
    {0xE3, 4 * kMiB},   {0xE4, 8 * kMiB},    {0xEA, 12 * kMiB},  {0xEB, 18 * kMiB},  {0xEC, 24 * kMiB},
};

// Returns 0 for a code outside the table, so null, TLB and first-level descriptors drop out when
// the caller takes a maximum.
uint32_t DescriptorSize(uint8_t code) {
    const auto* found = std::find_if(std::begin(kCacheDescriptors), std::end(kCacheDescriptors),
                                     [code](const CacheDescriptor& d) { return d.code == code; });
    return found == std::end(kCacheDescriptors) ? 0 : found->size;
}

// Executes the instruction without checking that the leaf exists, so callers must first establish
// that; ProcessorCpuid does it for them.
CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) {
    CpuidRegs r{};
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

// The processor's CPUID, all zero for leaves beyond its highest (some processors answer those
// with the highest leaf's values) and everywhere when it has no CPUID.
CpuidRegs ProcessorCpuid(uint32_t leaf, uint32_t subleaf) {
    // The top bit selects the standard or the extended range, and each has its own highest leaf:
    // 0x80000006 is checked against the maximum reported by 0x80000000.
    const uint32_t highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    return highest != 0 && leaf <= highest ? Cpuid(leaf, subleaf) : CpuidRegs{};
}

// Highest standard leaf, 0 when CPUID cannot be executed.
uint32_t MaxStandardLeaf() {
    return __get_cpuid_max(0, nullptr);
}

// The vendor string lies in EBX, EDX, ECX, in that order. It has 12 characters and no terminator,
// so the NUL in the 13-byte literal is left out of the comparison.
bool VendorIs(const CpuidRegs& leaf0, const char (&name)[13]) {
    char vendor[12];
    std::memcpy(vendor + 0, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    return std::memcmp(vendor, name, sizeof vendor) == 0;
}

bool IsIntel() {
    return VendorIs(Cpuid(0, 0), "GenuineIntel");
}

// The largest cache of the subleaves of a deterministic cache-parameter leaf, up to type 0.
uint64_t WalkCacheParameters(const CpuidSource& cpuid, uint32_t leaf) {
    uint64_t largest = 0;
    // The bound ends the walk even if the source never reports type 0.
    for (uint32_t subleaf = 0; subleaf < 32; ++subleaf) {
        const CpuidRegs regs = cpuid(leaf, subleaf);
        if ((regs.eax & 0x1F) == 0) {
            break;
        }
        // Instruction caches decode to 0 and so cannot win the maximum.
        largest = std::max(largest, CacheSizeFromLeaf4(regs));
    }
    return largest;
}

// AMD's legacy cache leaves: the second level in KiB (0x80000006 ECX 31..16), the third in
// 512 KiB units for the whole package (EDX 31..18), the first-level data cache in KiB
// (0x80000005 ECX 31..24).
uint64_t LargestLegacyAmdCache(const CpuidSource& cpuid, uint32_t maxExtendedLeaf) {
    uint64_t largest = 0;
    if (maxExtendedLeaf >= 0x80000005u) {
        largest = uint64_t{cpuid(0x80000005u, 0).ecx >> 24} * kKiB;
    }
    if (maxExtendedLeaf >= 0x80000006u) {
        const CpuidRegs l2l3 = cpuid(0x80000006u, 0);
        largest = std::max(largest, uint64_t{l2l3.ecx >> 16} * kKiB);
        // A field value of 16 means 16 * 512 KiB = 8 MiB. The 14-bit field can describe almost 8
        // GiB, so the product must be formed in 64 bits.
        largest = std::max(largest, uint64_t{l2l3.edx >> 18} * 512 * kKiB);
    }
    return largest;
}

// Size and status come from one probe and stay together: the size is 0 exactly when the status is
// not kCacheSizeKnown.
struct CacheProbe {
    uint32_t size;
    int32_t status;
};

CacheProbe ProbeLargestCache() {
    uint64_t largest = LargestCacheFromCpuid(ProcessorCpuid);
    const bool described = largest != 0;
    if (!described) {
        largest = OsLargestCacheSize();
    }
    // Clamped rather than truncated: a plain cast would turn 4 GiB into 0, which means unknown.
    const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(largest, UINT32_MAX));
    if (size != 0) {
        return {size, kCacheSizeKnown};
    }
    return {0, MaxStandardLeaf() >= 2 ? kCacheSizeUnknown : kCacheProbeUnsupported};
}

const CacheProbe& CachedCacheProbe() {
    // The static is initialised once, even with concurrent first callers, so the size and status
    // getters report the same probe.
    static const CacheProbe probe = ProbeLargestCache();
    return probe;
}

// ECX = 0 selects XCR0, and the result arrives split over EDX:EAX. Call it only after OSXSAVE has
// been seen.
uint64_t ReadXcr0() {
    uint32_t low, high;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return uint64_t{high} << 32 | low;
}

}  // namespace

// Moves each scattered register bit to its FeatureBit position. SSE4.1, for example, goes from ECX
// bit 19 to mask bit 6, value 64. The shifts must stay in step with that enum.
uint32_t FeatureMaskFromLeaf1(const CpuidRegs& leaf1) {
    const auto bit = [](uint32_t reg, int n) { return (reg >> n) & 1u; };
    return bit(leaf1.edx, 23) << 0 | bit(leaf1.edx, 25) << 1 | bit(leaf1.edx, 26) << 2 | bit(leaf1.ecx, 0) << 3 |
           bit(leaf1.ecx, 9) << 4 | bit(leaf1.ecx, 22) << 5 | bit(leaf1.ecx, 19) << 6 | bit(leaf1.ecx, 20) << 7;
}

bool Avx2Usable(const CpuidRegs& leaf1, const CpuidRegs& leaf7, uint64_t xcr0) {
    constexpr uint32_t kOsxsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5;
    constexpr uint64_t kXmmAndYmmState = 0x6;
    // Both state bits are required, hence the comparison with the whole mask: an XCR0 of 2, with
    // only XMM state enabled, is refused.
    return (leaf1.ecx & kOsxsave) && (leaf1.ecx & kAvx) && (leaf7.ebx & kAvx2) &&
           (xcr0 & kXmmAndYmmState) == kXmmAndYmmState;
}

uint64_t CacheSizeFromLeaf4(const CpuidRegs& subleaf) {
    const uint32_t type = subleaf.eax & 0x1F;
    constexpr uint32_t kNoMoreCaches = 0;
    constexpr uint32_t kInstructionCache = 2;
    if (type == kNoMoreCaches || type == kInstructionCache) {
        return 0;
    }
    // The fields hold each count minus one. EBX 0x01C0003F with ECX 63 gives 8 ways, 1 partition,
    // 64-byte lines and 64 sets: 32768 bytes.
    const uint64_t ways = (subleaf.ebx >> 22) + 1;
    const uint64_t partitions = ((subleaf.ebx >> 12) & 0x3FF) + 1;
    const uint64_t lineSize = (subleaf.ebx & 0xFFF) + 1;
    // Widened before the addition so that an ECX of all ones does not wrap to 0 sets.
    const uint64_t sets = uint64_t{subleaf.ecx} + 1;
    return ways * partitions * lineSize * sets;
}

uint32_t CacheSizeFromLeaf2(const CpuidRegs& leaf2) {
    // Only a single round of descriptors is understood.
    if ((leaf2.eax & 0xFF) != 1) {
        return 0;
    }
    uint32_t largest = 0;
    // The low byte of EAX is the round count, not a descriptor. Clearing it leaves code 0, which
    // the table does not contain.
    const uint32_t regs[] = {leaf2.eax & 0xFFFFFF00u, leaf2.ebx, leaf2.ecx, leaf2.edx};
    for (uint32_t reg : regs) {
        if (reg & 0x80000000u) {
            continue;  // this register holds no descriptors
        }
        for (int byte = 0; byte < 4; ++byte) {
            largest = std::max(largest, DescriptorSize(static_cast<uint8_t>(reg >> (8 * byte))));
        }
    }
    return largest;
}

// Tries the most detailed description each vendor offers. A result of 0, also given for vendors
// not named here, makes ProbeLargestCache turn to the operating system.
uint64_t LargestCacheFromCpuid(const CpuidSource& cpuid) {
    const CpuidRegs leaf0 = cpuid(0, 0);
    const uint32_t maxLeaf = leaf0.eax;
    if (VendorIs(leaf0, "AuthenticAMD") || VendorIs(leaf0, "HygonGenuine")) {
        const uint32_t maxExtendedLeaf = cpuid(0x80000000u, 0).eax;
        constexpr uint32_t kTopologyExtensions = 1u << 22;
        if (maxExtendedLeaf >= 0x8000001Du && (cpuid(0x80000001u, 0).ecx & kTopologyExtensions)) {
            // An empty walk falls through to the legacy leaves instead of reporting no cache.
            if (const uint64_t size = WalkCacheParameters(cpuid, 0x8000001Du); size != 0) {
                return size;
            }
        }
        return LargestLegacyAmdCache(cpuid, maxExtendedLeaf);
    }
    if (!VendorIs(leaf0, "GenuineIntel") || maxLeaf < 2) {
        return 0;
    }
    // Leaf 2 is consulted only where leaf 4 does not exist.
    return maxLeaf >= 4 ? WalkCacheParameters(cpuid, 4) : CacheSizeFromLeaf2(cpuid(2, 0));
}

uint32_t FeatureMask() {
    static const uint32_t mask = [] {
        if (MaxStandardLeaf() < 1) {
            return 0u;
        }
        const CpuidRegs leaf1 = Cpuid(1, 0);
        // Leaf 7 may lie beyond the highest leaf; the zeroed registers returned then make
        // Avx2Usable false.
        const CpuidRegs leaf7 = ProcessorCpuid(7, 0);
        constexpr uint32_t kOsxsave = 1u << 27;
        // XGETBV faults unless the OS enabled it, which OSXSAVE says.
        const uint64_t xcr0 = (leaf1.ecx & kOsxsave) ? ReadXcr0() : 0;
        return FeatureMaskFromLeaf1(leaf1) | (Avx2Usable(leaf1, leaf7, xcr0) ? kAvx2 : 0u);
    }();
    return mask;
}

// Tests run from the highest level down, so the first match wins. AVX2 without SSE4.1 does not
// count: mask 0x140 gives 4, while 0x100 alone gives 0.
int32_t DispatchLevelFor(uint32_t featureMask) {
    if ((featureMask & kAvx2) && (featureMask & kSse41)) {
        return 4;
    }
    if (featureMask & kSse41) {
        return 3;
    }
    if (featureMask & kSsse3) {
        return 2;
    }
    if (featureMask & kSse3) {
        return 1;
    }
    return 0;
}

ProcessorProbe ProbeProcessor() {
    // The leaf check must come first, because IsIntel executes CPUID unconditionally.
    const bool intel = MaxStandardLeaf() >= 1 && IsIntel();
    return {DispatchLevelFor(FeatureMask()), intel ? kVendorIntel : kVendorOther};
}

uint32_t LargestCacheSize() {
    return CachedCacheProbe().size;
}

int32_t LargestCacheSizeStatus() {
    return CachedCacheProbe().status;
}

}  // namespace cpu
