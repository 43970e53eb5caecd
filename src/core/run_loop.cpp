// A run: reset, preparation of the text, the two pre-passes, the walk of the main level
// and the end of run.

#include "core/run_loop.h"

#include <QDateTime>
#include <QDir>

#include "core/dictionaries.h"
#include "core/errors.h"
#include "core/executor.h"
#include "core/objects.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "language/width.h"
#include "platform/user_interface.h"

namespace vorn {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kProcedureHead = QStringLiteral("手順は");
const QString kProcedureHeadSpaced = QStringLiteral("手順は　");
const QString kProcedureEnd = QStringLiteral("終わり");
const QString kIfBlockEnd = QStringLiteral("もし終わり");

void DepthAndCommentPrepass(Runtime& rt) {
    rt.IfDepth = QStringList();
    rt.IfDepth.reserve(rt.ProgramLines.size());
    int depth = 0;
    for (QString& line : rt.ProgramLines) {
        qsizetype at = FindOutside(line, QStringLiteral("’"));
        // The half-width mark is looked for only when the full-width one was not found.
        if (at < 0) at = FindOutside(line, QStringLiteral("'"));
        if (at >= 0) line.truncate(at);

        const QString t = Trim(line);
        // Only a line ending in なら opens a block; a もし with its statement on the same line leaves
        // the depth alone.
        if (t.startsWith(QStringLiteral("もし")) && t != kIfBlockEnd && t.endsWith(QStringLiteral("なら"))) {
            rt.IfDepth.append(QString::number(depth));
            ++depth;
        } else if (t == kIfBlockEnd) {
            rt.IfDepth.append(QString::number(depth));
            // A surplus もし終わり leaves the depth at 0 instead of taking it below.
            if (depth > 0) --depth;
        } else {
            rt.IfDepth.append(QString::number(depth));
        }
    }
}

// Trims every line in place and registers the procedure heads. It runs after the comment cut, so a
// comment behind a head does not end up in the name.
void ProcedurePrepass(Runtime& rt) {
    QString failure;
    for (qsizetype i = 0; i < rt.ProgramLines.size(); ++i) {
        QString& line = rt.ProgramLines[i];
        line = Trim(line);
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
        // A head at index 32766 is stored as 32767, the largest start that fits. Later ones are
        // skipped, and only one report follows after the loop.
        if (i + 1 > 32767) {
            // The start table holds 16-bit lines; later heads cannot be registered.
            if (failure.isEmpty()) failure = QStringLiteral("オーバーフローしました。");
            continue;
        }
        // The stored start is the head's line counted from one, which is also the index of the
        // first body line.
        rt.KeyedCaches.Int16[kInt16ProcedureStarts].Put(ToFullWidth(name), static_cast<int16_t>(i + 1));
    }
    if (!failure.isEmpty()) ReportErrorText(rt, failure, kStyleStop);
}

// Runs the lines outside procedures. A head switches mainLevel off before its line could run, and
// the closing line switches it back on only after its own turn, so neither is executed. Label
// lines are passed over as well.
void Walk(Runtime& rt) {
    const qsizetype last = rt.ProgramLines.size() - 1;
    bool mainLevel = true;
    qsizetype c = 0;
    while (c <= last) {
        // Set before the statement runs, because the statement may change it to jump and error
        // reports can ask for the current line.
        rt.LineCounter[0] = static_cast<int32_t>(c);
        // Copied: a statement may replace ProgramLines (the editor service, 宣言).
        const QString line = rt.ProgramLines.value(c);
        const QStringView head = QStringView(line).left(3);
        if (head == kProcedureHead) mainLevel = false;
        if (mainLevel && !line.endsWith(u'：')) RunComnd(rt, line);
        // The walk always continues from the counter, so a jump's flag is spent here.
        rt.LineJumped = 0;
        if (head == kProcedureEnd) mainLevel = true;
        c = static_cast<qsizetype>(rt.LineCounter[0]) + 1;
        // Tested after the step, so a statement that asks for a stop still finishes first.
        if (rt.StopRequested) break;
    }
}

void EndOfRun(Runtime& rt) {
    if (ObjectSystem* objects = Objects()) objects->EndOfRun(rt);
    // Sounds stop here once media playback exists.
    rt.StopRequested = kTrue;
}

}  // namespace

void RunReset(Runtime& rt) {
    rt.TitleText = QStringLiteral("Vornelia");
    if (rt.Ui) rt.Ui->SetApplicationTitle(rt.TitleText);
    rt.ErrorMode = ErrorModeValue::Display;
    if (ObjectSystem* objects = Objects()) objects->Reset(rt);
    ResetCaches(rt);
    // A new table instead of a cleared one, so whoever still shares the old one keeps its
    // contents.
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
    // The added break gives the list a final empty line, and every line of the program is followed
    // by a break in ProgramText.
    text += kCrLf;
    QStringList lines = text.split(kCrLf);
    for (QString& line : lines)
        if (line == QStringLiteral("おわり")) line = kProcedureEnd;
    // Joined before the pre-passes, so ProgramText keeps the comments and outer spaces that
    // ProgramLines lose.
    rt.ProgramText = lines.join(kCrLf);
    rt.ProgramLines = std::move(lines);
    DepthAndCommentPrepass(rt);
    ProcedurePrepass(rt);
}

void RunProgram(Runtime& rt, const QString& text, const QString& programPath, bool keepState) {
    if (!programPath.isEmpty()) {
        rt.ProgramPath = programPath;
        // Both separators count: programs written for Windows name folders with "\".
        const qsizetype cut = std::max(programPath.lastIndexOf(u'\\'), programPath.lastIndexOf(u'/'));
        // The separator is kept, so "C:\a.txt" gives the root "C:\" and not "C:". A path without a
        // separator leaves the current folder as it is.
        if (cut >= 0) QDir::setCurrent(programPath.left(cut + 1));
    }
    if (!keepState) RunReset(rt);
    if (rt.Ui) rt.Ui->ProcessEvents();
    PrepareProgram(rt, text);
    Walk(rt);
    EndOfRun(rt);
}

}  // namespace vorn
