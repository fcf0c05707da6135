// Level 4 primitives: AVX2, 256-bit registers. Every primitive without a 256-bit form of its own
// runs the level-3 kernel, which this file's flags encode with VEX (three operands, no moves).
#include "conversion/avx2kernels.h"
#include "conversion/simdtable.h"

namespace prim {

namespace {

constexpr PrimitiveTable Level4Table() {
    PrimitiveTable table = simd::VectorTable<simd::Sse41>();
    avx2::Override(table);
    return table;
}

}  // namespace

constinit const PrimitiveTable kLevel4Inherited = simd::VectorTable<simd::Sse41>();
constinit const PrimitiveTable kLevel4 = Level4Table();

}  // namespace prim
