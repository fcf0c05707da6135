// The slim lock and condition variable as their std counterparts behave: a timed wait ends no
// sooner than its time and says that it ran out, a notified one says that it did not, and no
// wake-up is lost between two threads that hand a turn to each other.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/slimsync/slimsync.h"

namespace {

using namespace std::chrono_literals;
using slimsync::SlimCondition;
using slimsync::SlimMutex;

TEST(SlimCondition, ATimedWaitNobodyEndsRunsOutNoSoonerThanItsTime) {
    // Below a millisecond, below the timer's 100 ns unit and between two of them, a few frames long.
    constexpr std::chrono::nanoseconds kTimeouts[] = {0ns, 1ns, 150ns, 300us, 1500us, 20ms};
    SlimMutex mutex;
    SlimCondition condition;
    for (const auto timeout : kTimeouts) {
        SCOPED_TRACE(testing::Message() << timeout.count() << " ns");
        std::unique_lock lock(mutex);
        auto start = std::chrono::steady_clock::now();
        // Nobody notifies: only the time can end the wait.
        EXPECT_EQ(condition.wait_for(lock, timeout), std::cv_status::timeout);
        EXPECT_GE(std::chrono::steady_clock::now() - start, timeout);
        ASSERT_TRUE(lock.owns_lock());

        start = std::chrono::steady_clock::now();
        EXPECT_FALSE(condition.wait_for(lock, timeout, [] { return false; }));
        EXPECT_GE(std::chrono::steady_clock::now() - start, timeout);
    }
}

TEST(SlimCondition, ANotifiedWaitSaysItDidNotRunOut) {
    SlimMutex mutex;
    SlimCondition condition;
    bool ready = false;
    std::unique_lock lock(mutex);
    std::thread notifier([&] {
        std::lock_guard notifierLock(mutex);  // only once the waiter has let go of the lock
        ready = true;
        condition.notify_one();
    });
    EXPECT_TRUE(condition.wait_for(lock, 30s, [&] { return ready; }));
    lock.unlock();
    notifier.join();

    lock.lock();
    std::thread notAtOnce([&] {
        std::lock_guard notifierLock(mutex);
        condition.notify_all();
    });
    EXPECT_EQ(condition.wait_for(lock, 30s), std::cv_status::no_timeout);
    lock.unlock();
    notAtOnce.join();
}

TEST(SlimCondition, NoWakeUpIsLostWhenTwoThreadsHandATurnBackAndForth) {
    constexpr int kTurns = 20000;
    SlimMutex mutex;
    SlimCondition changed;
    int turn = 0;  // even: the main thread's, odd: the helper's
    std::thread helper([&] {
        std::unique_lock lock(mutex);
        for (int mine = 1; mine < kTurns; mine += 2) {
            changed.wait(lock, [&] { return turn == mine; });
            ++turn;
            changed.notify_one();
        }
    });
    std::unique_lock lock(mutex);
    for (int mine = 0; mine < kTurns; mine += 2) {
        changed.wait(lock, [&] { return turn == mine; });
        ++turn;
        changed.notify_one();
    }
    changed.wait(lock, [&] { return turn == kTurns; });
    lock.unlock();
    helper.join();
    EXPECT_EQ(turn, kTurns);
}

}  // namespace
