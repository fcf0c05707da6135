// The moving test pattern of the emulated cameras (the formula is in veltotest.h).
//
// The pattern repeats every 128 frames and depends on the line only through (y + 2n) mod 256, so
// a frame is a contiguous window of one pre-rendered image: frame n starts (2n mod 256) lines into
// it. Rendering happens once per layout and brightness; each frame then costs one copy.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/velto/velto.h"

namespace veltoimpl {

struct PatternLayout {
    Velto::EPixelType pixelType = Velto::PixelType_Undefined;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t linePadding = 0;
    // Light samples are multiplied by it and clipped (veltotest.h); 1 renders the plain pattern.
    double brightness = 1.0;

    bool operator==(const PatternLayout&) const = default;
};

class TestPattern {
public:
    // Renders the pattern for this layout unless it is the current one.
    void Prepare(const PatternLayout& layout);

    const PatternLayout& Layout() const { return m_layout; }
    size_t LineBytes() const { return m_lineBytes; }
    size_t ImageBytes() const { return m_lineBytes * m_layout.height; }

    // Writes frame `frameNumber` (ImageBytes() bytes) to destination.
    void CopyFrame(uint64_t frameNumber, uint8_t* destination) const;

private:
    PatternLayout m_layout;
    size_t m_lineBytes = 0;
    std::vector<uint8_t> m_image;  // height + 254 lines
};

}  // namespace veltoimpl
