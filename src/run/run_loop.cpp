// A run: reset, preparation of the text, the two pre-passes, the walk of the main level
// and the end of run.

#include "run/run_loop.h"

#include <QDateTime>
#include <QDir>

#include "core/dictionaries.h"
#include "core/errors.h"
#include "core/objects.h"
#include "core/program.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "core/width.h"
#include "platform/user_interface.h"
#include "run/executor.h"
#include "run/statement_runner.h"

namespace vorn {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kProcedureHead = QStringLiteral("手順は");
const QString kProcedureHeadSpaced = QStringLiteral("手順は　");
const QString kProcedureEnd = QStringLiteral("終わり");
const QString kIfBlockEnd = QStringLiteral("もし終わり");

// The もし depth of every line, kept as the language's table of texts and as numbers for
// the Program.
std::vector<int32_t> DepthAndCommentPrepass(Runtime& rt) {
    rt.IfDepth = QStringList();
    rt.IfDepth.reserve(rt.ProgramLines.size());
    std::vector<int32_t> depths;
    depths.reserve(static_cast<size_t>(rt.ProgramLines.size()));
    int32_t depth = 0;
    for (QString& line : rt.ProgramLines) {
        qsizetype at = FindOutside(line, QStringLiteral("’"));
        if (at < 0) at = FindOutside(line, QStringLiteral("'"));
        if (at >= 0) line.truncate(at);

        const QString t = Trim(line);
        depths.push_back(depth);
        if (t.startsWith(QStringLiteral("もし")) && t != kIfBlockEnd &&
            t.endsWith(QStringLiteral("なら")))
            ++depth;
        else if (t == kIfBlockEnd && depth > 0)
            --depth;
        rt.IfDepth.append(QString::number(depths.back()));
    }
    return depths;
}

// Reports, at its own line, a procedure whose body runs into the next head or the end
// of the program: its body would run every line after it.
void ReportMissingProcedureEnd(Runtime& rt, qsizetype head, const QString& name) {
    rt.LineCounter[0] = static_cast<int32_t>(head);
    ReportErrorText(rt, QStringLiteral("手順「%1」の「終わり」がありません。"), kStyleExclamation,
                    name);
    rt.LineCounter[0] = 0;
}

void ProcedurePrepass(Runtime& rt) {
    struct Head {
        qsizetype line;
        QString name;
    };
    std::vector<Head> open;  // heads whose 終わり has not come yet
    std::vector<Head> unclosed;
    for (qsizetype i = 0; i < rt.ProgramLines.size(); ++i) {
        QString& line = rt.ProgramLines[i];
        line = Trim(line);
        if (line == kProcedureEnd) {
            open.clear();
            continue;
        }
        if (!line.startsWith(kProcedureHead)) continue;
        unclosed.insert(unclosed.end(), open.begin(), open.end());
        open.clear();
        if (!line.startsWith(kProcedureHeadSpaced)) continue;
        QString name = line.mid(4);
        const qsizetype paren = name.indexOf(u'（');
        if (paren >= 0) {
            QString parameters = name.mid(paren);
            if (parameters.startsWith(u'（') && parameters.endsWith(u'）'))
                parameters = parameters.mid(1, parameters.size() - 2);
            name.truncate(paren);
            rt.KeyedCaches.Text[kTextProcedureParams].Put(name, parameters);
        }
        // Line numbers are 32-bit: a procedure after line 32767 is found like any other.
        rt.KeyedCaches.ProcedureStarts.Put(ToFullWidth(name), static_cast<int32_t>(i + 1));
        open.push_back({i, name});
    }
    unclosed.insert(unclosed.end(), open.begin(), open.end());
    for (const Head& head : unclosed) {
        if (rt.StopRequested) break;
        ReportMissingProcedureEnd(rt, head.line, head.name);
    }
}

void Walk(Runtime& rt) {
    const qsizetype last = rt.ProgramLines.size() - 1;
    bool mainLevel = true;
    qsizetype c = 0;
    while (c <= last && c < rt.ProgramLines.size()) {
        rt.LineCounter[0] = static_cast<int32_t>(c);
        // The node stays where it is while its statement runs (nodes never move).
        ProgramNode& line = ProgramLine(rt, c);
        if (line.opensProcedure) mainLevel = false;
        // Read before the statement runs: it may replace the line (the editor, 宣言).
        const bool closesProcedure = line.closesProcedure;
        if (mainLevel && !line.label) RunLine(rt, line);
        // The walk always continues from the counter, so a jump's flag is spent here.
        rt.LineJumped = 0;
        if (closesProcedure) mainLevel = true;
        c = static_cast<qsizetype>(rt.LineCounter[0]) + 1;
        if (rt.StopRequested) break;
    }
}

void EndOfRun(Runtime& rt) {
    if (ObjectSystem* objects = Objects(rt)) objects->EndOfRun(rt);
    // Sounds stop here once media playback exists.
    rt.StopRequested = kTrue;
}

}  // namespace

void RunReset(Runtime& rt) {
    rt.TitleText = QStringLiteral("Vornelia");
    if (rt.Ui) rt.Ui->SetApplicationTitle(rt.TitleText);
    ResetSettingValues(rt.Settings);
    rt.ErrorMode = ErrorModeValue::Display;
    EnsureObjects(rt);
    if (ObjectSystem* objects = Objects(rt)) objects->Reset(rt);
    ResetCaches(rt);
    rt.Parameters = std::make_shared<ParameterTable>();
    rt.Variables.Clear();
    rt.VariableNames.Clear();
    rt.LineCounter[0] = rt.LineCounter[1] = 0;
    rt.Random.seed(static_cast<std::mt19937::result_type>(QDateTime::currentMSecsSinceEpoch()));
    rt.StopRequested = 0;
    rt.RunStatus = 0;
}

void PrepareProgram(Runtime& rt, QString text) {
    text.remove(u'\t');
    text += kCrLf;
    QStringList lines = text.split(kCrLf);
    for (QString& line : lines)
        if (line == QStringLiteral("おわり")) line = kProcedureEnd;
    rt.ProgramText = lines.join(kCrLf);
    rt.ProgramLines = lines;
    rt.Code->Prepare(rt.ProgramText, lines, DepthAndCommentPrepass(rt));
    ProcedurePrepass(rt);
    // A run that keeps the state keeps the caches too: the new procedures are new names.
    ++rt.Epoch;
}

void RunProgram(Runtime& rt, const QString& text, const QString& programPath, bool keepState) {
    if (!programPath.isEmpty()) {
        rt.ProgramPath = programPath;
        // Both separators count: programs written for Windows name folders with "\".
        const qsizetype cut =
            std::max(programPath.lastIndexOf(u'\\'), programPath.lastIndexOf(u'/'));
        if (cut >= 0) QDir::setCurrent(programPath.left(cut + 1));
    }
    ConnectErrorProcedure(rt);
    if (!keepState) RunReset(rt);
    if (rt.Ui) rt.Ui->ProcessEvents();
    const int16_t stopBefore = rt.StopRequested;
    PrepareProgram(rt, text);
    // A report of the preparation that the user answered with Cancel ends the run.
    if (!(rt.StopRequested && !stopBefore)) Walk(rt);
    EndOfRun(rt);
}

}  // namespace vorn
