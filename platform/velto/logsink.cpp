/*
 * Numbers the log categories and keeps messages in a bounded list, with a copy to the stream that
 * VELTO_LOG names. CategoryId hands out the ids that Write turns back into names. One mutex guards
 * the categories, records, switch and output, so lines from different threads do not mix.
 */
#include "platform/velto/logsink.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace veltoimpl {

LogSink& LogSink::Instance() {
    static LogSink* sink = new LogSink();
    return *sink;
}

LogSink::LogSink() {
    const char* target = std::getenv("VELTO_LOG");
    if (!target || !*target)
        return;
    m_enabled = true;
    if (std::strcmp(target, "stderr") == 0) {
        m_output = stderr;
        return;
    }
    // If the file cannot be opened, logging stays enabled and records are still kept in memory.
    m_output = std::fopen(target, "a");
    if (!m_output)
        std::fprintf(stderr, "vtlog: cannot open the log file %s named by VELTO_LOG\n", target);
}

vtlog::CatID LogSink::CategoryId(const char* name) {
    const std::string key = name ? name : "";
    std::lock_guard lock(m_mutex);
    // Ids start at 1, which leaves 0 for "unknown". A null name shares the id of the empty one.
    for (size_t i = 0; i < m_categories.size(); ++i)
        if (m_categories[i] == key)
            return vtlog::CatID(i + 1);
    m_categories.push_back(key);
    return vtlog::CatID(m_categories.size());
}

std::string LogSink::CategoryName(vtlog::CatID id) const {
    if (id == 0 || id > m_categories.size())
        return "unknown";
    return m_categories[id - 1];
}

void LogSink::Write(vtlog::CatID id, uint32_t level, std::string text) {
    const uint32_t threadId = GetCurrentThreadId();
    std::lock_guard lock(m_mutex);
    if (!m_enabled)
        return;
    // CategoryName takes no lock of its own; locking m_mutex twice on one thread would be
    // undefined.
    veltotest::LogRecord record{CategoryName(id), level, std::move(text), threadId};
    if (m_output) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        std::fprintf(m_output, "%02u:%02u:%02u.%03u [%04x] %s (%u): %s\n", now.wHour, now.wMinute, now.wSecond,
                     now.wMilliseconds, threadId, record.category.c_str(), level, record.text.c_str());
        // Flushed line by line, so that the last messages survive a crash.
        std::fflush(m_output);
    }
    if (m_records.size() == kMaxRecords)
        m_records.pop_front();
    m_records.push_back(std::move(record));
}

void LogSink::SetEnabled(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_enabled = enabled;
}

bool LogSink::Enabled() const {
    std::lock_guard lock(m_mutex);
    return m_enabled;
}

std::vector<veltotest::LogRecord> LogSink::Records() const {
    std::lock_guard lock(m_mutex);
    return {m_records.begin(), m_records.end()};
}

void LogSink::Clear() {
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

}  // namespace veltoimpl
