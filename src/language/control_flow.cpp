// Loops, jumps, waits and the small arithmetic commands on variables.

#include <QElapsedTimer>
#include <cmath>
#include <vector>

#include "core/command_dispatch.h"
#include "core/errors.h"
#include "core/executor.h"
#include "core/objects.h"
#include "core/program.h"
#include "core/runtime.h"
#include "core/statement_cache.h"
#include "core/statement_runner.h"
#include "core/text_helpers.h"
#include "core/text_pool.h"
#include "language/sentence.h"
#include "language/values.h"
#include "language/variables.h"
#include "language/width.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/user_interface.h"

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

int32_t ToInt32(double v) {
    const double r = RoundHalfEven(v);
    if (!(r >= -2147483648.0)) return INT32_MIN;
    if (r > 2147483647.0) return INT32_MAX;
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

bool IsClosingLine(const QString& line) {
    return line.contains(QStringLiteral("繰り返")) && line.contains(QStringLiteral("終わり"));
}

// A line that opens a block loop of its own. Only needed to skip nested loops whole
// while a loop is being left; running lines finds nested ends by itself.
bool OpensBlockLoop(const QString& line) {
    return (line.contains(QStringLiteral("繰り返")) || line.contains(QStringLiteral("くりかえ"))) &&
           !line.contains(QStringLiteral("終わり")) && !line.contains(u'「') &&
           !line.contains(QStringLiteral("ぬける")) && !line.contains(QStringLiteral("抜ける"));
}

// The counter variable of a loop. Its look-ups are remembered, and a whole number is
// stored as a number, its text written only when something reads it.
struct LoopCounter {
    QString name;  // empty: no counter variable
    int32_t end = -1;
    AssignTarget target;
    VariableRef read;

    void Name(Runtime& rt, const QString& counterName) {
        name = counterName;
        target = PlanAssignTarget(rt, counterName);
    }
    // ToNumber (GetVariable (name)); an entry reading as "{no}" gives 0 either way.
    double Value(Runtime& rt) {
        if (const VariableEntry* entry = DirectVariable(rt, name, read))
            return VariableNumber(*entry);
        return ToNumber(GetVariable(rt, name));
    }
    // SetVariable (name, the number's text, or 0 when it has none).
    void Store(Runtime& rt, double v) { AssignNumber(rt, target, v, QStringLiteral("0")); }

    // Remembers v, stores v + 1, and tells whether v was the end value.
    bool AdvanceAndReachedEnd(Runtime& rt) {
        const double v = Advance(rt);
        return v == end;
    }
    void Increment(Runtime& rt) { Advance(rt); }

  private:
    // Stores the value plus 1 and gives the value. A counter that is a variable holding
    // a whole number is read and written in its entry.
    double Advance(Runtime& rt) {
        if (!target.element) {
            if (VariableEntry* entry = DirectVariable(rt, name, target.ref)) {
                const double v = VariableNumber(*entry);
                if (IsExactWholeNumber(v + 1)) {
                    entry->SetWholeNumber(v + 1);
                    return v;
                }
            }
        }
        const double v = Value(rt);
        Store(rt, v + 1);
        return v;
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
        const QString line = Trim(rt.ProgramLines[n]);
        if (line == QStringLiteral("終わり")) break;
        if (IsClosingLine(line)) {
            if (nested == 0) break;
            --nested;
        } else if (OpensBlockLoop(line)) {
            ++nested;
        }
    }
    return n;
}

void RunOneLineLoop(Runtime& rt, const QString& body, bool forever, int32_t count,
                    LoopCounter& counter) {
    StatementSlot statement;
    if (forever) {
        for (;;) {
            RunComnd(rt, body, statement);
            ProcessEvents(rt);
            if (LoopExit(rt)) break;
            if (!counter.name.isEmpty() && counter.AdvanceAndReachedEnd(rt)) break;
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        RunComnd(rt, body, statement);
        if (LoopExit(rt)) break;
        if (!counter.name.isEmpty()) counter.Increment(rt);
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

void RunBlockLoop(Runtime& rt, bool forever, int32_t count, LoopCounter& counter) {
    const qsizetype first = CurrentLineCounter(rt) + 1;
    qsizetype n = first;
    PassEnd end = PassEnd::ClosingLine;
    if (forever) {
        for (;;) {
            end = RunPass(rt, first, n);
            if (LoopExit(rt) || end != PassEnd::ClosingLine) break;
            ProcessEvents(rt);
            if (!counter.name.isEmpty() && counter.AdvanceAndReachedEnd(rt)) break;
        }
    } else if (count < 1) {
        n = FindClosingLine(rt, first);
        if (n >= rt.ProgramLines.size() || Trim(rt.ProgramLines[n]) == QStringLiteral("終わり"))
            end = PassEnd::ProcedureEnd;
    } else {
        for (int32_t i = 0; i < count; ++i) {
            end = RunPass(rt, first, n);
            if (LoopExit(rt) || end != PassEnd::ClosingLine) break;
            if (!counter.name.isEmpty()) counter.Increment(rt);
        }
    }
    if (end == PassEnd::ProcedureEnd && !rt.StopRequested) {
        ReportMissingLoopEnd(rt, first - 1);
        // Inside a procedure the body runner must meet its 終わり itself, or it would go
        // on with the lines after the procedure.
        if (rt.LineCounter[1] != 0 && n < rt.ProgramLines.size()) --n;
    }
    if (!rt.StopRequested) {
        CurrentLineCounter(rt) = static_cast<int32_t>(n);
        rt.LineJumped = kTrue;
    }
}

void Loop(Runtime& rt) {
    rt.ExitProcedure = 0;
    rt.ExitLoop = 0;
    QStringList particles{QStringLiteral("回"), QStringLiteral("に"), QStringLiteral("まで"),
                          QStringLiteral("から")};
    ExtractParticleArgs(rt, particles);
    // The registers keep these texts while the body runs, and every procedure called
    // from an expression there saves and puts them back: from the pool that costs no
    // reference counts.
    rt.MarkedSentence = PooledText(rt.MarkedSentence);
    rt.ArgWo = PooledText(rt.ArgWo);
    rt.ArgHe = PooledText(rt.ArgHe);
    const QString& times = particles[0];
    const QString& untilValue = particles[2];
    const QString& fromValue = particles[3];
    const QString body = rt.ArgWo;
    QString counterName = rt.ArgHe;
    const QString forever = QStringLiteral("永遠");

    const int32_t count = times.isEmpty() ? 0 : ToInt32(NumberOf(rt, times));
    bool isForever = particles[1] == forever;
    if (!isForever && counterName == forever) {
        isForever = true;
        counterName.clear();
    }
    if (!isForever && !rt.MarkedSentence.startsWith(forever) && times.isEmpty() &&
        untilValue.isEmpty()) {
        ReportError(rt, 35, kStyleInformation);
        return;
    }
    if (!isForever) isForever = rt.MarkedSentence.startsWith(forever);

    LoopCounter counter;
    if (!untilValue.isEmpty()) {
        counter.end = ToInt32(NumberOf(rt, untilValue));
        isForever = true;
    }
    if (!counterName.isEmpty()) {
        counter.Name(rt, counterName);
        const double start =
            fromValue.isEmpty() ? NumberOf(rt, counterName) : NumberOf(rt, fromValue);
        counter.Store(rt, start);
    }

    if (!body.isEmpty()) {
        const qsizetype open = body.indexOf(u'「');
        const qsizetype close = body.lastIndexOf(u'」');
        if (open < 0 || close < open) {
            ReportError(rt, 22, kStyleInformation);
            return;
        }
        RunOneLineLoop(rt, body.mid(open + 1, close - open - 1), isForever, count, counter);
    } else {
        RunBlockLoop(rt, isForever, count, counter);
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
    if (ObjectSystem* objects = Objects()) {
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
    if (!EndDesktopSession(SessionEnd::Shutdown, why)) ReportErrorText(rt, why, kStyleInformation);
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
    QString label = rt.ArgHe;
    if (!label.endsWith(u'：')) label += u'：';
    const int32_t line = label.size() > 1 ? LabelLine(rt, label) : -1;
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
