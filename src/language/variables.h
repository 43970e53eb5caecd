#pragma once
// Script variables and the array model: a value is read as pages (U+000B) of rows
// (CR LF) of elements (",").

#include <QString>

#include "core/runtime.h"
#include "language/values.h"

namespace vorn {

inline const QString kPageSeparator = QStringLiteral("\u000B");
inline const QString kRowSeparator = QStringLiteral("\r\n");

// The value, or "{no}" when the variable does not exist (the full-width form of the
// name is tried too).
QString GetVariable(Runtime& rt, const QString& name);
// Assigns a variable, or with an index list (Ａ（2，3）) one element of it.
void SetVariable(Runtime& rt, const QString& name, const QString& value);
void RemoveVariable(Runtime& rt, const QString& name);
// The element that an unevaluated index list ("2，3") selects from a value.
QString ReadElement(Runtime& rt, const QString& value, const QString& indexList);

// ---- Remembered look-ups ----------------------------------------------------------
//
// A variable entry stays at its address until it is removed, so whoever reads the same
// name over and over keeps a reference and checks that the entry is still alive
// instead of looking the name up again.
using VariableEntry = KeyedTable<QString>::Entry;
using VariableRef = KeyedTable<QString>::EntryRef;

// The entry stored under the name as written (the first look-up of GetVariable, the
// only one of an assignment), or null. The reference keeps the table's entry for the
// name, alive or dead, so a missing name needs no look-up either.
inline VariableEntry* DirectVariable(Runtime& rt, const QString& name, VariableRef& ref) {
    if (!ref || !ref->listed) ref = rt.Variables.Probe(name);
    return ref->live ? ref.get() : nullptr;
}
// True when the entry's text is "{no}": the variable then reads as not existing. (A
// number or an argument list never writes as "{no}".)
inline bool ReadsAsMissing(const VariableEntry& entry) {
    return entry.state != TextEntryNumber::State::NumberOnly &&
           entry.state != TextEntryNumber::State::Deferred && IsNotFound(entry.value);
}
// ToNumber of the entry's text, remembered beside it.
inline double VariableNumber(const VariableEntry& entry) {
    if (entry.state == TextEntryNumber::State::NumberOnly ||
        entry.state == TextEntryNumber::State::Both)
        return entry.number;
    entry.number = ToNumber(entry.Value());
    entry.state = TextEntryNumber::State::Both;
    return entry.number;
}
// The entry's value as an evaluation result (a whole number stays a number). Inlined:
// it is the read of every variable in an expression.
[[gnu::always_inline]] inline Evaluated VariableValue(const VariableEntry& entry) {
    Evaluated v;
    if (entry.state == TextEntryNumber::State::NumberOnly) {
        v.isNumber = true;
        v.number = entry.number;
    } else {
        v.text = entry.Value();
    }
    return v;
}
// The second look-up of GetVariable, for a name not stored as written: its full-width
// form, or "{no}".
QString GetVariableByWideName(Runtime& rt, const QString& name);
// GetVariable as an evaluation result.
Evaluated GetVariableValue(Runtime& rt, const QString& name, VariableRef& ref);
// SetVariable and RemoveVariable for a name without an index list, with the reference
// of DirectVariable.
void StoreVariable(Runtime& rt, const QString& name, VariableRef& ref, const QString& value);
void RemoveVariable(Runtime& rt, const QString& name, VariableRef& ref);

// An index list taken apart once: up to three pieces, each with its value plan. When
// every piece is its own value (a number), the numbers are known beforehand and the
// evaluation of the list runs no script code.
// The indices of a list, outermost first: (column), (row，column) or (page，row，column).
// A level without an index is 0 (not split).
struct ElementIndices {
    int page = 0;
    int row = 0;
    int column = 0;
    bool allGiven = true;  // every given index is at least 1
};
struct IndexList {
    int count = 1;
    ValuePlanRef pieces[3];
    bool constant = false;
    ElementIndices known;  // of a constant list: its indices, or
    int knownError = 0;    // the message it reports (37, 31)
};
IndexList PlanIndexList(Runtime& rt, const QString& list);
// ReadElement with a planned index list.
QString ReadElement(Runtime& rt, const QString& value, const IndexList& indices);
// The element of a variable's value; a value kept as its elements is not written.
Evaluated ReadElementValue(Runtime& rt, const VariableEntry& entry, const IndexList& indices);
// ToNumber (ReadElement (…)), without making the element's text.
double ReadElementNumber(Runtime& rt, const QString& value, const IndexList& indices);
// The same for the value of a variable entry, which may be an argument list that need
// not be written.
double ReadElementNumber(Runtime& rt, const VariableEntry& entry, const IndexList& indices);

// SetVariable (name, EvaluateList (pieces)) for a name without an index list, where
// the values of the two or more pieces are given: the text of the list is written only
// when something reads it whole.
void StoreArgumentList(Runtime& rt, const QString& name, VariableRef& ref, Evaluated* values,
                       qsizetype count);

// The target of an assignment as SetVariable reads it, taken apart once.
struct AssignTarget {
    QString name;  // as written
    bool element = false;
    // Ａ（…）: the text before the parenthesis, trimmed, and the planned index list.
    bool closing = false;  // the index list has its closing parenthesis
    QString base;
    IndexList indices;
    VariableRef ref;  // the entry of `name`, or of `base` for an element
};
AssignTarget PlanAssignTarget(Runtime& rt, const QString& name);
// SetVariable (target, value), for a target that is no variable yet or an element.
void AssignElsewhere(Runtime& rt, AssignTarget& target, const Evaluated& value);
// SetVariable (target, value).
inline void Assign(Runtime& rt, AssignTarget& target, const Evaluated& value) {
    if (!target.element) {
        if (VariableEntry* entry = DirectVariable(rt, target.name, target.ref)) {
            if (value.isNumber)
                entry->SetWholeNumber(value.number);
            else
                entry->Set(value.text);
            return;
        }
    }
    AssignElsewhere(rt, target, value);
}
// Stores a number as SetVariable (name, the number's text) would, where the text is
// FormatNumber's, or `otherwise` when the number has no written form.
void AssignOtherNumber(Runtime& rt, AssignTarget& target, double number, const QString& otherwise);
inline void AssignNumber(Runtime& rt, AssignTarget& target, double number,
                         const QString& otherwise) {
    if (!target.element && IsExactWholeNumber(number)) {
        if (VariableEntry* entry = DirectVariable(rt, target.name, target.ref)) {
            entry->SetWholeNumber(number);
            return;
        }
    }
    AssignOtherNumber(rt, target, number, otherwise);
}

}  // namespace vorn
