// Level 3 primitives: SSE2 to SSE4.1.
#include "conversion/simdtable.h"

namespace prim {

constinit const PrimitiveTable kLevel3 = simd::VectorTable<simd::Sse41>();

}  // namespace prim
