#pragma once
// Built-in functions and named constants, reached by name through the function
// dictionary.

#include <QString>

namespace vorn {

struct Runtime;

// The function's result, the constant's value, or "{no}" when the name is neither.
// With `probe` the function is not called and a function name gives "".
QString CallFunction(Runtime& rt, const QString& name, bool probe = false);

}  // namespace vorn
