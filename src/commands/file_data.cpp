// Texts to and from files: 保存, 追加保存, 開け (a document with its program) and
// 辞書保存 (a key in a dictionary variable).

#include "core/errors.h"
#include "core/objects.h"
#include "core/runtime.h"
#include "core/text_formats.h"
#include "core/text_helpers.h"
#include "core/text_limits.h"
#include "functions/function_args.h"
#include "language/sentence.h"
#include "language/values.h"
#include "language/variables.h"
#include "platform/encoding.h"
#include "platform/file_store.h"
#include "platform/jis_text.h"
#include "platform/process.h"
#include "platform/special_folders.h"
#include "run/command_dispatch.h"

namespace vorn {

namespace {

void Save(Runtime& rt);
void AppendSave(Runtime& rt);
void OpenDocumentCommand(Runtime& rt);
void DictionarySave(Runtime& rt);

const HandlerEntry kFileDataCommands[] = {
    {13, Save},                 // 保存
    {14, AppendSave},           // 追加保存
    {16, OpenDocumentCommand},  // 開け, 開
    {30, DictionarySave},       // 辞書保存
};

const QString kLineBreak = QStringLiteral("\r\n");

bool IsCsvName(const QString& file) {
    return file.right(4).toLower() == QStringLiteral(".csv");
}

// A failure of 保存 or 追加保存: a name no file can have is message 202 with the name,
// anything else message 203 with what went wrong and where.
void ReportSaveFailure(Runtime& rt, const QString& file, const FileOutcome& outcome) {
    if (outcome.ok()) return;
    rt.PendingFailure = outcome.errorNumber;
    if (outcome.failure == FileFailure::BadName) {
        ReportError(rt, 202, kStyleStop, file);
    } else {
        ReportError(rt, 203, kStyleStop, outcome.description);
    }
}

// Pictures are saved by the graphics system, which is not part of this runtime yet. Only
// the objects that hold a picture are pictures here: a button or a text box named in
// front of を is saved as its value.
bool ReportsPictureObject(Runtime& rt) {
    ObjectSystem* objects = Objects(rt);
    if (!objects || !objects->HoldsPicture(rt, rt.ArgWo)) return false;
    ReportErrorText(rt, QStringLiteral("絵を保存する命令はまだ使えません。{ch}%1"), kStyleStop,
                    rt.ArgWo);
    return true;
}

void Save(Runtime& rt) {
    if (!GuardedCommandAllowed(rt)) return;
    QStringList slots{QStringLiteral("で")};
    ExtractParticleArgs(rt, slots);
    const QString encoding = Trim(slots[0]);
    const QString file = ValueOf(rt, rt.ArgHe);
    if (ReportsPictureObject(rt)) return;

    QString text = ValueOf(rt, rt.ArgWo);
    if (IsCsvName(file)) text = CsvEncode(text);
    if (encoding.isEmpty()) {
        ReportSaveFailure(rt, file, SaveWholeFile(file, EncodeDataText(text + kLineBreak)));
    } else if (encoding == QStringLiteral("ＥＵＣ") || encoding == QStringLiteral("ＪＩＳ")) {
        const JisForm form = encoding == QStringLiteral("ＥＵＣ") ? JisForm::Euc : JisForm::Jis;
        ReportSaveFailure(rt, file, SaveWholeFile(file, EncodeJisForm(text, form)));
    }
}

// A line added at the end goes in the encoding the file has: UTF-8 after a BOM stays
// UTF-8, any other text stays CP932; an empty file takes what the text needs.
QByteArray AppendedBytes(const QString& file, const QString& line) {
    const QByteArray head = ReadFileHead(file, 3);
    if (head.isEmpty()) return EncodeDataText(line);
    return StartsWithUtf8Bom(head) ? line.toUtf8() : EncodeCp932(line);
}

// 「text」を「file」の「N」行目へ追加保存: line N replaced, or one new line at the end.
void ReplaceLine(Runtime& rt, const QString& text, qsizetype of) {
    const QString file = ValueOf(rt, rt.ArgHe.left(of));
    const QString lineText = DropLast(rt.ArgHe.mid(of + 1), 2);
    const std::optional<int32_t> number = Int32Value(ValueOf(rt, lineText));
    const QString line = IsCsvName(file) ? UnescapeSeparators(text) : text;

    const FileContents contents = ReadWholeFile(file, kMaxTextFileBytes);
    if (contents.failure == FileFailure::TooLarge) ThrowTextTooLong();
    if (contents.failure == FileFailure::NotFound) {
        // Nothing to replace: the file is made, empty but for its line break.
        const FileOutcome made = SaveWholeFile(file, kLineBreak.toLatin1());
        ReportSaveFailure(rt, file, made.ok() ? static_cast<const FileOutcome&>(contents) : made);
        return;
    }
    if (!contents.ok()) {
        ReportSaveFailure(rt, file, contents);
        return;
    }
    if (!number || *number < 1) {
        rt.PendingFailure = 9;
        ReportError(rt, 203, kStyleStop,
                    QStringLiteral("行の番号は１から数えます（%1）：%2").arg(lineText, file));
        return;
    }
    QStringList lines = DecodeDataText(contents.bytes).split(kLineBreak);
    const qsizetype index = *number - 1;
    if (lines.size() - 1 < index) {
        lines.back() += kLineBreak + line;
    } else {
        lines[index] = line;
    }
    const QString joined = lines.join(kLineBreak) + kLineBreak;
    const bool utf8 = StartsWithUtf8Bom(contents.bytes) || !FitsCp932(joined);
    ReportSaveFailure(rt, file, SaveWholeFile(file, EncodeDataTextAs(joined, utf8)));
}

void AppendSave(Runtime& rt) {
    if (!GuardedCommandAllowed(rt)) return;
    const QString text = ValueOf(rt, rt.ArgWo);
    const qsizetype of = FindOutside(rt.ArgHe, QStringLiteral("の"), 1);
    if (of >= 0 && rt.ArgHe.mid(of + 1).contains(QStringLiteral("行目"))) {
        ReplaceLine(rt, text, of);
        return;
    }
    const QString file = ValueOf(rt, rt.ArgHe);
    const QString line = (IsCsvName(file) ? UnescapeSeparators(text) : text) + kLineBreak;
    ReportSaveFailure(rt, file, AppendToFile(file, AppendedBytes(file, line)));
}

// A name the desktop does not find is tried once more in the current folder, unless it
// starts with a drive.
void OpenDocumentCommand(Runtime& rt) {
    if (!GuardedCommandAllowed(rt)) return;
    const QString name = ValueOf(rt, rt.ArgWo);
    const QString current = SpecialFolderPath(SpecialFolder::Current);
    OpenOutcome outcome = OpenDocument(name, current);
    if (outcome == OpenOutcome::NotFound && !(name.size() >= 2 && name[1] == u':'))
        outcome = OpenDocument(current + name, current);
    if (outcome == OpenOutcome::NotFound) ReportError(rt, 201, kStyleStop, name);
}

// 「value」を「variable」の「key」へ辞書保存, or 「value」を「key」へ辞書保存 into the
// dictionary the 辞書 setting named.
void DictionarySave(Runtime& rt) {
    const QString& target = rt.ArgHe;
    QString variable = rt.DefaultDictionary;
    QString keyText = target;
    const qsizetype of = target.indexOf(u'の');
    if (of >= 0 && !InBrackets(target, of, kAllOpeners, kAllClosers)) {
        // 「辞書」の… names the variable 辞書 as well as 辞書の… does.
        variable = StripPair(Trim(target.left(of)), u'「', u'」');
        keyText = target.mid(of + 1);
    }
    if (variable.isEmpty() || (keyText.isEmpty() && rt.DefaultDictionary.isEmpty())) {
        ReportError(rt, 203, kStyleExclamation);
        return;
    }
    QString dictionary = GetVariable(rt, variable);
    if (dictionary == kNotFound) dictionary.clear();
    const QString value = ValueOf(rt, rt.ArgWo);
    const QString key = ValueOf(rt, keyText);
    SetVariable(rt, variable, DictStore(dictionary, key, value));
}

}  // namespace

std::span<const HandlerEntry> FileDataCommands() {
    return kFileDataCommands;
}

}  // namespace vorn
