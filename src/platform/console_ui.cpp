#include "platform/console_ui.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/button_sets.h"

namespace vorn {

namespace {

struct NamedAnswer {
    const char16_t* name;
    int answer;
};

// Compared after folding full-width forms and letter case.
constexpr std::array<NamedAnswer, 13> kAnswerNames = {{
    {u"はい", kAnswerYes},
    {u"いいえ", kAnswerNo},
    {u"ok", kAnswerOk},
    {u"キャンセル", kAnswerCancel},
    {u"中止", kAnswerAbort},
    {u"再試行", kAnswerRetry},
    {u"無視", kAnswerIgnore},
    {u"yes", kAnswerYes},
    {u"no", kAnswerNo},
    {u"cancel", kAnswerCancel},
    {u"abort", kAnswerAbort},
    {u"retry", kAnswerRetry},
    {u"ignore", kAnswerIgnore},
}};

// Values carry CR LF line breaks; a terminal wants "\n".
QByteArray TerminalText(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    QByteArray bytes = lines.toUtf8();
    bytes.append('\n');
    return bytes;
}

// False when the text could not be written out.
bool WriteLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = TerminalText(text);
    const size_t size = static_cast<size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, stream) == size;
    // A program may crash later; what it has shown must already be out.
    return std::fflush(stream) == 0 && written;
}

}  // namespace

std::optional<int> ParseAnswer(const QString& typed) {
    const QString folded = typed.normalized(QString::NormalizationForm_KC).trimmed().toCaseFolded();
    if (folded.isEmpty()) return std::nullopt;
    bool isNumber = false;
    const int number = folded.toInt(&isNumber);
    if (isNumber) {
        if (number >= kAnswerOk && number <= kAnswerNo) return number;
        return std::nullopt;
    }
    for (const NamedAnswer& entry : kAnswerNames) {
        if (folded == QStringView(entry.name)) return entry.answer;
    }
    return std::nullopt;
}

ConsoleUserInterface::ConsoleUserInterface(std::FILE* input, std::FILE* output, std::FILE* errors)
    : input_(input), output_(output), errors_(errors) {}

int ConsoleUserInterface::ShowMessage(const QString& text, int style, const QString& title) {
    (void)title;
    Write(output_, text);
    const std::span<const int> buttons = ButtonsOf(ButtonSetOf(style));
    if (buttons.size() < 2) return buttons.front();
    const std::optional<QString> line = ReadLine();
    if (!line) return DefaultButtonOf(style);
    const std::optional<int> answer = ParseAnswer(*line);
    if (!answer || std::find(buttons.begin(), buttons.end(), *answer) == buttons.end())
        return DefaultButtonOf(style);
    return *answer;
}

int ConsoleUserInterface::ShowError(const QString& text, int style, const QString& title) {
    (void)style;
    (void)title;
    // Keep the order the user saw when both streams go to one terminal.
    std::fflush(output_);
    Write(errors_, text);
    return kAnswerOk;
}

std::optional<QString> ConsoleUserInterface::AskText(const QString& prompt, const QString& title,
                                                     const QString& initial) {
    (void)title;
    Write(output_, prompt);
    // An empty line is OK pressed on the box as it was offered, its default text
    // untouched; the end of input is Cancel.
    std::optional<QString> line = ReadLine();
    if (line && line->isEmpty()) return initial;
    return line;
}

void ConsoleUserInterface::Write(std::FILE* stream, const QString& text) {
    if (WriteLine(stream, text) || lost_) return;
    lost_ = true;
    if (outputLost_) outputLost_();
}

void ConsoleUserInterface::ProcessEvents() {
    pump_.Pump();
}

std::optional<QString> ConsoleUserInterface::ReadLine() {
    std::fflush(output_);
    char* buffer = nullptr;
    size_t capacity = 0;
    const ssize_t length = getline(&buffer, &capacity, input_);
    if (length < 0) {
        std::free(buffer);
        return std::nullopt;
    }
    QByteArray line(buffer, length);
    std::free(buffer);
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

}  // namespace vorn
