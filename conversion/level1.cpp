// Level 1 primitives: SSE2 and SSE3.
#include "bayersimd.h"
#include "simdbayer.h"
#include "simdtable.h"

namespace prim {

constinit const PrimitiveTable kLevel1 = simd::VectorTable<simd::Sse3>();

int32_t BayerToBgr24Level1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height, int32_t phase) {
    return simd::BayerToBgr24<simd::Sse3>(src, srcStep, dst, dstStep, width, height, phase);
}

}  // namespace prim
