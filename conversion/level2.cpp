// Level 2 primitives: SSE2 to SSSE3.
#include "bayersimd.h"
#include "simdbayer.h"
#include "simdtable.h"

namespace prim {

constinit const PrimitiveTable kLevel2 = simd::VectorTable<simd::Ssse3>();

int32_t BayerToBgr24Level2(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height, int32_t phase) {
    return simd::BayerToBgr24<simd::Ssse3>(src, srcStep, dst, dstStep, width, height, phase);
}

}  // namespace prim
