// Level 2 primitives: SSE2 to SSSE3.
#include "conversion/simdtable.h"

namespace prim {

constinit const PrimitiveTable kLevel2 = simd::VectorTable<simd::Ssse3>();

}  // namespace prim
