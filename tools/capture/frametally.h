#pragma once
// What a running capture has recorded so far, shared by the sink's streaming thread (which counts)
// and the host's main thread (which shows and waits). Frames past the limit are not recorded.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "tools/capture/signal.h"

class FrameTally {
public:
    explicit FrameTally(std::optional<uint64_t> limit);

    // Whether the next frame is still wanted.
    bool Wants() const { return !m_done.IsSet(); }
    // One frame recorded; reaching the limit ends the capture.
    void Count();
    // The capture ends: frames still on their way are not recorded.
    void Close() { m_done.Set(); }
    // The source ended its stream: nothing more will come.
    void EndOfStream();
    // Recording failed: the first message is kept and the capture ends.
    void Fail(const std::wstring& message);

    uint64_t Frames() const { return m_frames; }
    // Frames per second between the first and the latest frame; 0 before the second frame.
    double MeasuredRate() const;
    // Seconds since the latest frame (or since the start when none came yet).
    double SecondsSinceLastFrame() const;
    std::optional<std::wstring> Failure() const;
    bool StreamEnded() const { return m_streamEnded; }
    // Set when the limit is reached, the stream ended or recording failed.
    HANDLE Done() const { return m_done.Handle(); }

private:
    static int64_t Now();

    const std::optional<uint64_t> m_limit;
    const int64_t m_ticksPerSecond;
    const int64_t m_start;
    std::atomic<uint64_t> m_frames{0};
    std::atomic<int64_t> m_first{0};
    std::atomic<int64_t> m_latest{0};
    std::atomic<bool> m_streamEnded{false};
    Signal m_done;
    mutable std::mutex m_failureMutex;
    std::optional<std::wstring> m_failure;
};
