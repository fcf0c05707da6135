#include "platform/genicam/formula.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/genicam/gcbase.h"

namespace GenApi {

// clang-format off
enum class Op {
    Number, Variable, Negate, Plus, Not, BitNot, Function,
    Power, Multiply, Divide, Remainder, Add, Subtract, ShiftLeft, ShiftRight,
    Less, Greater, LessEqual, GreaterEqual, Equal, NotEqual, BitAnd, BitXor, BitOr, And, Or, Choice,
};
// clang-format on

enum class Function { Sgn, Neg, Atan, Cos, Sin, Tan, Abs, Exp, Ln, Lg, Sqrt, Trunc, Floor, Ceil, Round, Asin, Acos };

struct CFormula::Term {
    Op op;
    double number = 0.0;
    int64_t integer = 0;  // the number as written, exact for integers beyond double's precision
    int variable = -1;
    Function function = Function::Sgn;
    std::vector<std::unique_ptr<Term>> operands;
};

namespace {

using Term = CFormula::Term;
using TermPtr = std::unique_ptr<Term>;

struct FunctionName {
    const char* name;
    Function function;
};

constexpr FunctionName functions[] = {
    {"SGN", Function::Sgn},     {"NEG", Function::Neg},   {"ATAN", Function::Atan},   {"COS", Function::Cos},
    {"SIN", Function::Sin},     {"TAN", Function::Tan},   {"ABS", Function::Abs},     {"EXP", Function::Exp},
    {"LN", Function::Ln},       {"LG", Function::Lg},     {"SQRT", Function::Sqrt},   {"TRUNC", Function::Trunc},
    {"FLOOR", Function::Floor}, {"CEIL", Function::Ceil}, {"ROUND", Function::Round}, {"ASIN", Function::Asin},
    {"ACOS", Function::Acos},
};

TermPtr makeTerm(Op op, TermPtr a = nullptr, TermPtr b = nullptr, TermPtr c = nullptr) {
    auto term = std::make_unique<Term>();
    term->op = op;
    for (TermPtr* operand : {&a, &b, &c})
        if (*operand)
            term->operands.push_back(std::move(*operand));
    return term;
}

// Recursive descent over the text, one precedence level a function.
class Parser {
public:
    Parser(std::string_view text, const CFormula::Resolver& resolve) : m_text(text), m_resolve(resolve) {}

    TermPtr parse() {
        TermPtr root = choice();
        skipSpace();
        if (m_pos != m_text.size())
            fail("unexpected '" + std::string(1, m_text[m_pos]) + "'");
        return root;
    }

private:
    struct Binary {
        const char* token;
        Op op;
    };

    TermPtr choice() {
        TermPtr condition = binaryLevel(0);
        if (!accept("?"))
            return condition;
        TermPtr yes = choice();
        if (!accept(":"))
            fail("'?' without ':'");
        TermPtr no = choice();
        return makeTerm(Op::Choice, std::move(condition), std::move(yes), std::move(no));
    }

    // Levels of left-associative binary operators, loosest first. Longer tokens come first so that
    // "<=" is not read as "<".
    TermPtr binaryLevel(size_t level) {
        static const std::vector<std::vector<Binary>> levels = {
            {{"||", Op::Or}},
            {{"&&", Op::And}},
            {{"|", Op::BitOr}},
            {{"^", Op::BitXor}},
            {{"&", Op::BitAnd}},
            {{"<>", Op::NotEqual}, {"=", Op::Equal}},
            {{"<=", Op::LessEqual}, {">=", Op::GreaterEqual}, {"<", Op::Less}, {">", Op::Greater}},
            {{"<<", Op::ShiftLeft}, {">>", Op::ShiftRight}},
            {{"+", Op::Add}, {"-", Op::Subtract}},
            {{"*", Op::Multiply}, {"/", Op::Divide}, {"%", Op::Remainder}},
        };
        if (level == levels.size())
            return power();
        TermPtr left = binaryLevel(level + 1);
        for (;;) {
            const Binary* match = nullptr;
            for (const Binary& candidate : levels[level])
                if (peekOperator(candidate.token)) {
                    match = &candidate;
                    break;
                }
            if (!match)
                return left;
            m_pos += std::string_view(match->token).size();
            left = makeTerm(match->op, std::move(left), binaryLevel(level + 1));
        }
    }

    TermPtr power() {
        TermPtr base = unary();
        if (!accept("**"))
            return base;
        return makeTerm(Op::Power, std::move(base), power());  // right-associative
    }

    TermPtr unary() {
        if (accept("-"))
            return makeTerm(Op::Negate, unary());
        if (accept("+"))
            return makeTerm(Op::Plus, unary());
        if (accept("~"))
            return makeTerm(Op::BitNot, unary());
        if (accept("!"))
            return makeTerm(Op::Not, unary());
        return primary();
    }

    TermPtr primary() {
        skipSpace();
        if (accept("(")) {
            TermPtr inner = choice();
            if (!accept(")"))
                fail("missing ')'");
            return inner;
        }
        if (m_pos < m_text.size() && (std::isdigit(uchar(m_text[m_pos])) || m_text[m_pos] == '.'))
            return number();
        if (m_pos < m_text.size() && (std::isalpha(uchar(m_text[m_pos])) || m_text[m_pos] == '_'))
            return name();
        fail(m_pos < m_text.size() ? "unexpected '" + std::string(1, m_text[m_pos]) + "'" : "unexpected end");
    }

    TermPtr number() {
        auto term = makeTerm(Op::Number);
        const std::string rest(m_text.substr(m_pos));
        char* end = nullptr;
        if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
            term->integer = int64_t(std::strtoull(rest.c_str() + 2, &end, 16));
            term->number = double(term->integer);
        } else {
            term->number = std::strtod(rest.c_str(), &end);
            const size_t length = size_t(end - rest.c_str());
            const bool whole = rest.find_first_of(".eE") >= length;
            term->integer = whole ? int64_t(std::strtoull(rest.c_str(), nullptr, 10)) : int64_t(term->number);
        }
        if (end == rest.c_str())
            fail("bad number");
        m_pos += size_t(end - rest.c_str());
        return term;
    }

    TermPtr name() {
        const size_t start = m_pos;
        while (m_pos < m_text.size() &&
               (std::isalnum(uchar(m_text[m_pos])) || m_text[m_pos] == '_' || m_text[m_pos] == '.'))
            ++m_pos;
        const std::string_view word = m_text.substr(start, m_pos - start);
        const int variable = m_resolve(word);
        if (variable >= 0) {
            auto term = makeTerm(Op::Variable);
            term->variable = variable;
            return term;
        }
        if (word == "PI" || word == "E") {
            auto term = makeTerm(Op::Number);
            term->number = word == "PI" ? 3.14159265358979323846 : 2.71828182845904523536;
            term->integer = int64_t(term->number);
            return term;
        }
        for (const FunctionName& candidate : functions)
            if (word == candidate.name) {
                if (!accept("("))
                    fail(std::string(word) + " without '('");
                auto term = makeTerm(Op::Function, choice());
                term->function = candidate.function;
                if (candidate.function == Function::Round && accept(","))
                    term->operands.push_back(choice());
                if (!accept(")"))
                    fail("missing ')' after " + std::string(word));
                return term;
            }
        fail("unknown name '" + std::string(word) + "'");
    }

    static unsigned char uchar(char c) { return static_cast<unsigned char>(c); }

    void skipSpace() {
        while (m_pos < m_text.size() && std::isspace(uchar(m_text[m_pos])))
            ++m_pos;
    }

    bool peekOperator(std::string_view token) {
        skipSpace();
        if (m_text.substr(m_pos, token.size()) != token)
            return false;
        // "*" must not take the first half of "**", "<" or ">" not of a shift, "&" or "|" not of the
        // logical operator.
        const char next = m_pos + token.size() < m_text.size() ? m_text[m_pos + token.size()] : '\0';
        if ((token == "*" && next == '*') || (token == "&" && next == '&') || (token == "|" && next == '|') ||
            (token == "<" && (next == '<' || next == '>' || next == '=')) ||
            (token == ">" && (next == '>' || next == '=')))
            return false;
        return true;
    }

    bool accept(std::string_view token) {
        skipSpace();
        if (m_text.substr(m_pos, token.size()) != token)
            return false;
        m_pos += token.size();
        return true;
    }

    [[noreturn]] void fail(const std::string& what) const {
        GENICAM_THROW(RuntimeException, "Formula '%s': %s at position %d", std::string(m_text).c_str(), what.c_str(),
                      int(m_pos));
    }

    std::string_view m_text;
    const CFormula::Resolver& m_resolve;
    size_t m_pos = 0;
};

double applyFunction(Function function, double x, double digits) {
    switch (function) {
        case Function::Sgn:
            return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
        case Function::Neg:
            return -x;
        case Function::Atan:
            return std::atan(x);
        case Function::Cos:
            return std::cos(x);
        case Function::Sin:
            return std::sin(x);
        case Function::Tan:
            return std::tan(x);
        case Function::Abs:
            return std::fabs(x);
        case Function::Exp:
            return std::exp(x);
        case Function::Ln:
            return std::log(x);
        case Function::Lg:
            return std::log10(x);
        case Function::Sqrt:
            return std::sqrt(x);
        case Function::Trunc:
            return std::trunc(x);
        case Function::Floor:
            return std::floor(x);
        case Function::Ceil:
            return std::ceil(x);
        case Function::Round: {
            const double scale = std::pow(10.0, digits);
            return std::round(x * scale) / scale;
        }
        case Function::Asin:
            return std::asin(x);
        case Function::Acos:
            return std::acos(x);
    }
    return x;
}

int64_t toInteger(int64_t value) {
    return value;
}
int64_t toInteger(double value) {
    return std::isfinite(value) ? int64_t(std::llround(value)) : 0;
}

// Evaluates in T: int64_t divides as integers, double does not; bit operations and shifts go
// through the integer value in both.
template <class T>
T evaluate(const Term& term, const std::function<T(int)>& variable, const std::string& text) {
    auto operand = [&](size_t i) { return evaluate<T>(*term.operands[i], variable, text); };
    auto integers = [&](auto f) { return T(f(toInteger(operand(0)), toInteger(operand(1)))); };
    switch (term.op) {
        case Op::Number:
            if constexpr (std::is_same_v<T, int64_t>)
                return term.integer;
            else
                return term.number;
        case Op::Variable:
            return variable(term.variable);
        case Op::Negate:
            return T(0) - operand(0);
        case Op::Plus:
            return operand(0);
        case Op::Not:
            return T(operand(0) == T(0));
        case Op::BitNot:
            return T(~toInteger(operand(0)));
        case Op::Function: {
            const double digits = term.operands.size() > 1 ? double(operand(1)) : 0.0;
            return T(applyFunction(term.function, double(operand(0)), digits));
        }
        case Op::Power:
            return T(std::pow(double(operand(0)), double(operand(1))));
        case Op::Multiply:
            return operand(0) * operand(1);
        case Op::Divide:
        case Op::Remainder: {
            const T a = operand(0), b = operand(1);
            if constexpr (std::is_same_v<T, int64_t>) {
                if (b == 0)
                    GENICAM_THROW(RuntimeException, "Formula '%s': division by zero", text.c_str());
                if (a == INT64_MIN && b == -1)
                    return term.op == Op::Divide ? a : 0;
                return term.op == Op::Divide ? a / b : a % b;
            } else {
                return term.op == Op::Divide ? a / b : std::fmod(a, b);
            }
        }
        case Op::Add:
            return operand(0) + operand(1);
        case Op::Subtract:
            return operand(0) - operand(1);
        case Op::ShiftLeft:
            return integers([](int64_t a, int64_t b) { return b < 0 || b > 63 ? 0 : int64_t(uint64_t(a) << b); });
        case Op::ShiftRight:
            return integers([](int64_t a, int64_t b) { return b < 0 || b > 63 ? 0 : int64_t(uint64_t(a) >> b); });
        case Op::Less:
            return T(operand(0) < operand(1));
        case Op::Greater:
            return T(operand(0) > operand(1));
        case Op::LessEqual:
            return T(operand(0) <= operand(1));
        case Op::GreaterEqual:
            return T(operand(0) >= operand(1));
        case Op::Equal:
            return T(operand(0) == operand(1));
        case Op::NotEqual:
            return T(operand(0) != operand(1));
        case Op::BitAnd:
            return integers([](int64_t a, int64_t b) { return a & b; });
        case Op::BitXor:
            return integers([](int64_t a, int64_t b) { return a ^ b; });
        case Op::BitOr:
            return integers([](int64_t a, int64_t b) { return a | b; });
        case Op::And:
            return T(operand(0) != T(0) && operand(1) != T(0));
        case Op::Or:
            return T(operand(0) != T(0) || operand(1) != T(0));
        case Op::Choice:
            return operand(0) != T(0) ? operand(1) : operand(2);
    }
    return T(0);
}

}  // namespace

CFormula::CFormula(std::string_view text, const Resolver& resolve)
    : m_text(text), m_root(Parser(m_text, resolve).parse()) {}

CFormula::~CFormula() = default;
CFormula::CFormula(CFormula&&) noexcept = default;
CFormula& CFormula::operator=(CFormula&&) noexcept = default;

int64_t CFormula::evaluateInteger(const std::function<int64_t(int)>& variable) const {
    return evaluate<int64_t>(*m_root, variable, m_text);
}

double CFormula::evaluateFloat(const std::function<double(int)>& variable) const {
    return evaluate<double>(*m_root, variable, m_text);
}

}  // namespace GenApi
