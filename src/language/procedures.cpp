// User procedures: the one runner for calls from statements, expressions, events and
// the error routine.

#include "language/procedures.h"

#include "language/procedure_lookup.h"

#include "core/dictionaries.h"
#include "core/errors.h"
#include "run/executor.h"
#include "core/runtime.h"
#include "core/statement_cache.h"
#include "run/statement_runner.h"
#include "core/text_helpers.h"
#include "language/sentence.h"
#include "language/values.h"
#include "language/variables.h"
#include "core/width.h"

namespace vorn {

namespace {

// Procedure calls nested deeper than this are runaway recursion: the run ends with a
// message instead of exhausting the stack.
constexpr int kMaxProcedureDepth = 2000;

const QString kHeadPrefix = QStringLiteral("\n手順は　");

// The first body line of the procedure, or -1 when the name is no procedure.
int32_t FirstBodyLine(Runtime& rt, const QString& name) {
    auto& starts = rt.KeyedCaches.ProcedureStarts;
    const int32_t cached = starts.Get(name, 0);
    if (cached != 0) return cached;
    // The pre-pass files heads under their full-width names; a head on the first line
    // has no line break before it for the text search to find.
    const int32_t wide = starts.Get(ToFullWidth(name), 0);
    if (wide > 0) return wide;

    // Lines added after the pre-pass (宣言, the editor) are found in the text.
    qsizetype at = rt.ProgramText.indexOf(kHeadPrefix + name + QStringLiteral("\r\n"));
    if (at < 0)
        at = rt.ProgramText.indexOf(kHeadPrefix + ToFullWidth(name) + QStringLiteral("\r\n"));
    if (at < 0) {
        starts.Put(name, -1);
        return -1;
    }
    const auto start =
        static_cast<int32_t>(QStringView(rt.ProgramText).left(at + 1).count(u'\n') + 1);
    starts.Put(name, start);
    return start;
}

// Fills Parameters from the particles of the statement being executed.
void BindDeclaredParameters(Runtime& rt, const QString& parameterList) {
    QString list = parameterList;
    list.replace(u'、', u',').replace(u'，', u',');
    const QStringList items = list.split(u',');

    rt.Parameters = std::make_shared<ParameterTable>();
    QStringList names;
    QStringList particles;
    for (const QString& item : items) {
        const qsizetype close = item.indexOf(u'］');
        if (close < 0)
            ReportErrorText(rt, QStringLiteral("引数指定に間違いがあります"), kStyleExclamation);
        const qsizetype open = item.indexOf(u'［');
        names.append(close < 0 ? QString() : item.mid(open + 1, close - open - 1));
        particles.append(close < 0 ? Trim(item) : Trim(item.mid(close + 1)));
    }
    const QStringList arguments = ExtractParticleList(rt, particles.join(u'\t')).split(u'\t');
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The value goes to the table that is current before it is evaluated; a call in
        // the argument replaces the table, so this one is held until the value is in.
        const std::shared_ptr<ParameterTable> table = rt.Parameters;
        table->Put(ToFullWidth(names[i]), ValueOf(rt, arguments.value(i)));
    }
}

void RunBody(Runtime& rt, int32_t first) {
    int32_t line = first;
    while (line < rt.ProgramLines.size() && !rt.StopRequested && !rt.ExitProcedure) {
        // The node stays where it is while the statement runs (nodes never move).
        ProgramNode& node = ProgramLine(rt, line);
        if (node.kind == LineKind::ProcedureEnd) break;
        rt.LineCounter[1] = line;
        RunLine(rt, node);
        if (rt.LineJumped) {
            rt.LineJumped = 0;
            line = rt.LineCounter[1] + 1;
        } else {
            ++line;
        }
    }
}

}  // namespace

namespace {

// The call once the body is known: parameters, the command-form argument, the body.
bool Call(Runtime& rt, const QString& name, int32_t first, const QString* parameterList,
          QObject* object, bool fromStatement) {
    if (rt.ProcedureDepth >= kMaxProcedureDepth) {
        ReportErrorText(
            rt,
            QStringLiteral("手順「%1」の呼び出しが深すぎます。{ch}"
                           "手順が自分自身を限りなく呼び出していないか確認してください。"),
            kStyleStop, name);
        rt.StopRequested = kTrue;
        rt.RunStatus = 1;
        return true;
    }

    // A window object whose event runs this becomes the current window once windows exist.
    if (parameterList) {
        // A copy: binding evaluates arguments, which may change the cache it lives in.
        const QString list = *parameterList;
        BindDeclaredParameters(rt, list);
    }

    // Only a statement call has a を-argument of its own: in an expression the registers
    // still hold whatever the last statement of an earlier call left there.
    const bool commandArgument = fromStatement && name == rt.CommandWord && !rt.ArgWo.isEmpty();
    QString savedResult;
    if (commandArgument) {
        savedResult = GetVariable(rt, name);
        SetVariable(rt, name, EvaluateList(rt, rt.ArgWo));
    }

    const QPointer<QObject> savedEventObject = rt.EventObject;
    const QPointer<QObject> savedLastObject = rt.LastObject;
    const int32_t savedLine = rt.LineCounter[1];
    rt.EventObject = object;

    ++rt.ProcedureDepth;
    RunBody(rt, first);
    --rt.ProcedureDepth;

    rt.ExitProcedure = 0;
    if (!rt.StopRequested) rt.LineCounter[1] = savedLine;
    if (commandArgument) {
        if (savedResult == kNotFound)
            RemoveVariable(rt, name);
        else
            SetVariable(rt, name, savedResult);
    }
    rt.EventObject = savedEventObject;
    rt.LastObject = savedLastObject;
    return true;
}

}  // namespace

bool CallProcedure(Runtime& rt, const QString& calledName, QObject* object, bool fromStatement) {
    // A copy: the name often is a register (CommandWord) that the call overwrites.
    const QString name = calledName;
    if (name.isEmpty()) return false;
    const int32_t first = FirstBodyLine(rt, name);
    if (first < 0) return false;
    const QString* parameterList = rt.KeyedCaches.Text[kTextProcedureParams].Find(name);
    return Call(rt, name, first, parameterList, object, fromStatement);
}

bool CallProcedure(Runtime& rt, const QString& name, ProcedureLookup& lookup) {
    if (name.isEmpty()) return false;
    if (!FastPaths()) return CallProcedure(rt, name, nullptr, false);
    if (lookup.epoch != rt.Epoch) {
        // Both answers come from these two tables alone once the name has been looked up
        // (a name found by the search of the text is filed in the start table), so
        // with both unchanged they are the same again.
        lookup.first = FirstBodyLine(rt, name);
        lookup.parameterList = rt.KeyedCaches.Text[kTextProcedureParams].Find(name);
        lookup.epoch = rt.Epoch;
    }
    if (lookup.first < 0) return false;
    return Call(rt, name, lookup.first, lookup.parameterList, nullptr, false);
}

QString GetParameter(Runtime& rt, const QString& name) {
    return GetKeyedWide(rt.Parameters.get(), name);
}

}  // namespace vorn
