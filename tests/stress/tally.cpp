#include <windows.h>

#include <cstdarg>

#include "tests/stress/scenario.h"

namespace {

// Heap noise: fragmentation and Wine's own caches move private memory by a few pages now and
// then; a leak grows it on every iteration. The 32-bit process's heap moves by more in a short run
// (up to about 1.1 MB in 16 build-destroy iterations, 0.6 MB in 200: not a growth per iteration).
constexpr int64_t kNoiseBytes = (sizeof(void*) == 8 ? 1 : 2) * 1024 * 1024;
constexpr int64_t kNoiseBytesPerIteration = 2 * 1024;
// A leak holds one handle or more per iteration; one-time objects add a few in all.
constexpr int kNoiseHandles = 8;
constexpr int kIterationsPerNoiseHandle = 50;

}  // namespace

void Tally::Failure(const char* format, ...) {
    ++m_failures;
    std::fprintf(stderr, "  iteration %d: ", m_iterations);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

void Tally::Hang(const char* what) {
    ++m_hangs;
    std::fprintf(stderr, "  iteration %d: hang: %s\n", m_iterations, what);
}

void Tally::MarkEnd() {
    // Threads on their way out still hold their handles for a moment (longer on a loaded machine):
    // a few looks over a quarter of a second, the lowest count kept.
    m_end = MeasureProcess();
    for (int look = 1; look < 6 && m_end.handles > m_begin.handles; ++look) {
        Sleep(50);
        const ProcessUsage again = MeasureProcess();
        if (again.handles < m_end.handles)
            m_end = again;
    }
}

void Tally::PrintHandleGrowth() const {
    for (const auto& [type, count] : m_end.handlesByType) {
        const auto before = m_begin.handlesByType.find(type);
        const int growth = count - (before == m_begin.handlesByType.end() ? 0 : before->second);
        if (growth > 0)
            std::fprintf(stderr, "  %+d handles of type %ls\n", growth, type.c_str());
    }
}

bool Tally::Grew() const {
    const int64_t allowed = kNoiseBytes + kNoiseBytesPerIteration * SteadyIterations();
    const int allowedHandles = kNoiseHandles + SteadyIterations() / kIterationsPerNoiseHandle;
    return HandleGrowth() > allowedHandles || MemoryGrowth() > allowed;
}
