// A small group of threads that convert the bands of one frame together with the thread that
// asks. The threads live as long as the group and sleep between frames.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/slimsync/slimsync.h"

class BandWorkers {
public:
    // `bands` - 1 threads beside the caller's; std::system_error when one cannot start.
    explicit BandWorkers(int32_t bands);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int32_t Bands() const { return static_cast<int32_t>(m_threads.size()) + 1; }

    // Calls job(band) once for every band from 0 to Bands() - 1, all at once, band 0 on the
    // calling thread, and returns when every call has returned. One Run at a time.
    template <typename Job>
    void Run(Job& job) {
        RunErased(&job, [](void* erased, int32_t band) { (*static_cast<Job*>(erased))(band); });
    }

private:
    using Call = void (*)(void* job, int32_t band);

    void RunErased(void* job, Call call);
    void Serve(int32_t band);
    void Stop();

    // Slim: the helpers are woken and waited for twice a frame.
    slimsync::SlimMutex m_mutex;
    slimsync::SlimCondition m_wake;
    slimsync::SlimCondition m_finished;
    void* m_job = nullptr;
    Call m_call = nullptr;
    uint64_t m_round = 0;  // counts the Runs; a thread serves each one once
    int32_t m_busy = 0;    // helper threads not done with the current Run
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
