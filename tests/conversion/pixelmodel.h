// An independent per-pixel model of what a conversion must produce, written from the pixel
// formulas and byte layouts rather than from the library's kernels. It covers frames of even
// height whose width is a multiple of 8, where no layout has a partial group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace model {

struct Frame {
    int32_t format;
    int32_t width;
    int32_t height;  // destination: negative asks an RGB layout for top-down rows
    int32_t stride;  // bytes between rows; planar frames are laid out at stride = width
    std::vector<uint8_t> bytes;
};

struct Expected {
    std::vector<uint8_t> bytes;
    bool arithmetic;  // a colour formula was involved (vector levels may differ by one)
};

// The destination frame `target` (its bytes give the contents before the conversion) after
// converting `source` into it.
Expected Convert(const Frame& source, const Frame& target);

// Bytes one frame of this format, width, height and stride occupies.
size_t FrameSize(int32_t format, int32_t width, int32_t height, int32_t stride);

}  // namespace model
