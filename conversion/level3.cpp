// Level 3 primitives: SSE2 to SSE4.1.
#include "bayersimd.h"
#include "simdbayer.h"
#include "simdtable.h"

namespace prim {

constinit const PrimitiveTable kLevel3 = simd::VectorTable<simd::Sse41>();

int32_t BayerToBgr24Level3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                           int32_t height, int32_t phase) {
    return simd::BayerToBgr24<simd::Sse41>(src, srcStep, dst, dstStep, width, height, phase);
}

}  // namespace prim
