// Script variables and the array model.
//
// A value is read as pages (U+000B) of rows (CR LF) of elements (",", with "、" and "，"
// read as ","). Element access does not split the value into pieces: the separator
// positions of a value are found once and kept beside it (ArrayShape), so reading
// Ａ（Ｉ） in a loop is a binary search, and writing Ｌ（Ｉ）＝Ｉ changes the stored text
// in place (at the end of the value, an append). The results are exactly those of
// splitting the value at its separators, replacing one part and joining it again.

#include "language/variables.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/caches.h"
#include "core/errors.h"
#include "core/runtime.h"
#include "language/sentence.h"
#include "language/values.h"
#include "core/width.h"

namespace vorn {

// The separator positions of one value. `value` shares the buffer of the text it
// describes; while it does, the positions are those of that text, and a text can be
// recognised by its buffer (the shape's reference keeps the buffer from being reused).
struct ArrayShape {
    QString value;
    std::vector<qsizetype> pages;    // every U+000B
    std::vector<qsizetype> rows;     // the CR of every CR LF
    std::vector<qsizetype> columns;  // every ",", "、" and "，"
    std::vector<qsizetype> wide;     // the "、" and "，" among them
};

namespace {

// Shapes of the values indexed last; a loop usually works on one or two arrays.
constexpr size_t kShapesKept = 4;
// Indices are 32-bit whole numbers. An assignment may pad a value with empty parts up
// to its index, so writing is bounded lower, to keep the padding within memory.
constexpr double kMaxIndex = 2147483647.0;
constexpr int kMaxWriteIndex = 1 << 24;

enum class Level { Page, Row, Column };


// True when the width conversion can change the name (half-width letters, digits,
// signs, spaces or katakana), so that looking up its full-width form is worth it.
bool HasNarrowForm(const QString& name) {
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c < 0x80 || c == 0xA5 || (c >= 0xFF61 && c <= 0xFF9F)) return true;
    }
    return false;
}

// True when EscapeSeparators would change the text.
bool HasElementSeparator(const QString& text) {
    for (QChar c : text)
        if (c == u',' || c == u'，' || c == u'、') return true;
    return false;
}

QString CommaForm(QString text) {
    text.replace(u'、', u',');
    text.replace(u'，', u',');
    return text;
}

// ---- Index lists ----------------------------------------------------------------------

using Indices = ElementIndices;

// The indices from the numbers of the pieces, outermost first. 0 when they are good,
// else the message they make: 37 for an index below 0, 31 for one beyond the 32-bit
// range. A fraction goes to the nearest whole number (halves to even); an index that
// is no number counts as its leading number, or 0.
int IndicesFromNumbers(const double* numbers, int count, Indices& out) {
    int values[3] = {0, 0, 0};
    bool negative = false;
    bool tooLarge = false;
    for (int i = 0; i < count; ++i) {
        // A whole number in range is its own nearest (no rounding needed).
        const double number = numbers[i];
        const double whole = std::fabs(number) < 2147483648.0 &&
                                     static_cast<double>(static_cast<int64_t>(number)) == number
                                 ? number
                                 : std::nearbyint(number);
        if (whole < 0)
            negative = true;
        else if (!(whole <= kMaxIndex))
            tooLarge = true;
        else
            values[i] = static_cast<int>(whole);
        out.allGiven = out.allGiven && values[i] >= 1;
    }
    if (negative) return 37;
    if (tooLarge) return 31;
    out.column = values[count - 1];
    if (count >= 2) out.row = values[count - 2];
    if (count == 3) out.page = values[0];
    return 0;
}

// Evaluates the index list (every piece, then the checks); a bad index is reported and
// leaves the access undone.
bool EvaluateIndices(Runtime& rt, const IndexList& list, Indices& out) {
    int error = 0;
    if (list.constant) {
        out = list.known;
        error = list.knownError;
    } else if (list.count == 1) {
        // The common case, a whole number in range, without the general checks.
        const double number = NumberOf(rt, *list.pieces[0]);
        if (number >= 1 && number <= kMaxIndex &&
            static_cast<double>(static_cast<int>(number)) == number) {
            out.column = static_cast<int>(number);
            return true;
        }
        error = IndicesFromNumbers(&number, 1, out);
    } else {
        double numbers[3] = {0, 0, 0};
        for (int i = 0; i < list.count; ++i)
            numbers[i] = NumberOf(rt, *list.pieces[i]);
        error = IndicesFromNumbers(numbers, list.count, out);
    }
    if (error != 0) {
        ReportError(rt, error, kStyleExclamation);
        return false;
    }
    return true;
}

// ---- Shapes -------------------------------------------------------------------------

std::vector<qsizetype>& Positions(ArrayShape& shape, Level level) {
    switch (level) {
        case Level::Page:
            return shape.pages;
        case Level::Row:
            return shape.rows;
        case Level::Column:
            break;
    }
    return shape.columns;
}

const std::vector<qsizetype>& Positions(const ArrayShape& shape, Level level) {
    return Positions(const_cast<ArrayShape&>(shape), level);
}

qsizetype SeparatorLength(Level level) {
    return level == Level::Row ? 2 : 1;
}

QString SeparatorText(Level level) {
    switch (level) {
        case Level::Page:
            return kPageSeparator;
        case Level::Row:
            return kRowSeparator;
        case Level::Column:
            break;
    }
    return QStringLiteral(",");
}

// Calls back with (position, level, is wide) for every separator of the text.
template <class Callback>
void ForEachSeparator(QStringView text, Callback&& callback) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (text[i].unicode()) {
            case u'\u000B':
                callback(i, Level::Page, false);
                break;
            case u'\r':
                if (i + 1 < text.size() && text[i + 1] == u'\n') callback(i, Level::Row, false);
                break;
            case u',':
                callback(i, Level::Column, false);
                break;
            case u'、':
            case u'，':
                callback(i, Level::Column, true);
                break;
            default:
                break;
        }
    }
}

std::shared_ptr<ArrayShape> BuildShape(const QString& value) {
    auto shape = std::make_shared<ArrayShape>();
    shape->value = value;
    ForEachSeparator(value, [&](qsizetype at, Level level, bool wide) {
        Positions(*shape, level).push_back(at);
        if (wide) shape->wide.push_back(at);
    });
    return shape;
}

// Values shorter than this are not given a kept shape: reading one scans it, and a
// write works on a shape of its own. That costs less than a shape each time a short
// value changes (a procedure's argument list), and leaves the kept shapes to the long
// values that need them.
constexpr qsizetype kShortValue = 128;

// The shape of the value, from the kept ones when the value is one of theirs.
std::shared_ptr<ArrayShape> ShapeOf(Runtime& rt, const QString& value) {
    if (value.size() < kShortValue) return BuildShape(value);
    auto& shapes = rt.KeyedCaches.ArrayShapes;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const QString& known = shapes[i]->value;
        if (known.size() == value.size() && known.constData() == value.constData()) {
            std::rotate(shapes.begin(), shapes.begin() + i, shapes.begin() + i + 1);
            return shapes.front();
        }
    }
    std::shared_ptr<ArrayShape> shape = BuildShape(value);
    if (shapes.size() >= kShapesKept) shapes.pop_back();
    shapes.insert(shapes.begin(), shape);
    return shape;
}

// Narrows [start, end) to its part `index` (from 1) at the level; false when the range
// has fewer parts.
bool Narrow(const ArrayShape& shape, Level level, int index, qsizetype& start, qsizetype& end) {
    const std::vector<qsizetype>& positions = Positions(shape, level);
    // Every position lies within the text: the whole text needs no search.
    const auto first = start == 0 ? positions.begin()
                                  : std::lower_bound(positions.begin(), positions.end(), start);
    const auto last =
        end == shape.value.size() ? positions.end() : std::lower_bound(first, positions.end(), end);
    const qsizetype count = last - first;
    if (index > count + 1) return false;
    const qsizetype partStart = index == 1 ? start : first[index - 2] + SeparatorLength(level);
    const qsizetype partEnd = index <= count ? first[index - 1] : end;
    start = partStart;
    end = partEnd;
    return true;
}

// A separator of the level at position i (a CR counts when the whole text has its LF).
inline bool IsSeparatorAt(QStringView text, qsizetype i, Level level) {
    const char16_t c = text[i].unicode();
    switch (level) {
        case Level::Page:
            return c == u'\u000B';
        case Level::Row:
            return c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        case Level::Column:
            break;
    }
    return c == u',' || c == u'、' || c == u'，';
}

// Narrow for a value without a shape: the same parts, found by scanning the range.
bool NarrowByScan(QStringView text, Level level, int index, qsizetype& start, qsizetype& end) {
    if (level == Level::Column) {
        // The common case, with the test written out.
        const QChar* chars = text.data();
        qsizetype partStart = start;
        int passed = 0;
        for (qsizetype i = start; i < end; ++i) {
            const char16_t c = chars[i].unicode();
            if (c != u',' && c != u'、' && c != u'，') continue;
            ++passed;
            if (passed == index) {
                start = partStart;
                end = i;
                return true;
            }
            if (passed == index - 1) partStart = i + 1;
        }
        if (passed < index - 1) return false;
        start = partStart;
        return true;
    }
    qsizetype partStart = start;
    int passed = 0;
    for (qsizetype i = start; i < end; ++i) {
        if (!IsSeparatorAt(text, i, level)) continue;
        ++passed;
        if (passed == index) {
            start = partStart;
            end = i;
            return true;
        }
        if (passed == index - 1) partStart = i + SeparatorLength(level);
    }
    if (passed < index - 1) return false;
    start = partStart;
    return true;
}

// The positions of [start, end) at a level: every position lies within the text, so a
// bound at an end of the text needs no search.
std::pair<std::vector<qsizetype>::iterator, std::vector<qsizetype>::iterator> PositionsWithin(
    std::vector<qsizetype>& positions, qsizetype size, qsizetype start, qsizetype end) {
    const auto first = start == 0 ? positions.begin()
                       : start == size
                           ? positions.end()
                           : std::lower_bound(positions.begin(), positions.end(), start);
    const auto last = end == size ? positions.end() : std::lower_bound(first, positions.end(), end);
    return {first, last};
}

// Replaces [from, to) of the shape's text with `text` and keeps the positions true.
// Splices happen only at part boundaries, where no CR LF can form across the edges.
void Splice(ArrayShape& shape, qsizetype from, qsizetype to, const QString& text) {
    const qsizetype size = shape.value.size();
    if (from == size) {
        // Appending (to is the end too): no position moves, the new ones come last.
        ForEachSeparator(text, [&](qsizetype at, Level level, bool wide) {
            Positions(shape, level).push_back(from + at);
            if (wide) shape.wide.push_back(from + at);
        });
        shape.value.append(text);
        return;
    }
    const qsizetype delta = text.size() - (to - from);
    // The separators of the new text, by level (and the wide ones among the columns).
    QVarLengthArray<qsizetype, 4> added[4];
    ForEachSeparator(text, [&](qsizetype at, Level level, bool wide) {
        added[static_cast<int>(level)].append(from + at);
        if (wide) added[3].append(from + at);
    });
    auto update = [&](std::vector<qsizetype>& positions, const QVarLengthArray<qsizetype, 4>& add) {
        auto [first, last] = PositionsWithin(positions, size, from, to);
        for (auto it = last; it != positions.end(); ++it)
            *it += delta;
        if (last - first == add.size()) {
            std::copy(add.begin(), add.end(), first);
            return;
        }
        const auto at = positions.erase(first, last);
        positions.insert(at, add.begin(), add.end());
    };
    update(shape.pages, added[static_cast<int>(Level::Page)]);
    update(shape.rows, added[static_cast<int>(Level::Row)]);
    update(shape.columns, added[static_cast<int>(Level::Column)]);
    update(shape.wide, added[3]);

    if (to == size) {
        // At the end the text only grows, so appending keeps its spare capacity.
        shape.value.truncate(from);
        shape.value.append(text);
    } else {
        shape.value.replace(from, to - from, text);
    }
}

// Adds empty parts at the end of [start, end) until the level has `index` parts there.
void EnsureParts(ArrayShape& shape, Level level, int index, qsizetype start, qsizetype& end) {
    std::vector<qsizetype>& positions = Positions(shape, level);
    const auto [first, last] = PositionsWithin(positions, shape.value.size(), start, end);
    const qsizetype missing = index - (last - first + 1);
    if (missing <= 0) return;
    const QString separators =
        missing == 1 ? SeparatorText(level) : SeparatorText(level).repeated(missing);
    Splice(shape, end, end, separators);
    end += separators.size();
}

// Within [start, end), "、" and "，" become ",", as a row reads when it is split.
void NormaliseColumns(ArrayShape& shape, qsizetype start, qsizetype end) {
    if (shape.wide.empty()) return;
    const auto first = std::lower_bound(shape.wide.begin(), shape.wide.end(), start);
    const auto last = std::lower_bound(first, shape.wide.end(), end);
    if (first == last) return;
    for (auto it = first; it != last; ++it)
        shape.value[*it] = u',';
    shape.wide.erase(first, last);
}

void WriteElement(ArrayShape& shape, const Indices& indices, const QString& element) {
    qsizetype start = 0;
    qsizetype end = shape.value.size();
    if (indices.page >= 1) {
        EnsureParts(shape, Level::Page, indices.page, start, end);
        Narrow(shape, Level::Page, indices.page, start, end);
    }
    if (indices.row >= 1) {
        EnsureParts(shape, Level::Row, indices.row, start, end);
        Narrow(shape, Level::Row, indices.row, start, end);
    }
    if (indices.column >= 1) {
        NormaliseColumns(shape, start, end);
        EnsureParts(shape, Level::Column, indices.column, start, end);
        Narrow(shape, Level::Column, indices.column, start, end);
    }
    Splice(shape, start, end, element);
}

// ---- Element form ------------------------------------------------------------------------

// A value kept as its elements, so that writing one costs the element and not the
// value: rows are the parts between CR LF and U+000B, cells the parts between the
// column separators of a row. Every part keeps the separator that followed it, so the
// text written from the form is the text the value would have had, to the character.
struct ArrayCell {
    QString text;       // as it stands in the value (escaped), unless isNumber
    double number = 0;  // isNumber: a whole number below 10^15, written as its digits
    bool isNumber = false;
    char16_t separator = 0;  // the column separator after it; 0 for the last of its row
};
enum class RowEnd : uint8_t { Line, Page, Text };
struct ArrayRow {
    std::vector<ArrayCell> cells;  // one at least
    RowEnd end = RowEnd::Text;
    qsizetype wide = 0;  // cells followed by "、" or "，"
};
struct ArrayForm {
    std::vector<ArrayRow> rows;      // one at least
    std::vector<size_t> pageStarts;  // the rows that follow a U+000B, ascending
};

inline bool IsWideComma(char16_t c) {
    return c == u'、' || c == u'，';
}

// True when the text is exactly how a whole number below 10^15 is written (no sign but
// "-", no leading zero, no "-0"), so that a cell may keep the number instead.
bool ReadWholeNumber(QStringView text, double& number) {
    const bool negative = !text.isEmpty() && text[0] == u'-';
    const QStringView digits = negative ? text.sliced(1) : text;
    if (digits.isEmpty() || digits.size() > 15) return false;
    if (digits[0] == u'0' && (digits.size() > 1 || negative)) return false;
    int64_t whole = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') return false;
        whole = whole * 10 + (c.unicode() - u'0');
    }
    number = static_cast<double>(negative ? -whole : whole);
    return true;
}

ArrayCell CellOfText(QStringView text, char16_t separator) {
    ArrayCell cell;
    cell.separator = separator;
    if (ReadWholeNumber(text, cell.number))
        cell.isNumber = true;
    else
        cell.text = text.toString();
    return cell;
}

std::shared_ptr<ArrayForm> BuildForm(QStringView text) {
    auto form = std::make_shared<ArrayForm>();
    form->rows.emplace_back();
    qsizetype start = 0;
    auto endCell = [&](qsizetype at, char16_t separator) {
        ArrayRow& row = form->rows.back();
        row.cells.push_back(CellOfText(text.sliced(start, at - start), separator));
        if (IsWideComma(separator)) ++row.wide;
    };
    auto endRow = [&](qsizetype at, RowEnd end) {
        endCell(at, 0);
        form->rows.back().end = end;
        form->rows.emplace_back();
        if (end == RowEnd::Page) form->pageStarts.push_back(form->rows.size() - 1);
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u',' || IsWideComma(c)) {
            endCell(i, c);
            start = i + 1;
        } else if (c == u'\u000B') {
            endRow(i, RowEnd::Page);
            start = i + 1;
        } else if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') {
            endRow(i, RowEnd::Line);
            start = i + 2;
            ++i;
        }
    }
    endCell(size, 0);
    return form;
}

void AppendWholeNumber(QString& out, double number) {
    char16_t digits[24];
    int at = 24;
    int64_t whole = static_cast<int64_t>(number);
    const bool negative = whole < 0;
    uint64_t rest = negative ? static_cast<uint64_t>(-whole) : static_cast<uint64_t>(whole);
    do {
        digits[--at] = static_cast<char16_t>(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) digits[--at] = u'-';
    out.append(QStringView(digits + at, 24 - at));
}

QString WriteForm(const ArrayForm& form) {
    qsizetype length = 0;
    for (const ArrayRow& row : form.rows) {
        length += 2;
        for (const ArrayCell& cell : row.cells)
            length += 1 + (cell.isNumber ? 16 : cell.text.size());
    }
    QString out;
    out.reserve(length);
    for (const ArrayRow& row : form.rows) {
        for (const ArrayCell& cell : row.cells) {
            if (cell.isNumber)
                AppendWholeNumber(out, cell.number);
            else
                out.append(cell.text);
            if (cell.separator != 0) out.append(QChar(cell.separator));
        }
        if (row.end == RowEnd::Line)
            out.append(kRowSeparator);
        else if (row.end == RowEnd::Page)
            out.append(kPageSeparator);
    }
    return out;
}

// The rows [first, last) of page `page` (from 1); false when there is no such page.
bool PageRows(const ArrayForm& form, int page, size_t& first, size_t& last) {
    const size_t index = static_cast<size_t>(page) - 1;
    if (index > form.pageStarts.size()) return false;
    first = index == 0 ? 0 : form.pageStarts[index - 1];
    last = index < form.pageStarts.size() ? form.pageStarts[index] : form.rows.size();
    return true;
}

enum class Located { Cell, Missing, Elsewhere };

// The cell the indices select, when the form can tell: every level split has its
// index, and the levels left unsplit hold no separator of theirs (an element counted
// over the whole value crosses rows, which the form does not keep together).
Located Locate(const ArrayForm& form, const Indices& indices, const ArrayCell*& cell) {
    if (indices.column < 1) return Located::Elsewhere;
    const ArrayRow* row = nullptr;
    if (indices.page >= 1) {
        if (indices.row < 1) return Located::Elsewhere;
        size_t first = 0;
        size_t last = 0;
        if (!PageRows(form, indices.page, first, last)) return Located::Missing;
        if (static_cast<size_t>(indices.row) > last - first) return Located::Missing;
        row = &form.rows[first + static_cast<size_t>(indices.row) - 1];
    } else if (indices.row >= 1) {
        if (!form.pageStarts.empty()) return Located::Elsewhere;
        if (static_cast<size_t>(indices.row) > form.rows.size()) return Located::Missing;
        row = &form.rows[static_cast<size_t>(indices.row) - 1];
    } else {
        if (form.rows.size() != 1) return Located::Elsewhere;
        row = &form.rows.front();
    }
    if (static_cast<size_t>(indices.column) > row->cells.size()) return Located::Missing;
    cell = &row->cells[static_cast<size_t>(indices.column) - 1];
    return Located::Cell;
}

ArrayRow EmptyRow(RowEnd end) {
    ArrayRow row;
    row.cells.emplace_back();
    row.end = end;
    return row;
}

// Adds `count` empty rows at `at`, the end of a page's rows (or of all rows): the row
// before them now ends its line, the last new one ends as that row did.
void InsertRows(ArrayForm& form, size_t at, size_t count) {
    ArrayRow& before = form.rows[at - 1];
    const RowEnd end = before.end;
    before.end = RowEnd::Line;
    std::vector<ArrayRow> added;
    added.reserve(count);
    for (size_t i = 0; i < count; ++i)
        added.push_back(EmptyRow(i + 1 == count ? end : RowEnd::Line));
    form.rows.insert(form.rows.begin() + static_cast<std::ptrdiff_t>(at),
                     std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    for (size_t& start : form.pageStarts)
        if (start >= at) start += count;
}

void AppendPages(ArrayForm& form, int pages) {
    while (form.pageStarts.size() + 1 < static_cast<size_t>(pages)) {
        form.rows.back().end = RowEnd::Page;
        form.rows.push_back(EmptyRow(RowEnd::Text));
        form.pageStarts.push_back(form.rows.size() - 1);
    }
}

// A cell costs some tens of bytes where an empty part of the text costs a separator:
// a write that would add many more parts than the value has, and a value too long, are
// left to the text.
constexpr size_t kModestGrowth = 4096;
constexpr qsizetype kMaxFormText = 1 << 22;

bool GrowsModestly(const ArrayForm& form, const Indices& indices) {
    size_t added = 0;
    size_t rowCells = 1;  // the cells of the row written to (a new row has one)
    const size_t row = static_cast<size_t>(std::max(indices.row, 1));
    if (indices.page >= 1) {
        const size_t page = static_cast<size_t>(indices.page);
        size_t first = 0;
        size_t last = 0;
        if (!PageRows(form, indices.page, first, last)) {
            added += page - (form.pageStarts.size() + 1) + row - 1;
        } else if (row > last - first) {
            added += row - (last - first);
        } else {
            rowCells = form.rows[first + row - 1].cells.size();
        }
    } else if (indices.row >= 1) {
        if (row > form.rows.size())
            added += row - form.rows.size();
        else
            rowCells = form.rows[row - 1].cells.size();
    } else {
        rowCells = form.rows.front().cells.size();
    }
    const size_t column = static_cast<size_t>(std::max(indices.column, 1));
    if (column > rowCells) added += column - rowCells;
    return added <= kModestGrowth || added <= form.rows.size() + rowCells;
}

// The row an element write goes to, with the pages and rows it needs added; null,
// with nothing changed, when the form cannot take the write (see Locate).
ArrayRow* RowForWrite(ArrayForm& form, const Indices& indices) {
    if (indices.column < 1) return nullptr;
    if (indices.page >= 1) {
        if (indices.row < 1) return nullptr;
        AppendPages(form, indices.page);
        size_t first = 0;
        size_t last = 0;
        PageRows(form, indices.page, first, last);
        const size_t wanted = static_cast<size_t>(indices.row);
        if (wanted > last - first) InsertRows(form, last, wanted - (last - first));
        return &form.rows[first + wanted - 1];
    }
    if (indices.row >= 1) {
        if (!form.pageStarts.empty()) return nullptr;
        const size_t wanted = static_cast<size_t>(indices.row);
        if (wanted > form.rows.size())
            InsertRows(form, form.rows.size(), wanted - form.rows.size());
        return &form.rows[wanted - 1];
    }
    return form.rows.size() == 1 ? &form.rows.front() : nullptr;
}

// The cell of column `column` of the row, the row read as it is split: its "、" and "，"
// become ",", and it is extended with empty cells up to the column.
ArrayCell& CellForWrite(ArrayRow& row, int column) {
    if (row.wide > 0) {
        for (ArrayCell& cell : row.cells)
            if (cell.separator != 0) cell.separator = u',';
        row.wide = 0;
    }
    const size_t wanted = static_cast<size_t>(column);
    const size_t had = row.cells.size();
    if (wanted > had) {
        row.cells.resize(wanted);
        for (size_t i = had - 1; i + 1 < wanted; ++i)
            row.cells[i].separator = u',';
    }
    return row.cells[wanted - 1];
}

// The value of a variable entry kept as its element form.
class ArrayValue final : public DeferredText {
  public:
    static constexpr int kKind = 2;
    ArrayValue() : DeferredText(kKind, true) {}

    // Shared with a reader that evaluates its indices: a write meanwhile makes its own.
    std::shared_ptr<ArrayForm> form;

    QString Write() const override { return WriteForm(*form); }
};

// The element form that describes the entry's value now, or null.
ArrayValue* CurrentForm(const VariableEntry& entry) {
    if (entry.state != TextEntryNumber::State::Deferred &&
        entry.state != TextEntryNumber::State::Written)
        return nullptr;
    DeferredText* kept = entry.deferred.get();
    return kept && kept->kind == ArrayValue::kKind ? static_cast<ArrayValue*>(kept) : nullptr;
}

// True when the form of the text could take a write with these indices (see Locate),
// found without making the form.
bool FormCanTake(const QString& text, const Indices& indices) {
    if (indices.column < 1) return false;
    if (indices.page >= 1) return indices.row >= 1;
    if (text.contains(u'\u000B')) return false;
    return indices.row >= 1 || !text.contains(kRowSeparator);
}

// An element write through the element form; false, with the entry unchanged, when
// the form cannot take it (the text is then changed as it stands). Every given index
// is at least 1, so the value is escaped.
bool WriteThroughForm(VariableEntry& entry, const Indices& indices, const Evaluated& value) {
    ArrayCell cell;
    if (value.isNumber) {
        cell.isNumber = true;
        cell.number = value.number == 0 ? 0.0 : value.number;
    } else if (ReadWholeNumber(value.text, cell.number)) {
        cell.isNumber = true;
    } else {
        cell.text = HasElementSeparator(value.text) ? EscapeSeparators(value.text) : value.text;
        // A line or page break in an element makes new rows: the text takes that.
        if (cell.text.contains(u'\u000B') || cell.text.contains(kRowSeparator)) return false;
    }
    ArrayValue* kept = CurrentForm(entry);
    if (!kept) {
        const QString text = entry.Value();
        if (text.size() > kMaxFormText || !FormCanTake(text, indices)) return false;
        entry.deferred = std::make_unique<ArrayValue>();
        kept = static_cast<ArrayValue*>(entry.deferred.get());
        kept->form = BuildForm(text);
        entry.state = TextEntryNumber::State::Written;
    } else if (kept->form.use_count() > 1) {
        kept->form = std::make_shared<ArrayForm>(*kept->form);
    }
    ArrayForm& form = *kept->form;
    if (!GrowsModestly(form, indices)) return false;
    ArrayRow* row = RowForWrite(form, indices);
    if (!row) return false;
    ArrayCell& target = CellForWrite(*row, indices.column);
    cell.separator = target.separator;
    target = std::move(cell);
    // A single element is a plain text; as a text it also reads "{no}" as missing.
    if (form.rows.size() == 1 && form.rows.front().cells.size() == 1) {
        entry.Set(WriteForm(form));
        return true;
    }
    entry.state = TextEntryNumber::State::Deferred;
    entry.value = QString();
    return true;
}

// The text of a form a reader holds; kept in the entry when the form is still its own.
QString TextOfForm(const VariableEntry& entry, const std::shared_ptr<const ArrayForm>& form) {
    QString text = WriteForm(*form);
    const ArrayValue* kept = CurrentForm(entry);
    if (kept && kept->form == form && entry.state == TextEntryNumber::State::Deferred) {
        entry.value = text;
        entry.state = TextEntryNumber::State::Written;
    }
    return text;
}

// ---- Argument lists ---------------------------------------------------------------------

// The values of an argument list as EvaluateList joins them: each piece escaped, joined
// with ",". Kept as the values, so a procedure reading its arguments one by one never
// needs the text.
class ArgumentList final : public DeferredText {
  public:
    static constexpr int kKind = 1;
    ArgumentList() : DeferredText(kKind) {}

    std::vector<Evaluated> values;  // two or more

    QString Write() const override {
        QString joined;
        qsizetype length = static_cast<qsizetype>(values.size()) - 1;  // the commas
        for (const Evaluated& value : values)
            length += value.isNumber ? 16 : value.text.size();
        joined.reserve(length);
        bool first = true;
        for (const Evaluated& value : values) {
            if (!first) joined.append(u',');
            first = false;
            if (value.isNumber)
                joined.append(value.Text());  // digits hold no separator
            else
                joined.append(EscapeSeparators(value.text));
        }
        return joined;
    }
    // ToNumber of element `column` (from 1) of the written text, read with a single
    // index. Escaping only rewrites characters that end a number, so the leading number
    // of an element is that of its value.
    double ElementNumber(int column) const {
        return column <= static_cast<int>(values.size()) ? values[column - 1].Number() : 0.0;
    }
};

// ---- Plain variables -------------------------------------------------------------------

// The names of the variables are the names of the entries of Variables, in the order
// they came to life (this module writes both).
VariableEntry& NewVariable(Runtime& rt, const QString& name, VariableRef& ref) {
    rt.VariableNames.Follow(rt.Variables);
    VariableEntry* entry = ref.get();
    if (entry && entry->listed && !entry->live)
        rt.Variables.Revive(*entry, name);  // the table's dead entry for the name
    else
        entry = &rt.Variables.Add(name);
    return *entry;
}

void StoreVariable(Runtime& rt, const QString& name, const QString& value) {
    rt.VariableNames.Follow(rt.Variables);
    rt.Variables.Add(name).Set(value);
}

// Assignment to Ａ（…）: one element, row or page of the variable. The value is a copy
// of the caller's: evaluating the indices may run statements.
void SetElement(Runtime& rt, AssignTarget& target, const Evaluated newValue) {
    if (!target.closing) {
        ReportError(rt, 23, kStyleExclamation, target.name);
        return;
    }
    if (target.base.isEmpty()) return;  // no name, nothing that could be read back

    Indices indices;
    if (!EvaluateIndices(rt, target.indices, indices)) return;
    if (std::max({indices.page, indices.row, indices.column}) > kMaxWriteIndex) {
        ReportError(rt, 31, kStyleExclamation);
        return;
    }
    VariableEntry* entry = DirectVariable(rt, target.base, target.ref);
    if (entry && !ReadsAsMissing(*entry) && indices.allGiven &&
        WriteThroughForm(*entry, indices, newValue))
        return;

    // A value given to one element must stay one element; a whole row or page (index 0)
    // takes the value as a list.
    const QString value = newValue.Text();
    const QString element =
        indices.allGiven && HasElementSeparator(value) ? EscapeSeparators(value) : value;
    if (entry && !ReadsAsMissing(*entry)) {
        QString& stored = entry->MutableValue();
        const std::shared_ptr<ArrayShape> shape = ShapeOf(rt, stored);
        stored = QString();  // the shape's copy is then the only one and changes in place
        WriteElement(*shape, indices, element);
        stored = shape->value;
        return;
    }
    QString old = GetVariable(rt, target.base);
    if (IsNotFound(old)) old.clear();
    const std::shared_ptr<ArrayShape> shape = ShapeOf(rt, old);
    old.clear();
    WriteElement(*shape, indices, element);
    StoreVariable(rt, target.base, shape->value);
}

qsizetype IndexListOpening(const QString& name) {
    const qsizetype open = name.indexOf(u'（');
    return open >= 0 ? open : name.indexOf(u'(');
}

}  // namespace

QString GetVariable(Runtime& rt, const QString& name) {
    if (name.isEmpty()) return kNotFound;
    if (const QString* value = std::as_const(rt.Variables).Find(name)) return *value;
    return GetVariableByWideName(rt, name);
}

QString GetVariableByWideName(Runtime& rt, const QString& name) {
    if (name.isEmpty() || !HasNarrowForm(name)) return kNotFound;
    const QString wide = ToFullWidth(name);
    if (wide == name) return kNotFound;
    const QString* value = std::as_const(rt.Variables).Find(wide);
    return value ? *value : kNotFound;
}

Evaluated GetVariableValue(Runtime& rt, const QString& name, VariableRef& ref) {
    if (!name.isEmpty()) {
        if (const VariableEntry* entry = DirectVariable(rt, name, ref))
            return VariableValue(*entry);
    }
    Evaluated missing;
    missing.text = name.isEmpty() ? kNotFound : GetVariable(rt, name);
    return missing;
}

void SetVariable(Runtime& rt, const QString& name, const QString& value) {
    if (IndexListOpening(name) < 0) {
        StoreVariable(rt, name, value);
        return;
    }
    // Evaluating the indices can run statements, which overwrite the registers the
    // caller may have passed (CommandWord): keep copies, at the cost of a reference.
    AssignTarget target = PlanAssignTarget(rt, name);
    Evaluated content;
    content.text = value;
    SetElement(rt, target, content);
}

void StoreVariable(Runtime& rt, const QString& name, VariableRef& ref, const QString& value) {
    VariableEntry* entry = DirectVariable(rt, name, ref);
    if (!entry) entry = &NewVariable(rt, name, ref);
    entry->Set(value);
}

void RemoveVariable(Runtime& rt, const QString& name, VariableRef& ref) {
    if (VariableEntry* entry = DirectVariable(rt, name, ref)) {
        rt.Variables.RemoveEntry(*entry);
        return;
    }
    RemoveVariable(rt, name);
}

void RemoveVariable(Runtime& rt, const QString& name) {
    // The entry that GetVariable reads: the name as written, else its full-width form.
    // (Removing only the full-width form would leave a half-width procedure's result
    // variable behind, and it would hide the procedure from the next call.)
    if (rt.Variables.Remove(name)) return;
    rt.Variables.Remove(ToFullWidth(name));
}

IndexList PlanIndexList(Runtime& rt, const QString& list) {
    const QStringList pieces = SplitArgumentPieces(list);
    IndexList planned;
    planned.count = static_cast<int>(std::clamp<qsizetype>(pieces.size(), 1, 3));
    planned.constant = true;
    double numbers[3] = {0, 0, 0};
    for (int i = 0; i < planned.count; ++i) {
        planned.pieces[i] = PlanOfValue(rt, pieces.value(i));
        const ConstantValue* constant = ConstantOf(*planned.pieces[i]);
        if (constant)
            numbers[i] = constant->number;
        else
            planned.constant = false;
    }
    // Numbers evaluate to themselves and run nothing: their indices are known now.
    if (planned.constant)
        planned.knownError = IndicesFromNumbers(numbers, planned.count, planned.known);
    return planned;
}

QString ReadElement(Runtime& rt, const QString& valueText, const QString& indexList) {
    return ReadElement(rt, valueText, PlanIndexList(rt, indexList));
}

namespace {

// The range of the value that the indices select, as ReadElement reads it. False when
// it selects nothing (the result is then the empty text); `whole` when the column
// index is 0, so the range is read as a list rather than as one element.
bool SelectElement(Runtime& rt, const QString& value, const Indices& indices, qsizetype& start,
                   qsizetype& end, bool& whole) {
    start = 0;
    end = value.size();
    whole = indices.column == 0;
    if (indices.page == 0 && indices.row == 0 && indices.column == 0) return true;
    if (value.size() < kShortValue) {
        if (indices.page >= 1 && !NarrowByScan(value, Level::Page, indices.page, start, end))
            return false;
        if (indices.row >= 1 && !NarrowByScan(value, Level::Row, indices.row, start, end))
            return false;
        return whole || NarrowByScan(value, Level::Column, indices.column, start, end);
    }
    const std::shared_ptr<ArrayShape> shape = ShapeOf(rt, value);
    if (indices.page >= 1 && !Narrow(*shape, Level::Page, indices.page, start, end)) return false;
    if (indices.row >= 1 && !Narrow(*shape, Level::Row, indices.row, start, end)) return false;
    return whole || Narrow(*shape, Level::Column, indices.column, start, end);
}

// The element of the text that the evaluated indices select.
QString ReadSelected(Runtime& rt, const QString& value, const Indices& indices) {
    qsizetype start = 0;
    qsizetype end = 0;
    bool whole = false;
    if (!SelectElement(rt, value, indices, start, end, whole)) return {};
    if (whole)
        return CommaForm(start == 0 && end == value.size() ? value : value.mid(start, end - start));
    return UnescapeSeparators(value.mid(start, end - start));
}

// ToNumber of ReadSelected, without making the element's text.
double NumberSelected(Runtime& rt, const QString& text, const Indices& indices) {
    qsizetype start = 0;
    qsizetype end = 0;
    bool whole = false;
    if (!SelectElement(rt, text, indices, start, end, whole)) return 0;
    // The comma form and the unescaping only replace characters that end a number by
    // others that end it too ("、" by ",", "{**}" by ","): the leading number of the
    // range is that of the element's text.
    return ToNumber(QStringView(text).sliced(start, end - start));
}

double CellNumber(const ArrayCell& cell) {
    // Unescaping does not change the leading number (see NumberSelected).
    return cell.isNumber ? cell.number : ToNumber(cell.text);
}

Evaluated CellValue(const ArrayCell& cell) {
    Evaluated v;
    if (cell.isNumber) {
        v.isNumber = true;
        v.number = cell.number;
    } else {
        v.text = UnescapeSeparators(cell.text);
    }
    return v;
}

// A read of an entry kept as its element form. The form is held as it is before the
// indices are evaluated (which may run statements that change the variable).
template <class Result, class FromCell, class FromText>
Result ReadThroughForm(Runtime& rt, const VariableEntry& entry, const ArrayValue& kept,
                       const IndexList& list, FromCell&& fromCell, FromText&& fromText) {
    const std::shared_ptr<const ArrayForm> form = kept.form;
    const bool written = entry.state == TextEntryNumber::State::Written;
    const QString text = written ? entry.value : QString();
    Indices indices;
    if (!EvaluateIndices(rt, list, indices)) return Result{};
    const ArrayCell* cell = nullptr;
    switch (Locate(*form, indices, cell)) {
        case Located::Cell:
            return fromCell(*cell);
        case Located::Missing:
            return Result{};
        case Located::Elsewhere:
            break;
    }
    return fromText(written ? text : TextOfForm(entry, form), indices);
}

}  // namespace

QString ReadElement(Runtime& rt, const QString& valueText, const IndexList& list) {
    const QString value = valueText;  // the evaluation below may overwrite a register
    Indices indices;
    if (!EvaluateIndices(rt, list, indices)) return {};
    // The evaluation above may have run script code; the range is found afterwards.
    return ReadSelected(rt, value, indices);
}

Evaluated ReadElementValue(Runtime& rt, const VariableEntry& entry, const IndexList& list) {
    const ArrayValue* kept = CurrentForm(entry);
    if (!kept) {
        Evaluated v;
        v.text = ReadElement(rt, entry.Value(), list);
        return v;
    }
    return ReadThroughForm<Evaluated>(rt, entry, *kept, list, CellValue,
                                      [&](const QString& text, const Indices& indices) {
                                          Evaluated v;
                                          v.text = ReadSelected(rt, text, indices);
                                          return v;
                                      });
}

double ReadElementNumber(Runtime& rt, const QString& valueText, const IndexList& list) {
    // The evaluation below may overwrite a register or the variable the text is in;
    // constant indices run no code.
    const QString value = list.constant ? QString() : valueText;
    const QString& text = list.constant ? valueText : value;
    Indices indices;
    if (!EvaluateIndices(rt, list, indices)) return 0;
    return NumberSelected(rt, text, indices);
}

AssignTarget PlanAssignTarget(Runtime& rt, const QString& name) {
    AssignTarget target;
    target.name = name;
    const qsizetype open = IndexListOpening(name);
    if (open < 0) return target;
    target.element = true;
    qsizetype close = name.indexOf(u'）', open + 1);
    if (close < 0) close = name.indexOf(u')', open + 1);
    if (close < 0) return target;
    target.closing = true;
    target.base = Trimmed(name.left(open));
    if (!target.base.isEmpty())
        target.indices = PlanIndexList(rt, name.mid(open + 1, close - open - 1));
    return target;
}

void AssignElsewhere(Runtime& rt, AssignTarget& target, const Evaluated& value) {
    if (target.element) {
        SetElement(rt, target, value);
        return;
    }
    VariableEntry* entry = DirectVariable(rt, target.name, target.ref);
    if (!entry) entry = &NewVariable(rt, target.name, target.ref);
    if (value.isNumber)
        entry->SetWholeNumber(value.number);
    else
        entry->Set(value.text);
}

void AssignOtherNumber(Runtime& rt, AssignTarget& target, double number, const QString& otherwise) {
    Evaluated value;
    if (IsExactWholeNumber(number)) {
        value.isNumber = true;
        value.number = number;
    } else {
        value.text = FormatNumber(number).value_or(otherwise);
    }
    Assign(rt, target, value);
}

void StoreArgumentList(Runtime& rt, const QString& name, VariableRef& ref, Evaluated* values,
                       qsizetype count) {
    VariableEntry* entry = DirectVariable(rt, name, ref);
    if (!entry) entry = &NewVariable(rt, name, ref);
    // The entry's list from an earlier call is filled again.
    DeferredText* kept = entry->deferred.get();
    auto* list =
        kept && kept->kind == ArgumentList::kKind ? static_cast<ArgumentList*>(kept) : nullptr;
    if (!list) {
        entry->deferred = std::make_unique<ArgumentList>();
        list = static_cast<ArgumentList*>(entry->deferred.get());
    }
    list->values.resize(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        list->values[static_cast<size_t>(i)] = std::move(values[i]);
    entry->SetDeferred();
}

double ReadElementNumber(Runtime& rt, const VariableEntry& entry, const IndexList& list) {
    // A single constant index into an argument list: the element is one of its values.
    if (entry.state == TextEntryNumber::State::Deferred && list.constant && list.knownError == 0 &&
        list.known.page == 0 && list.known.row == 0 && list.known.column >= 1) {
        if (entry.deferred->kind == ArgumentList::kKind)
            return static_cast<const ArgumentList&>(*entry.deferred)
                .ElementNumber(list.known.column);
    }
    if (const ArrayValue* kept = CurrentForm(entry)) {
        return ReadThroughForm<double>(rt, entry, *kept, list, CellNumber,
                                       [&](const QString& text, const Indices& indices) {
                                           return NumberSelected(rt, text, indices);
                                       });
    }
    return ReadElementNumber(rt, entry.Value(), list);
}

}  // namespace vorn
