#pragma once
// The progress line of a running capture: a bar towards the frame or time limit, frames, the
// measured frame rate and the dropped frames. On a console it is redrawn in place; elsewhere (a
// log, a pipe) one line is written every few seconds.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

struct ProgressState {
    uint64_t frames = 0;
    double seconds = 0;
    double frameRate = 0;
    std::optional<long> dropped;  // nothing when the device does not count them
    std::optional<uint64_t> frameLimit;
    std::optional<double> secondsLimit;
};

// "[#########...........]  45/100 frames  29.97 frames/s  0 dropped  1.5 s"
std::wstring FormatProgress(const ProgressState& state);

class ProgressDisplay {
public:
    ProgressDisplay();
    // Draws when due: at most ten times a second on a console, every five seconds elsewhere.
    void Update(const ProgressState& state);
    // Ends the line so that the summary starts on its own.
    void Finish(const ProgressState& state);

private:
    void Draw(const std::wstring& line);

    const bool m_console;
    ULONGLONG m_lastDraw = 0;
    size_t m_lastLength = 0;
};
