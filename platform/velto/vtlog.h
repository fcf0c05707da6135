// The camera SDK's logging facility.
//
// Messages are formatted with the C runtime's own printf rules (so "%hs" is a narrow string, "%p"
// a pointer, "%I64d" a 64-bit integer) and go, while logging is enabled, to an in-memory sink that
// tests read (veltotest.h) and, when the environment variable VELTO_LOG is set, to a file or the
// standard error stream:
//   VELTO_LOG=stderr        every message on stderr
//   VELTO_LOG=<path>        every message appended to that file
// Setting VELTO_LOG also enables logging from the start; otherwise it is off until LogEnable(true).
#pragma once

#include <cstdint>

#include "platform/velto/velto.h"

namespace vtlog {

using CatID = uint32_t;

// The same name always gives the same id; ids are never 0.
VELTO_API CatID LogGetCatID(const char* name);
// level: a number (the project uses 16, 32, 64, 128 and 256). Unknown ids log under "unknown".
VELTO_API void LogTrace(CatID id, uint32_t level, const char* format, ...);
VELTO_API void LogEnable(bool enable);
VELTO_API bool IsLogEnabled();

}  // namespace vtlog
