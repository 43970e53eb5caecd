#pragma once
// もし statements and blocks, and the conditions they test.

#include <QString>

namespace vorn {

struct Runtime;

// Carries out the もし statement whose condition and branches are in ArgWo.
void IfStatement(Runtime& rt);
// Tests a condition text. `modeValue` is the comparison a word gave (equal when there
// was none); `fromComparisonWord` makes the particles, not the operators, split it.
bool TestCondition(Runtime& rt, bool fromComparisonWord, int modeValue, const QString& text);

}  // namespace vorn
