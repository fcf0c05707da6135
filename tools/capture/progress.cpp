#include "tools/capture/progress.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace {

constexpr int kBarWidth = 24;

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

std::wstring FormatProgress(const ProgressState& state) {
    std::wstring line;
    double done = -1;
    if (state.frameLimit)
        done = double(state.frames) / *state.frameLimit;
    if (state.secondsLimit)
        done = std::max(done, state.seconds / *state.secondsLimit);
    if (done >= 0) {
        const int filled = static_cast<int>(std::clamp(done, 0.0, 1.0) * kBarWidth);
        line = L"[" + std::wstring(filled, L'#') + std::wstring(kBarWidth - filled, L'.') + L"]  ";
    }
    wchar_t text[160];
    if (state.frameLimit) {
        swprintf(text, ARRAYSIZE(text), L"%llu/%llu frames", (unsigned long long)state.frames,
                 (unsigned long long)*state.frameLimit);
    } else {
        swprintf(text, ARRAYSIZE(text), L"%llu frames", (unsigned long long)state.frames);
    }
    line += text;
    swprintf(text, ARRAYSIZE(text), L"  %.2f frames/s", state.frameRate);
    line += text;
    if (state.dropped) {
        swprintf(text, ARRAYSIZE(text), L"  %ld dropped", *state.dropped);
    } else {
        swprintf(text, ARRAYSIZE(text), L"  dropped: not reported");
    }
    line += text;
    swprintf(text, ARRAYSIZE(text), L"  %.1f s", state.seconds);
    line += text;
    if (!state.frameLimit && !state.secondsLimit)
        line += L"  (Ctrl+C stops)";
    return line;
}

ProgressDisplay::ProgressDisplay() : m_console(IsConsole(GetStdHandle(STD_ERROR_HANDLE))) {}

void ProgressDisplay::Update(const ProgressState& state) {
    const ULONGLONG now = GetTickCount64();
    if (now - m_lastDraw < (m_console ? 100u : 5000u))
        return;
    m_lastDraw = now;
    Draw(FormatProgress(state));
}

void ProgressDisplay::Finish(const ProgressState& state) {
    Draw(FormatProgress(state));
    if (m_console)
        fputwc(L'\n', stderr);
    fflush(stderr);
}

void ProgressDisplay::Draw(const std::wstring& line) {
    if (m_console) {
        // Redrawn in place; blanks cover what a longer earlier line left.
        const size_t pad = m_lastLength > line.size() ? m_lastLength - line.size() : 0;
        fwprintf(stderr, L"\r%ls%ls", line.c_str(), std::wstring(pad, L' ').c_str());
        m_lastLength = line.size();
    } else {
        fwprintf(stderr, L"%ls\n", line.c_str());
    }
    fflush(stderr);
}
