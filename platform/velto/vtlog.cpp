// vtlog's exported functions. Formatting uses msvcrt's own _vsnprintf so that "%hs" and "%I64d"
// mean what they mean to the C runtime the product is built against.
#include "platform/velto/vtlog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/velto/logsink.h"

namespace vtlog {

CatID LogGetCatID(const char* name) {
    return veltoimpl::LogSink::Instance().CategoryId(name);
}

void LogTrace(CatID id, uint32_t level, const char* format, ...) {
    veltoimpl::LogSink& sink = veltoimpl::LogSink::Instance();
    if (!format || !sink.Enabled())
        return;
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = _vscprintf(format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        text.resize(size_t(length));
        _vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    sink.Write(id, level, std::move(text));
}

void LogEnable(bool enable) {
    veltoimpl::LogSink::Instance().SetEnabled(enable);
}

bool IsLogEnabled() {
    return veltoimpl::LogSink::Instance().Enabled();
}

}  // namespace vtlog
