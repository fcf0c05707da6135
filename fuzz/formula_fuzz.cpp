// Compiles arbitrary text as a formula over two variables and evaluates it both ways. A formula
// may be refused and its evaluation may fail with a GenICam exception; nothing else may happen:
// no crash, no undefined behaviour, no recursion past the nesting the parse allows (the run
// keeps to a small stack), and no work beyond linear in the text.
#include <cstdint>
#include <string_view>

#include "platform/genicam/formula.h"
#include "platform/genicam/gcbase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto resolve = [](std::string_view name) -> int { return name == "X" ? 0 : name == "Y" ? 1 : -1; };
    try {
        const genapiimpl::CFormula formula(text, resolve, "F");
        try {
            formula.EvaluateInteger([](int i) { return i == 0 ? int64_t{-3} : INT64_MIN; });
        } catch (const GenICam::GenericException&) {
        }
        try {
            formula.EvaluateFloat([](int i) { return i == 0 ? 0.5 : -1e308; });
        } catch (const GenICam::GenericException&) {
        }
    } catch (const GenICam::GenericException&) {
    }
    return 0;
}
