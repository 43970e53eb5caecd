// Loops, jumps, waits and the small arithmetic commands on variables.

#include <QElapsedTimer>
#include <cmath>
#include <optional>
#include <vector>

#include "core/errors.h"
#include "core/objects.h"
#include "core/program.h"
#include "core/runtime.h"
#include "core/statement_cache.h"
#include "core/text_helpers.h"
#include "core/text_pool.h"
#include "core/width.h"
#include "language/sentence.h"
#include "language/values.h"
#include "language/variables.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/user_interface.h"
#include "run/command_dispatch.h"
#include "run/executor.h"
#include "run/statement_runner.h"

namespace vorn {

namespace {

void Loop(Runtime& rt);
void Wait(Runtime& rt);
void Rest(Runtime& rt);
void ChangeProperty(Runtime& rt);
void End(Runtime& rt);
void Standby(Runtime& rt);
void Jump(Runtime& rt);
void Leave(Runtime& rt);
void Compute(Runtime& rt);
void Add(Runtime& rt);
void Subtract(Runtime& rt);
void Command(Runtime& rt);
void KeepOpen(Runtime& rt);
void Swap(Runtime& rt);

const HandlerEntry kControlCommands[] = {
    {2, Loop},            // 繰り返, くりかえ
    {6, Wait},            // 待て, まて
    {7, Rest},            // 休憩, きゅうけい
    {8, ChangeProperty},  // 変え, かえ
    {10, End},            // 終了, しゅうりょう
    {11, Standby},        // 待機, たいき
    {12, Jump},           // 飛べ, 飛, とべ, とび
    {17, Leave},          // ぬける, 抜ける
    {24, Compute},        // 計算, けいさん
    {25, Add},            // 足せ, たせ
    {26, Subtract},       // 引け, ひけ
    {27, Command},        // 命令, めいれい
    {28, KeepOpen},       // 閉じない, とじない
    {44, Swap},           // 交換
};

int32_t& CurrentLineCounter(Runtime& rt) {
    return rt.LineCounter[1] != 0 ? rt.LineCounter[1] : rt.LineCounter[0];
}

// Whole numbers are taken to the nearest, halves to the even neighbour.
double RoundHalfEven(double v) {
    return std::nearbyint(v);
}

// A loop's まで and 回 are 32-bit whole numbers; nothing when the value is beyond them.
std::optional<int32_t> WholeBound(double v) {
    const double r = RoundHalfEven(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::nullopt;
    return static_cast<int32_t>(r);
}

void ProcessEvents(Runtime& rt) {
    if (rt.Ui) rt.Ui->ProcessEvents();
}

Clock& TimeSource(Runtime& rt) {
    return rt.TimeSource ? *rt.TimeSource : SystemClock();
}

bool LoopExit(const Runtime& rt) {
    return rt.StopRequested || rt.ExitProcedure || rt.ExitLoop;
}

// A line that opens a block loop of its own. Only needed to skip nested loops whole
// while a loop is being left; running lines finds nested ends by itself.
bool OpensBlockLoop(const QString& line) {
    return (line.contains(QStringLiteral("繰り返")) || line.contains(QStringLiteral("くりかえ"))) &&
           !line.contains(QStringLiteral("終わり")) && !line.contains(u'「') &&
           !line.contains(QStringLiteral("ぬける")) && !line.contains(QStringLiteral("抜ける"));
}

// Where a counter variable is read and written, its look-ups remembered.
struct CounterPlace {
    AssignTarget target;  // the name as written, taken apart for SetVariable
    VariableRef read;
};

// The counter of a loop: its variable, or the loop's own count when a まで loop names
// none. Its look-ups are remembered, and a whole number is stored as a number, its text
// written only when something reads it.
//
// A counter's range is the numbers of magnitude below 10^15: there the language writes
// every digit of a number's whole part (it keeps 15 significant digits), so each step
// of 1 changes the written value by exactly 1, and whole numbers are exact. Beyond it
// v + 1 would be written as v, and the counter could neither count nor reach its end.
// A start outside the range is refused before the loop runs and a counter that would
// step out of it ends the loop, both with message 31, as are まで and 回 values beyond
// the 32-bit whole numbers they are read as.
struct LoopCounter {
    enum class Step : uint8_t { Continue, End, OutOfRange };

    CounterPlace* place = nullptr;  // null: no counter variable
    bool counting = false;          // the loop advances a counter (its variable or its own)
    std::optional<int32_t> end;     // the まで value
    double own = 0;                 // the value, when no variable holds it

    static bool InRange(double v) { return std::fabs(v) < 1e15; }

    void Place(CounterPlace& counterPlace) {
        place = &counterPlace;
        counting = true;
    }
    // ToNumber (GetVariable (name)), or of the element the name selects; an entry
    // reading as "{no}" gives 0 either way.
    double Value(Runtime& rt) {
        if (!place) return own;
        const AssignTarget& target = place->target;
        if (target.element && target.closing && !target.base.isEmpty()) {
            const QString value = GetVariable(rt, target.base);
            return IsNotFound(value) ? 0.0 : ReadElementNumber(rt, value, target.indices);
        }
        if (const VariableEntry* entry = DirectVariable(rt, target.name, place->read))
            return VariableNumber(*entry);
        return ToNumber(GetVariable(rt, target.name));
    }
    // SetVariable (name, the number's text, or 0 when it has none).
    void Store(Runtime& rt, double v) {
        if (!place)
            own = v;
        else
            AssignNumber(rt, place->target, v, QStringLiteral("0"));
    }
    // True when a まで loop starting at the counter's value runs no pass: the start is
    // beyond the end already.
    bool StartsBeyondEnd(Runtime& rt) { return end && Value(rt) > *end; }

    // Stores the value plus 1. A まで loop ends once the counter has passed its end,
    // whether by this step or by the body moving it; a loop that names 永遠 and a
    // counter but no まで ends when the value it advanced from is -1. A variable holding
    // a whole number is stepped in its entry, inline in the loop's runner.
    [[gnu::always_inline]] Step Advance(Runtime& rt) {
        if (place && !place->target.element) {
            AssignTarget& target = place->target;
            if (VariableEntry* entry = DirectVariable(rt, target.name, target.ref)) {
                // As the loop left it: a whole number below 10^15, so one more is whole
                // too, and in range while below 10^15.
                if (entry->state == TextEntryNumber::State::NumberOnly &&
                    entry->number + 1 < 1e15) {
                    const double v = entry->number;
                    entry->SetWholeNumber(v + 1);
                    return Reached(v);
                }
                const double v = VariableNumber(*entry);
                if (IsExactWholeNumber(v + 1)) {
                    entry->SetWholeNumber(v + 1);
                    return Reached(v);
                }
            }
        }
        return AdvanceAnyCounter(rt);
    }

  private:
    // Advance for every other counter: its own count, an element, a fraction, a
    // variable that is missing or about to leave the range.
    [[gnu::noinline]] Step AdvanceAnyCounter(Runtime& rt) {
        const double v = Value(rt);
        if (!InRange(v + 1)) return Step::OutOfRange;
        Store(rt, v + 1);
        return Reached(v);
    }
    Step Reached(double from) const {
        if (end) return from + 1 > *end ? Step::End : Step::Continue;
        return from == -1 ? Step::End : Step::Continue;
    }
};

enum class PassEnd { ClosingLine, ProcedureEnd, Stopped };

// One pass over a block loop's body starting at line `first`; `n` ends on the line
// where the pass stopped.
PassEnd RunPass(Runtime& rt, qsizetype first, qsizetype& n) {
    int skippedLoops = 0;
    for (n = first;; ++n) {
        if (rt.StopRequested) return PassEnd::Stopped;
        if (n >= rt.ProgramLines.size()) return PassEnd::ProcedureEnd;
        // The node stays where it is while the statement runs (nodes never move).
        ProgramNode& line = ProgramLine(rt, n);
        if (line.kind == LineKind::ProcedureEnd) return PassEnd::ProcedureEnd;
        CurrentLineCounter(rt) = static_cast<int32_t>(n);
        const bool skipping = rt.ExitProcedure || rt.ExitLoop;
        if (line.kind == LineKind::LoopClosing) {
            if (skipping && skippedLoops > 0) {
                --skippedLoops;
                continue;
            }
            return PassEnd::ClosingLine;
        }
        if (skipping) {
            if (OpensBlockLoop(line.text)) ++skippedLoops;
            continue;
        }
        RunLine(rt, line);
        if (rt.LineJumped) {
            rt.LineJumped = 0;
            n = CurrentLineCounter(rt);
        }
    }
}

// The closing line of a loop whose body does not run (a count below 1).
qsizetype FindClosingLine(Runtime& rt, qsizetype first) {
    int nested = 0;
    qsizetype n = first;
    for (; n < rt.ProgramLines.size(); ++n) {
        const ProgramNode& line = ProgramLine(rt, n);
        if (line.kind == LineKind::ProcedureEnd) break;
        if (line.kind == LineKind::LoopClosing) {
            if (nested == 0) break;
            --nested;
        } else if (OpensBlockLoop(line.text)) {
            ++nested;
        }
    }
    return n;
}

// Message 31 for a loop that cannot count, shown at the loop's own line.
[[gnu::noinline]] void ReportOutOfRange(Runtime& rt, int32_t loopLine) {
    CurrentLineCounter(rt) = loopLine;
    ReportError(rt, 31, kStyleExclamation);
}

// Advances the counter after a pass; true when the loop goes on. In the forever form
// the counter may end the loop; a counted loop only stops at its count.
[[gnu::always_inline]] inline bool AdvanceCounter(Runtime& rt, LoopCounter& counter, bool forever,
                                                  int32_t loopLine) {
    if (!counter.counting) return true;
    switch (counter.Advance(rt)) {
        case LoopCounter::Step::Continue:
            return true;
        case LoopCounter::Step::End:
            return !forever;
        case LoopCounter::Step::OutOfRange:
            ReportOutOfRange(rt, loopLine);
            return false;
    }
    return false;
}

void RunOneLineLoop(Runtime& rt, const QString& body, StatementSlot& statement, bool forever,
                    int32_t count, LoopCounter& counter) {
    const int32_t loopLine = CurrentLineCounter(rt);
    if (forever) {
        if (counter.StartsBeyondEnd(rt)) return;
        for (;;) {
            RunComnd(rt, body, statement);
            ProcessEvents(rt);
            if (LoopExit(rt)) break;
            if (!AdvanceCounter(rt, counter, true, loopLine)) break;
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        RunComnd(rt, body, statement);
        if (LoopExit(rt)) break;
        if (!AdvanceCounter(rt, counter, false, loopLine)) break;
    }
}

// A loop whose pass ran into the end of its procedure or program has no closing line:
// said at the loop's own line, where the missing end belongs.
void ReportMissingLoopEnd(Runtime& rt, qsizetype head) {
    const int32_t reached = CurrentLineCounter(rt);
    CurrentLineCounter(rt) = static_cast<int32_t>(head);
    ReportErrorText(rt, QStringLiteral("「繰り返し終わり」がありません。"), kStyleExclamation);
    CurrentLineCounter(rt) = reached;
}

// Where a loop whose pass ended at line n (not its closing line) continues: its missing
// end is reported, and inside a procedure the body runner must meet its 終わり itself,
// or it would go on with the lines after the procedure.
qsizetype AfterMissingLoopEnd(Runtime& rt, qsizetype head, qsizetype n) {
    ReportMissingLoopEnd(rt, head);
    if (rt.LineCounter[1] != 0 && n < rt.ProgramLines.size()) --n;
    return n;
}

bool IsProcedureEndOrBeyond(Runtime& rt, qsizetype n) {
    return n >= rt.ProgramLines.size() || ProgramLine(rt, n).kind == LineKind::ProcedureEnd;
}

// Continues after the closing line of the loop whose first body line is `first`,
// without running the body.
void SkipBlockLoop(Runtime& rt, qsizetype first) {
    qsizetype n = FindClosingLine(rt, first);
    if (rt.StopRequested) return;
    if (IsProcedureEndOrBeyond(rt, n)) n = AfterMissingLoopEnd(rt, first - 1, n);
    if (rt.StopRequested) return;
    CurrentLineCounter(rt) = static_cast<int32_t>(n);
    rt.LineJumped = kTrue;
}

void RunBlockLoop(Runtime& rt, bool forever, int32_t count, LoopCounter& counter) {
    const int32_t loopLine = CurrentLineCounter(rt);
    const qsizetype first = loopLine + 1;
    if (forever ? counter.StartsBeyondEnd(rt) : count < 1) {
        SkipBlockLoop(rt, first);
        return;
    }
    qsizetype n = first;
    PassEnd end = PassEnd::ClosingLine;
    const int32_t passes = forever ? 0 : count;
    for (int32_t i = 0; forever || i < passes; ++i) {
        end = RunPass(rt, first, n);
        if (LoopExit(rt) || end != PassEnd::ClosingLine) break;
        if (forever) ProcessEvents(rt);
        if (!AdvanceCounter(rt, counter, forever, loopLine)) break;
    }
    if (end == PassEnd::ProcedureEnd && !rt.StopRequested) n = AfterMissingLoopEnd(rt, loopLine, n);
    if (!rt.StopRequested) {
        CurrentLineCounter(rt) = static_cast<int32_t>(n);
        rt.LineJumped = kTrue;
    }
}

}  // namespace

// A 繰り返 sentence taken apart. Its particles and its form depend only on the
// sentence, so a loop that starts once per pass of an outer loop works them out once;
// the value plans of its bounds and the place of its counter are found on first use.
struct LoopPlan {
    // The registers the sentence came with besides the marked sentence, its key.
    QString argWoIn;
    QString argHeIn;
    // The registers after the particles were marked, from the text pool.
    QString marked;
    QString argWo;
    QString argHe;

    QString times;       // the 回 argument
    QString untilValue;  // the まで argument
    QString fromValue;   // the から argument
    QString counterName;
    bool forever = false;
    bool missingArguments = false;  // neither 回, まで nor 永遠: message 35
    bool oneLine = false;
    bool bodyUnquoted = false;       // a one-line body without 「」: message 22
    QString body;                    // the one-line body, inside its 「」
    mutable StatementSlot bodySlot;  // the body's plan, found after its first run

    mutable ValuePlanRef timesPlan;
    mutable ValuePlanRef untilPlan;
    mutable ValuePlanRef startPlan;  // of the から argument, or of the counter's name
    mutable CounterPlace counter;    // its target is planned with the plan
};

namespace {

LoopPlan PlanLoop(Runtime& rt) {
    LoopPlan plan;
    plan.argWoIn = rt.ArgWo;
    plan.argHeIn = rt.ArgHe;
    QStringList particles{QStringLiteral("回"), QStringLiteral("に"), QStringLiteral("まで"),
                          QStringLiteral("から")};
    ExtractParticleArgs(rt, particles);
    // The registers keep these texts while the body runs, and every procedure called
    // from an expression there saves and puts them back: from the pool that costs no
    // reference counts.
    plan.marked = PooledText(rt.MarkedSentence);
    plan.argWo = PooledText(rt.ArgWo);
    plan.argHe = PooledText(rt.ArgHe);
    plan.times = particles[0];
    plan.untilValue = particles[2];
    plan.fromValue = particles[3];
    plan.counterName = plan.argHe;

    const QString forever = QStringLiteral("永遠");
    plan.forever = particles[1] == forever;
    if (!plan.forever && plan.counterName == forever) {
        plan.forever = true;
        plan.counterName.clear();
    }
    const bool marksForever = plan.marked.startsWith(forever);
    plan.missingArguments =
        !plan.forever && !marksForever && plan.times.isEmpty() && plan.untilValue.isEmpty();
    plan.forever = plan.forever || marksForever || !plan.untilValue.isEmpty();
    if (!plan.counterName.isEmpty()) plan.counter.target = PlanAssignTarget(rt, plan.counterName);

    plan.oneLine = !plan.argWo.isEmpty();
    if (plan.oneLine) {
        const qsizetype open = plan.argWo.indexOf(u'「');
        const qsizetype close = plan.argWo.lastIndexOf(u'」');
        plan.bodyUnquoted = open < 0 || close < open;
        if (!plan.bodyUnquoted) plan.body = plan.argWo.mid(open + 1, close - open - 1);
    }
    return plan;
}

std::shared_ptr<const LoopPlan> LoopPlanFor(Runtime& rt) {
    auto& plans = rt.KeyedCaches.Loops;
    auto found = plans.constFind(rt.MarkedSentence);
    if (found != plans.constEnd() && found.value()->argWoIn == rt.ArgWo &&
        found.value()->argHeIn == rt.ArgHe)
        return found.value();
    const QString key = rt.MarkedSentence;
    auto plan = std::make_shared<const LoopPlan>(PlanLoop(rt));
    if (plans.size() >= 10000) plans.clear();
    plans.insert(key, plan);
    return plan;
}

double NumberWith(Runtime& rt, const QString& text, ValuePlanRef& slot) {
    // Found once and never replaced, so it stays alive while the evaluation runs.
    if (!slot) slot = PlanOfValue(rt, text);
    return NumberOf(rt, *slot);
}

// The bounds of a loop as numbers, or message 31 when one is outside what the loop
// can count with: 回 and まで are 32-bit whole numbers, a counter's start is in the
// counter's range.
struct LoopBounds {
    int32_t count = 0;
    std::optional<int32_t> end;
    double start = 0;
};
bool ReadBounds(Runtime& rt, const LoopPlan& plan, LoopBounds& bounds) {
    // Evaluated in this order whether or not the loop uses them (a procedure called
    // there runs either way); only the bounds in use must be in range.
    std::optional<int32_t> count;
    if (!plan.times.isEmpty()) count = WholeBound(NumberWith(rt, plan.times, plan.timesPlan));
    if (!plan.untilValue.isEmpty()) {
        bounds.end = WholeBound(NumberWith(rt, plan.untilValue, plan.untilPlan));
        if (!bounds.end) return false;
    } else if (!plan.forever && !plan.times.isEmpty()) {
        if (!count) return false;
        bounds.count = *count;
    }
    if (plan.counterName.isEmpty() && !bounds.end) return true;
    if (!plan.fromValue.isEmpty())
        bounds.start = NumberWith(rt, plan.fromValue, plan.startPlan);
    else if (!plan.counterName.isEmpty())
        bounds.start = NumberWith(rt, plan.counterName, plan.startPlan);
    return LoopCounter::InRange(bounds.start);
}

void Loop(Runtime& rt) {
    rt.ExitProcedure = 0;
    rt.ExitLoop = 0;
    // Held while the body runs: a nested run may empty the cache.
    const std::shared_ptr<const LoopPlan> held = LoopPlanFor(rt);
    const LoopPlan& plan = *held;
    rt.MarkedSentence = plan.marked;
    rt.ArgWo = plan.argWo;
    rt.ArgHe = plan.argHe;
    if (plan.missingArguments) {
        ReportError(rt, 35, kStyleInformation);
        return;
    }

    LoopBounds bounds;
    if (!ReadBounds(rt, plan, bounds)) {
        ReportError(rt, 31, kStyleExclamation);
        if (!plan.oneLine) SkipBlockLoop(rt, CurrentLineCounter(rt) + 1);
        rt.ExitLoop = 0;
        return;
    }
    LoopCounter counter;
    counter.end = bounds.end;
    if (!plan.counterName.isEmpty()) {
        counter.Place(plan.counter);
        counter.Store(rt, bounds.start);
    } else if (bounds.end) {
        // A まで loop without a counter variable counts on its own.
        counter.counting = true;
        counter.own = bounds.start;
    }

    if (plan.oneLine) {
        if (plan.bodyUnquoted) {
            ReportError(rt, 22, kStyleInformation);
            return;
        }
        RunOneLineLoop(rt, plan.body, plan.bodySlot, plan.forever, bounds.count, counter);
    } else {
        RunBlockLoop(rt, plan.forever, bounds.count, counter);
    }
    rt.ExitLoop = 0;
}

void Wait(Runtime& rt) {
    if (rt.ArgWo.isEmpty()) {
        ReportError(rt, 36, kStyleInformation);
        return;
    }
    const double seconds = static_cast<float>(NumberOf(rt, rt.ArgWo));
    Clock& clock = TimeSource(rt);
    const double start = clock.SecondsOfDay();
    for (;;) {
        double elapsed = clock.SecondsOfDay() - start;
        if (elapsed < 0) elapsed += 24 * 60 * 60;  // across midnight
        if (elapsed >= seconds || rt.StopRequested) break;
        ProcessEvents(rt);
        clock.Sleep(10);
    }
}

void Rest(Runtime& rt) {
    ProcessEvents(rt);
}

void ChangeProperty(Runtime& rt) {
    if (ObjectSystem* objects = Objects(rt)) {
        objects->AssignProperty(rt, rt.ArgWo, rt.ArgHe);
        return;
    }
    const qsizetype no = rt.ArgWo.indexOf(u'の');
    ReportError(rt, 104, kStyleInformation, no >= 0 ? rt.ArgWo.left(no) : rt.ArgWo);
}

void End(Runtime& rt) {
    if (rt.ArgWo.isEmpty()) {
        rt.StopRequested = kTrue;
        rt.RunStatus = 1;
        return;
    }
    if (rt.ArgWo != QStringLiteral("ウィンドウズ")) return;
    if (!GuardedCommandAllowed(rt)) return;
    QString why;
    if (!EndDesktopSession(SessionEnd::Shutdown, rt.SessionEndAllowed != 0, why))
        ReportErrorText(rt, why, kStyleInformation);
}

void Standby(Runtime& rt) {
    Clock& clock = TimeSource(rt);
    while (!rt.StopRequested) {
        ProcessEvents(rt);
        clock.Sleep(20);
    }
}

// The line that is exactly the label: the first one in the program text.
int32_t LabelLine(Runtime& rt, const QString& label) {
    if (FastPaths()) return rt.Code->LabelLine(rt.ProgramText, label);
    const QString needle = QStringLiteral("\n") + label + QStringLiteral("\r");
    const QString text = QStringLiteral("\r\n") + rt.ProgramText;
    const qsizetype at = text.indexOf(needle);
    if (at < 0) return -1;
    return static_cast<int32_t>(QStringView(text).left(at + 1).count(u'\n') - 1);
}

void Jump(Runtime& rt) {
    if (FastPaths()) {
        // The statement of a jump in a loop hands over the same register text each time.
        if (const int32_t line = rt.Code->RememberedJump(rt.ProgramText, rt.ArgHe); line >= 0) {
            CurrentLineCounter(rt) = line;
            rt.LineJumped = kTrue;
            return;
        }
    }
    QString label = rt.ArgHe;
    if (!label.endsWith(u'：')) label += u'：';
    const int32_t line = label.size() > 1 ? LabelLine(rt, label) : -1;
    if (FastPaths()) rt.Code->RememberJump(rt.ArgHe, line);
    if (line < 0) {
        ReportError(rt, 29, kStyleStop, label);
        return;
    }
    CurrentLineCounter(rt) = line;
    rt.LineJumped = kTrue;
}

void Leave(Runtime& rt) {
    QString target = rt.ArgWo;
    if (target.isEmpty()) {
        QStringList from{QStringLiteral("から")};
        ExtractParticleArgs(rt, from);
        target = from[0];
    }
    if (target == QStringLiteral("もし"))
        rt.ExitIf = kTrue;
    else if (target == QStringLiteral("繰り返し"))
        rt.ExitLoop = kTrue;
    else
        rt.ExitProcedure = kTrue;
}

void Compute(Runtime& rt) {
    QString text = GetVariable(rt, rt.ArgWo);
    if (text == kNotFound) text = rt.ArgWo;
    rt.Response = Calculate(rt, text);
}

// 足せ and 引け work on 16-bit whole numbers; a value beyond them is refused rather
// than wrapped, so a count never silently turns negative.
void AddToVariable(Runtime& rt, int sign) {
    const double amount = rt.ArgWo.isEmpty() ? 1.0 : ToNumber(ValueOf(rt, rt.ArgWo));
    const QString current = GetVariable(rt, rt.ArgHe);
    const double base = current == kNotFound ? 0.0 : ToNumber(current);
    const double a = RoundHalfEven(base);
    const double b = RoundHalfEven(amount);
    const double result = a + sign * b;
    if (a < -32768 || a > 32767 || b < -32768 || b > 32767 || result < -32768 || result > 32767) {
        ReportError(rt, 31, kStyleExclamation);
        return;
    }
    SetVariable(rt, rt.ArgHe, QString::number(static_cast<int>(result)));
}

void Add(Runtime& rt) {
    AddToVariable(rt, 1);
}
void Subtract(Runtime& rt) {
    AddToVariable(rt, -1);
}

void Command(Runtime& rt) {
    const QString target = ToHalfWidth(rt.ArgHe);
    if (target == QStringLiteral("Vorn")) RunComnd(rt, ValueOf(rt, rt.ArgWo));
    // "MCI" command strings go to media playback, which handles them once it exists.
}

void KeepOpen(Runtime& rt) {
    rt.CancelClose = kTrue;
}

void Swap(Runtime& rt) {
    QStringList with{QStringLiteral("と")};
    ExtractParticleArgs(rt, with);
    const QString first = with[0];
    const QString second = rt.ArgWo;
    const QString a = ValueOf(rt, first);
    const QString b = ValueOf(rt, second);
    SetVariable(rt, first, b);
    SetVariable(rt, second, a);
}

}  // namespace

std::span<const HandlerEntry> ControlCommands() {
    return kControlCommands;
}

}  // namespace vorn
