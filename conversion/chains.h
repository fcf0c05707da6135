// The conversion functions of the converter's table: each turns one frame of a source layout into
// a frame of a target layout, through scratch buffers where it takes more than one step.
#pragma once

#include <cstdint>

#include "formatdescriptors.h"
#include "scratch.h"
#include "status.h"

// Strides are byte distances between the starts of the rows as the function walks them; a
// negative destination stride writes rows upward. A three-plane format gets the stride of its
// luma plane and derives its chroma planes from it.
using ConversionFunction = HRESULT (*)(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                       int32_t width, int32_t height, ScratchSet& scratch);

namespace chains {

// Identity conversions within one group.
HRESULT CopyRows(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, int32_t height,
                 ScratchSet& scratch);
HRESULT CopyPlanes3(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                    int32_t height, ScratchSet& scratch);

// The conversion between two different groups (the format indices of the groups' first rows), or
// null when the library has none.
ConversionFunction Between(FormatIndex sourceGroup, FormatIndex targetGroup);

}  // namespace chains
