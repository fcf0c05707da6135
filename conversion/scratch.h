// Intermediate frames of the multi-step conversion chains, kept from one frame to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ScratchBuffer {
public:
    // A buffer of `rows` rows `stride` bytes apart. The held buffer is reused when its stride
    // matches and it is large enough, else replaced. Null when it cannot be allocated; the
    // buffer is then empty.
    uint8_t* Acquire(int64_t stride, int64_t rows);
    void Release();

    const uint8_t* data() const { return m_buffer.get(); }
    int32_t stride() const { return m_stride; }
    size_t size() const { return m_size; }

private:
    std::unique_ptr<uint8_t[]> m_buffer;
    int32_t m_stride = 0;
    size_t m_size = 0;
};

struct ScratchSet {
    ScratchBuffer packed422;  // 4:2:2 intermediates, 2 bytes per pixel
    ScratchBuffer bgr;        // B, G, R intermediates at 4 bytes per pixel
    ScratchBuffer narrowed;   // 8-bit grey or raw Bayer from a deeper layout

    void Release() {
        packed422.Release();
        bgr.Release();
        narrowed.Release();
    }
};
