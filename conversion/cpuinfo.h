// What the processor offers the conversion kernels: its SSE feature bits, the dispatch level they
// select, and the size of its largest data cache. Each fact is probed once per process.
#pragma once

#include <cstdint>
#include <functional>

namespace cpu {

// Bits of the feature mask, taken from CPUID leaf 1.
enum FeatureBit : uint32_t {
    kMmx = 1u << 0,    // EDX 23
    kSse = 1u << 1,    // EDX 25
    kSse2 = 1u << 2,   // EDX 26
    kSse3 = 1u << 3,   // ECX 0
    kSsse3 = 1u << 4,  // ECX 9
    kMovbe = 1u << 5,  // ECX 22
    kSse41 = 1u << 6,  // ECX 19
    kSse42 = 1u << 7,  // ECX 20
    // Beyond the leaf-1 bits: AVX2 (leaf 7 EBX 5) with the wide registers saved by the operating
    // system (leaf 1 ECX 27 OSXSAVE and ECX 28 AVX, XCR0 bits 1 and 2).
    kAvx2 = 1u << 8,
};

// Vendor status of the probe: Init ignores it, the level applies to every vendor.
enum : int32_t {
    kVendorIntel = 0,
    kVendorOther = 20,
};

// Status of the cache-size probe.
// clang-format off
enum : int32_t {
    kCacheSizeKnown = 0,
    kCacheProbeUnsupported = 36,  // no leaf describes the caches and the operating system says nothing
    kCacheSizeUnknown = 37,       // probed, but no cache was described
};
// clang-format on

// Raw CPUID results, so that the decoding below can be fed recorded values.
struct CpuidRegs {
    uint32_t eax, ebx, ecx, edx;
};

// One CPUID query (leaf, subleaf): the processor itself, or a recording in tests.
using CpuidSource = std::function<CpuidRegs(uint32_t leaf, uint32_t subleaf)>;

uint32_t FeatureMask();

// 4 with AVX2 and SSE4.1, 3 with SSE4.1, 2 with SSSE3, 1 with SSE3, else 0.
int32_t DispatchLevelFor(uint32_t featureMask);

struct ProcessorProbe {
    int32_t dispatchLevel;
    int32_t vendorStatus;
};
ProcessorProbe ProbeProcessor();

// Largest data or unified cache in bytes, 0 when unknown; the status says why. The processor's own
// description comes first; the operating system's only where it says nothing.
uint32_t LargestCacheSize();
int32_t LargestCacheSizeStatus();

// Decoding steps, exposed for tests with recorded register values.
uint32_t FeatureMaskFromLeaf1(const CpuidRegs& leaf1);
// Whether AVX2 instructions may run: the processor has them and the OS saves their registers.
bool Avx2Usable(const CpuidRegs& leaf1, const CpuidRegs& leaf7, uint64_t xcr0);
// The deterministic cache parameters (Intel leaf 4, AMD leaf 0x8000001D share the layout): the
// size of one subleaf, 0 for type 0 (end) and type 2 (instruction).
uint64_t CacheSizeFromLeaf4(const CpuidRegs& subleaf);
uint32_t CacheSizeFromLeaf2(const CpuidRegs& leaf2);  // largest descriptor found, 0 if none
// The largest data or unified cache the CPUID leaves describe, 0 when they describe none.
uint64_t LargestCacheFromCpuid(const CpuidSource& cpuid);

}  // namespace cpu
