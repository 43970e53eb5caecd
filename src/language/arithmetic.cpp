// Calculate turns an expression text into a postfix program once and keeps it under
// the text, so an expression inside a loop costs a hash look-up and a walk over a few
// doubles. A step that cannot be computed never stops the evaluation:
//   - division, remainder and quotient by zero, and steps without a numeric result
//     ((-8)^0.5) give 0;
//   - an operand whose value is no number counts as its leading number, 0 when it has
//     none (an unset variable counts as 0);
//   - % and \ with an operand outside the 32-bit range give 0;
//   - a step that overflows gives infinity, which has no written form, so the whole
//     expression then has no value (Calculate gives "").
// A "-" right after another operator (2＊-3, 2＾-1) negates the operand that follows.

#include "language/arithmetic.h"

#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/bracket_tracker.h"
#include "core/caches.h"
#include "core/number_text.h"
#include "core/runtime.h"
#include "core/text_pool.h"
#include "language/value_steps.h"
#include "language/variables.h"

namespace vorn {

namespace {

// Programs that build ever new expression texts must not grow the cache without end.
constexpr qsizetype kMaxCachedExpressions = 100000;

// ---- Operators -------------------------------------------------------------------

// The ASCII form of the operators and parentheses that Calculate works with.
inline QChar CalculationChar(QChar c) {
    switch (c.unicode()) {
        case u'＋':
            return u'+';
        case u'－':
            return u'-';
        case u'＊':
        case u'×':
            return u'*';
        case u'／':
        case u'÷':
            return u'/';
        case u'＾':
            return u'^';
        case u'（':
            return u'(';
        case u'）':
            return u')';
        case u'￥':
            return u'\\';
        case u'％':
            return u'%';
        default:
            return c;
    }
}

inline bool IsCalculationSymbol(QChar c) {
    switch (c.unicode()) {
        case u'+':
        case u'-':
        case u'*':
        case u'/':
        case u'^':
        case u'%':
        case u'(':
        case u')':
        case u'\\':
            return true;
        default:
            return false;
    }
}

// The operator characters, full-width and ASCII: what the arithmetic reads as an
// operator, parentheses aside.
inline bool IsOperatorChar(QChar c) {
    const QChar ascii = CalculationChar(c);
    return ascii != u'(' && ascii != u')' && IsCalculationSymbol(ascii);
}

inline int Precedence(char16_t op) {
    switch (op) {
        case u'+':
        case u'-':
            return 1;
        case u'*':
        case u'/':
        case u'\\':
        case u'%':
            return 2;
        case u'^':
            return 3;
        default:
            return 4;  // negation binds to the operand that follows it
    }
}

// The nearest 32-bit whole number, halves to the even neighbour; false outside.
inline bool ToInt32Even(double value, int64_t& out) {
    // A whole number in range is its own nearest (the common case needs no rounding).
    if (value >= -2147483648.0 && value <= 2147483647.0) {
        const auto whole = static_cast<int64_t>(value);
        if (static_cast<double>(whole) == value) {
            out = whole;
            return true;
        }
    }
    if (!std::isfinite(value)) return false;
    const double whole = std::nearbyint(value);
    if (whole < -2147483648.0 || whole > 2147483647.0) return false;
    out = static_cast<int64_t>(whole);
    return true;
}

// The operators as the stack program keeps them.
enum class Op : uint8_t { Add, Subtract, Multiply, Divide, Power, Remainder, Quotient, None };

Op OpOf(char16_t op) {
    switch (op) {
        case u'+':
            return Op::Add;
        case u'-':
            return Op::Subtract;
        case u'*':
            return Op::Multiply;
        case u'/':
            return Op::Divide;
        case u'^':
            return Op::Power;
        case u'%':
            return Op::Remainder;
        case u'\\':
            return Op::Quotient;
        default:
            return Op::None;
    }
}

inline double NotNaN(double result) {
    return result != result ? 0.0 : result;
}

[[gnu::noinline]] double ApplyOther(Op op, double left, double right) {
    switch (op) {
        case Op::Divide:
            if (right == 0) return 0;
            return NotNaN(left / right);
        case Op::Power:
            if (left == 0 && right < 0) return 0;  // a division by zero in disguise
            return NotNaN(std::pow(left, right));
        case Op::Remainder:
        case Op::Quotient: {
            int64_t l = 0;
            int64_t r = 0;
            if (!ToInt32Even(left, l) || !ToInt32Even(right, r) || r == 0) return 0;
            if (op == Op::Remainder) {
                // Both are 32-bit: the 32-bit division is the faster one. x % -1 is 0
                // (and INT32_MIN % -1 would not fit the 32-bit division).
                if (r == -1) return 0;
                return static_cast<double>(static_cast<int32_t>(l) % static_cast<int32_t>(r));
            }
            const int64_t quotient = l / r;
            return quotient > 2147483647 ? 0 : static_cast<double>(quotient);
        }
        default:
            return 0;
    }
}

[[gnu::always_inline]] inline double Apply(Op op, double left, double right) {
    switch (op) {
        case Op::Add:
            return NotNaN(left + right);
        case Op::Subtract:
            return NotNaN(left - right);
        case Op::Multiply:
            return NotNaN(left * right);
        case Op::Remainder: {
            // Whole 32-bit operands (Ｉ％３) need no rounding: the remainder at once.
            if (std::fabs(left) < 2147483647.0 && right >= 1 && right < 2147483647.0) {
                const auto l = static_cast<int32_t>(left);
                const auto r = static_cast<int32_t>(right);
                if (static_cast<double>(l) == left && static_cast<double>(r) == right)
                    return static_cast<double>(l % r);
            }
            return ApplyOther(op, left, right);
        }
        default:
            return ApplyOther(op, left, right);
    }
}

// ---- Compilation ------------------------------------------------------------------

struct Token {
    enum class Type : uint8_t { Operand, Number, Operator, Negate, Open, Close };
    Type type;
    char16_t op = 0;
    QString text;
    double number = 0;
};

// True when the operand so far is a mantissa followed by E, so that a sign followed by
// a digit belongs to its exponent (1E-5).
bool AwaitsExponent(QStringView operand) {
    if (operand.size() < 2) return false;
    const char16_t last = NumberChar(operand.back());
    if (last != u'e' && last != u'E') return false;
    const QStringView mantissa = operand.chopped(1);
    for (QChar c : mantissa) {
        const char16_t n = NumberChar(c);
        if (n == u'e' || n == u'E') return false;
    }
    return LeadingNumberLength(mantissa) == mantissa.size();
}

bool IsPlainName(QStringView operand) {
    if (operand.isEmpty() || IsTrimChar(operand.front()) || IsTrimChar(operand.back()))
        return false;
    if (operand.front() == u'「') return false;
    for (QChar c : operand) {
        switch (c.unicode()) {
            case u'＆':
            case u'［':
            case u'（':
            case u'(':
            case u'）':
            case u')':
                return false;
            default:
                if (IsOperatorChar(c)) return false;
        }
    }
    return true;
}

std::vector<Token> Tokenise(const QString& text) {
    enum class Last { None, Operand, Operator, Open, Close };
    std::vector<Token> tokens;
    QString operand;
    int functionDepth = 0;
    Last last = Last::None;

    auto flush = [&] {
        if (operand.isEmpty()) return;
        Token token{Token::Type::Operand, 0, operand, 0};
        const QStringView trimmed = TrimmedView(operand);
        if (IsNumberView(trimmed)) {
            token.type = Token::Type::Number;
            token.number = ConvertNumber(trimmed);
        }
        tokens.push_back(std::move(token));
        operand.clear();
        last = Last::Operand;
    };
    auto push = [&](Token::Type type, char16_t op, Last kind) {
        tokens.push_back(Token{type, op, QString(), 0});
        last = kind;
    };

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = CalculationChar(text[i]);
        if (functionDepth > 0) {
            // Inside the parentheses of a call everything belongs to the call.
            if (c == u'(') {
                operand += u'（';
                ++functionDepth;
            } else if (c == u')') {
                operand += u'）';
                --functionDepth;
            } else {
                operand += c;
            }
            continue;
        }
        if (!IsCalculationSymbol(c)) {
            if (c == u' ')
                flush();
            else
                operand += c;
            continue;
        }
        if (c == u'(') {
            if (!operand.isEmpty()) {
                operand += u'（';
                functionDepth = 1;
            } else {
                push(Token::Type::Open, u'(', Last::Open);
            }
            continue;
        }
        if ((c == u'+' || c == u'-') && i + 1 < text.size() && IsDigit(NumberChar(text[i + 1])) &&
            AwaitsExponent(operand)) {
            operand += c;
            continue;
        }
        flush();
        if (c == u')') {
            push(Token::Type::Close, u')', Last::Close);
            continue;
        }
        const bool atOperandStart = last == Last::None || last == Last::Open;
        if (c == u'-' && atOperandStart) {
            tokens.push_back(Token{Token::Type::Number, 0, QString(), -1});
            push(Token::Type::Operator, u'*', Last::Operator);
            continue;
        }
        if (c == u'+' && (atOperandStart || last == Last::Operator)) continue;  // unary plus
        if (c == u'-' && last == Last::Operator) {
            push(Token::Type::Negate, 0, Last::Operator);
            continue;
        }
        push(Token::Type::Operator, c.unicode(), Last::Operator);
    }
    flush();
    return tokens;
}

// Operator precedence to postfix; all binary operators are left-associative.
std::vector<Token> ToPostfix(std::vector<Token>&& infix) {
    std::vector<Token> output;
    std::vector<Token> operators;
    output.reserve(infix.size());
    for (Token& token : infix) {
        switch (token.type) {
            case Token::Type::Operand:
            case Token::Type::Number:
                output.push_back(std::move(token));
                break;
            case Token::Type::Negate:
            case Token::Type::Open:
                operators.push_back(std::move(token));
                break;
            case Token::Type::Close:
                while (!operators.empty() && operators.back().type != Token::Type::Open) {
                    output.push_back(std::move(operators.back()));
                    operators.pop_back();
                }
                if (!operators.empty()) operators.pop_back();  // a ")" without "(" is dropped
                break;
            case Token::Type::Operator: {
                const int precedence = Precedence(token.op);
                while (!operators.empty() && operators.back().type != Token::Type::Open &&
                       Precedence(operators.back().type == Token::Type::Negate
                                      ? char16_t(0)
                                      : operators.back().op) >= precedence) {
                    output.push_back(std::move(operators.back()));
                    operators.pop_back();
                }
                operators.push_back(std::move(token));
                break;
            }
        }
    }
    while (!operators.empty()) {
        if (operators.back().type != Token::Type::Open)
            output.push_back(std::move(operators.back()));
        operators.pop_back();
    }
    return output;
}

QString NumberToken(double number) {
    return FormatNumber(number).value_or(QStringLiteral("0"));
}

std::shared_ptr<const CompiledExpression> Compile(const QString& text, QString& postfixText) {
    auto compiled = std::make_shared<CompiledExpression>();
    const std::vector<Token> postfix = ToPostfix(Tokenise(text));

    qsizetype tokenCount = 0;
    qsizetype depth = 0;
    bool underflow = false;
    QStringList written;
    for (const Token& token : postfix) {
        CompiledExpression::Step step;
        switch (token.type) {
            case Token::Type::Number:
                step.number = token.number;
                written.append(token.text.isEmpty() ? NumberToken(token.number) : token.text);
                ++tokenCount;
                ++depth;
                break;
            case Token::Type::Operand:
                step.kind = CompiledExpression::Kind::Operand;
                step.text = token.text;
                step.plainName = IsPlainName(token.text);
                written.append(token.text);
                ++tokenCount;
                ++depth;
                break;
            case Token::Type::Operator:
                step.kind = CompiledExpression::Kind::Operator;
                step.op = token.op;
                step.code = static_cast<uint8_t>(OpOf(token.op));
                written.append(QString(QChar(token.op)));
                ++tokenCount;
                if (depth < 2) underflow = true;
                --depth;
                break;
            case Token::Type::Negate:
                // Written as the sequence "-1 *", which is what it computes.
                step.kind = CompiledExpression::Kind::Negate;
                written.append(QStringLiteral("-1"));
                written.append(QStringLiteral("*"));
                tokenCount += 2;
                if (depth < 1) underflow = true;
                break;
            case Token::Type::Open:
            case Token::Type::Close:
                continue;
        }
        compiled->stackNeed = std::max(compiled->stackNeed, depth);
        compiled->steps.push_back(std::move(step));
    }
    compiled->valid = tokenCount >= 2 && !underflow && depth >= 1;
    const auto& steps = compiled->steps;
    compiled->binary = compiled->valid && steps.size() == 3 &&
                       steps[0].kind != CompiledExpression::Kind::Operator &&
                       steps[0].kind != CompiledExpression::Kind::Negate &&
                       steps[1].kind != CompiledExpression::Kind::Operator &&
                       steps[1].kind != CompiledExpression::Kind::Negate &&
                       steps[2].kind == CompiledExpression::Kind::Operator;
    postfixText = written.join(u' ');
    return compiled;
}

[[gnu::noinline]] double OtherOperandNumber(Runtime& rt, const CompiledExpression::Step& step) {
    CompiledExpression::Step::Found& memo = step.Memo();
    if (step.plainName && !DirectVariable(rt, step.text, memo.variable)) {
        // No live entry under the name as written: only the full-width retry is left.
        const QString value = GetVariableByWideName(rt, step.text);
        if (!IsNotFound(value)) {
            LeaveNoArgument(rt);
            return ToNumber(value);
        }
    }
    // Found once and never replaced, so it stays alive while the evaluation runs.
    if (!memo.plan) memo.plan = PlanOfValue(rt, step.text);
    return NumberOf(rt, *memo.plan);
}

// ToNumber (ValueOf (operand)); a variable is read from its entry.
inline double OperandNumber(Runtime& rt, const CompiledExpression::Step& step) {
    if (step.plainName) {
        const VariableEntry* entry = DirectVariable(rt, step.text, step.Memo().variable);
        if (entry && !ReadsAsMissing(*entry)) {
            LeaveNoArgument(rt);
            return VariableNumber(*entry);
        }
    }
    return OtherOperandNumber(rt, step);
}

inline double RunSteps(Runtime& rt, const CompiledExpression& compiled, double* stack) {
    double* top = stack;  // one past the last value
    for (const CompiledExpression::Step& step : compiled.steps) {
        switch (step.kind) {
            case CompiledExpression::Kind::Number:
                *top++ = step.number;
                break;
            case CompiledExpression::Kind::Operand:
                *top++ = OperandNumber(rt, step);
                break;
            case CompiledExpression::Kind::Negate:
                top[-1] = -top[-1];
                break;
            case CompiledExpression::Kind::Operator:
                --top;
                top[-1] = Apply(static_cast<Op>(step.code), top[-1], *top);
                break;
        }
    }
    return top > stack ? stack[0] : 0.0;
}

[[gnu::noinline]] double RunLongCompiled(Runtime& rt, const CompiledExpression& compiled) {
    std::vector<double> stack(static_cast<size_t>(compiled.stackNeed));
    return RunSteps(rt, compiled, stack.data());
}

inline double StepNumber(Runtime& rt, const CompiledExpression::Step& step) {
    return step.kind == CompiledExpression::Kind::Number ? step.number : OperandNumber(rt, step);
}

// The bottom value of the stack program (its result before it is written).
[[gnu::always_inline]] inline double RunCompiledProgram(Runtime& rt,
                                                        const CompiledExpression& compiled) {
    if (compiled.binary) {
        const CompiledExpression::Step* steps = compiled.steps.data();
        const double left = StepNumber(rt, steps[0]);  // the left operand is evaluated first
        return Apply(static_cast<Op>(steps[2].code), left, StepNumber(rt, steps[1]));
    }
    constexpr qsizetype kSmallStack = 16;
    if (compiled.stackNeed > kSmallStack) return RunLongCompiled(rt, compiled);
    double stack[kSmallStack];
    return RunSteps(rt, compiled, stack);
}

QString RunCompiled(Runtime& rt, const CompiledExpression& compiled) {
    return FormatNumber(RunCompiledProgram(rt, compiled)).value_or(QString());
}

}  // namespace

std::shared_ptr<const CompiledExpression> CompiledFor(Runtime& rt, const QString& text) {
    auto& cache = rt.KeyedCaches.Expressions;
    auto found = cache.constFind(text);
    if (found != cache.constEnd()) return found.value();

    QString postfixText;
    std::shared_ptr<const CompiledExpression> compiled = Compile(text, postfixText);
    auto& texts = rt.KeyedCaches.Text[kTextPostfix];
    if (cache.size() >= kMaxCachedExpressions) {
        cache.clear();
        texts.Clear();
    }
    cache.insert(text, compiled);
    texts.Put(text, postfixText);
    return compiled;
}

double RunCompiledNumber(Runtime& rt, const CompiledExpression& compiled) {
    return RunCompiledProgram(rt, compiled);
}

QString Calculate(Runtime& rt, const QString& text) {
    const std::shared_ptr<const CompiledExpression> compiled = CompiledFor(rt, text);
    if (!compiled->valid) return {};
    return RunCompiled(rt, *compiled);
}

bool HasOperator(const QString& text) {
    const qsizetype last = text.size() - 1;
    qsizetype first = -1;
    for (qsizetype i = 0; i < last; ++i) {
        if (IsOperatorChar(text[i])) {
            first = i;
            break;
        }
    }
    if (first < 0) return false;
    BracketTracker quotes(text, u"「", u"」");
    if (!quotes.Active()) return true;
    for (qsizetype i = first; i < last; ++i) {
        if (IsOperatorChar(text[i]) && !quotes.InsideForward(i)) return true;
    }
    return false;
}

}  // namespace vorn
