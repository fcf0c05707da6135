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
    static LogSink& instance();

    vtlog::CatID categoryId(const char* name);
    void write(vtlog::CatID id, uint32_t level, std::string text);

    void setEnabled(bool enabled);
    bool enabled() const;

    std::vector<veltotest::LogRecord> records() const;
    void clear();

private:
    LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    std::string categoryName(vtlog::CatID id) const;  // caller holds m_mutex

    static constexpr size_t kMaxRecords = 10000;

    mutable std::mutex m_mutex;
    std::vector<std::string> m_categories;  // id - 1 is the position
    std::deque<veltotest::LogRecord> m_records;
    bool m_enabled = false;
    FILE* m_output = nullptr;  // stderr, a file opened for appending, or null
};

}  // namespace veltoimpl
