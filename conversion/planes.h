// Plane addressing of the three-plane 4:2:0 layouts (YV12, I420): a luma plane of `height` rows
// followed directly by two chroma planes of height / 2 rows, each row stride / 2 bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "conversion/rowaccess.h"

namespace planes {

// Memory order of the two chroma planes.
enum class ChromaOrder { kCbCr, kCrCb };  // I420, YV12

template <typename Byte>
struct PlaneSet {
    Byte* plane[3];
    int32_t step[3];
};

// With a negative stride (a flipped destination) `luma` is the last luma row in memory; the
// chroma planes are then addressed from their last rows too, so all three are walked bottom-up
// together.
template <typename Byte>
PlaneSet<Byte> Address(Byte* luma, int32_t stride, int32_t height) {
    const int32_t chromaStep = stride / 2;
    const int32_t chromaRows = height / 2;
    Byte* second;
    Byte* third;
    if (stride > 0) {
        second = rows::At(luma, stride, height);
        third = rows::At(second, chromaStep, chromaRows);
    } else {
        const int32_t chromaRowBytes = std::abs(chromaStep);
        second = rows::At(luma + std::abs(stride), chromaRowBytes, chromaRows - 1);
        third = rows::At(second, chromaRowBytes, chromaRows);
    }
    return {{luma, second, third}, {stride, chromaStep, chromaStep}};
}

// The planes rearranged so that planes 1 and 2 hold the chroma in `wanted` order.
template <typename Byte>
PlaneSet<Byte> InOrder(PlaneSet<Byte> set, ChromaOrder stored, ChromaOrder wanted) {
    if (stored != wanted) {
        std::swap(set.plane[1], set.plane[2]);
        std::swap(set.step[1], set.step[2]);
    }
    return set;
}

// The planes of the band of a frame of `frameRows` rows that starts at luma row `first` (even),
// `luma` naming that row.
template <typename Byte>
PlaneSet<Byte> BandAddress(Byte* luma, int32_t stride, int32_t first, int32_t frameRows) {
    PlaneSet<Byte> set = Address(rows::At(luma, stride, -first), stride, frameRows);
    set.plane[0] = luma;
    for (int i = 1; i < 3; ++i) {
        set.plane[i] = rows::At(set.plane[i], set.step[i], first / 2);
    }
    return set;
}

// Bytes of a frame of this layout whose luma rows are `stride` bytes apart.
inline int64_t FrameBytes(int64_t stride, int64_t height) {
    return stride * height + 2 * (stride / 2) * (height / 2);
}

}  // namespace planes
