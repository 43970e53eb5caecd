// The text functions: cutting, searching, replacing, counting, converting between
// character kinds, and taking items and lines out of texts.

#include <QHash>
#include <QRegularExpression>
#include <array>
#include <optional>

#include "run/command_dispatch.h"
#include "core/errors.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "core/text_limits.h"
#include "functions/date_values.h"
#include "functions/format.h"
#include "functions/function_args.h"
#include "functions/reading.h"
#include "language/sentence.h"
#include "core/width.h"
#include "platform/encoding.h"

namespace vorn {

namespace {

void LineBreak(Runtime& rt);
void Tab(Runtime& rt);
void Left(Runtime& rt);
void Right(Runtime& rt);
void Middle(Runtime& rt);
void LeftOfEnd(Runtime& rt);
void Replace(Runtime& rt);
void Extract(Runtime& rt);
void Item(Runtime& rt);
void OneLine(Runtime& rt);
void TrimBoth(Runtime& rt);
void TrimStart(Runtime& rt);
void TrimEnd(Runtime& rt);
void CharacterCode(Runtime& rt);
void CodeCharacter(Runtime& rt);
void UpperCase(Runtime& rt);
void LowerCase(Runtime& rt);
void FullWidth(Runtime& rt);
void HalfWidth(Runtime& rt);
void Hiragana(Runtime& rt);
void Katakana(Runtime& rt);
void Reading(Runtime& rt);
void Repeat(Runtime& rt);
void Spaces(Runtime& rt);
void Occurrences(Runtime& rt);
void LineCount(Runtime& rt);
void Length(Runtime& rt);
void Find(Runtime& rt);
void FindFromEnd(Runtime& rt);
void Format(Runtime& rt);
void DictionaryValue(Runtime& rt);
void ResponseValue(Runtime& rt);
void PatternReplace(Runtime& rt);
void ByteLength(Runtime& rt);
void Delimit(Runtime& rt);

const HandlerEntry kStringFunctions[] = {
    {3, LineBreak},         // エンター, 改行
    {4, Tab},               // タブ
    {5, Left},              // 左
    {6, Right},             // 右
    {7, Middle},            // 真ん中
    {8, LeftOfEnd},         // 後ろから左
    {9, Replace},           // 置き換え, 置換
    {10, Extract},          // 取り出せ
    {11, Item},             // 情報
    {12, OneLine},          // 一行だけ
    {13, TrimBoth},         // スペース削除
    {14, TrimStart},        // 左のスペース削除
    {15, TrimEnd},          // 右のスペース削除
    {16, CharacterCode},    // アスキー
    {17, CodeCharacter},    // キャラクタ
    {18, UpperCase},        // 大文字
    {19, LowerCase},        // 小文字
    {20, FullWidth},        // 全角
    {21, HalfWidth},        // 半角
    {22, Hiragana},         // ひらがな
    {23, Katakana},         // カタカナ
    {24, Reading},          // ふりがな
    {25, Repeat},           // 繰り返せ
    {26, Spaces},           // スペース
    {27, Occurrences},      // いくつ
    {28, LineCount},        // 何行, 行数
    {29, Length},           // 文字数, 文字の長さ
    {30, Find},             // 探せ
    {31, FindFromEnd},      // 後ろから探せ
    {32, Format},           // 書式
    {33, DictionaryValue},  // 辞書
    {34, ResponseValue},    // それ, 応答
    {35, PatternReplace},   // パターン置き換え, パターン置換
    {38, ByteLength},       // バイト文字数
    {43, Delimit},          // 区切れ
};

const QString kCrLf = QStringLiteral("\r\n");

constexpr int kMessageNegative = 5;
constexpr int kMessageNoReading = 27;
constexpr int kMessageOutOfRange = 31;
constexpr int kMessageBadPattern = 38;

// The error number the regular-expression component gives a pattern it rejects.
constexpr int kRegExpSyntaxError = 5017;

// 情報 can address the first seven items only.
constexpr int kMaxItem = 7;

// The next CR LF at or after `from`, or -1. The CR is found by the library's character
// search, which is far quicker than a search for the two-character text.
qsizetype FindLineBreak(QStringView text, qsizetype from) {
    while (true) {
        const qsizetype cr = text.indexOf(u'\r', from);
        if (cr < 0 || cr + 1 >= text.size()) return -1;
        if (text[cr + 1] == u'\n') return cr;
        from = cr + 1;
    }
}

// Line `n` (from 1) of a text whose lines end in CR LF, found without taking the lines
// after it apart; nothing when the text has fewer lines.
std::optional<QString> NthLine(const QString& text, int n) {
    qsizetype begin = 0;
    for (int line = 1; line < n; ++line) {
        const qsizetype lineBreak = FindLineBreak(text, begin);
        if (lineBreak < 0) return std::nullopt;
        begin = lineBreak + 2;
    }
    const qsizetype end = FindLineBreak(text, begin);
    return text.mid(begin, end < 0 ? -1 : end - begin);
}

// Position of `search` in `text` at or after the 1-based `start`, 1-based; 0 if none.
qsizetype FindFrom(const QString& text, const QString& search, qsizetype start) {
    if (search.isEmpty() || start > text.size()) return 0;
    return text.indexOf(search, std::max<qsizetype>(start, 1) - 1) + 1;
}

// A text of `count` copies, within the text length limit.
QString Repeated(const QString& unit, int32_t count) {
    if (count <= 0 || unit.isEmpty()) return QString();
    RepeatedLength(unit.size(), count);
    return unit.repeated(count);
}

// Every `before` in `text` replaced by `after`, in one pass over the text whatever the
// number of replacements, within the text length limit.
QString ReplaceAll(const QString& text, const QString& before, const QString& after) {
    qsizetype count = 0;  // the occurrences that do not overlap, as they are replaced
    for (qsizetype at = text.indexOf(before); at >= 0;
         at = text.indexOf(before, at + before.size()))
        ++count;
    if (count == 0) return text;
    const qsizetype removed = count * before.size();
    CheckJoinedLength(text.size() - removed, RepeatedLength(after.size(), count));
    QString out;
    out.reserve(text.size() - removed + after.size() * count);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(before); at >= 0; at = text.indexOf(before, from)) {
        out.append(QStringView(text).sliced(from, at - from));
        out.append(after);
        from = at + before.size();
    }
    out.append(QStringView(text).sliced(from));
    return out;
}

void LineBreak(Runtime& rt) {
    rt.FunctionResult = kCrLf;
}

void Tab(Runtime& rt) {
    rt.FunctionResult = QStringLiteral("\t");
}

void Left(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    const auto n = args.Int32(1);
    if (!n) return;
    if (*n < 0) {
        ReportError(rt, kMessageNegative, kStyleExclamation);
        return;
    }
    rt.FunctionResult = args[0].left(*n);
}

void Right(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    const auto n = args.Int32(1);
    if (!n) return;
    if (*n < 0) {
        ReportError(rt, kMessageNegative, kStyleExclamation);
        return;
    }
    rt.FunctionResult = args[0].right(*n);
}

void Middle(Runtime& rt) {
    const int pieces = ArgumentPieceCount(rt);
    const FunctionArgs args = FunctionArguments(rt, 3);
    if (pieces < 2) return;  // a text alone names no part of it
    const auto start = args.Int32(1);
    if (!start) return;
    std::optional<int32_t> length;
    if (pieces >= 3) {
        length = args.Int32(2);
        if (!length) return;
    }
    if (*start < 1 || (length && *length < 0)) {
        ReportError(rt, kMessageOutOfRange, kStyleExclamation);
        return;
    }
    rt.FunctionResult = length ? args[0].mid(*start - 1, *length) : args[0].mid(*start - 1);
}

void LeftOfEnd(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    const auto n = args.Int32(1);
    if (!n) return;
    const qsizetype keep = args[0].size() - *n;
    if (keep < 0) return;
    rt.FunctionResult = args[0].left(keep);
}

void Replace(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 3);
    rt.FunctionResult = args[1].isEmpty() ? args[0] : ReplaceAll(args[0], args[1], args[2]);
}

void Extract(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 4);
    const auto n = args.Int32(0);
    const QString& text = args[1];
    const QString& opening = args[2];
    const QString& closing = args[3];
    if (!n || *n < 1 || opening.isEmpty() || closing.isEmpty()) return;
    // Each search starts one character after the previous occurrence began.
    qsizetype at = -1;
    for (int32_t i = 0; i < *n; ++i) {
        at = text.indexOf(opening, at + 1);
        if (at < 0) return;
    }
    const qsizetype inner = at + opening.size();
    const qsizetype end = text.indexOf(closing, inner);
    if (end < 0) return;
    rt.FunctionResult = text.mid(inner, end - inner);
}

void Item(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    const auto n = args.Int16(1);
    if (!n || *n < 1 || *n > kMaxItem) return;
    const QStringList items = SplitArgumentPieces(args[0], *n);
    if (*n > items.size()) return;
    rt.FunctionResult = Trim(items[*n - 1]);
}

void OneLine(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    const auto n = args.Int16(1);
    if (!n || *n < 1) return;
    if (const auto line = NthLine(args[0], *n)) rt.FunctionResult = *line;
}

void TrimBoth(Runtime& rt) {
    rt.FunctionResult = Trim(SingleArgument(rt));
}

void TrimStart(Runtime& rt) {
    const QString text = SingleArgument(rt);
    qsizetype begin = 0;
    while (begin < text.size() && IsTrimSpace(text[begin]))
        ++begin;
    rt.FunctionResult = text.mid(begin);
}

void TrimEnd(Runtime& rt) {
    const QString text = SingleArgument(rt);
    qsizetype end = text.size();
    while (end > 0 && IsTrimSpace(text[end - 1]))
        --end;
    rt.FunctionResult = text.left(end);
}

void CharacterCode(Runtime& rt) {
    const QString text = SingleArgument(rt);
    if (text.isEmpty()) return;
    // A surrogate pair is one character of the code page (which cannot hold it: "?").
    const qsizetype width = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    const QByteArray bytes = EncodeCp932(text.left(width));
    if (bytes.isEmpty()) return;
    const auto lead = static_cast<uint8_t>(bytes.at(0));
    if (bytes.size() == 1) {
        rt.FunctionResult = QString::number(lead);
        return;
    }
    const auto trail = static_cast<uint8_t>(bytes.at(1));
    rt.FunctionResult = QString::number(static_cast<int16_t>((lead << 8) | trail));
}

void CodeCharacter(Runtime& rt) {
    const auto code = ToInt32(SingleNumberArgument(rt));
    // Double-byte codes may come as the signed 16-bit number アスキー gives.
    if (!code || *code < -32768 || *code > 65535) return;
    const int value = *code < 0 ? *code + 65536 : *code;
    QByteArray bytes;
    if (value > 255) bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value & 0xFF));
    if (value == 0) {
        rt.FunctionResult = QString(QChar(0));
        return;
    }
    rt.FunctionResult = DecodeCp932(bytes);
}

void UpperCase(Runtime& rt) {
    rt.FunctionResult = ToUpperLatin(SingleArgument(rt));
}

void LowerCase(Runtime& rt) {
    rt.FunctionResult = ToLowerLatin(SingleArgument(rt));
}

void FullWidth(Runtime& rt) {
    rt.FunctionResult = ToFullWidth(SingleArgument(rt));
}

void HalfWidth(Runtime& rt) {
    rt.FunctionResult = ToHalfWidth(SingleArgument(rt));
}

void Hiragana(Runtime& rt) {
    rt.FunctionResult = ToHiragana(SingleArgument(rt));
}

void Katakana(Runtime& rt) {
    rt.FunctionResult = ToKatakana(SingleArgument(rt));
}

void Reading(Runtime& rt) {
    const QString text = SingleArgument(rt);
    QString problem;
    const auto reading = ReadingOf(text, &problem);
    if (!reading) {
        ReportError(rt, kMessageNoReading, kStyleStop, problem);
        return;
    }
    rt.FunctionResult = *reading;
}

void Repeat(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    const auto n = args.Int32(0);
    if (!n) return;
    rt.FunctionResult = Repeated(args[1], *n);
}

void Spaces(Runtime& rt) {
    const auto n = ToInt32(SingleNumberArgument(rt));
    if (!n || *n < 0) return;
    rt.FunctionResult = Repeated(QStringLiteral(" "), *n);
}

void Occurrences(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    rt.FunctionResult = WholeNumberText(CountOf(args[0], args[1]));
}

void LineCount(Runtime& rt) {
    const QString text = SingleArgument(rt);
    qsizetype lines = 1;
    for (qsizetype at = FindLineBreak(text, 0); at >= 0; at = FindLineBreak(text, at + 2))
        ++lines;
    rt.FunctionResult = WholeNumberText(lines);
}

void Length(Runtime& rt) {
    rt.FunctionResult = WholeNumberText(SingleArgument(rt).size());
}

void Find(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 3);
    const auto start = args.Int32(0);
    if (!start) return;
    rt.FunctionResult = WholeNumberText(FindFrom(args[1], args[2], *start));
}

void FindFromEnd(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 3);
    const QString& text = args[0];
    const QString& search = args[1];
    const auto start = args.Int32(2);
    if (!start) return;
    qsizetype found = -1;
    if (!search.isEmpty() && !text.isEmpty()) {
        // The last occurrence that begins at or before the start position.
        const qsizetype from =
            *start <= 0 ? text.size() - 1 : std::min<qsizetype>(*start, text.size()) - 1;
        found = text.lastIndexOf(search, from);
    }
    rt.FunctionResult = WholeNumberText(found + 1);
}

void Format(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    rt.FunctionResult = FormatValue(args[0], args[1], CurrentDate());
}

void DictionaryValue(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    const QString& text = args[0];
    const QString prefix = args[1] + u'=';
    // No line holds a line break, so no line begins with a key that holds one.
    if (prefix.contains(kCrLf)) return;
    // The first occurrence that begins a line is the first line that begins with it.
    for (qsizetype at = text.indexOf(prefix); at >= 0; at = text.indexOf(prefix, at + 1)) {
        const bool lineStart =
            at == 0 || (at >= 2 && text[at - 2] == u'\r' && text[at - 1] == u'\n');
        if (!lineStart) continue;
        const qsizetype value = at + prefix.size();
        const qsizetype end = FindLineBreak(text, value);
        rt.FunctionResult = text.mid(value, end < 0 ? -1 : end - value);
        return;
    }
}

void ResponseValue(Runtime& rt) {
    rt.FunctionResult = rt.Response;
}

// The replacement text with $1 … $99 (groups), $& (the match), $` and $' (the text
// before and after it) and $$ (a dollar sign) put in.
QString ExpandReplacement(const QString& replacement, const QRegularExpressionMatch& match,
                          const QString& text) {
    QString out;
    const int groups = match.lastCapturedIndex();
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c != u'$' || i + 1 >= replacement.size()) {
            out += c;
            continue;
        }
        const QChar next = replacement.at(i + 1);
        if (next == u'$') {
            out += u'$';
            ++i;
        } else if (next == u'&') {
            AppendWithinLimit(out, match.captured(0));
            ++i;
        } else if (next == u'`') {
            AppendWithinLimit(out, QStringView(text).left(match.capturedStart(0)));
            ++i;
        } else if (next == u'\'') {
            AppendWithinLimit(out, QStringView(text).sliced(match.capturedEnd(0)));
            ++i;
        } else if (next.isDigit() && next.unicode() < 0x80) {
            int group = next.digitValue();
            qsizetype used = 1;
            // Two digits when that names an existing group.
            if (i + 2 < replacement.size() && replacement.at(i + 2).unicode() < 0x80 &&
                replacement.at(i + 2).isDigit()) {
                const int two = group * 10 + replacement.at(i + 2).digitValue();
                if (two >= 1 && two <= groups) {
                    group = two;
                    used = 2;
                }
            }
            if (group >= 1 && group <= groups) {
                AppendWithinLimit(out, match.captured(group));
                i += used;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// The pattern compiled, from the patterns compiled before: a call in a loop would
// otherwise compile its pattern on every run. The table is emptied when it is full.
QRegularExpression CompiledPattern(const QString& pattern) {
    constexpr qsizetype kKeptPatterns = 64;
    static QHash<QString, QRegularExpression> compiled;
    if (const auto found = compiled.constFind(pattern); found != compiled.cend()) return *found;
    if (compiled.size() >= kKeptPatterns) compiled.clear();
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    compiled.insert(pattern, expression);
    return expression;
}

void PatternReplace(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 3);
    const QString& text = args[0];
    const QRegularExpression pattern = CompiledPattern(args[1]);
    if (!pattern.isValid()) {
        ReportError(rt, kMessageBadPattern, kStyleStop, QString::number(kRegExpSyntaxError));
        return;
    }
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        rt.FunctionResult = text;
        return;
    }
    const QString replacement = ExpandReplacement(args[2], match, text);
    CheckJoinedLength(text.size() - match.capturedLength(0), replacement.size());
    rt.FunctionResult =
        text.left(match.capturedStart(0)) + replacement + text.mid(match.capturedEnd(0));
}

// The length of the text in CP932 bytes, without encoding it: the codec has no state,
// so each UTF-16 unit takes as many bytes as it takes alone, which is asked of the
// codec once per unit value. A surrogate pair is one unmappable character, one "?".
qsizetype Cp932Length(const QString& text) {
    static std::array<uint8_t, 0x10000> unitBytes{};  // 0: not asked yet
    qsizetype total = 0;
    const qsizetype size = text.size();
    const QChar* units = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i].unicode();
        if (unit < 0x80) {
            ++total;
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i + 1 < size && units[i + 1].isLowSurrogate()) {
            total += EncodeCp932(text.mid(i, 2)).size();
            ++i;
            continue;
        }
        uint8_t& bytes = unitBytes[unit];
        if (bytes == 0) bytes = static_cast<uint8_t>(EncodeCp932(QString(QChar(unit))).size());
        total += bytes;
    }
    return total;
}

void ByteLength(Runtime& rt) {
    rt.FunctionResult = WholeNumberText(Cp932Length(SingleArgument(rt)));
}

// The pieces between delimiters become the elements of a list; a separator inside a
// piece is escaped so that it stays part of its element.
void Delimit(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    // Each escape takes four characters where the separator took one.
    const qsizetype separators = args[0].count(u',') + args[0].count(u'，') + args[0].count(u'、');
    CheckJoinedLength(args[0].size(), RepeatedLength(3, separators));
    if (args[1].isEmpty()) {
        rt.FunctionResult = EscapeSeparators(args[0]);
        return;
    }
    QStringList pieces = args[0].split(args[1]);
    for (QString& piece : pieces)
        piece = EscapeSeparators(piece);
    rt.FunctionResult = pieces.join(u',');
}

}  // namespace

std::span<const HandlerEntry> StringFunctions() {
    return kStringFunctions;
}

}  // namespace vorn
