/*
 * Keeps one heap buffer between requests and replaces it only when the stride differs or the space
 * is too small; a replacement or a failed request invalidates pointers handed out earlier.
 */
#include "conversion/scratch.h"

#include <limits>
#include <new>

uint8_t* ScratchBuffer::Acquire(int64_t stride, int64_t rows) {
    // The stride must fit m_stride, and dividing the size limit by it tests the product without
    // overflowing.
    if (stride <= 0 || rows <= 0 || stride > std::numeric_limits<int32_t>::max() ||
        static_cast<uint64_t>(rows) > std::numeric_limits<size_t>::max() / static_cast<uint64_t>(stride)) {
        Release();
        return nullptr;
    }
    const size_t needed = static_cast<size_t>(stride) * static_cast<size_t>(rows);
    if (m_buffer && (m_stride != stride || m_size < needed)) {
        Release();
    }
    if (!m_buffer) {
        // Zeroed, so that pixels a partial step leaves unwritten never carry old heap contents.
        m_buffer.reset(new (std::nothrow) uint8_t[needed]());
        if (!m_buffer) {
            return nullptr;
        }
        m_stride = static_cast<int32_t>(stride);
        m_size = needed;
    }
    return m_buffer.get();
}

void ScratchBuffer::Release() {
    m_buffer.reset();
    m_stride = 0;
    m_size = 0;
}
