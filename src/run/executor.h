#pragma once
#include <QString>

namespace vorn {

struct Runtime;

// Executes one statement text (one line or any statement). Never throws.
void RunComnd(Runtime& rt, const QString& text);

}  // namespace vorn
