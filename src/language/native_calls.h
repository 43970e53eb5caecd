#pragma once
// Calls of functions exported by shared libraries: the command 呼び出せ and the call
// with script values that it makes.

#include <QString>
#include <cstdint>

namespace vorn {

struct Runtime;

// Calls the function at `address` with the arguments of the argument list text and
// writes changed texts and integers back to the variables they came from. The
// function's result; 0 when the call could not be made (reported as message 604).
int32_t CallDllFunction(Runtime& rt, void* address, const QString& arguments);

}  // namespace vorn
