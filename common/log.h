// The product's log categories and levels. Formats follow the C runtime's printf rules
// ("%hs", "%p", "%I64d").
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/velto/vtlog.h"

enum class LogLevel : uint32_t {
    Enumeration = 16,
    Settings = 32,
    LifeCycle = 64,
    NodeAccessFailure = 128,
    Error = 256,
};

// "velto.GenICamSource": camera list, selection, release, removal, node access.
vtlog::CatID CameraLogCategory();
// "velto.GenICamSource.Acquisition": the acquisition engine.
vtlog::CatID AcquisitionLogCategory();
// "velto.GenICamSource.Format": the format catalogue.
vtlog::CatID FormatLogCategory();

// Only numbers and pointers go through the variadic call: an SDK string is passed as c_str().
template <class... Args>
void Log(vtlog::CatID category, LogLevel level, const char* format, Args... args) {
    static_assert((std::is_scalar_v<Args> && ...), "log arguments are numbers and pointers");
    vtlog::LogTrace(category, static_cast<uint32_t>(level), format, args...);
}

template <class... Args>
void LogCamera(LogLevel level, const char* format, Args... args) {
    Log(CameraLogCategory(), level, format, args...);
}

template <class... Args>
void LogAcquisition(LogLevel level, const char* format, Args... args) {
    Log(AcquisitionLogCategory(), level, format, args...);
}

template <class... Args>
void LogFormat(LogLevel level, const char* format, Args... args) {
    Log(FormatLogCategory(), level, format, args...);
}
