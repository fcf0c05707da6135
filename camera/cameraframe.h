// One frame as the camera layer hands it to the sample callbacks, shared by every callback that
// keeps it. The pixels stay valid and unchanged for as long as one holder keeps the frame; the
// last one to let go gives the memory back to whoever lent it (a grab buffer goes back into the
// camera's queue, a picture the camera layer made itself is freed).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "conversion/formatdescriptors.h"

// The host's monotonic time in 100-ns units (the performance counter), the unit of the frames'
// capture times. Read once a frame: the counter's frequency, fixed at boot, is read once.
inline int64_t HostTimeNow() {
    static const int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return int64_t(value.QuadPart);
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    const int64_t unitsPerSecond = 10000000;
    return count.QuadPart / frequency * unitsPerSecond + count.QuadPart % frequency * unitsPerSecond / frequency;
}

struct CameraFrame {
    const uint8_t* data = nullptr;
    uint32_t width = 0;
    // Its sign gives the row order as RowsRunTopDown tells it: negative for the camera's
    // top-down lines of an RGB layout.
    int32_t height = 0;
    int32_t stride = 0;
    FormatIndex formatIndex = FormatIndex::kNone;
    // HostTimeNow when the camera layer received the frame; 0 when not known.
    int64_t capturedAt = 0;

    uint32_t Rows() const { return uint32_t(std::abs(height)); }
    uint32_t RowBytes() const { return uint32_t(std::abs(stride)); }
    uint32_t Bytes() const { return Rows() * RowBytes(); }
};

using SharedFrame = std::shared_ptr<const CameraFrame>;
