// The hand-off of camera frames from the camera's acquisition thread to one run of a pin's
// streaming thread. Frames wait in arrival order, up to kMostWaiting of them besides the one the
// thread reads, so that a thread held up for a few frame periods (a busy machine, a slow
// downstream) catches up without losing any. When that many wait, a new frame pushes out the
// oldest waiting one (the latest frames win), which is handed back to the caller to be let go (its
// grab buffer then goes back to the camera). The thread is woken only when it waits and a frame
// comes, so there is at most one wake-up per frame, with no kernel object to make or signal (a
// slim lock and a condition variable).
#pragma once

#include <array>
#include <mutex>
#include <utility>

#include "camera/cameraframe.h"
#include "platform/slimsync/slimsync.h"

class LatestFrame {
public:
    // Bounded by the camera's grab buffers: two pins keep at most 2 x (1 + kMostWaiting) of them.
    static constexpr int kMostWaiting = 3;

    LatestFrame() = default;
    LatestFrame(const LatestFrame&) = delete;
    LatestFrame& operator=(const LatestFrame&) = delete;

    // Keeps frame and returns the one it pushed out (null when none). Once closed, nothing is kept.
    SharedFrame Put(SharedFrame frame) {
        SharedFrame pushedOut;
        bool wake;
        {
            std::lock_guard lock(m_lock);
            if (m_closed)
                return nullptr;
            if (m_count == kMostWaiting)
                pushedOut = PopOldest();
            m_frames[(m_oldest + m_count++) % kMostWaiting] = std::move(frame);
            wake = std::exchange(m_threadWaits, false);
        }
        if (wake)
            m_changed.notify_one();
        return pushedOut;
    }

    // Waits for a frame and returns the oldest, now the caller's; null once closed.
    SharedFrame Wait() {
        std::unique_lock lock(m_lock);
        while (!m_closed && m_count == 0) {
            m_threadWaits = true;
            m_changed.wait(lock);
        }
        m_threadWaits = false;
        return m_closed ? nullptr : PopOldest();
    }

    // A frame the thread took but cannot start on now: it waits again, first in line, unless the
    // line is full, in which case, the oldest, it is returned to be let go (null otherwise). Once
    // closed, it is let go here.
    SharedFrame PutBack(SharedFrame frame) {
        std::lock_guard lock(m_lock);
        if (m_closed)
            return nullptr;
        if (m_count == kMostWaiting)
            return frame;
        m_oldest = (m_oldest + kMostWaiting - 1) % kMostWaiting;
        m_frames[m_oldest] = std::move(frame);
        ++m_count;
        return nullptr;
    }

    // The oldest waiting frame, now the caller's; null when none waits.
    SharedFrame Take() {
        std::lock_guard lock(m_lock);
        return m_count ? PopOldest() : nullptr;
    }

    // The frames kept and not yet being read, taken back. The caller lets go of them.
    struct Unstarted {
        std::array<SharedFrame, kMostWaiting> frames;
        int Count() const {
            int count = 0;
            for (const SharedFrame& frame : frames)
                count += frame ? 1 : 0;
            return count;
        }
    };
    Unstarted Withdraw() {
        std::lock_guard lock(m_lock);
        return WithdrawLocked();
    }

    // Ends the run: Wait returns null from now on. Returns the frames not yet being read.
    Unstarted Close() {
        Unstarted frames;
        {
            std::lock_guard lock(m_lock);
            m_closed = true;
            frames = WithdrawLocked();
        }
        m_changed.notify_all();
        return frames;
    }

private:
    SharedFrame PopOldest() {
        SharedFrame frame = std::move(m_frames[m_oldest]);
        m_oldest = (m_oldest + 1) % kMostWaiting;
        --m_count;
        return frame;
    }

    Unstarted WithdrawLocked() {
        Unstarted unstarted;
        for (int i = 0; m_count > 0; ++i)
            unstarted.frames[i] = PopOldest();
        return unstarted;
    }

    slimsync::SlimMutex m_lock;
    slimsync::SlimCondition m_changed;
    std::array<SharedFrame, kMostWaiting> m_frames;  // a ring: m_count from m_oldest on
    int m_oldest = 0;
    int m_count = 0;
    bool m_threadWaits = false;
    bool m_closed = false;
};
