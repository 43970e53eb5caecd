// Values: how an argument text becomes its value, in the order the language resolves
// it. (The arithmetic is in arithmetic.cpp, the plans that skip the steps for a text
// seen before in value_plans.cpp, number texts in core/number_text.cpp.)
//
// ValueOf tries its interpretations in a fixed order (literal number, concatenation,
// interpolation, quoted literal, arithmetic, variable, parameter, function or constant,
// object property, user procedure); the first that applies gives the value, and a word
// that names nothing is its own value.

#include "language/values.h"

#include <optional>
#include <vector>

#include "core/bracket_tracker.h"
#include "core/caches.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/objects.h"
#include "core/program.h"
#include "core/runtime.h"
#include "core/shared_text.h"
#include "core/statement_cache.h"
#include "core/text_limits.h"
#include "core/text_pool.h"
#include "core/width.h"
#include "language/arithmetic.h"
#include "language/function_lookup.h"
#include "language/functions.h"
#include "language/procedure_lookup.h"
#include "language/procedures.h"
#include "language/sentence.h"
#include "language/value_steps.h"
#include "language/variables.h"

namespace vorn {

void ReportTooDeep(Runtime& rt, const QString& text) {
    QString shown = text.left(40);
    if (shown.size() < text.size()) shown += u'…';
    ReportErrorText(rt, QStringLiteral("式の入れ子が深すぎます。{ch}%1"), kStyleStop, shown);
    rt.StopRequested = kTrue;
    rt.RunStatus = 1;
}

namespace {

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
}  // namespace

bool ShouldInterpolate(const QString& text) {
    const qsizetype first = text.indexOf(u'［');
    if (first < 0) return false;
    if (text.size() >= 2 && text.front() == u'「' && text.back() == u'」') return true;
    BracketTracker tracker(text, u"（(", u"）)");
    return !tracker.InsideForward(first);
}

namespace {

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
}  // namespace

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

Evaluated TextValue(QString text) {
    Evaluated v;
    v.text = std::move(text);
    return v;
}

// With `forNumber` the caller only wants the leading number of the value, which an
// element gives without making its text.
Evaluated ResolveName(Runtime& rt, const NameParts& parts, NameMemo& memo, bool forNumber) {
    const QString& name = parts.name;
    if (parts.hasArgument)
        AssignText(rt.FunctionArg, parts.argument);
    else
        LeaveNoArgument(rt);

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
    if (ObjectSystem* objects = Objects(rt)) {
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

double NumberOf(Runtime& rt, const QString& text) {
    if (!FastPaths()) return ToNumber(ValueOf(rt, text));
    const ValuePlanRef plan = PlanOfValue(rt, text);
    return NumberOf(rt, *plan);
}
}  // namespace vorn
