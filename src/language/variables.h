#pragma once
// Script variables and the array model: a value is read as pages (U+000B) of rows
// (CR LF) of elements (",").

#include <QString>

namespace vorn {

struct Runtime;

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

}  // namespace vorn
