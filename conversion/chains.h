// The conversion functions of the converter's table: each turns one frame of a source layout into
// a frame of a target layout, through scratch buffers where it takes more than one step.
#pragma once

#include <cstdint>

#include "conversion/formatdescriptors.h"
#include "conversion/scratch.h"
#include "conversion/status.h"

// The rows one call converts: `rows` rows from row `first` of a frame of `frameRows` rows, in the
// order the function walks them. For a three-plane format `first` is even.
struct Band {
    int32_t first;
    int32_t rows;
    int32_t frameRows;
};

// Strides are byte distances between the starts of the rows as the function walks them; a
// negative destination stride writes rows upward. The pointers name the band's first row; the
// rows around it stay readable, as a demosaic needs. A three-plane format gets the stride of its
// luma plane and derives its chroma planes from it and the band.
using ConversionFunction = HRESULT (*)(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                       int32_t width, Band band, ScratchSet& scratch);

namespace chains {

// Identity conversions within one group.
HRESULT CopyRows(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, Band band,
                 ScratchSet& scratch);
HRESULT CopyPlanes3(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, Band band,
                    ScratchSet& scratch);

// The conversion between two different groups (the format indices of the groups' first rows), or
// null when the library has none.
ConversionFunction Between(FormatIndex sourceGroup, FormatIndex targetGroup);

}  // namespace chains
