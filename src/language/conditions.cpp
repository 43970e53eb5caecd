// もし: the one-line and block forms, the comparison words and particles, the kind
// tests, and 判別, which evaluates the same conditions inside expressions.

#include "language/conditions.h"

#include "core/bracket_tracker.h"
#include "run/command_dispatch.h"
#include "core/errors.h"
#include "run/executor.h"
#include "core/objects.h"
#include "core/runtime.h"
#include "core/statement_cache.h"
#include "run/statement_runner.h"
#include "core/text_helpers.h"
#include "language/condition_plans.h"
#include "language/sentence.h"
#include "language/values.h"
#include "core/width.h"
#include "platform/paths.h"
#include "platform/regexp.h"

namespace vorn {

namespace {

enum class Compare { Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual, Range, EitherOf };

struct ComparisonWord {
    const char16_t* word;
    Compare mode;
    bool anyOf;
};

const ComparisonWord kComparisonWords[] = {
    {u"", Compare::Equal, false},
    {u"でない", Compare::Equal, false},
    {u"より上", Compare::Greater, false},
    {u"より下", Compare::Less, false},
    {u"以上", Compare::GreaterOrEqual, false},
    {u"以下", Compare::LessOrEqual, false},
    {u"のどれか", Compare::Equal, true},
};

struct Operator {
    const char16_t* text;
    Compare mode;
};

// Searched in this order, so "＞＝" is not read as "＞".
const Operator kOperators[] = {
    {u"＞＝", Compare::GreaterOrEqual},
    {u"＜＝", Compare::LessOrEqual},
    {u"＜＞", Compare::NotEqual},
    {u"＞", Compare::Greater},
    {u"＜", Compare::Less},
    {u"＝", Compare::Equal},
};

const char16_t* const kParticles[] = {u"は　", u"は、", u"が"};

bool HasHalfWidth(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)) return true;
    return false;
}

bool NotEmptyWord(const QString& v) {
    return !v.isEmpty() && !IsNumberText(v);
}

// The kind tests of "…" keywords; nothing when the keyword is a regular expression.
std::optional<bool> KindTest(Runtime& rt, const QString& keyword, const QString& v) {
    if (keyword == u"存在する") {
        const FileMatch m = FindFile(v);
        return m.found && !m.hidden;
    }
    if (keyword == u"ファイル") return FindFile(v).found;
    if (keyword == u"フォルダ") return FolderExists(v.endsWith(u'\\') ? v : v + u'\\');
    if (keyword == u"大文字") return NotEmptyWord(v) && v.toUpper() == v && HasHalfWidth(v);
    if (keyword == u"小文字") return NotEmptyWord(v) && v.toLower() == v && HasHalfWidth(v);
    if (keyword == u"ひらがな") return NotEmptyWord(v) && ToHiragana(v) == v && ToFullWidth(v) == v;
    if (keyword == u"カタカナ") return NotEmptyWord(v) && ToKatakana(v) == v && ToFullWidth(v) == v;
    if (keyword == u"半角") return !v.isEmpty() && ToHalfWidth(v) == v;
    if (keyword == u"全角") return !v.isEmpty() && ToFullWidth(v) == v;
    if (keyword == u"数字") return IsNumberText(v);
    if (keyword == u"文字") return !IsNumberText(v) || v.isEmpty();
    if (keyword == u"オブジェクト") {
        ObjectSystem* objects = Objects(rt);
        return objects && objects->Exists(rt, v);
    }
    return std::nullopt;
}

bool PatternTest(Runtime& rt, const QString& pattern, const QString& v) {
    RegExp re;
    re.Pattern = pattern;
    re.IgnoreCase = true;
    int error = 0;
    const bool matched = re.Test(v, error);
    if (error != 0) {
        ReportError(rt, 38, kStyleStop, QString::number(error));
        return false;
    }
    return matched;
}

// Number texts that differ as texts compare as numbers: 01 equals 1, "" equals 0.
void NormaliseNumbers(QString& left, QString& right) {
    const bool l = left.isEmpty() || IsNumberText(left);
    const bool r = right.isEmpty() || IsNumberText(right);
    if (!l || !r || left == right) return;
    const double a = ToNumber(left);
    const double b = ToNumber(right);
    if (a == b) {
        // Equal numbers have equal texts; only the comparison needs them.
        left = right;
        return;
    }
    left = FormatNumber(a).value_or(QString());
    right = FormatNumber(b).value_or(QString());
}

bool Numbers(Compare mode, double l, double r) {
    switch (mode) {
        case Compare::Greater:
            return l > r;
        case Compare::Less:
            return l < r;
        case Compare::GreaterOrEqual:
            return l >= r;
        case Compare::LessOrEqual:
            return l <= r;
        default:
            return false;
    }
}

}  // namespace

namespace {

// The leftmost occurrence of any of the texts; at one position the earlier text of the
// list wins, so "＞＝" is not read as "＞". Taking the leftmost keeps an operator or
// particle inside the right operand (「x＞y」, または) from splitting the condition.
template <class Candidate, class Text>
const Candidate* FindFirstOf(const QString& text, const Candidate* begin, const Candidate* end,
                             Text textOf, qsizetype& at) {
    const Candidate* found = nullptr;
    at = -1;
    for (const Candidate* c = begin; c != end; ++c) {
        const qsizetype pos = text.indexOf(QStringView(textOf(*c)));
        if (pos >= 0 && (at < 0 || pos < at)) {
            at = pos;
            found = c;
        }
    }
    return found;
}

}  // namespace

namespace {

// A condition taken apart: the pieces depend only on its text, so a もし in a loop
// splits it once.
struct ConditionPlan {
    enum class Form : uint8_t { Invalid, Compare, Kind, Range, EitherOf };
    Form form = Form::Invalid;
    Compare mode = Compare::Equal;
    QString left;
    QString right;   // the right text, the kind keyword, or the lower bound / first choice
    QString second;  // the upper bound / second choice
    // The value plans of the three texts, found on first use.
    mutable ValuePlanRef leftPlan;
    mutable ValuePlanRef rightPlan;
    mutable ValuePlanRef secondPlan;
    // The right side's value when it is its own (a number), known once the plan is found.
    mutable const ConstantValue* rightConstant = nullptr;
};

// ValueOf of a text of the plan, through the plan's own reference to its value plan.
inline Evaluated ValueWith(Runtime& rt, const QString& text, ValuePlanRef& slot) {
    // Found once and never replaced, so it stays alive while the evaluation runs.
    if (!slot) slot = PlanOfValue(rt, text);
    return Evaluate(rt, *slot);
}

QString TextWith(Runtime& rt, const QString& text, ValuePlanRef& slot) {
    return ValueWith(rt, text, slot).Text();
}

bool IsNumberOrEmpty(const Evaluated& v) {
    return v.isNumber || v.text.isEmpty() || IsNumberText(v.text);
}

// The comparison of two numbers by their written forms (15 significant digits), for
// numbers that are not both whole numbers written with all their digits.
[[gnu::noinline]] bool CompareWritten(Compare mode, double a, double b) {
    const QString l = FormatNumber(a).value_or(QString());
    const QString r = FormatNumber(b).value_or(QString());
    switch (mode) {
        case Compare::Equal:
            return l == r;
        case Compare::NotEqual:
            return l != r;
        default:
            return Numbers(mode, ToNumber(l), ToNumber(r));
    }
}

// NormaliseNumbers and the comparison, for two values of which at least one is a whole
// number with its text unwritten (the plain decimal digits of the number). Each side is
// given by its leading number and whether it is a number text (or empty). Inlined into
// the condition's evaluation: it is the comparison of every もし on a counter.
[[gnu::always_inline]] inline bool CompareWithNumber(Compare mode, double a, bool aNumeric,
                                                     double b, bool bNumeric) {
    bool equal = false;
    if (!aNumeric || !bNumeric) {
        // Not normalised. One side is a number text and the other is not: they differ.
        equal = false;
    } else if (a == b) {
        equal = true;  // equal texts, or numbers made equal
    } else if (IsExactWholeNumber(a) && IsExactWholeNumber(b)) {
        equal = false;  // both written as their distinct digits
    } else {
        return CompareWritten(mode, a, b);
    }
    switch (mode) {
        case Compare::Equal:
            return equal;
        case Compare::NotEqual:
            return !equal;
        default:
            return Numbers(mode, a, b);
    }
}

ConditionPlan PlanCondition(bool fromComparisonWord, Compare mode, const QString& text) {
    ConditionPlan plan;
    qsizetype at = -1;
    qsizetype length = 0;
    if (!fromComparisonWord && mode == Compare::Equal) {
        if (const Operator* op = FindFirstOf(
                text, std::begin(kOperators), std::end(kOperators),
                [](const Operator& o) { return o.text; }, at)) {
            length = QStringView(op->text).size();
            mode = op->mode;
        }
    }
    if (at < 0) {
        FindFirstOf(
            text, std::begin(kParticles), std::end(kParticles), [](const char16_t* p) { return p; },
            at);
        length = 2;  // は and が take one separator with them
    }
    if (at < 0) return plan;

    plan.mode = mode;
    plan.left = text.left(at);
    const QString rightText = Trim(text.mid(at + length));
    if (rightText.size() >= 2 && rightText.startsWith(u'"') && rightText.endsWith(u'"')) {
        plan.form = ConditionPlan::Form::Kind;
        plan.right = rightText.mid(1, rightText.size() - 2);
        return plan;
    }
    const qsizetype from = rightText.indexOf(QStringLiteral("　から　"));
    if (from >= 0) {
        plan.form = ConditionPlan::Form::Range;
        plan.right = rightText.left(from);
        plan.second = rightText.mid(from + 4);
        return plan;
    }
    const qsizetype either = rightText.indexOf(QStringLiteral("　または　"));
    if (either >= 0) {
        plan.form = ConditionPlan::Form::EitherOf;
        plan.right = rightText.left(either);
        plan.second = rightText.mid(either + 5);
        return plan;
    }
    plan.form = ConditionPlan::Form::Compare;
    plan.right = rightText;
    return plan;
}

bool Evaluate(Runtime& rt, const ConditionPlan& plan) {
    if (plan.form == ConditionPlan::Form::Invalid) {
        ReportError(rt, 3, kStyleExclamation);
        return false;
    }
    if (plan.form == ConditionPlan::Form::Compare) {
        const Evaluated leftValue = ValueWith(rt, plan.left, plan.leftPlan);
        if (!plan.rightPlan) {
            plan.rightPlan = PlanOfValue(rt, plan.right);
            plan.rightConstant = ConstantOf(*plan.rightPlan);
        }
        // A right side that is its own value (Ｉ％３＝０) is known from its plan.
        if (leftValue.isNumber && plan.rightConstant)
            return CompareWithNumber(plan.mode, leftValue.number, true, plan.rightConstant->number,
                                     plan.rightConstant->numberOrEmpty);
        const Evaluated rightValue = Evaluate(rt, *plan.rightPlan);
        if (leftValue.isNumber || rightValue.isNumber)
            return CompareWithNumber(plan.mode, leftValue.Number(), IsNumberOrEmpty(leftValue),
                                     rightValue.Number(), IsNumberOrEmpty(rightValue));
        QString left = leftValue.text;
        QString right = rightValue.text;
        NormaliseNumbers(left, right);
        switch (plan.mode) {
            case Compare::Equal:
                return left == right;
            case Compare::NotEqual:
                return left != right;
            default:
                return Numbers(plan.mode, ToNumber(left), ToNumber(right));
        }
    }
    if (plan.form == ConditionPlan::Form::Range) {
        // A whole number whose text is unwritten is a number text: its number is it.
        const Evaluated leftValue = ValueWith(rt, plan.left, plan.leftPlan);
        const double low = ValueWith(rt, plan.right, plan.rightPlan).Number();
        const double high = ValueWith(rt, plan.second, plan.secondPlan).Number();
        const double v = leftValue.isNumber             ? leftValue.number
                         : IsNumberText(leftValue.text) ? leftValue.Number()
                                                        : 0.0;
        return v >= low && v <= high;
    }
    const QString left = TextWith(rt, plan.left, plan.leftPlan);
    switch (plan.form) {
        case ConditionPlan::Form::Kind:
            if (const auto kind = KindTest(rt, plan.right, left)) return *kind;
            return PatternTest(rt, plan.right, left);
        case ConditionPlan::Form::EitherOf:
            return left == TextWith(rt, plan.right, plan.rightPlan) ||
                   left == TextWith(rt, plan.second, plan.secondPlan);
        default:
            return false;
    }
}

}  // namespace

bool TestCondition(Runtime& rt, bool fromComparisonWord, int modeValue, const QString& text) {
    return Evaluate(rt, PlanCondition(fromComparisonWord, static_cast<Compare>(modeValue), text));
}

namespace {

struct Branches {
    QString thenText;
    QString elseText;
};

QString Between(const QString& text, qsizetype from, qsizetype to) {
    if (from >= text.size() || to <= from) return QString();
    return text.mid(from, to - from);
}

// Splits the text after もし into the then- and else-texts of the one-line form.
Branches SplitBranches(const QString& a, qsizetype conditionNara, bool negated) {
    Branches b;
    const QString notThen = QStringLiteral("でないなら");
    const qsizetype d = a.indexOf(notThen);
    if (negated) conditionNara = a.indexOf(QStringLiteral("なら"), d + notThen.size());
    if (d < 0) {
        b.thenText = a.mid(conditionNara + 3);
    } else if (conditionNara < 0) {
        b.elseText = a.mid(d + notThen.size() + 1);
    } else if (d > conditionNara) {
        b.thenText = Between(a, conditionNara + 3, d - 1);
        b.elseText = a.mid(d + notThen.size() + 1);
    } else {
        b.elseText = Between(a, d + notThen.size() + 1, conditionNara - 1);
        b.thenText = a.mid(conditionNara + 3);
    }
    return b;
}

int DepthOf(const Runtime& rt, qsizetype line) {
    return LineDepth(rt, line);
}

int32_t& CurrentLineCounter(Runtime& rt) {
    return rt.LineCounter[1] != 0 ? rt.LineCounter[1] : rt.LineCounter[0];
}

bool ExitRequested(const Runtime& rt) {
    return rt.StopRequested || rt.ExitProcedure || rt.ExitLoop || rt.ExitIf;
}

// The groups ［…］ of a condition outside 「」 and （）, each a condition of its own.
QStringList ConditionGroups(const QString& text) {
    // One bracket count for the whole scan: the groups are found left to right.
    BracketTracker brackets(text, u"「（", u"」）");
    QStringList groups;
    qsizetype from = 0;
    for (;;) {
        qsizetype open = text.indexOf(u'［', from);
        while (open >= 0 && brackets.InsideForward(open))
            open = text.indexOf(u'［', open + 1);
        if (open < 0) break;
        const qsizetype close = text.indexOf(u'］', open + 1);
        if (close < 0) break;
        groups.append(text.mid(open + 1, close - open - 1));
        from = close + 1;
    }
    return groups;
}

void RunIfBlock(Runtime& rt, bool condition, qsizetype head, int level);

}  // namespace

// A もし statement taken apart: its syntax error, its conditions and its branches.
struct IfPlan {
    int syntaxError = 0;  // message 2 or 7
    bool anyOf = false;
    bool grouped = false;
    bool invertBlock = false;
    std::vector<ConditionPlan> conditions;
    QString thenText;
    QString elseText;
    // The plans of the branch statements, found after their first run.
    mutable StatementSlot thenSlot;
    mutable StatementSlot elseSlot;
};

namespace {

IfPlan PlanIf(const QString& argWo) {
    IfPlan plan;
    const QString a = Trim(argWo);
    QString copy = a;
    copy.replace(u' ', u'\u3000');

    const qsizetype nara = copy.indexOf(QStringLiteral("なら"));
    if (nara < 0) {
        plan.syntaxError = 2;
        return plan;
    }
    const qsizetype space = copy.lastIndexOf(u'\u3000', nara);
    if (space < 0) {
        plan.syntaxError = 7;
        return plan;
    }
    const QString word = copy.mid(space + 1, nara - space - 1);
    const ComparisonWord* comparison = nullptr;
    for (const ComparisonWord& w : kComparisonWords)
        if (word == QStringView(w.word)) comparison = &w;
    if (!comparison) {
        plan.syntaxError = 2;
        return plan;
    }
    const QString condition = a.left(space);
    const bool fromWord = comparison->mode != Compare::Equal;
    plan.anyOf = comparison->anyOf;
    const QStringList groups = ConditionGroups(condition);
    plan.grouped = !groups.isEmpty();
    for (const QString& group : plan.grouped ? groups : QStringList{condition})
        plan.conditions.push_back(PlanCondition(fromWord, comparison->mode, group));

    const Branches branches = SplitBranches(a, nara, word == QStringLiteral("でない"));
    plan.thenText = branches.thenText;
    plan.elseText = branches.elseText;
    plan.invertBlock = a.contains(QStringLiteral("でないなら"));
    return plan;
}

std::shared_ptr<const IfPlan> IfPlanFor(Runtime& rt, const QString& argWo) {
    auto& plans = rt.KeyedCaches.Conditions;
    auto found = plans.constFind(argWo);
    if (found != plans.constEnd()) return found.value();
    auto plan = std::make_shared<const IfPlan>(PlanIf(argWo));
    if (plans.size() >= 100000) plans.clear();
    plans.insert(argWo, plan);
    return plan;
}

inline bool EvaluateIf(Runtime& rt, const IfPlan& plan) {
    if (!plan.grouped) return Evaluate(rt, plan.conditions.front());
    // Groups: any of them with のどれか (all are tested), else all (stopping at the first false).
    bool result = !plan.anyOf;
    for (const ConditionPlan& condition : plan.conditions) {
        const bool r = Evaluate(rt, condition);
        if (plan.anyOf && r) result = true;
        if (!plan.anyOf && !r) return false;
    }
    return result;
}

}  // namespace

namespace {

// Inlined into both ways in: it is the hot part of every もし in a loop.
[[gnu::always_inline]] inline void RunIf(Runtime& rt, const IfPlan& plan) {
    if (plan.syntaxError != 0) {
        ReportError(rt, plan.syntaxError, kStyleExclamation);
        return;
    }
    bool result = EvaluateIf(rt, plan);
    rt.IfResult = result ? kTrue : kFalse;

    if (!plan.thenText.isEmpty() || !plan.elseText.isEmpty()) {
        // An empty branch runs nothing (RunComnd returns at once).
        if (result) {
            if (!plan.thenText.isEmpty()) RunComnd(rt, plan.thenText, plan.thenSlot);
        } else if (!plan.elseText.isEmpty()) {
            RunComnd(rt, plan.elseText, plan.elseSlot);
        }
        return;
    }

    if (plan.invertBlock) result = !result;
    rt.IfResult = result ? kTrue : kFalse;
    const int32_t line = CurrentLine(rt);
    const int depth = DepthOf(rt, line);
    const int level = depth == DepthOf(rt, line + 1) ? depth : depth + 1;
    RunIfBlock(rt, result, line, level);
}

}  // namespace

void IfStatement(Runtime& rt) {
    const std::shared_ptr<const IfPlan> plan = IfPlanFor(rt, rt.ArgWo);
    RunIf(rt, *plan);
}

std::shared_ptr<IfPlanSlot> MakeIfPlanSlot() {
    return std::make_shared<IfPlanSlot>();
}

void IfStatement(Runtime& rt, IfPlanSlot& slot) {
    if (!slot.plan || slot.epoch != rt.Epoch) {
        // The old plan may still be running further up: retired, not destroyed.
        rt.Statements->Retire(slot.plan, slot.running > 0);
        slot.plan = IfPlanFor(rt, rt.ArgWo);
        slot.epoch = rt.Epoch;
    }
    struct Running {
        int& count;
        explicit Running(int& c) : count(c) { ++count; }
        ~Running() { --count; }
    } running(slot.running);
    RunIf(rt, *slot.plan);
}

namespace {

// Runs the block whose head is line `head`.
void RunIfBlock(Runtime& rt, bool condition, qsizetype head, int level) {
    qsizetype p = head + 1;
    while (!ExitRequested(rt)) {
        ProgramNode* slot = p < rt.ProgramLines.size() ? &ProgramLine(rt, p) : nullptr;
        if (!slot || slot->kind == LineKind::ProcedureEnd) {
            // Reported at the head, which is the line the missing end belongs to.
            CurrentLineCounter(rt) = static_cast<int32_t>(head);
            ReportErrorText(
                rt,
                QStringLiteral(
                    "「もし終わり」がありません。または正しく「もし」が処理できませんでした。"),
                kStyleInformation);
            // Go on where the block ran out (the procedure's 終わり or the end of the
            // program), so the lines the block already ran do not run a second time.
            CurrentLineCounter(rt) = static_cast<int32_t>(p - 1);
            rt.LineJumped = kTrue;
            return;
        }
        const int depth = DepthOf(rt, p);
        bool run = false;
        if (depth == level) {
            if (slot->ifRole == IfRole::End) break;
            if (slot->ifRole == IfRole::Otherwise) {
                if (condition) break;
                condition = true;
                ++p;
                continue;
            }
            if (slot->ifRole == IfRole::OtherwiseIf) {
                if (condition) break;
                rt.ArgWo = slot->text.mid(4);
                CurrentLineCounter(rt) = static_cast<int32_t>(p);
                IfStatement(rt);
                break;
            }
            run = condition;
        } else if (depth > level) {
            run = condition;
        }
        if (run) {
            CurrentLineCounter(rt) = static_cast<int32_t>(p);
            RunLine(rt, *slot);
            if (rt.LineJumped) {
                rt.LineJumped = 0;
                p = CurrentLineCounter(rt);
            }
        }
        ++p;
    }

    if (rt.StopRequested) return;
    rt.ExitIf = 0;
    while (p < rt.ProgramLines.size() && DepthOf(rt, p) != level - 1)
        ++p;
    CurrentLineCounter(rt) = static_cast<int32_t>(p - 1);
    rt.LineJumped = kTrue;
}

// 判別（condition，if true，if false）
void Judge(Runtime& rt) {
    QStringList parts{QString(), QString(), QString()};
    SplitArguments(rt, rt.FunctionArg, false, parts);
    const QString condition = ValueOf(rt, parts[0]);
    const QString whenTrue = ValueOf(rt, parts[1]);
    const QString whenFalse = ValueOf(rt, parts[2]);
    rt.FunctionResult = TestCondition(rt, false, static_cast<int>(Compare::Equal), condition)
                            ? whenTrue
                            : whenFalse;
}

const HandlerEntry kConditionFunctions[] = {
    {44, Judge},  // 判別
};

}  // namespace

std::span<const HandlerEntry> ConditionFunctions() {
    return kConditionFunctions;
}

}  // namespace vorn
