// Built-in functions on the array model: counting the elements of a list or table,
// searching a column, taking items out, and deleting an element, a row or a column.

#include <QStringList>

#include "run/command_dispatch.h"
#include "core/errors.h"
#include "core/runtime.h"
#include "functions/function_args.h"
#include "language/sentence.h"
#include "language/values.h"
#include "language/variables.h"

namespace vorn {

namespace {

void ArrayCount(Runtime& rt);
void ArraySearch(Runtime& rt);
void ArrayExtract(Runtime& rt);
void ArrayDelete(Runtime& rt);
void ColumnExtract(Runtime& rt);

constexpr HandlerEntry kArrayFunctions[] = {
    {41, ArrayCount},     // 配列数
    {46, ArraySearch},    // 配列検索
    {47, ArrayExtract},   // 配列取り出し
    {49, ArrayDelete},    // 配列削除
    {50, ColumnExtract},  // 列取り出し
};

const QString kColumnSuffix = QStringLiteral("列目");
const QString kRowSuffix = QStringLiteral("行目");

QString CommaForm(QString text) {
    text.replace(u'、', u',');
    text.replace(u'，', u',');
    return text;
}

QString Trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto space = [](QChar c) { return c == u' ' || c == u'\u3000'; };
    while (start < end && space(text[start]))
        ++start;
    while (end > start && space(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// A column or position number: the nearest whole number, or -1 when there is none
// (no row has such an element).
int WholeNumber(double number) {
    return ToInt32(number).value_or(-1);
}
int WholeNumber(const QString& value) {
    return WholeNumber(ToNumber(value));
}

// The items of a column: with column 0 the value's elements (line breaks stay inside
// them), otherwise the column-th element of every row, empty where a row has none.
QStringList ColumnItems(const QString& value, int column) {
    const QString list = CommaForm(value);
    if (column == 0) return list.split(u',');
    QStringList items;
    for (QStringView row : QStringView(list).split(kRowSeparator)) {
        QStringView item;
        qsizetype index = 1;
        for (QStringView element : row.split(u',')) {
            if (index++ == column) {
                item = element;
                break;
            }
        }
        items.append(item.toString());
    }
    return items;
}

void ArrayCount(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    QString value = CommaForm(args[0]);
    if (value.endsWith(kRowSeparator)) value.chop(kRowSeparator.size());
    if (value.isEmpty()) {
        rt.FunctionResult = QStringLiteral("0");
        return;
    }
    const qsizetype breaks = value.count(kRowSeparator);
    const qsizetype commas = value.count(u',');
    const QString& unit = args[1];
    qsizetype count = commas + breaks + 1;
    if (unit == QStringLiteral("行"))
        count = breaks + 1;
    else if (unit == QStringLiteral("列"))
        count = commas + 1;
    rt.FunctionResult = QString::number(count);
}

void ArraySearch(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 3);
    const QStringList items = ColumnItems(args[0], WholeNumber(args[2]));
    QStringList positions;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].contains(args[1])) positions.append(QString::number(i + 1));
    }
    rt.FunctionResult = positions.join(u',');
}

void ArrayExtract(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 4);
    const bool mismatches = args[3].contains(QStringLiteral("一致しない"));
    QStringList found;
    for (const QString& item : ColumnItems(args[0], WholeNumber(args[2]))) {
        if (item.contains(args[1]) != mismatches) found.append(item);
    }
    rt.FunctionResult = found.join(u',');
}

void ColumnExtract(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    rt.FunctionResult = ColumnItems(args[0], WholeNumber(args[1])).join(u',');
}

// Every row without its column-th element; each row is followed by CR LF. A final
// CR LF ends the last row and starts none, so deleting twice does not grow empty rows.
QString DeleteColumn(Runtime& rt, QString value, int column, const QString& position) {
    if (value.endsWith(kRowSeparator)) value.chop(kRowSeparator.size());
    if (value.isEmpty()) return {};
    QString result;
    bool reported = false;
    for (const QString& row : value.split(kRowSeparator)) {
        QStringList elements = row.split(u',');
        if (column <= elements.size()) {
            elements.removeAt(column - 1);
            result += elements.join(u',');
        } else {
            if (!reported)
                ReportErrorText(rt, QStringLiteral("配列の%1はありません。"), kStyleInformation,
                                position);
            reported = true;
            result += row;
        }
        result += kRowSeparator;
    }
    return result;
}

void ArrayDelete(Runtime& rt) {
    // The position is examined as written: 2列目 and 2行目 name a column and a row.
    const QStringList pieces = SplitArgumentPieces(rt.FunctionArg);
    const QString position = Trimmed(pieces.value(1));
    const QString value = ValueOf(rt, pieces.value(0));
    rt.FunctionResult.clear();

    if (position.endsWith(kColumnSuffix)) {
        const QString number = ValueOf(rt, position.chopped(kColumnSuffix.size()));
        const int column = WholeNumber(number);
        if (column < 1) {
            ReportError(rt, 8, kStyleInformation, number);
            rt.FunctionResult.clear();
            return;
        }
        rt.FunctionResult = DeleteColumn(rt, value, column, position);
        return;
    }

    const bool rows = position.endsWith(kRowSuffix);
    const QString shown = rows ? position : ValueOf(rt, position);
    const int index = WholeNumber(rows ? position.chopped(kRowSuffix.size()) : shown);
    QStringList parts = rows ? CommaForm(value).split(kRowSeparator) : CommaForm(value).split(u',');
    if (index < 1 || index > parts.size()) {
        ReportError(rt, 8, kStyleInformation, shown);
        rt.FunctionResult.clear();
        return;
    }
    parts.removeAt(index - 1);
    rt.FunctionResult = parts.join(rows ? kRowSeparator : QStringLiteral(","));
}

}  // namespace

std::span<const HandlerEntry> ArrayFunctions() {
    return kArrayFunctions;
}

}  // namespace vorn
