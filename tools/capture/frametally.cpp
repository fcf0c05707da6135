/*
 * Counts recorded frames with performance counter times and signals when the capture is over,
 * through the limit, the stream's end, a failure or Close.
 */
#include "tools/capture/frametally.h"

namespace {

int64_t TicksPerSecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

}  // namespace

FrameTally::FrameTally(std::optional<uint64_t> limit)
    : m_limit(limit), m_ticksPerSecond(TicksPerSecond()), m_start(Now()) {}

int64_t FrameTally::Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void FrameTally::Count() {
    const int64_t now = Now();
    // The first time is stored before the count rises, so a reader that sees a frame also finds
    // its time.
    if (m_frames == 0)
        m_first = now;
    m_latest = now;
    // An empty limit equals no count, so the capture then runs on.
    if (++m_frames == m_limit)
        m_done.Set();
}

void FrameTally::EndOfStream() {
    m_streamEnded = true;
    m_done.Set();
}

void FrameTally::Fail(const std::wstring& message) {
    {
        // The message is stored before the signal, so a woken waiter finds it.
        std::lock_guard<std::mutex> lock(m_failureMutex);
        if (!m_failure)
            m_failure = message;
    }
    m_done.Set();
}

double FrameTally::MeasuredRate() const {
    const uint64_t frames = m_frames;
    const int64_t span = m_latest - m_first;
    // Rates count intervals, not frames: 31 frames over one second give 30.
    return frames >= 2 && span > 0 ? double(frames - 1) * m_ticksPerSecond / span : 0;
}

double FrameTally::SecondsSinceLastFrame() const {
    const int64_t latest = m_frames ? m_latest.load() : m_start;
    return double(Now() - latest) / m_ticksPerSecond;
}

std::optional<std::wstring> FrameTally::Failure() const {
    std::lock_guard<std::mutex> lock(m_failureMutex);
    return m_failure;
}
