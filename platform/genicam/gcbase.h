// GenICam base library: the string type used across the camera interfaces and the exception kinds
// that every camera and node-map call may throw.
//
// gcstring's members live in the GCBase DLL (they are plain exported functions, so that a module
// can reach them through delay loading). The exception classes are defined entirely here: every
// module gets its own copy of their type information, and because mingw compares type information
// by name, an exception thrown in one DLL is caught by reference in another.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#if !defined(_WIN32)
#define GCBASE_API  // the native build of the formulas and the zip reader, for their fuzz targets
#elif defined(QUORIN_GCBASE_BUILD)
#define GCBASE_API __declspec(dllexport)
#elif defined(_WIN64)
#define GCBASE_API __declspec(dllimport)
#else
// i686 binutils leaves a dllimport slot bound through a delay-import library empty until the
// library is loaded; plain declarations call through the library's own loading thunks instead.
#define GCBASE_API
#endif

namespace GenICam {

class GCBASE_API gcstring {
public:
    gcstring();
    gcstring(const char* text);  // null gives the empty string
    gcstring(const char* text, size_t count);
    gcstring(size_t count, char ch);
    explicit gcstring(const std::string& text);
    gcstring(const gcstring& other);
    gcstring(gcstring&& other) noexcept;
    ~gcstring();

    gcstring& operator=(const gcstring& other);
    gcstring& operator=(gcstring&& other) noexcept;
    gcstring& operator=(const char* text);
    gcstring& operator+=(const gcstring& other);
    gcstring& operator+=(const char* text);
    gcstring& operator+=(char ch);

    const char* c_str() const;
    operator const char*() const;
    std::string str() const;
    size_t size() const;
    size_t length() const;
    bool empty() const;
    int compare(const gcstring& other) const;
    // Position of the first match at or after pos, or size_t(-1).
    size_t find(const gcstring& text, size_t pos = 0) const;
    size_t find(char ch, size_t pos = 0) const;
    gcstring substr(size_t pos = 0, size_t count = size_t(-1)) const;

private:
    std::string m_text;
};

GCBASE_API bool operator==(const gcstring& a, const gcstring& b);
GCBASE_API bool operator==(const gcstring& a, const char* b);
GCBASE_API bool operator==(const char* a, const gcstring& b);
GCBASE_API bool operator!=(const gcstring& a, const gcstring& b);
GCBASE_API bool operator!=(const gcstring& a, const char* b);
GCBASE_API bool operator!=(const char* a, const gcstring& b);
GCBASE_API bool operator<(const gcstring& a, const gcstring& b);
GCBASE_API gcstring operator+(const gcstring& a, const gcstring& b);
GCBASE_API gcstring operator+(const gcstring& a, const char* b);
GCBASE_API gcstring operator+(const char* a, const gcstring& b);

using gcstring_vector = std::vector<gcstring>;

// printf-style text for exception descriptions (checked as GNU printf: mingw's plain printf is the
// Microsoft one, and clang's native builds know only printf).
#if defined(__MINGW32__)
#define GENICAM_DESCRIPTION_FORMAT __attribute__((format(gnu_printf, 1, 2)))
#else
#define GENICAM_DESCRIPTION_FORMAT __attribute__((format(printf, 1, 2)))
#endif
GENICAM_DESCRIPTION_FORMAT inline std::string FormatDescription(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

class GenericException : public std::exception {
public:
    explicit GenericException(const char* description, const char* sourceFile = nullptr, unsigned int sourceLine = 0)
        : m_description(description ? description : ""),
          m_sourceFile(sourceFile ? sourceFile : ""),
          m_sourceLine(sourceLine),
          m_what(m_description) {
        if (!m_sourceFile.empty())
            m_what += " (file '" + m_sourceFile + "', line " + std::to_string(m_sourceLine) + ")";
    }
    ~GenericException() override {}

    const char* GetDescription() const noexcept { return m_description.c_str(); }
    // Empty when the thrower gave none.
    const char* GetSourceFileName() const noexcept { return m_sourceFile.c_str(); }
    unsigned int GetSourceLine() const noexcept { return m_sourceLine; }
    // The description followed by the source location when one is known.
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_description;
    std::string m_sourceFile;
    unsigned int m_sourceLine;
    std::string m_what;
};

class BadAllocException : public GenericException {
public:
    using GenericException::GenericException;
};
class InvalidArgumentException : public GenericException {
public:
    using GenericException::GenericException;
};
// Values outside a feature's range or off its increment.
class OutOfRangeException : public GenericException {
public:
    using GenericException::GenericException;
};
class RuntimeException : public GenericException {
public:
    using GenericException::GenericException;
};
// Misuse such as dereferencing an empty node pointer.
class LogicalErrorException : public GenericException {
public:
    using GenericException::GenericException;
};
// Reads of unreadable and writes of unwritable features.
class AccessException : public GenericException {
public:
    using GenericException::GenericException;
};
class TimeoutException : public GenericException {
public:
    using GenericException::GenericException;
};

}  // namespace GenICam

// Throws GenICam::<kind> with a printf-style description and the throwing source location.
#define GENICAM_THROW(kind, ...) \
    throw ::GenICam::kind(::GenICam::FormatDescription(__VA_ARGS__).c_str(), __FILE__, __LINE__)
