/*
 * Runs tasks on one thread, sorted by due time. Post stores a task and wakes Loop, which sleeps
 * until the earliest is due; Run posts a task and blocks on a future for its result. The mutex
 * guards the task map and the quit flag.
 */
#include "platform/velto/notificationthread.h"

#include <exception>
#include <future>
#include <memory>

#include "platform/genicam/gcbase.h"
#include "platform/velto/vtlog.h"

namespace veltoimpl {

// m_thread is the last member, so the mutex, map and flag exist before Loop uses them.
NotificationThread::NotificationThread() : m_thread([this] { Loop(); }) {}

NotificationThread::~NotificationThread() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void NotificationThread::Post(std::function<void()> task, std::chrono::milliseconds delay) {
    {
        std::lock_guard lock(m_mutex);
        // Tasks with equal due times keep the order in which they were posted.
        m_tasks.emplace(Clock::now() + delay, std::move(task));
    }
    m_changed.notify_all();
}

void NotificationThread::Run(std::function<void()> task) {
    // Waiting here on the thread itself would block the only thread that could run the task.
    if (std::this_thread::get_id() == m_thread.get_id()) {
        task();
        return;
    }
    // Shared with the task, so that a task dropped unrun leaves a broken promise, not a wait.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    Post([task = std::move(task), done] {
        try {
            task();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    try {
        finished.get();
    } catch (const std::future_error&) {
        GENICAM_THROW(RuntimeException, "The SDK shut down before the notification ran");
    }
}

void NotificationThread::Loop() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_tasks.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const auto next = m_tasks.begin();
        if (next->first > Clock::now()) {
            // Any wake-up starts the loop over, since an earlier task or the quit flag may have
            // come.
            m_changed.wait_until(lock, next->first);
            continue;
        }
        std::function<void()> task = std::move(next->second);
        m_tasks.erase(next);
        // Unlocked while the task runs, so that it can call Post itself.
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            vtlog::LogTrace(vtlog::LogGetCatID("velto.Emulation"), 256, "A notification failed: %s", e.what());
        }
        lock.lock();
    }
}

}  // namespace veltoimpl
