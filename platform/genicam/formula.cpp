#include "platform/genicam/formula.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/genicam/gcbase.h"

namespace genapiimpl {

// clang-format off
enum class Op {
    Number, Variable, Negate, Plus, Not, BitNot, Function,
    Power, Multiply, Divide, Remainder, Add, Subtract, ShiftLeft, ShiftRight,
    Less, Greater, LessEqual, GreaterEqual, Equal, NotEqual, BitAnd, BitXor, BitOr, And, Or,
    // What ?:, && and || compile to: they leave the operand they do not need unevaluated.
    JumpUnless, Jump, AndJump, OrJump, Truth,
};
// clang-format on

enum class Function { Sgn, Neg, Atan, Cos, Sin, Tan, Abs, Exp, Ln, Lg, Sqrt, Trunc, Floor, Ceil, Round, Asin, Acos };

struct CFormula::Step {
    Op op;
    Function function = Function::Sgn;
    bool digits = false;  // Op::Function: ROUND's second argument lies on top of the first
    size_t target = 0;    // Op::Variable: the variable's position; a jump: the step it goes on at
    int64_t integer = 0;  // Op::Number as written, exact for integers beyond double's precision
    double number = 0.0;
};

namespace {

using Step = CFormula::Step;

struct FunctionName {
    const char* name;
    Function function;
};

constexpr FunctionName kFunctions[] = {
    {"SGN", Function::Sgn},     {"NEG", Function::Neg},   {"ATAN", Function::Atan},   {"COS", Function::Cos},
    {"SIN", Function::Sin},     {"TAN", Function::Tan},   {"ABS", Function::Abs},     {"EXP", Function::Exp},
    {"LN", Function::Ln},       {"LG", Function::Lg},     {"SQRT", Function::Sqrt},   {"TRUNC", Function::Trunc},
    {"FLOOR", Function::Floor}, {"CEIL", Function::Ceil}, {"ROUND", Function::Round}, {"ASIN", Function::Asin},
    {"ACOS", Function::Acos},
};

struct Binary {
    const char* token;
    Op op;
};

// Levels of left-associative binary operators, loosest first.
const std::vector<std::vector<Binary>> kBinaryLevels = {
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

// A formula that cannot be evaluated at the values it reads is the description's fault, said as
// the description's other faults are.
[[noreturn]] void ThrowEvaluationFault(const std::string& owner, const char* what) {
    GENICAM_THROW(RuntimeException, "the camera's description is not usable: the formula of %s %s", owner.c_str(),
                  what);
}

unsigned char Uchar(char c) {
    return static_cast<unsigned char>(c);
}

// The floating value as an integer, truncated and saturated at the 64-bit limits.
int64_t Saturated(double value, const std::string& owner) {
    if (std::isnan(value))
        ThrowEvaluationFault(owner, "gives no number");
    if (value >= 9223372036854775808.0)
        return INT64_MAX;
    if (value < -9223372036854775808.0)
        return INT64_MIN;
    return int64_t(value);
}

// Recursive descent over the text in one pass, emitting the program as it goes. Every recursion
// goes one nesting level deeper, so the limit bounds the stack this takes too.
class Compiler {
public:
    Compiler(std::string_view text, const CFormula::Resolver& resolve, const std::string& owner,
             std::vector<Step>& program)
        : m_text(text), m_resolve(resolve), m_owner(owner), m_program(program) {}

    void Compile() {
        if (m_text.size() > CFormula::kMaxLength)
            Fail("is longer than " + std::to_string(CFormula::kMaxLength) + " characters");
        Choice(0);
        SkipSpace();
        if (m_pos != m_text.size())
            Fail(Unexpected());
    }

private:
    void Choice(int depth) {
        Nest(depth);
        BinaryOperations(0, depth);
        if (!Accept("?"))
            return;
        const size_t toNo = Emit({Op::JumpUnless});
        Choice(depth + 1);
        if (!Accept(":"))
            Fail("has '?' without ':'");
        const size_t toEnd = Emit({Op::Jump});
        Land(toNo);
        Choice(depth + 1);
        Land(toEnd);
    }

    // Precedence climbing: the operators of level `lowest` and tighter, each right operand one
    // level tighter than its operator, so that a chain of one level is a loop and not a recursion.
    void BinaryOperations(size_t lowest, int depth) {
        Power(depth);
        size_t level = 0;
        while (const Binary* match = PeekBinary(lowest, level)) {
            m_pos += std::strlen(match->token);
            if (match->op == Op::And || match->op == Op::Or) {
                const size_t jump = Emit({match->op == Op::Or ? Op::OrJump : Op::AndJump});
                BinaryOperations(level + 1, depth + 1);
                Emit({Op::Truth});
                Land(jump);
            } else {
                BinaryOperations(level + 1, depth + 1);
                Emit({match->op});
            }
        }
    }

    // The binary operator that follows, if it is of level `lowest` or tighter, and its level.
    const Binary* PeekBinary(size_t lowest, size_t& level) {
        for (level = lowest; level < kBinaryLevels.size(); ++level)
            for (const Binary& candidate : kBinaryLevels[level])
                if (PeekOperator(candidate.token))
                    return &candidate;
        return nullptr;
    }

    void Power(int depth) {
        Unary(depth);
        if (!Accept("**"))
            return;
        Power(depth + 1);  // right-associative
        Emit({Op::Power});
    }

    void Unary(int depth) {
        Nest(depth);
        static constexpr std::pair<const char*, Op> kPrefixes[] = {
            {"-", Op::Negate}, {"+", Op::Plus}, {"~", Op::BitNot}, {"!", Op::Not}};
        for (const auto& [token, op] : kPrefixes)
            if (Accept(token)) {
                Unary(depth + 1);
                Emit({op});
                return;
            }
        Primary(depth);
    }

    void Primary(int depth) {
        SkipSpace();
        if (Accept("(")) {
            Choice(depth + 1);
            if (!Accept(")"))
                Fail("misses a ')'");
            return;
        }
        if (m_pos < m_text.size() && (std::isdigit(Uchar(m_text[m_pos])) || m_text[m_pos] == '.'))
            return Number();
        if (m_pos < m_text.size() && (std::isalpha(Uchar(m_text[m_pos])) || m_text[m_pos] == '_'))
            return Name(depth);
        Fail(Unexpected());
    }

    // Read where it stands: no copy of the rest of the text.
    void Number() {
        const char* first = m_text.data() + m_pos;
        const char* last = m_text.data() + m_text.size();
        Step step{Op::Number};
        const char* end = first;
        if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
            uint64_t value = 0;
            const auto result = std::from_chars(first + 2, last, value, 16);
            if (result.ptr == first + 2)
                Fail("has a bad number");
            if (result.ec != std::errc())
                Fail("has a hexadecimal number beyond 64 bits");
            end = result.ptr;
            step.integer = int64_t(value);
            step.number = double(step.integer);
        } else {
            const auto result = std::from_chars(first, last, step.number);
            if (result.ptr == first)
                Fail("has a bad number");
            end = result.ptr;
            // Too large or too small for a double: infinity or zero, as strtod gives them.
            if (result.ec == std::errc::result_out_of_range)
                step.number = std::strtod(std::string(first, end).c_str(), nullptr);
            uint64_t whole = 0;
            const bool isWhole = std::none_of(first, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) &&
                                 std::from_chars(first, end, whole).ec == std::errc();
            step.integer = isWhole ? int64_t(whole) : Saturated(step.number, m_owner);
        }
        m_pos = size_t(end - m_text.data());
        Emit(step);
    }

    void Name(int depth) {
        const size_t start = m_pos;
        while (m_pos < m_text.size() &&
               (std::isalnum(Uchar(m_text[m_pos])) || m_text[m_pos] == '_' || m_text[m_pos] == '.'))
            ++m_pos;
        const std::string_view word = m_text.substr(start, m_pos - start);
        if (const int variable = m_resolve(word); variable >= 0) {
            Step step{Op::Variable};
            step.target = size_t(variable);
            Emit(step);
            return;
        }
        if (word == "PI" || word == "E") {
            Step step{Op::Number};
            step.number = word == "PI" ? 3.14159265358979323846 : 2.71828182845904523536;
            step.integer = int64_t(step.number);
            Emit(step);
            return;
        }
        for (const FunctionName& candidate : kFunctions)
            if (word == candidate.name) {
                if (!Accept("("))
                    Fail("has " + std::string(word) + " without '('");
                Step step{Op::Function};
                step.function = candidate.function;
                Choice(depth + 1);
                if (candidate.function == Function::Round && Accept(",")) {
                    Choice(depth + 1);
                    step.digits = true;
                }
                if (!Accept(")"))
                    Fail("misses a ')' after " + std::string(word));
                Emit(step);
                return;
            }
        Fail("has the unknown name '" + std::string(word.substr(0, 64)) + "'");
    }

    void Nest(int depth) {
        if (depth > CFormula::kMaxNesting)
            Fail("nests too deep (more than " + std::to_string(CFormula::kMaxNesting) + " levels)");
    }

    size_t Emit(const Step& step) {
        m_program.push_back(step);
        return m_program.size() - 1;
    }

    // The jump at `jump` goes on after the last step emitted.
    void Land(size_t jump) { m_program[jump].target = m_program.size(); }

    void SkipSpace() {
        while (m_pos < m_text.size() && std::isspace(Uchar(m_text[m_pos])))
            ++m_pos;
    }

    bool PeekOperator(std::string_view token) {
        SkipSpace();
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

    bool Accept(std::string_view token) {
        SkipSpace();
        if (m_text.substr(m_pos, token.size()) != token)
            return false;
        m_pos += token.size();
        return true;
    }

    std::string Unexpected() const {
        if (m_pos == m_text.size())
            return "ends too early";
        const unsigned char c = Uchar(m_text[m_pos]);
        if (std::isprint(c))
            return std::string("has an unexpected '") + char(c) + "'";
        return "has an unexpected byte " + std::to_string(c);
    }

    [[noreturn]] void Fail(const std::string& what) const {
        GENICAM_THROW(RuntimeException, "the formula of %s %s at character %zu", m_owner.c_str(), what.c_str(),
                      m_pos + 1);
    }

    std::string_view m_text;
    const CFormula::Resolver& m_resolve;
    const std::string& m_owner;
    std::vector<Step>& m_program;
    size_t m_pos = 0;
};

double ApplyFunction(Function function, double x, double digits) {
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

// Arithmetic in T: int64_t wraps and divides as integers, double does not; bit operations and
// shifts go through the integer value in both, the floating one rounded.
template <class T>
class Arithmetic {
public:
    static constexpr bool kIntegral = std::is_same_v<T, int64_t>;

    explicit Arithmetic(const std::string& owner) : m_owner(owner) {}

    int64_t Integer(T value) const {
        if constexpr (kIntegral)
            return value;
        else
            return Saturated(std::round(value), m_owner);
    }

    T FromFloat(double value) const {
        if constexpr (kIntegral)
            return Saturated(value, m_owner);
        else
            return value;
    }

    T Negate(T a) const { return Apply(Op::Subtract, T(0), a); }

    T Apply(Op op, T a, T b) const {
        const auto integers = [&](auto f) { return T(f(Integer(a), Integer(b))); };
        switch (op) {
            case Op::Power:
                return FromFloat(std::pow(double(a), double(b)));
            case Op::Multiply:
                if constexpr (kIntegral)
                    return int64_t(uint64_t(a) * uint64_t(b));
                else
                    return a * b;
            case Op::Divide:
            case Op::Remainder:
                return Divide(a, b, op == Op::Remainder);
            case Op::Add:
                if constexpr (kIntegral)
                    return int64_t(uint64_t(a) + uint64_t(b));
                else
                    return a + b;
            case Op::Subtract:
                if constexpr (kIntegral)
                    return int64_t(uint64_t(a) - uint64_t(b));
                else
                    return a - b;
            case Op::ShiftLeft:
                return integers([](int64_t x, int64_t n) { return n < 0 || n > 63 ? 0 : int64_t(uint64_t(x) << n); });
            case Op::ShiftRight:
                return integers([](int64_t x, int64_t n) { return n < 0 || n > 63 ? 0 : int64_t(uint64_t(x) >> n); });
            case Op::Less:
                return T(a < b);
            case Op::Greater:
                return T(a > b);
            case Op::LessEqual:
                return T(a <= b);
            case Op::GreaterEqual:
                return T(a >= b);
            case Op::Equal:
                return T(a == b);
            case Op::NotEqual:
                return T(a != b);
            case Op::BitAnd:
                return integers([](int64_t x, int64_t y) { return x & y; });
            case Op::BitXor:
                return integers([](int64_t x, int64_t y) { return x ^ y; });
            case Op::BitOr:
                return integers([](int64_t x, int64_t y) { return x | y; });
            default:
                return T(0);
        }
    }

private:
    T Divide(T a, T b, bool remainder) const {
        if constexpr (kIntegral) {
            if (b == 0)
                ThrowEvaluationFault(m_owner, "divides by zero");
            if (a == INT64_MIN && b == -1)
                return remainder ? 0 : a;
            return remainder ? a % b : a / b;
        } else {
            return remainder ? std::fmod(a, b) : a / b;
        }
    }

    const std::string& m_owner;
};

// Runs the program over a stack of values; no step recurses.
template <class T>
T Run(const std::vector<Step>& program, const std::function<T(int)>& variable, const std::string& owner) {
    const Arithmetic<T> math(owner);
    std::vector<T> stack;
    for (size_t at = 0; at < program.size();) {
        const Step& step = program[at++];
        switch (step.op) {
            case Op::Number:
                if constexpr (Arithmetic<T>::kIntegral)
                    stack.push_back(step.integer);
                else
                    stack.push_back(step.number);
                break;
            case Op::Variable:
                stack.push_back(variable(int(step.target)));
                break;
            case Op::Jump:
                at = step.target;
                break;
            case Op::JumpUnless:
                if (stack.back() == T(0))
                    at = step.target;
                stack.pop_back();
                break;
            case Op::AndJump:
            case Op::OrJump:
                // A false left operand decides &&, a true one ||; otherwise the right one does.
                if ((stack.back() != T(0)) == (step.op == Op::OrJump)) {
                    stack.back() = T(step.op == Op::OrJump);
                    at = step.target;
                } else {
                    stack.pop_back();
                }
                break;
            case Op::Function: {
                double digits = 0.0;
                if (step.digits) {
                    digits = double(stack.back());
                    stack.pop_back();
                }
                stack.back() = math.FromFloat(ApplyFunction(step.function, double(stack.back()), digits));
                break;
            }
            case Op::Negate:
                stack.back() = math.Negate(stack.back());
                break;
            case Op::Plus:
                break;
            case Op::Not:
                stack.back() = T(stack.back() == T(0));
                break;
            case Op::Truth:
                stack.back() = T(stack.back() != T(0));
                break;
            case Op::BitNot:
                stack.back() = T(~math.Integer(stack.back()));
                break;
            default: {
                const T b = stack.back();
                stack.pop_back();
                stack.back() = math.Apply(step.op, stack.back(), b);
            }
        }
    }
    const T result = stack.back();
    if constexpr (!Arithmetic<T>::kIntegral)
        if (std::isnan(result))
            ThrowEvaluationFault(owner, "gives no number");
    return result;
}

}  // namespace

CFormula::CFormula(std::string_view text, const Resolver& resolve, const std::string& owner) : m_owner(owner) {
    Compiler(text, resolve, m_owner, m_program).Compile();
}

// Destroying the tree needs Term as a complete type, which it is in this file.
CFormula::~CFormula() = default;
CFormula::CFormula(CFormula&&) noexcept = default;
CFormula& CFormula::operator=(CFormula&&) noexcept = default;

size_t CFormula::Steps() const {
    return m_program.size();
}

int64_t CFormula::EvaluateInteger(const std::function<int64_t(int)>& variable) const {
    return Run<int64_t>(m_program, variable, m_owner);
}

double CFormula::EvaluateFloat(const std::function<double(int)>& variable) const {
    return Run<double>(m_program, variable, m_owner);
}

}  // namespace genapiimpl
