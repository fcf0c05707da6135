// Level 1 primitives: SSE2 and SSE3.
#include "conversion/simdtable.h"

namespace prim {

constinit const PrimitiveTable kLevel1 = simd::VectorTable<simd::Sse3>();

}  // namespace prim
