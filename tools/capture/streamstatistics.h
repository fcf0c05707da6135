#pragma once
// What a GigE Vision camera's stream lost during the capture, for the summary: the counts of its
// stream grabber's "Stream" features, reached in this process through the module's own interface.

#include <windows.h>
#include <strmif.h>

#include <cstdint>
#include <string>
#include <vector>

struct StreamCount {
    std::wstring what;  // e.g. "frames delivered"
    int64_t value;
};

// Empty unless the filter's active camera is a GigE Vision one.
std::vector<StreamCount> ReadStreamStatistics(IBaseFilter* filter);
