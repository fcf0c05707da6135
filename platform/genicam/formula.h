// Formulas of computed nodes (SwissKnife, Converter and their integer kinds): compiled once into a
// flat program, evaluated on every read with the current values of their variables.
//
// Operators, loosest first: ?: || && | ^ & (= <>) (< > <= >=) (<< >>) (+ -) (* / %) ** and the
// unary - + ~ !; functions SGN NEG ATAN COS SIN TAN ABS EXP LN LG SQRT TRUNC FLOOR CEIL ROUND ASIN
// ACOS, constants PI and E; numbers decimal, hexadecimal (0x) or with a fraction or exponent.
// Integer evaluation divides as integers; bit operations always work on the integer value.
//
// A formula comes from the camera, so its work is bounded: at most kMaxLength characters and
// kMaxNesting levels of nesting (parentheses, arguments, branches, prefix operators, the operands of
// ** and of each tighter operator), checked while it is read in one pass; evaluation runs the
// program over a stack of its own, so neither it nor destruction recurses. Integer arithmetic is
// two's complement on 64 bits and wraps (INT64_MIN / -1 is INT64_MIN); a floating result that
// becomes an integer saturates at the 64-bit limits, and one that is not a number is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace genapiimpl {

class CFormula {
public:
    static constexpr size_t kMaxLength = 65536;
    static constexpr int kMaxNesting = 256;

    // Maps a variable's name to its position in the list the evaluation reads; -1 when unknown.
    using Resolver = std::function<int(std::string_view name)>;

    // `owner` names the formula in faults ("the formula of PayloadSize nests too deep ...").
    // RuntimeException saying why when the text cannot be read.
    CFormula(std::string_view text, const Resolver& resolve, const std::string& owner);
    ~CFormula();
    CFormula(CFormula&&) noexcept;
    CFormula& operator=(CFormula&&) noexcept;

    // RuntimeException for a division or remainder by zero in integer evaluation, and for a
    // result that is not a number.
    int64_t EvaluateInteger(const std::function<int64_t(int)>& variable) const;
    double EvaluateFloat(const std::function<double(int)>& variable) const;

    // The length of the compiled program: what one evaluation costs.
    size_t Steps() const;

    struct Step;

private:
    std::string m_owner;
    std::vector<Step> m_program;
};

}  // namespace genapiimpl
