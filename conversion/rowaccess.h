// Row addressing shared by the kernels: steps are byte distances that may be negative.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rows {

template <typename Byte>
inline Byte* At(Byte* base, int32_t step, int32_t row) {
    return base + static_cast<ptrdiff_t>(step) * row;
}

}  // namespace rows
