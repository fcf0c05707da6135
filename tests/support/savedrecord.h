#pragma once
// The filter's saved state as a host's stream holds it: the version header "00000000000 " in
// UTF-16LE, then the open camera's identifier, zero-padded to a fixed length.

#include <cstddef>
#include <string>

constexpr size_t kHeaderBytes = 24;
constexpr size_t kRecordBytes = 100;

inline std::string Header() {
    std::string header;
    for (char c : std::string("00000000000 "))
        header += {c, '\0'};
    return header;
}

// A whole stream as the filter saves it with `identifier` open.
inline std::string Record(const std::string& identifier) {
    std::string record = identifier;
    record.resize(kRecordBytes, '\0');
    return Header() + record;
}
