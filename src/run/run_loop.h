#pragma once
#include <QString>

namespace vorn {

struct Runtime;

// Runs a program text: reset (unless keepState), preparation, pre-passes, the walk of
// the main level and the end of run.
void RunProgram(Runtime& rt, const QString& text, const QString& programPath, bool keepState);
// Brings the interpreter to its initial state.
void RunReset(Runtime& rt);
// Splits a prepared text into ProgramLines and fills IfDepth and the procedure starts.
void PrepareProgram(Runtime& rt, QString text);

}  // namespace vorn
