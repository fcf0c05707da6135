// The hand-off of camera frames from the camera's acquisition thread to one run of a pin's
// streaming thread. It holds the newest frame the thread has not started on: a newer one replaces
// it (the latest frame wins) and the replaced one is handed back to the caller, to be let go (its
// grab buffer then goes back to the camera). The thread is woken only when a frame arrives while
// none waits, so there is at most one wake-up per frame, with no kernel object to make or signal
// (a slim lock and a condition variable).
#pragma once

#include <windows.h>

#include <utility>

#include "camera/cameraframe.h"

class LatestFrame {
 public:
  LatestFrame() = default;
  LatestFrame(const LatestFrame&) = delete;
  LatestFrame& operator=(const LatestFrame&) = delete;

  // Keeps frame and returns the one it replaced (null when none waited). Once closed, nothing is
  // kept.
  SharedFrame Put(SharedFrame frame) {
    AcquireSRWLockExclusive(&m_lock);
    if (m_closed) {
      ReleaseSRWLockExclusive(&m_lock);
      return nullptr;
    }
    SharedFrame replaced = std::exchange(m_frame, std::move(frame));
    ReleaseSRWLockExclusive(&m_lock);
    if (!replaced) WakeConditionVariable(&m_changed);
    return replaced;
  }

  // Waits until a frame waits; false once closed.
  bool Wait() {
    AcquireSRWLockExclusive(&m_lock);
    while (!m_frame && !m_closed) SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
    const bool open = !m_closed;
    ReleaseSRWLockExclusive(&m_lock);
    return open;
  }

  // The waiting frame, now the caller's; null when none waits.
  SharedFrame Take() {
    AcquireSRWLockExclusive(&m_lock);
    SharedFrame frame = std::move(m_frame);
    ReleaseSRWLockExclusive(&m_lock);
    return frame;
  }

  // Ends the run: Wait returns false from now on. Returns the frame that was waiting.
  SharedFrame Close() {
    AcquireSRWLockExclusive(&m_lock);
    m_closed = true;
    SharedFrame frame = std::move(m_frame);
    ReleaseSRWLockExclusive(&m_lock);
    WakeAllConditionVariable(&m_changed);
    return frame;
  }

  bool IsClosed() {
    AcquireSRWLockShared(&m_lock);
    const bool closed = m_closed;
    ReleaseSRWLockShared(&m_lock);
    return closed;
  }

 private:
  SRWLOCK m_lock = SRWLOCK_INIT;
  CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
  SharedFrame m_frame;
  bool m_closed = false;
};
