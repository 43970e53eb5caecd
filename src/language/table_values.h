#pragma once
// Values read against a small table of names: a text evaluated with a dictionary's
// entries (message-box styles, flags …) standing for their values, and colours, whose
// words must not be taken for parameters of the running procedure.

#include <QString>
#include <cstdint>

namespace vorn {

struct Runtime;

// The value of the text with the dictionary's entries standing for their values.
QString EvaluateWithTable(Runtime& rt, int id, const QString& text);
// The colour the value of the text names (ColorOfValue of its value), evaluated without
// the procedure's parameters.
int32_t ColorValue(Runtime& rt, const QString& text);

}  // namespace vorn
