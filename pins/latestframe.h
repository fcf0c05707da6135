// The hand-off of camera frames from the camera's acquisition thread to one run of a pin's
// streaming thread. A frame that arrives while the thread waits for one is handed to the thread
// at once: it is the thread's, and a frame arriving right after it (cameras deliver in bursts)
// waits behind it instead of replacing it. While the thread is busy, the newest frame it has not
// started on waits: a newer one replaces it (the latest frame wins) and the replaced one is
// handed back to the caller, to be let go (its grab buffer then goes back to the camera). So at
// most one frame waits besides the one the thread reads. The thread is woken only when a frame is
// handed to it, so there is at most one wake-up per frame, with no kernel object to make or signal
// (a slim lock and a condition variable).
#pragma once

#include <mutex>
#include <utility>

#include "camera/cameraframe.h"
#include "platform/slimsync/slimsync.h"

class LatestFrame {
public:
    LatestFrame() = default;
    LatestFrame(const LatestFrame&) = delete;
    LatestFrame& operator=(const LatestFrame&) = delete;

    // Keeps frame and returns the one it replaced (null when none waited). Once closed, nothing is
    // kept.
    SharedFrame Put(SharedFrame frame) {
        bool handOver;
        {
            std::lock_guard lock(m_lock);
            if (m_closed)
                return nullptr;
            handOver = m_threadWaits && !m_handed;
            if (handOver) {
                m_handed = std::move(frame);
                m_threadWaits = false;
            } else {
                frame = std::exchange(m_waiting, std::move(frame));
            }
        }
        if (handOver)
            m_changed.notify_one();
        return frame;
    }

    // Waits for a frame and returns it, now the caller's; null once closed.
    SharedFrame Wait() {
        std::unique_lock lock(m_lock);
        SharedFrame frame;
        while (!m_closed) {
            if (m_handed || m_waiting) {
                frame = m_handed ? std::move(m_handed) : std::move(m_waiting);
                break;
            }
            m_threadWaits = true;
            m_changed.wait(lock);
        }
        m_threadWaits = false;
        return frame;
    }

    // A frame the thread took but cannot start on now: it waits again, unless a newer one waits, in
    // which case it is returned to be let go (null otherwise). Once closed, it is let go here.
    SharedFrame PutBack(SharedFrame frame) {
        SharedFrame older;
        std::lock_guard lock(m_lock);
        if (m_waiting) {
            older = std::move(frame);
        } else if (!m_closed) {
            m_waiting = std::move(frame);
        }
        return older;
    }

    // The waiting frame, now the caller's; null when none waits.
    SharedFrame Take() {
        std::lock_guard lock(m_lock);
        return std::move(m_waiting);
    }

    // The frames kept and not yet being read, taken back: the one handed to the thread and the one
    // waiting. The caller lets go of them.
    struct Unstarted {
        SharedFrame handed, waiting;
        int Count() const { return (handed ? 1 : 0) + (waiting ? 1 : 0); }
    };
    Unstarted Withdraw() {
        std::lock_guard lock(m_lock);
        return {std::move(m_handed), std::move(m_waiting)};
    }

    // Ends the run: Wait returns null from now on. Returns the frames not yet being read.
    Unstarted Close() {
        Unstarted frames;
        {
            std::lock_guard lock(m_lock);
            m_closed = true;
            frames = {std::move(m_handed), std::move(m_waiting)};
        }
        m_changed.notify_all();
        return frames;
    }

private:
    slimsync::SlimMutex m_lock;
    slimsync::SlimCondition m_changed;
    SharedFrame m_handed;   // handed to the thread while it waited, not yet picked up
    SharedFrame m_waiting;  // the newest frame behind it
    bool m_threadWaits = false;
    bool m_closed = false;
};
