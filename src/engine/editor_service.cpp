// The editor information service: a table of kind words, each with a small handler.

#include "engine/editor_service.h"

#include <QObject>
#include <cmath>
#include <optional>

#include "core/errors.h"
#include "core/objects.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "core/version.h"
#include "engine/caller_key.h"
#include "language/procedures.h"
#include "language/sentence.h"
#include "language/values.h"
#include "language/variables.h"
#include "language/table_values.h"

namespace vorn {

namespace {

using KindHandler = QVariant (*)(Runtime&, const QString&);

// Declared ahead because kKinds takes the addresses of these handlers before their definitions.
// Each needs the exact KindHandler signature, even where it ignores a parameter.
QVariant RunProcedure(Runtime&, const QString&);
QVariant Variable(Runtime&, const QString&);
QVariant Object(Runtime&, const QString&);
QVariant ObjectSetting(Runtime&, const QString&);
QVariant ShowErrorMessage(Runtime&, const QString&);
QVariant Colour(Runtime&, const QString&);
QVariant Arguments(Runtime&, const QString&);
QVariant ArgumentsAndWord(Runtime&, const QString&);
QVariant SplitAtNo(Runtime&, const QString&);
QVariant CommaList(Runtime&, const QString&);
QVariant CommandLine(Runtime&, const QString&);
QVariant ReplaceProgram(Runtime&, const QString&);
QVariant StopState(Runtime&, const QString&);
QVariant EventHandling(Runtime&, const QString&);
QVariant Version(Runtime&, const QString&);
QVariant Check(Runtime&, const QString&);
QVariant CheckNumber(Runtime&, const QString&);
QVariant HostErrorMessages(Runtime&, const QString&);

struct KindEntry {
    QStringView kind;
    KindHandler handler;
};

// GetSetInfo searches this table from the top and compares whole words exactly, so a kind word may
// stand here only once to be reachable. The ２ in 引数２ is the full-width digit; an ASCII 2 finds no
// entry.
const KindEntry kKinds[] = {
    {u"手順", RunProcedure},
    {u"変数", Variable},
    {u"オブジェクト", Object},
    {u"オブジェクトの設定", ObjectSetting},
    {u"エラー", ShowErrorMessage},
    {u"色", Colour},
    {u"引数", Arguments},
    {u"引数２", ArgumentsAndWord},
    {u"分割", SplitAtNo},
    {u"カンマ", CommaList},
    {u"コマンドライン", CommandLine},
    {u"プログラム", ReplaceProgram},
    {u"状態", StopState},
    {u"イベント処理", EventHandling},
    {u"バージョン", Version},
    {u"チェック", Check},
    {u"チェック番号", CheckNumber},
    {u"高度エラーメッセージ", HostErrorMessages},
};

const QString kCrLf = QStringLiteral("\r\n");

QVariant RunProcedure(Runtime& rt, const QString& content) {
    CallProcedure(rt, content);
    return {};
}

QVariant Variable(Runtime& rt, const QString& content) {
    return ValueOf(rt, content);
}

QVariant Object(Runtime& rt, const QString& content) {
    ObjectSystem* objects = Objects(rt);
    // A missing object system and an unknown name end the same way, in an invalid QVariant. The
    // variant otherwise carries a plain pointer: it neither owns the object nor keeps it alive.
    QObject* found = objects ? objects->FindObject(rt, content) : nullptr;
    if (!found) return {};
    return QVariant::fromValue(found);
}

QVariant ObjectSetting(Runtime& rt, const QString& content) {
    ObjectSystem* objects = Objects(rt);
    if (!objects) return {};
    return objects->ReadProperty(rt, content);
}

QVariant ShowErrorMessage(Runtime& rt, const QString& content) {
    // A number names a message of the dictionary; a number that is no message number
    // shows only the line suffix, as any unknown number does.
    const std::optional<double> number = ParseNumberText(content);
    // The bound keeps the rounded number inside the range of int: 2147483646.6 rounds to
    // 2147483647, which still fits. Text that is no number, and numbers beyond the bound, are
    // reported as text instead.
    if (number && std::fabs(*number) < 2147483647.0)
        ReportError(rt, static_cast<int>(std::lround(*number)), kStyleExclamation);
    else
        ReportErrorText(rt, content, kStyleExclamation);
    return {};
}

QVariant Colour(Runtime& rt, const QString& content) {
    return static_cast<qint32>(ColorValue(rt, content));
}

QVariant Arguments(Runtime& rt, const QString& content) {
    return ExtractParticleList(rt, content);
}

QVariant ArgumentsAndWord(Runtime& rt, const QString&) {
    const qsizetype no = rt.ArgWo.indexOf(u'の');
    // Cuts at the first の only: with ArgWo "AのBのC" the answer is "BのC", a tab and the command
    // word. Without a の the whole of ArgWo stands before the tab. The content sent by the editor
    // plays no part.
    return (no >= 0 ? rt.ArgWo.mid(no + 1) : rt.ArgWo) + u'\t' + rt.CommandWord;
}

QVariant SplitAtNo(Runtime&, const QString& content) {
    return SplitOutside(content, QStringLiteral("の"));
}

QVariant CommaList(Runtime& rt, const QString& content) {
    QString list = EvaluateList(rt, content);
    // The list's own commas become character 1 before unescaping, so a comma that unescaping
    // brings out of an item is not mistaken for a separator. Swapping the two steps would lose
    // that difference.
    list.replace(u',', QChar(1));
    return UnescapeSeparators(list);
}

QVariant CommandLine(Runtime& rt, const QString& content) {
    QString text = content;
    // For a quoted text the length passed is two less than the whole: "a b" with its quotes has 5
    // characters, and the 3 from position 1 are a b.
    if (text.startsWith(u'"')) text = text.mid(1, text.size() - 2);
    rt.CommandLineText = text;
    return {};
}

// Only the text and its lines: the pre-passes do not run, so statements of the new
// text find procedures by searching the text.
QVariant ReplaceProgram(Runtime& rt, const QString& content) {
    QString text = content;
    text.remove(u'\t');
    text.replace(u'\'', u'’');
    // The added line end makes the split give an empty last line: "A\r\nB" becomes the three lines
    // "A", "B" and "". Only the pair \r\n separates lines; a lone \n stays inside its line.
    text += kCrLf;
    QStringList lines = text.split(kCrLf);
    // Only a line that consists of おわり and nothing else is rewritten; one with spaces around it or
    // more text stays as it is.
    for (QString& line : lines)
        if (line == QStringLiteral("おわり")) line = QStringLiteral("終わり");
    // The text is rebuilt from the changed lines so that ProgramText and ProgramLines agree. It
    // must come before the move, which gives the list away.
    rt.ProgramText = lines.join(kCrLf);
    rt.ProgramLines = std::move(lines);
    // Goes up once per replacement, after text and lines are both in place, so a count noted
    // earlier no longer matches.
    ++rt.Epoch;
    return {};
}

QVariant StopState(Runtime& rt, const QString& content) {
    rt.StopRequested = TruthValue(content);
    return {};
}

// Kept for editors that send it; event processing is not the editor's to switch.
QVariant EventHandling(Runtime&, const QString&) {
    return {};
}

QVariant Version(Runtime&, const QString&) {
    return RuntimeVersion();
}

QVariant Check(Runtime&, const QString&) {
    return true;
}

QVariant CheckNumber(Runtime& rt, const QString& content) {
    // Written on either outcome, so a wrong number sent after a right one sets TrustedRun back to
    // kFalse.
    rt.TrustedRun = IsTodaysCallerKey(ToNumber(content)) ? kTrue : kFalse;
    return {};
}

QVariant HostErrorMessages(Runtime& rt, const QString& content) {
    rt.HostErrorDialog = TruthValue(content);
    return {};
}

// Names one per line, or each followed by its value, with escaped separators shown as
// what they stand for.
QString VariableListing(Runtime& rt, bool withValues) {
    // With values, a variable X holding 5 adds "◆X\r\n5\r\n"; without them it adds "X\r\n".
    // Unescaping waits until the whole listing is built, so it covers names and values alike.
    QString text;
    for (const QString& name : rt.VariableNames.Names()) {
        if (withValues) text += u'◆';
        text += name + kCrLf;
        if (withValues) text += GetVariable(rt, name) + kCrLf;
    }
    return UnescapeSeparators(text);
}

}  // namespace

QVariant GetSetInfo(Runtime& rt, const QString& kind, const QString& content) {
    for (const KindEntry& entry : kKinds) {
        if (entry.kind == kind) return entry.handler(rt, content);
    }
    return {};
}

QString GetForEditor(Runtime& rt, int16_t flag) {
    // Flag 2 has no listing of its own and gives the empty string like other unlisted flags.
    switch (flag) {
        case 1:
            return VariableListing(rt, true);
        case 3:
            return VariableListing(rt, false);
        default:
            return QString();
    }
}

int16_t TruthValue(const QString& text) {
    // Trimming comes first, so " TRUE " counts as true. Numbers are not rounded before the test:
    // "0.5" is true and "0.0" is false. The word "false" needs no case of its own, because it
    // falls through to the last return.
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) return kTrue;
    if (const std::optional<double> number = ParseNumberText(trimmed))
        return *number != 0 ? kTrue : kFalse;
    return kFalse;
}

}  // namespace vorn
