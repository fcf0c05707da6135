/*
 * Each round publishes a job under the mutex, wakes the helpers, runs band 0 on the caller and
 * sleeps until the busy count is zero.
 */
#include "conversion/bandworkers.h"

BandWorkers::BandWorkers(int32_t bands) {
    try {
        for (int32_t band = 1; band < bands; ++band) {
            m_threads.emplace_back([this, band] { Serve(band); });
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a joinable thread
        // would terminate the process.
        Stop();
        throw;
    }
}

BandWorkers::~BandWorkers() {
    Stop();
}

void BandWorkers::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    m_threads.clear();
}

void BandWorkers::RunErased(void* job, Call call) {
    {
        std::lock_guard lock(m_mutex);
        m_job = job;
        m_call = call;
        // For 4 bands this is 3, as the caller's band is not counted.
        m_busy = static_cast<int32_t>(m_threads.size());
        ++m_round;
    }
    m_wake.notify_all();
    call(job, 0);
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return m_busy == 0; });
}

void BandWorkers::Serve(int32_t band) {
    // Matches the initial m_round, so a helper that first locks after a Run began still sees round
    // 1 as unserved.
    uint64_t served = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || m_round != served; });
        if (m_stopping) {
            return;
        }
        served = m_round;
        // The job stays put until every helper has reported back.
        lock.unlock();
        m_call(m_job, band);
        lock.lock();
        if (--m_busy == 0) {
            m_finished.notify_one();
        }
    }
}
