// Script variables and the array model.
//
// A value is read as pages (U+000B) of rows (CR LF) of elements (",", with "、" and "，"
// read as ","). Element access does not split the value into pieces: the separator
// positions of a value are found once and kept beside it (ArrayShape), so reading
// Ａ（Ｉ） in a loop is a binary search, and writing Ｌ（Ｉ）＝Ｉ changes the stored text
// in place (at the end of the value, an append). The results are exactly those of
// splitting the value at its separators, replacing one part and joining it again.

#include "language/variables.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/caches.h"
#include "core/errors.h"
#include "core/runtime.h"
#include "language/sentence.h"
#include "language/values.h"
#include "language/width.h"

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

inline bool IsTrimChar(QChar c) {
    return c == u' ' || c == u'\u3000';
}

QString Trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsTrimChar(text[start]))
        ++start;
    while (end > start && IsTrimChar(text[end - 1]))
        --end;
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

// True when the width conversion can change the name (half-width letters, digits,
// signs, spaces or katakana), so that looking up its full-width form is worth it.
bool HasNarrowForm(const QString& name) {
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c < 0x80 || c == 0xA5 || (c >= 0xFF61 && c <= 0xFF9F)) return true;
    }
    return false;
}

QString CommaForm(QString text) {
    text.replace(u'、', u',');
    text.replace(u'，', u',');
    return text;
}

// ---- Index lists ----------------------------------------------------------------------

// The indices of a list, outermost first: (column), (row，column) or
// (page，row，column). A level without an index is 0 (not split).
struct Indices {
    int page = 0;
    int row = 0;
    int column = 0;
    bool allGiven = true;  // every given index is at least 1
};

// Evaluates the index list. An index below 0 reports message 37, one beyond the 32-bit
// range message 31; both leave the access undone. A fraction goes to the nearest whole number
// (halves to even); an index that is no number counts as its leading number, or 0.
bool EvaluateIndices(Runtime& rt, const QString& list, Indices& out) {
    const QStringList pieces = SplitArgumentPieces(list);
    const int count = static_cast<int>(std::clamp<qsizetype>(pieces.size(), 1, 3));
    int values[3] = {0, 0, 0};
    bool negative = false;
    bool tooLarge = false;
    for (int i = 0; i < count; ++i) {
        const double whole = std::nearbyint(ToNumber(ValueOf(rt, pieces.value(i))));
        if (whole < 0)
            negative = true;
        else if (!(whole <= kMaxIndex))
            tooLarge = true;
        else
            values[i] = static_cast<int>(whole);
        out.allGiven = out.allGiven && values[i] >= 1;
    }
    if (negative) {
        ReportError(rt, 37, kStyleExclamation);
        return false;
    }
    if (tooLarge) {
        ReportError(rt, 31, kStyleExclamation);
        return false;
    }
    out.column = values[count - 1];
    if (count >= 2) out.row = values[count - 2];
    if (count == 3) out.page = values[0];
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

// The shape of the value, from the kept ones when the value is one of theirs.
std::shared_ptr<ArrayShape> ShapeOf(Runtime& rt, const QString& value) {
    auto& shapes = rt.KeyedCaches.ArrayShapes;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const QString& known = shapes[i]->value;
        if (known.size() == value.size() &&
            (value.isEmpty() || known.constData() == value.constData())) {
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
    const auto first = std::lower_bound(positions.begin(), positions.end(), start);
    const auto last = std::lower_bound(first, positions.end(), end);
    const qsizetype count = last - first;
    if (index > count + 1) return false;
    const qsizetype partStart = index == 1 ? start : first[index - 2] + SeparatorLength(level);
    const qsizetype partEnd = index <= count ? first[index - 1] : end;
    start = partStart;
    end = partEnd;
    return true;
}

// Replaces [from, to) of the shape's text with `text` and keeps the positions true.
// Splices happen only at part boundaries, where no CR LF can form across the edges.
void Splice(ArrayShape& shape, qsizetype from, qsizetype to, const QString& text) {
    const qsizetype delta = text.size() - (to - from);
    auto update = [&](std::vector<qsizetype>& positions, Level level, bool wideOnly) {
        const auto first = std::lower_bound(positions.begin(), positions.end(), from);
        const auto last = std::lower_bound(first, positions.end(), to);
        for (auto it = last; it != positions.end(); ++it)
            *it += delta;
        std::vector<qsizetype> added;
        ForEachSeparator(text, [&](qsizetype at, Level found, bool wide) {
            if (found == level && (!wideOnly || wide)) added.push_back(from + at);
        });
        const auto at = positions.erase(first, last);
        positions.insert(at, added.begin(), added.end());
    };
    update(shape.pages, Level::Page, false);
    update(shape.rows, Level::Row, false);
    update(shape.columns, Level::Column, false);
    update(shape.wide, Level::Column, true);

    if (to == shape.value.size()) {
        // At the end the text only grows, so appending keeps its spare capacity.
        shape.value.truncate(from);
        shape.value.append(text);
    } else {
        shape.value.replace(from, to - from, text);
    }
}

// Adds empty parts at the end of [start, end) until the level has `index` parts there.
void EnsureParts(ArrayShape& shape, Level level, int index, qsizetype start, qsizetype& end) {
    const std::vector<qsizetype>& positions = Positions(shape, level);
    const auto first = std::lower_bound(positions.begin(), positions.end(), start);
    const auto last = std::lower_bound(first, positions.end(), end);
    const qsizetype missing = index - (last - first + 1);
    if (missing <= 0) return;
    const QString separators = SeparatorText(level).repeated(missing);
    Splice(shape, end, end, separators);
    end += separators.size();
}

// Within [start, end), "、" and "，" become ",", as a row reads when it is split.
void NormaliseColumns(ArrayShape& shape, qsizetype start, qsizetype end) {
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

// ---- Plain variables -------------------------------------------------------------------

void StoreVariable(Runtime& rt, const QString& name, const QString& value) {
    // An entry of Variables is always listed in VariableNames (this module writes both),
    // so replacing a value needs one look-up.
    if (QString* slot = rt.Variables.Find(name)) {
        *slot = value;
        return;
    }
    rt.Variables.Put(name, value);
    rt.VariableNames.Add(name);
}

// Assignment to Ａ（…）: one element, row or page of the variable.
void SetElement(Runtime& rt, const QString& name, qsizetype open, const QString& value) {
    qsizetype close = name.indexOf(u'）', open + 1);
    if (close < 0) close = name.indexOf(u')', open + 1);
    if (close < 0) {
        ReportError(rt, 23, kStyleExclamation, name);
        return;
    }
    const QString base = Trimmed(name.left(open));
    if (base.isEmpty()) return;  // no name, nothing that could be read back

    Indices indices;
    if (!EvaluateIndices(rt, name.mid(open + 1, close - open - 1), indices)) return;
    if (std::max({indices.page, indices.row, indices.column}) > kMaxWriteIndex) {
        ReportError(rt, 31, kStyleExclamation);
        return;
    }
    // A value given to one element must stay one element; a whole row or page (index 0)
    // takes the value as a list.
    const QString element = indices.allGiven ? EscapeSeparators(value) : value;

    QString* stored = rt.Variables.Find(base);
    if (stored && *stored != kNotFound) {
        const std::shared_ptr<ArrayShape> shape = ShapeOf(rt, *stored);
        *stored = QString();  // the shape's copy is then the only one and changes in place
        WriteElement(*shape, indices, element);
        *stored = shape->value;
        return;
    }
    QString old = GetVariable(rt, base);
    if (old == kNotFound) old.clear();
    const std::shared_ptr<ArrayShape> shape = ShapeOf(rt, old);
    old.clear();
    WriteElement(*shape, indices, element);
    StoreVariable(rt, base, shape->value);
}

}  // namespace

QString GetVariable(Runtime& rt, const QString& name) {
    if (name.isEmpty()) return kNotFound;
    if (const QString* value = rt.Variables.Find(name)) return *value;
    if (!HasNarrowForm(name)) return kNotFound;
    const QString wide = ToFullWidth(name);
    if (wide == name) return kNotFound;
    const QString* value = rt.Variables.Find(wide);
    return value ? *value : kNotFound;
}

void SetVariable(Runtime& rt, const QString& name, const QString& value) {
    qsizetype open = name.indexOf(u'（');
    if (open < 0) open = name.indexOf(u'(');
    if (open < 0) {
        StoreVariable(rt, name, value);
        return;
    }
    // Evaluating the indices can run statements, which overwrite the registers the
    // caller may have passed (CommandWord): keep copies, at the cost of a reference.
    const QString target = name;
    const QString content = value;
    SetElement(rt, target, open, content);
}

void RemoveVariable(Runtime& rt, const QString& name) {
    // The entry that GetVariable reads: the name as written, else its full-width form.
    // (Removing only the full-width form would leave a half-width procedure's result
    // variable behind, and it would hide the procedure from the next call.)
    if (rt.Variables.Remove(name)) {
        rt.VariableNames.Remove(name);
        return;
    }
    const QString wide = ToFullWidth(name);
    if (rt.Variables.Remove(wide)) rt.VariableNames.Remove(wide);
}

QString ReadElement(Runtime& rt, const QString& valueText, const QString& indexList) {
    const QString value = valueText;  // the evaluation below may overwrite a register
    Indices indices;
    if (!EvaluateIndices(rt, QString(indexList), indices)) return {};
    if (indices.page == 0 && indices.row == 0 && indices.column == 0) return CommaForm(value);

    // The evaluation above may have run script code; the shape is taken afterwards.
    const std::shared_ptr<ArrayShape> shape = ShapeOf(rt, value);
    qsizetype start = 0;
    qsizetype end = value.size();
    if (indices.page >= 1 && !Narrow(*shape, Level::Page, indices.page, start, end)) return {};
    if (indices.row >= 1 && !Narrow(*shape, Level::Row, indices.row, start, end)) return {};
    if (indices.column == 0) return CommaForm(value.mid(start, end - start));
    if (!Narrow(*shape, Level::Column, indices.column, start, end)) return {};
    return UnescapeSeparators(value.mid(start, end - start));
}

}  // namespace vorn
