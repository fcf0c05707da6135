// The SDK's own thread for removal notices and scripted events: tasks run one at a time, in the
// order they are due.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace veltoimpl {

class NotificationThread {
public:
    NotificationThread();
    // Ends the thread after the task that runs now; tasks not yet run are dropped.
    ~NotificationThread();
    NotificationThread(const NotificationThread&) = delete;
    NotificationThread& operator=(const NotificationThread&) = delete;

    void Post(std::function<void()> task, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Runs the task on the thread and returns when it has run (at once when called on the thread).
    void Run(std::function<void()> task);

private:
    using Clock = std::chrono::steady_clock;

    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<Clock::time_point, std::function<void()>> m_tasks;
    bool m_quit = false;
    std::thread m_thread;
};

}  // namespace veltoimpl
