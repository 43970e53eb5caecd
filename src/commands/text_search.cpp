// The text commands over variables: 並び替え (sort a list, an array or a table by a
// column), 検索 (find a value in a list), パターン検索 and パターンサブマッチ (regular
// expressions), 報告 (a text for the host), 日本語処理 (run a text as a program), and the
// forms over text objects, which come with their objects.

#include <QStringList>
#include <algorithm>
#include <vector>

#include "commands/sort_orders.h"
#include "core/errors.h"
#include "core/host.h"
#include "core/number_text.h"
#include "core/objects.h"
#include "core/runtime.h"
#include "core/width.h"
#include "functions/function_args.h"
#include "functions/reading.h"
#include "language/sentence.h"
#include "language/values.h"
#include "language/variables.h"
#include "platform/regexp.h"
#include "run/command_dispatch.h"

namespace vorn {

namespace {

void Sort(Runtime& rt);
void Report(Runtime& rt);
void Search(Runtime& rt);
void PatternSearch(Runtime& rt);
void PatternSubmatch(Runtime& rt);
void ReplaceInObject(Runtime& rt);
void RunAsProgram(Runtime& rt);

const HandlerEntry kTextSearchCommands[] = {
    {31, RunAsProgram},     // 日本語処理, にほんごしょり
    {36, Sort},             // 並び替え
    {37, Report},           // 報告
    {38, Search},           // 検索
    {39, PatternSearch},    // パターン検索
    {41, PatternSubmatch},  // パターンサブマッチ
    {43, ReplaceInObject},  // 置き換え, 置換
};

constexpr int kMessageNoReading = 27;
constexpr int kMessageBadPattern = 38;
constexpr int kMessageNoObject = 105;

const QString kCrLf = QStringLiteral("\r\n");
const QString kComma = QStringLiteral(",");
const QString kElementSeparator = QStringLiteral("\u000B");

// The から-argument: the raw text in front of から, trimmed; "" when there is none.
QString FromArgument(Runtime& rt) {
    QStringList slots{QStringLiteral("から")};
    ExtractParticleArgs(rt, slots);
    return slots[0];
}

// "、" and "，" count as the list separator ",".
QString WithAsciiCommas(QString text) {
    text.replace(u'、', u',');
    text.replace(u'，', u',');
    return text;
}

std::vector<QStringView> SplitViews(QStringView text, QStringView separator) {
    std::vector<QStringView> pieces;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0) break;
        pieces.push_back(text.mid(from, at - from));
        from = at + separator.size();
    }
    pieces.push_back(text.mid(from));
    return pieces;
}

// Field `column` (from 1) of a row of comma-separated fields, or nothing.
std::optional<QStringView> Field(QStringView row, int32_t column) {
    if (column < 1) return std::nullopt;
    qsizetype from = 0;
    for (int32_t field = 1; field < column; ++field) {
        const qsizetype comma = row.indexOf(u',', from);
        if (comma < 0) return std::nullopt;
        from = comma + 1;
    }
    const qsizetype end = row.indexOf(u',', from);
    return row.mid(from, end < 0 ? -1 : end - from);
}

// ---- 並び替え ------------------------------------------------------------------------

enum class Order { None, Random, Ascending, Descending, Reversed, ByName, ByReading };

const struct {
    const char16_t* word;
    Order order;
} kOrderWords[] = {
    {u"ランダム", Order::Random},    {u"適当", Order::Random},
    {u"小さい順", Order::Ascending}, {u"大きい順", Order::Descending},
    {u"逆", Order::Reversed},        {u"降順", Order::Reversed},
    {u"名前順", Order::ByName},      {u"漢字順", Order::ByReading},
};

Order OrderOf(const QString& word) {
    for (const auto& entry : kOrderWords)
        if (word == QStringView(entry.word)) return entry.order;
    return Order::None;
}

// The value being sorted, taken apart: the pieces written back (entries or rows), the
// key of each, and what joins them again.
struct SortItems {
    QString value;  // the pieces and keys point into it
    QString separator;
    std::vector<QStringView> pieces;
    std::vector<QStringView> keys;
};

// The variable named by the を-argument and the sort column: "表の２列目" names column 2
// of 表 when no variable has the whole name.
struct SortTarget {
    QString name;
    int32_t column = 1;
    QString value;
};

SortTarget TargetOf(Runtime& rt, const QString& text) {
    SortTarget target{text, 1, GetVariable(rt, text)};
    const qsizetype of = text.indexOf(u'の');
    if (!IsNotFound(target.value) || of < 0) return target;
    QString columnText = text.mid(of + 1);
    columnText.chop(2);  // 列目
    // Whole, as every index of the language (halves to the even neighbour).
    target.column = Int32Value(ToHalfWidth(ValueOf(rt, columnText))).value_or(0);
    target.name = text.left(of);
    target.value = GetVariable(rt, target.name);
    return target;
}

// False when a row lacks the sort column (reported).
bool TakeApart(Runtime& rt, const SortTarget& target, SortItems& items) {
    items.value = target.value;
    if (items.value.endsWith(kCrLf)) items.value.chop(2);
    if (items.value.contains(kElementSeparator)) {
        items.separator = kElementSeparator;
        items.pieces = SplitViews(items.value, items.separator);
        items.keys = items.pieces;
        return true;
    }
    if (!items.value.contains(kCrLf)) {
        items.value = WithAsciiCommas(items.value);
        items.separator = kComma;
        items.pieces = SplitViews(items.value, items.separator);
        items.keys = items.pieces;
        return true;
    }
    items.separator = kCrLf;
    items.pieces = SplitViews(items.value, items.separator);
    items.keys.reserve(items.pieces.size());
    for (QStringView row : items.pieces) {
        if (row.isEmpty()) {
            items.keys.push_back(row);
            continue;
        }
        const std::optional<QStringView> key = Field(row, target.column);
        if (!key) {
            ReportErrorText(rt,
                            QString::number(target.column) + QStringLiteral("列目はありません。"),
                            kStyleInformation);
            return false;
        }
        items.keys.push_back(*key);
    }
    return true;
}

std::optional<SortPermutation> NumericPermutation(const SortItems& items, bool descending) {
    std::vector<NumericKey> keys;
    keys.reserve(items.keys.size());
    for (QStringView key : items.keys)
        keys.push_back(NumericKeyOf(key));
    return SelectionOrder(keys, descending);
}

// Entries sorted by their readings; nothing (reported) without the analyser.
std::optional<SortPermutation> ReadingPermutation(Runtime& rt, const SortItems& items) {
    std::vector<QString> readings;
    readings.reserve(items.keys.size());
    for (QStringView key : items.keys) {
        QString problem;
        std::optional<QString> reading = ReadingOf(key.toString(), &problem);
        if (!reading) {
            ReportError(rt, kMessageNoReading, kStyleStop, problem);
            return std::nullopt;
        }
        // A word the dictionary has no reading for keeps its own kana: katakana are
        // read as the hiragana the other readings are written in, so カ sorts with か.
        readings.push_back(ToHiragana(*reading));
    }
    return ShellOrder(std::vector<QStringView>(readings.begin(), readings.end()));
}

std::optional<SortPermutation> PermutationOf(Runtime& rt, Order order, const SortItems& items) {
    const qsizetype count = static_cast<qsizetype>(items.pieces.size());
    switch (order) {
        case Order::Random:
            return RandomOrder(count, rt.Random);
        case Order::Ascending:
            return NumericPermutation(items, false);
        case Order::Descending:
            return NumericPermutation(items, true);
        case Order::Reversed:
            return ReversedOrder(count);
        case Order::ByName:
            return ShellOrder(items.keys);
        case Order::ByReading:
            return ReadingPermutation(rt, items);
        case Order::None:
            break;
    }
    SortPermutation same(items.pieces.size());
    for (size_t i = 0; i < same.size(); ++i)
        same[i] = static_cast<qsizetype>(i);
    return same;
}

QString Joined(const SortItems& items, const SortPermutation& order) {
    qsizetype length = items.separator.size() * static_cast<qsizetype>(order.size());
    for (QStringView piece : items.pieces)
        length += piece.size();
    QString joined;
    joined.reserve(length);
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0) joined += items.separator;
        joined += items.pieces[static_cast<size_t>(order[k])];
    }
    return joined;
}

void Sort(Runtime& rt) {
    // Copies: the evaluations below may run statements that fill the registers anew.
    const QString orderText = rt.ArgHe;
    const QString name = rt.ArgWo;
    const SortTarget target = TargetOf(rt, name);
    // A name that is no variable has nothing to sort; it is not made one.
    if (IsNotFound(target.value)) return;
    SortItems items;
    if (!TakeApart(rt, target, items)) return;
    const std::optional<SortPermutation> order =
        PermutationOf(rt, OrderOf(ValueOf(rt, orderText)), items);
    if (!order) return;
    SetVariable(rt, target.name, Joined(items, *order));
}

// ---- 検索 and the object forms ---------------------------------------------------------

// The kinds whose object forms the object system may not have yet: a list box is
// searched there (an object system without that search says so, as for the others),
// the text objects are searched with the find dialog, the browser goes to its search
// page, the text objects get the replace dialog. Any other object, or none, is the
// message of the language.
const char16_t* const kSearchedKinds[] = {u"リスト", u"テキスト", u"文章テキスト", u"拡張テキスト",
                                          u"ブラウザ"};
const char16_t* const kReplacedKinds[] = {u"テキスト", u"文章テキスト", u"拡張テキスト"};

// The kind name of the object so named (ボタン1 gives ボタン), or "" when there is none.
QString KindOfObject(Runtime& rt, const QString& name) {
    ObjectSystem* objects = Objects(rt);
    if (!objects || name.isEmpty()) return QString();
    QString kind = objects->KindNameOf(rt, objects->FindObject(rt, name));
    while (!kind.isEmpty() && kind.back().isDigit())
        kind.chop(1);
    return kind;
}

template <size_t N>
void ObjectFormNotReady(Runtime& rt, const QString& objectName, const QString& fromArgument,
                        const QString& what, const char16_t* const (&kinds)[N]) {
    const QString kind = KindOfObject(rt, objectName);
    const bool served = std::any_of(std::begin(kinds), std::end(kinds),
                                    [&kind](const char16_t* k) { return kind == QStringView(k); });
    if (served) {
        ReportErrorText(
            rt,
            QStringLiteral("オブジェクトの") + what + QStringLiteral("はまだ使えません。{ch}%1"),
            kStyleStop, objectName);
        return;
    }
    ReportError(rt, kMessageNoObject, kStyleStop, fromArgument);
}

// A list box selects the first item that begins with the value; other objects have
// a dialog of their own or none.
void SearchObject(Runtime& rt, const QString& from) {
    const QString objectName = from.isEmpty() ? rt.ArgWo : from;
    ObjectSystem* objects = Objects(rt);
    const ObjectSearch outcome =
        objects ? objects->SearchObject(rt, objectName, rt.ArgWo) : ObjectSearch::NoObject;
    if (outcome != ObjectSearch::Searched)
        ObjectFormNotReady(rt, objectName, from, QStringLiteral("検索"), kSearchedKinds);
}

void Search(Runtime& rt) {
    const QString from = FromArgument(rt);
    const QString list = WithAsciiCommas(GetVariable(rt, from));
    if (!list.contains(u',')) {
        SearchObject(rt, from);
        return;
    }
    const QString wanted = ValueOf(rt, rt.ArgWo);
    const std::vector<QStringView> elements = SplitViews(list, kComma);
    // From the last element down: of two equal elements the later one is found.
    for (qsizetype i = static_cast<qsizetype>(elements.size()) - 1; i >= 0; --i) {
        if (elements[static_cast<size_t>(i)] == wanted) {
            rt.Response = WholeNumberText(i);
            return;
        }
    }
}

void ReplaceInObject(Runtime& rt) {
    const QString from = FromArgument(rt);
    ObjectFormNotReady(rt, from, from, QStringLiteral("置き換え"), kReplacedKinds);
}

// ---- Patterns ------------------------------------------------------------------------

void PatternSearch(Runtime& rt) {
    const QString from = FromArgument(rt);
    RegExp pattern;
    pattern.Pattern = ValueOf(rt, rt.ArgWo);
    const QString text = ValueOf(rt, from);
    pattern.IgnoreCase = true;
    pattern.Global = true;
    int error = 0;
    const QVector<RegExpMatch> matches = pattern.Execute(text, error);
    rt.Response.clear();
    if (error != 0) {
        ReportError(rt, kMessageBadPattern, kStyleStop, QString::number(error));
        return;
    }
    QStringList found;
    found.reserve(matches.size());
    for (const RegExpMatch& match : matches)
        found.append(match.Value);
    rt.Response = found.join(u',');
}

void PatternSubmatch(Runtime& rt) {
    const QString from = FromArgument(rt);
    RegExp pattern;
    pattern.Pattern = ValueOf(rt, rt.ArgWo);
    const QString text = ValueOf(rt, from);
    // Unlike the other uses of patterns, letter case counts here.
    pattern.IgnoreCase = false;
    pattern.Global = false;
    int error = 0;
    const QVector<RegExpMatch> matches = pattern.Execute(text, error);
    rt.Response.clear();
    if (error != 0) {
        ReportError(rt, kMessageBadPattern, kStyleStop,
                    QString::number(error) + u':' + pattern.ErrorDescription());
        return;
    }
    if (matches.isEmpty()) return;
    rt.Response = matches.first().SubMatches.join(u',');
}

// ---- The host and programs -------------------------------------------------------------

void Report(Runtime& rt) {
    if (!rt.Host || !rt.Host->Attached()) return;
    HostRunCommand(rt, QStringLiteral("報告"), ValueOf(rt, rt.ArgWo));
}

void RunAsProgram(Runtime& rt) {
    const QString program = ValueOf(rt, rt.ArgWo);
    if (!RunHandedProgram(rt, program))
        ReportErrorText(rt, QStringLiteral("日本語処理はエンジンの外では使えません。"), kStyleStop);
}

}  // namespace

std::span<const HandlerEntry> TextSearchCommands() {
    return kTextSearchCommands;
}

}  // namespace vorn
