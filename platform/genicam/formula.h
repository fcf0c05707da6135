// Formulas of computed nodes (SwissKnife, Converter and their integer kinds): compiled once into a
// tree, evaluated on every read with the current values of their variables.
//
// Operators, loosest first: ?: || && | ^ & (= <>) (< > <= >=) (<< >>) (+ -) (* / %) ** and the
// unary - + ~ !; functions SGN NEG ATAN COS SIN TAN ABS EXP LN LG SQRT TRUNC FLOOR CEIL ROUND ASIN
// ACOS, constants PI and E; numbers decimal, hexadecimal (0x) or with a fraction or exponent.
// Integer evaluation divides as integers; bit operations always work on the integer value.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace GenApi {

class CFormula {
public:
    // Maps a variable's name to its position in the list the evaluation reads; -1 when unknown.
    using Resolver = std::function<int(std::string_view name)>;

    // RuntimeException naming the formula and the fault when it cannot be read.
    CFormula(std::string_view text, const Resolver& resolve);
    ~CFormula();
    CFormula(CFormula&&) noexcept;
    CFormula& operator=(CFormula&&) noexcept;

    // A division or remainder by zero in integer evaluation throws RuntimeException.
    int64_t evaluateInteger(const std::function<int64_t(int)>& variable) const;
    double evaluateFloat(const std::function<double(int)>& variable) const;

    const std::string& text() const { return m_text; }

    struct Term;

private:
    std::string m_text;
    std::unique_ptr<Term> m_root;
};

}  // namespace GenApi
