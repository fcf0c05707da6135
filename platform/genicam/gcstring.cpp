/*
 * Wraps a std::string behind exported functions, so callers work on the text only through calls
 * into this module. Null C strings are absorbed where they enter: construction, assignment,
 * appending and comparison treat them as empty text. The free operators build on the members: the
 * sums copy the left side and append to it, and the comparisons reduce to compare or to one
 * equality overload.
 */
#include "platform/genicam/gcbase.h"

#include <string_view>
#include <utility>

namespace GenICam {

gcstring::gcstring() = default;
gcstring::gcstring(const char* text) : m_text(text ? text : "") {}
// Takes exactly count characters, zeros included, so a non-null text must have that many readable;
// null ignores count.
gcstring::gcstring(const char* text, size_t count) : m_text(text ? std::string(text, count) : std::string()) {}
gcstring::gcstring(size_t count, char ch) : m_text(count, ch) {}
gcstring::gcstring(const std::string& text) : m_text(text) {}
gcstring::gcstring(const gcstring& other) = default;
gcstring::gcstring(gcstring&& other) noexcept : m_text(std::move(other.m_text)) {}
gcstring::~gcstring() = default;

gcstring& gcstring::operator=(const gcstring& other) = default;

gcstring& gcstring::operator=(gcstring&& other) noexcept {
    m_text = std::move(other.m_text);
    return *this;
}

gcstring& gcstring::operator=(const char* text) {
    m_text = text ? text : "";
    return *this;
}

gcstring& gcstring::operator+=(const gcstring& other) {
    m_text += other.m_text;
    return *this;
}

gcstring& gcstring::operator+=(const char* text) {
    if (text)
        m_text += text;
    return *this;
}

gcstring& gcstring::operator+=(char ch) {
    m_text += ch;
    return *this;
}

const char* gcstring::c_str() const {
    return m_text.c_str();
}
gcstring::operator const char*() const {
    return m_text.c_str();
}
std::string gcstring::str() const {
    return m_text;
}
size_t gcstring::size() const {
    return m_text.size();
}
size_t gcstring::length() const {
    return m_text.size();
}
bool gcstring::empty() const {
    return m_text.empty();
}
// Negative, zero or positive by byte order, not by any locale; operator< sorts by this.
int gcstring::compare(const gcstring& other) const {
    return m_text.compare(other.m_text);
}
size_t gcstring::find(const gcstring& text, size_t pos) const {
    return m_text.find(text.m_text, pos);
}
size_t gcstring::find(char ch, size_t pos) const {
    return m_text.find(ch, pos);
}

gcstring gcstring::substr(size_t pos, size_t count) const {
    // Checked here so that callers get a GenICam exception instead of std::out_of_range. With 3
    // characters, position 3 gives an empty string and 4 throws; a count past the end is cut
    // short.
    if (pos > m_text.size())
        throw OutOfRangeException("gcstring::substr position beyond the end", __FILE__, __LINE__);
    return gcstring(m_text.substr(pos, count));
}

bool operator==(const gcstring& a, const gcstring& b) {
    return a.compare(b) == 0;
}
bool operator==(const gcstring& a, const char* b) {
    // The view keeps the full length, so text with an embedded zero differs from a C string that
    // matches only up to that zero.
    return std::string_view(a.c_str(), a.size()) == std::string_view(b ? b : "");
}
bool operator==(const char* a, const gcstring& b) {
    return b == a;
}
bool operator!=(const gcstring& a, const gcstring& b) {
    return !(a == b);
}
bool operator!=(const gcstring& a, const char* b) {
    return !(a == b);
}
bool operator!=(const char* a, const gcstring& b) {
    return !(b == a);
}
bool operator<(const gcstring& a, const gcstring& b) {
    return a.compare(b) < 0;
}

gcstring operator+(const gcstring& a, const gcstring& b) {
    gcstring sum(a);
    sum += b;
    return sum;
}

gcstring operator+(const gcstring& a, const char* b) {
    gcstring sum(a);
    sum += b;
    return sum;
}

gcstring operator+(const char* a, const gcstring& b) {
    gcstring sum(a);
    sum += b;
    return sum;
}

}  // namespace GenICam
