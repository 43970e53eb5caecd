#pragma once
#include <QString>

#include "core/runtime.h"

namespace vorn {

// Executes one statement text (one line or any statement). Never throws.
void RunComnd(Runtime& rt, const QString& text);

// The error routine lives in core, below the language: it runs the program's error
// procedure through the runtime's hook, which the executor and the run loop fill in.
bool RunErrorProcedure(Runtime& rt, const QString& name);
inline void ConnectErrorProcedure(Runtime& rt) {
    rt.RunErrorProcedure = RunErrorProcedure;
}

}  // namespace vorn
