// Values: how an argument text becomes its value, and the arithmetic of expressions.
//
// ValueOf tries its interpretations in a fixed order (literal number, concatenation,
// interpolation, quoted literal, arithmetic, variable, parameter, function or constant,
// object property, user procedure); the first that applies gives the value, and a word
// that names nothing is its own value.
//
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

#include "language/values.h"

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
#include "core/errors.h"
#include "core/objects.h"
#include "core/program.h"
#include "core/runtime.h"
#include "core/shared_text.h"
#include "core/statement_cache.h"
#include "core/text_limits.h"
#include "core/text_pool.h"
#include "language/function_lookup.h"
#include "language/functions.h"
#include "language/procedure_lookup.h"
#include "language/procedures.h"
#include "language/sentence.h"
#include "language/variables.h"
#include "core/width.h"

namespace vorn {

// ---- Compiled expressions --------------------------------------------------------

struct CompiledExpression {
    enum class Kind : uint8_t { Number, Operand, Operator, Negate };
    struct Step {
        Kind kind = Kind::Number;
        char16_t op = 0;
        // An operand that is a plain name (no brackets, quotes or concatenation): its
        // value is the variable's when there is one, so the evaluation can ask the
        // variable table directly.
        bool plainName = false;
        uint8_t code = 0;  // the operator as an Op
        double number = 0;
        QString text;
        // What the evaluation found for the operand last time: the variable entry of a
        // plain name, the value plan of any other operand. Made on first use, so the
        // steps of expressions that run once stay small.
        struct Found {
            VariableRef variable;
            ValuePlanRef plan;
        };
        mutable std::unique_ptr<Found> found;
        Found& Memo() const {
            if (!found) found = std::make_unique<Found>();
            return *found;
        }
    };
    std::vector<Step> steps;
    qsizetype stackNeed = 0;
    // Two operands and an operator (Ａ＋１, Ｉ％３): the common form in loops, run
    // without the walk over the steps.
    bool binary = false;
    // False when the text is no expression of two or more tokens, or an operator lacks
    // its operands (5+ given to 計算).
    bool valid = false;
};

namespace {

// Nested evaluations deeper than this are runaway nesting in the program text (or a
// recursion through expressions); the stack must stay far from its end.
constexpr int kMaxEvaluationDepth = 2000;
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

[[gnu::noinline]] double OtherOperandNumber(Runtime& rt, const CompiledExpression::Step& step) {
    CompiledExpression::Step::Found& memo = step.Memo();
    if (step.plainName && !DirectVariable(rt, step.text, memo.variable)) {
        // No live entry under the name as written: only the full-width retry is left.
        const QString value = GetVariableByWideName(rt, step.text);
        if (!IsNotFound(value)) {
            rt.FunctionArg.clear();  // as the name resolution of ValueOf leaves it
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
            rt.FunctionArg.clear();  // as the name resolution of ValueOf leaves it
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
[[gnu::always_inline]] inline double RunCompiledNumber(Runtime& rt,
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
    return FormatNumber(RunCompiledNumber(rt, compiled)).value_or(QString());
}

// ---- ValueOf steps ----------------------------------------------------------------------

// Counts a nested evaluation for as long as it runs.
class EvaluationDepth {
  public:
    explicit EvaluationDepth(Runtime& rt) : rt_(rt) { ++rt_.NestingDepth; }
    ~EvaluationDepth() { --rt_.NestingDepth; }
    EvaluationDepth(const EvaluationDepth&) = delete;
    EvaluationDepth& operator=(const EvaluationDepth&) = delete;
    bool TooDeep() const { return rt_.NestingDepth - rt_.CallNestingBase > kMaxEvaluationDepth; }

  private:
    Runtime& rt_;
};

void ReportTooDeep(Runtime& rt, const QString& text) {
    QString shown = text.left(40);
    if (shown.size() < text.size()) shown += u'…';
    ReportErrorText(rt, QStringLiteral("式の入れ子が深すぎます。{ch}%1"), kStyleStop, shown);
    rt.StopRequested = kTrue;
    rt.RunStatus = 1;
}

// Concatenation at the first "＆" outside "（）", "()" and "「」": the value of the left
// part followed by the value of the right part, whose own "＆" are handled the same way.
// The chain is walked in a loop with the bracket counts of the remaining text carried
// along, so a chain of any length costs one pass and no recursion.
bool Concatenate(Runtime& rt, const QString& text, QString& result) {
    constexpr char16_t kOpeners[] = {u'（', u'(', u'「'};
    constexpr char16_t kClosers[] = {u'）', u')', u'」'};
    constexpr int kPairs = 3;
    qsizetype opens[kPairs] = {0, 0, 0};
    qsizetype closes[kPairs] = {0, 0, 0};
    for (QChar c : text) {
        for (int k = 0; k < kPairs; ++k) {
            if (c == kOpeners[k]) ++opens[k];
            if (c == kClosers[k]) ++closes[k];
        }
    }

    const qsizetype n = text.size();
    qsizetype start = 0;
    bool found = false;
    while (start < n) {
        bool active[kPairs];
        bool anyActive = false;
        for (int k = 0; k < kPairs; ++k) {
            active[k] = opens[k] > 0 && opens[k] == closes[k];
            anyActive = anyActive || active[k];
        }
        qsizetype prefixOpens[kPairs] = {0, 0, 0};
        qsizetype prefixCloses[kPairs] = {0, 0, 0};
        qsizetype at = -1;
        for (qsizetype i = start; i < n; ++i) {
            const QChar c = text[i];
            if (c == u'＆') {
                bool inside = false;
                for (int k = 0; anyActive && k < kPairs; ++k)
                    inside = inside || (active[k] && prefixOpens[k] != prefixCloses[k]);
                if (!inside) {
                    at = i;
                    break;
                }
                continue;
            }
            for (int k = 0; k < kPairs; ++k) {
                if (c == kOpeners[k]) ++prefixOpens[k];
                if (c == kClosers[k]) ++prefixCloses[k];
            }
        }
        if (at < 0) break;
        found = true;
        AppendWithinLimit(result, ValueOf(rt, text.mid(start, at - start)));
        for (int k = 0; k < kPairs; ++k) {
            opens[k] -= prefixOpens[k];
            closes[k] -= prefixCloses[k];
        }
        start = at + 1;
        while (start < n && IsTrimChar(text[start]))
            ++start;
    }
    if (!found) return false;
    if (start < n) AppendWithinLimit(result, ValueOf(rt, text.mid(start)));
    return true;
}

bool ShouldInterpolate(const QString& text) {
    const qsizetype first = text.indexOf(u'［');
    if (first < 0) return false;
    if (text.size() >= 2 && text.front() == u'「' && text.back() == u'」') return true;
    BracketTracker tracker(text, u"（(", u"）)");
    return !tracker.InsideForward(first);
}

// Every ［…］ group replaced, left to right, by the value of its contents; a word that
// names nothing (its value is itself) leaves nothing behind.
QString Interpolate(Runtime& rt, const QString& text) {
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'［', from);
        if (open < 0) break;
        const qsizetype close = text.indexOf(u'］', open + 1);
        if (close < 0) break;
        const QString inner = text.mid(open + 1, close - open - 1);
        QString value = ValueOf(rt, inner);
        if (value == inner) value.clear();
        AppendWithinLimit(out, QStringView(text).sliced(from, open - from));
        AppendWithinLimit(out, value);
        from = close + 1;
    }
    if (from == 0) return text;
    AppendWithinLimit(out, QStringView(text).sliced(from));
    return out;
}

QString StripEnclosing(const QString& text, QChar opening, QChar closing) {
    if (text.size() >= 2 && text.front() == opening && text.back() == closing)
        return text.mid(1, text.size() - 2);
    return text;
}

// True when the parenthesis at `open` is closed before the last character, as in
// 左（Ａ，1）＆右（Ｂ，1）: then the text is no single call. Parentheses inside 「」 do
// not count.
bool ClosesBeforeEnd(const QString& text, qsizetype open) {
    int depth = 0;
    int quotes = 0;
    for (qsizetype i = open; i < text.size() - 1; ++i) {
        const QChar c = text[i];
        if (c == u'「') {
            ++quotes;
        } else if (c == u'」') {
            if (quotes > 0) --quotes;
        } else if (quotes == 0) {
            if (c == u'（' || c == u'(') {
                ++depth;
            } else if (c == u'）' || c == u')') {
                if (--depth == 0) return true;
            }
        }
    }
    return false;
}

inline void PutBack(QString& target, const QString& saved) {
    AssignText(target, saved);
}

// The argument registers of the statement being executed, put back on leaving. A
// register that holds a parsed text of a running statement plan (usually the statement
// around the expression, or the loop around it) is put back from that text, which
// outlives this call; only the others are copied.
class SavedRegisters {
  public:
    explicit SavedRegisters(Runtime& rt)
        : rt_(rt),
          commandWord_(Save(rt, rt.CommandWord, &ParsedSentence::commandWord, commandWordCopy_)),
          argWo_(Save(rt, rt.ArgWo, &ParsedSentence::argWo, argWoCopy_)),
          argHe_(Save(rt, rt.ArgHe, &ParsedSentence::argHe, argHeCopy_)),
          markedSentence_(
              Save(rt, rt.MarkedSentence, &ParsedSentence::markedSentence, markedSentenceCopy_)),
          argDe_(rt.ArgDe) {}
    ~SavedRegisters() {
        PutBack(rt_.CommandWord, commandWord_);
        PutBack(rt_.ArgWo, argWo_);
        PutBack(rt_.ArgHe, argHe_);
        PutBack(rt_.ArgDe, argDe_);
        PutBack(rt_.MarkedSentence, markedSentence_);
    }
    SavedRegisters(const SavedRegisters&) = delete;
    SavedRegisters& operator=(const SavedRegisters&) = delete;

  private:
    // The text to put back: the running plan's text the register holds, else a copy.
    static const QString& Save(Runtime& rt, const QString& value, QString ParsedSentence::*field,
                               QString& copy) {
        const std::vector<const StatementPlan*>& running = rt.Statements->running;
        // The few innermost plans are the ones that set registers last.
        constexpr size_t kLooked = 4;
        for (size_t i = running.size(), n = 0; i > 0 && n < kLooked; --i, ++n) {
            const QString& text = running[i - 1]->parsed.*field;
            if (SameText(value, text)) return text;
        }
        copy = value;
        return copy;
    }

    Runtime& rt_;
    QString commandWordCopy_;
    QString argWoCopy_;
    QString argHeCopy_;
    QString markedSentenceCopy_;
    const QString& commandWord_;
    const QString& argWo_;
    const QString& argHe_;
    const QString& markedSentence_;
    const QString argDe_;
};

bool HasParenthesis(const QString& text) {
    return text.contains(u'（') || text.contains(u'(');
}

// A text read as a name, with an argument when it is written as a call. Depends only
// on the text.
struct NameParts {
    QString full;  // the text without one enclosing pair of each kind of parenthesis
    QString name;
    QString argument;
    bool hasArgument = false;
    // The name has no parenthesis of its own, so a procedure of that name receives its
    // arguments and leaves its result in the variable named like it.
    bool resultVariable = false;
    QString wideName;  // the key of a parameter of that name
    // The name has a narrow form (half-width letters, digits …), so a variable of its
    // full-width name may stand for it.
    bool narrow = false;
};

NameParts SplitName(const QString& text) {
    NameParts parts;
    parts.full = StripEnclosing(StripEnclosing(text, u'（', u'）'), u'(', u')');
    const QString& full = parts.full;

    qsizetype open = full.indexOf(u'（');
    if (open < 0) open = full.indexOf(u'(');
    const bool endsClosed = full.endsWith(u'）') || full.endsWith(u')');
    QString name;
    if (open < 0 || !endsClosed) {
        name = full;
    } else if (open == 0) {
        name = full.mid(1, full.size() - 2);
    } else if (ClosesBeforeEnd(full, open)) {
        name = full;
    } else {
        name = full.left(open);
        parts.argument = full.mid(open + 1, full.size() - open - 2);
        parts.hasArgument = true;
    }
    // The name and the argument go into FunctionArg, Response and variable names on
    // every evaluation: from the pool, copying them costs no reference counts.
    parts.name = PooledText(Trimmed(name));
    parts.argument = PooledText(parts.argument);
    parts.resultVariable = !HasParenthesis(parts.name);
    if (!parts.name.isEmpty()) parts.wideName = PooledText(ToFullWidth(parts.name));
    parts.narrow = parts.wideName != parts.name;
    return parts;
}

// What a resolution of the same name found before: the variable entry, the function
// look-up, the argument taken apart.
struct NameMemo {
    VariableRef variable;
    FunctionLookup function;
    ProcedureLookup procedure;
    std::optional<IndexList> indices;
    std::optional<std::vector<ValuePlanRef>> listPieces;
};

Evaluated TextValue(QString text) {
    Evaluated v;
    v.text = std::move(text);
    return v;
}

// With `forNumber` the caller only wants the leading number of the value, which an
// element gives without making its text.
Evaluated ResolveName(Runtime& rt, const NameParts& parts, NameMemo& memo, bool forNumber = false) {
    const QString& name = parts.name;
    if (parts.hasArgument)
        AssignText(rt.FunctionArg, parts.argument);
    else
        rt.FunctionArg.clear();

    if (!name.isEmpty()) {
        // The variable: the entry under the name as written, else the full-width retry.
        const VariableEntry* entry = DirectVariable(rt, name, memo.variable);
        const QString wide =
            entry ? QString() : (parts.narrow ? GetVariableByWideName(rt, name) : kNotFound);
        if (entry ? !ReadsAsMissing(*entry) : !IsNotFound(wide)) {
            if (!parts.hasArgument) return entry ? VariableValue(*entry) : TextValue(wide);
            // Planned once and never replaced: the reference stays good while the
            // evaluation of the indices runs statements.
            if (!memo.indices) memo.indices = PlanIndexList(rt, parts.argument);
            // The element functions read the value before anything can change it.
            if (forNumber) {
                Evaluated element;
                element.numberOnly = true;
                element.number = entry ? ReadElementNumber(rt, *entry, *memo.indices)
                                       : ReadElementNumber(rt, wide, *memo.indices);
                return element;
            }
            if (entry) return ReadElementValue(rt, *entry, *memo.indices);
            return TextValue(ReadElement(rt, wide, *memo.indices));
        }
        if (const ParameterTable* parameters = rt.Parameters.get()) {
            // A parameter holding a whole number stays a number, as a variable does.
            if (const VariableEntry* parameter = parameters->FindEntry(parts.wideName)) {
                if (!ReadsAsMissing(*parameter)) return VariableValue(*parameter);
            }
        }
        QString function = CallFunction(rt, name, memo.function);
        if (!IsNotFound(function)) return TextValue(std::move(function));
    }
    if (ObjectSystem* objects = Objects()) {
        QString property = objects->ReadProperty(rt, parts.full);
        if (!IsNotFound(property)) return TextValue(std::move(property));
    }
    if (!name.isEmpty()) {
        // A procedure called from an expression receives its arguments in the variable
        // named like it (or in its declared parameters) and leaves its result there.
        const bool passArgument = parts.hasArgument && parts.resultVariable;
        CallArguments callArguments;
        if (passArgument) {
            if (!memo.listPieces) {
                std::vector<ValuePlanRef> pieces;
                for (const QString& piece : SplitArgumentPieces(parts.argument))
                    pieces.push_back(PlanOfValue(rt, piece));
                memo.listPieces = std::move(pieces);
            }
            // The name has no parenthesis: SetVariable stores it as it is. The values of
            // all pieces come first, then the store. A procedure that declares parameters
            // takes the values in them, in order, and not in the variable, which would
            // hide the procedure from its own body: フィボ（Ｎ－１） inside フィボ calls it.
            const std::vector<ValuePlanRef>& pieces = *memo.listPieces;
            if (pieces.size() == 1) {
                Evaluated value = Evaluate(rt, *pieces.front());
                if (DeclaresParameters(rt, name, memo.procedure))
                    callArguments.append(std::move(value));
                else
                    StoreVariable(rt, name, memo.variable, value.Text());
            } else {
                CallArguments values;
                for (const ValuePlanRef& piece : pieces)
                    values.append(Evaluate(rt, *piece));
                if (DeclaresParameters(rt, name, memo.procedure)) {
                    callArguments = std::move(values);
                } else {
                    StoreArgumentList(rt, name, memo.variable, values.data(), values.size());
                }
            }
            AssignText(rt.Response, parts.argument);
        }
        bool ran = false;
        {
            // The argument travels in the variable. The statement registers still
            // describe the statement around the expression (declared parameters are
            // taken from it), but the procedure must not take this call for a command
            // call of itself: a command word left over from the last statement it ran
            // would make it read that statement's を-argument instead. The statement
            // around the expression gets its registers back afterwards.
            const SavedRegisters saved(rt);
            rt.CommandWord.clear();
            ran = CallProcedure(rt, name, memo.procedure, passArgument ? &callArguments : nullptr);
        }
        if (ran) {
            if (!parts.resultVariable) return TextValue(kNotFound);
            Evaluated result = GetVariableValue(rt, name, memo.variable);
            RemoveVariable(rt, name, memo.variable);
            return result;
        }
        if (passArgument) RemoveVariable(rt, name, memo.variable);
    }
    if (parts.hasArgument) ReportError(rt, 6, kStyleInformation, name);
    return TextValue(parts.full);
}

QString ResolveName(Runtime& rt, const QString& text) {
    NameMemo memo;
    return ResolveName(rt, SplitName(text), memo).Text();
}

}  // namespace

// ---- Public interface -------------------------------------------------------------

// What the steps of ValueOf make of a text before anything is looked up. A text is
// evaluated over and over in loops; its plan is worked out once per run.
struct ValuePlan {
    enum class Kind : uint8_t { Itself, Literal, Arithmetic, Name, General };
    Kind kind = Kind::General;
    QString text;            // the trimmed text, or the literal's value
    ConstantValue constant;  // a text that is its own value (Itself, Literal)
    std::shared_ptr<const CompiledExpression> compiled;
    // A name: its call syntax taken apart, and what resolving it found last time (kept
    // apart, so the plans of other texts stay small).
    struct Name {
        NameParts parts;
        mutable NameMemo memo;
    };
    std::unique_ptr<const Name> name;
};

namespace {

ValuePlan PlanValue(Runtime& rt, const QString& trimmed) {
    ValuePlan plan;
    plan.text = trimmed;
    if (trimmed.isEmpty() || IsNumberView(trimmed)) {
        plan.kind = ValuePlan::Kind::Itself;
    } else if (trimmed.contains(u'＆') || ShouldInterpolate(trimmed)) {
        plan.kind = ValuePlan::Kind::General;
    } else if (trimmed.size() >= 2 && trimmed.front() == u'「' && trimmed.back() == u'」') {
        plan.kind = ValuePlan::Kind::Literal;
        plan.text = trimmed.mid(1, trimmed.size() - 2);
    } else if (HasOperator(trimmed) && (plan.compiled = CompiledFor(rt, trimmed))->valid) {
        plan.kind = ValuePlan::Kind::Arithmetic;
    } else {
        // Also a text with an operator that is no expression (Ａ（Ｊ＋１）, whose operator
        // is inside the call): its arithmetic always comes out empty, so it is a name.
        plan.compiled = nullptr;
        plan.kind = ValuePlan::Kind::Name;
        plan.name =
            std::make_unique<const ValuePlan::Name>(ValuePlan::Name{SplitName(trimmed), {}});
    }
    if (plan.kind == ValuePlan::Kind::Itself || plan.kind == ValuePlan::Kind::Literal) {
        // The value is handed out on every evaluation: from the pool, without counts.
        plan.text = PooledText(plan.text);
        plan.constant.number = ToNumber(plan.text);
        plan.constant.numberOrEmpty = plan.text.isEmpty() || IsNumberText(plan.text);
    }
    return plan;
}

QString EvaluateGeneral(Runtime& rt, const QString& trimmed) {
    if (trimmed.contains(u'＆')) {
        QString joined;
        if (Concatenate(rt, trimmed, joined)) return joined;
    }
    const QString current = ShouldInterpolate(trimmed) ? Interpolate(rt, trimmed) : trimmed;
    if (current.size() >= 2 && current.front() == u'「' && current.back() == u'」')
        return current.mid(1, current.size() - 2);
    if (current != trimmed) return current;

    if (HasOperator(current)) {
        QString result = Calculate(rt, current);
        if (!result.isEmpty()) return result;
    }
    return ResolveName(rt, current);
}

}  // namespace

ValuePlanRef PlanOfValue(Runtime& rt, const QString& text) {
    auto& plans = rt.KeyedCaches.Values;
    auto found = plans.constFind(text);
    if (found != plans.constEnd()) return found.value();
    auto plan = std::make_shared<const ValuePlan>(PlanValue(rt, Trimmed(text)));
    if (plans.size() >= kMaxCachedExpressions) plans.clear();
    plans.insert(text, plan);
    return plan;
}

QString Evaluated::Text() const {
    return isNumber ? QString::number(static_cast<qlonglong>(number)) : text;
}

double Evaluated::Number() const {
    return isNumber || numberOnly || numberKnown ? number : ToNumber(text);
}

Evaluated Evaluate(Runtime& rt, const ValuePlan& plan) {
    if (plan.kind == ValuePlan::Kind::Itself || plan.kind == ValuePlan::Kind::Literal) {
        Evaluated v;
        v.text = plan.text;
        v.numberKnown = true;
        v.number = plan.constant.number;
        return v;
    }

    EvaluationDepth depth(rt);
    if (depth.TooDeep()) {
        ReportTooDeep(rt, plan.text);
        return TextValue(plan.text);
    }
    switch (plan.kind) {
        case ValuePlan::Kind::Arithmetic:
            if (plan.compiled->valid) {
                const double result = RunCompiledNumber(rt, *plan.compiled);
                if (IsExactWholeNumber(result)) {
                    Evaluated v;
                    v.isNumber = true;
                    v.number = result + 0.0;  // -0 becomes 0, as it is written
                    return v;
                }
                if (std::optional<QString> written = FormatNumber(result))
                    return TextValue(std::move(*written));
            }
            // No value: the text is taken for a name (rarely, so it is split here).
            return TextValue(ResolveName(rt, plan.text));
        case ValuePlan::Kind::Name: {
            const NameParts& parts = plan.name->parts;
            NameMemo& memo = plan.name->memo;
            if (!parts.hasArgument && !parts.name.isEmpty()) {
                // A plain variable, read from its entry as ResolveName would read it.
                const VariableEntry* entry = DirectVariable(rt, parts.name, memo.variable);
                if (entry && !ReadsAsMissing(*entry)) {
                    rt.FunctionArg.clear();
                    return VariableValue(*entry);
                }
            }
            return ResolveName(rt, parts, memo);
        }
        default:
            return TextValue(EvaluateGeneral(rt, plan.text));
    }
}

QString ValueOf(Runtime& rt, const ValuePlan& plan) {
    if (plan.kind == ValuePlan::Kind::Itself || plan.kind == ValuePlan::Kind::Literal)
        return plan.text;
    return Evaluate(rt, plan).Text();
}

const ConstantValue* ConstantOf(const ValuePlan& plan) {
    return plan.kind == ValuePlan::Kind::Itself || plan.kind == ValuePlan::Kind::Literal
               ? &plan.constant
               : nullptr;
}

double NumberOf(Runtime& rt, const ValuePlan& plan) {
    switch (plan.kind) {
        case ValuePlan::Kind::Itself:
        case ValuePlan::Kind::Literal:
            return plan.constant.number;
        case ValuePlan::Kind::Name: {
            EvaluationDepth depth(rt);
            if (depth.TooDeep()) {
                ReportTooDeep(rt, plan.text);
                return ToNumber(plan.text);
            }
            const NameParts& parts = plan.name->parts;
            NameMemo& memo = plan.name->memo;
            if (!parts.hasArgument && !parts.name.isEmpty()) {
                // A plain variable, read from its entry as ResolveName would read it.
                const VariableEntry* entry = DirectVariable(rt, parts.name, memo.variable);
                if (entry && !ReadsAsMissing(*entry)) {
                    rt.FunctionArg.clear();
                    return VariableNumber(*entry);
                }
                // With no full-width retry to make, a parameter of the call comes next.
                const ParameterTable* parameters = rt.Parameters.get();
                if ((entry || !parts.narrow) && parameters && FastPaths()) {
                    const VariableEntry* parameter = parameters->FindEntry(parts.wideName);
                    if (parameter && !ReadsAsMissing(*parameter)) {
                        rt.FunctionArg.clear();
                        return VariableNumber(*parameter);
                    }
                }
            }
            return ResolveName(rt, parts, memo, true).Number();
        }
        default:
            return Evaluate(rt, plan).Number();
    }
}

QString ValueOf(Runtime& rt, const QString& text) {
    if (!FastPaths()) {
        const QString trimmed = Trimmed(text);
        if (trimmed.isEmpty() || IsNumberView(trimmed)) return trimmed;
        EvaluationDepth depth(rt);
        if (depth.TooDeep()) {
            ReportTooDeep(rt, trimmed);
            return trimmed;
        }
        return EvaluateGeneral(rt, trimmed);
    }
    // Held by a reference count: the evaluation may run statements that refill the cache.
    const ValuePlanRef plan = PlanOfValue(rt, text);
    return ValueOf(rt, *plan);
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

double NumberOf(Runtime& rt, const QString& text) {
    if (!FastPaths()) return ToNumber(ValueOf(rt, text));
    const ValuePlanRef plan = PlanOfValue(rt, text);
    return NumberOf(rt, *plan);
}

}  // namespace vorn
