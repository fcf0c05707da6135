// Where vtlog messages go: the category registry, the in-memory record ring that tests read, and
// the optional VELTO_LOG output (stderr or a file).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/velto/veltotest.h"
#include "platform/velto/vtlog.h"

namespace veltoimpl {

class LogSink {
public:
    // The process-wide sink. Never destroyed: threads may still log while the process exits.
    static LogSink& Instance();

    vtlog::CatID CategoryId(const char* name);
    void Write(vtlog::CatID id, uint32_t level, std::string text);

    void SetEnabled(bool enabled);
    bool Enabled() const;

    std::vector<veltotest::LogRecord> Records() const;
    void Clear();

private:
    LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    std::string CategoryName(vtlog::CatID id) const;  // caller holds m_mutex

    static constexpr size_t kMaxRecords = 10000;

    mutable std::mutex m_mutex;
    std::vector<std::string> m_categories;  // id - 1 is the position
    std::deque<veltotest::LogRecord> m_records;
    bool m_enabled = false;
    FILE* m_output = nullptr;  // stderr, a file opened for appending, or null
};

}  // namespace veltoimpl
