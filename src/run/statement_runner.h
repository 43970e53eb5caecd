#pragma once
// Running statements that come back again and again (program lines in loops and
// procedures, もし branches) without looking their texts up each time.

#include <QString>

#include "core/program.h"
#include "core/runtime.h"
#include "core/statement_cache.h"

namespace vorn {

// Exactly RunComnd (text), where the slot belongs to that text alone: it keeps the
// text's plan after the first run.
void RunComnd(Runtime& rt, const QString& text, StatementSlot& slot);

// The node of program line n (0 ≤ n < ProgramLines.size()).
inline ProgramNode& ProgramLine(Runtime& rt, qsizetype n) {
    return rt.Code->Node(*rt.Statements, rt.ProgramLines, n);
}

// RunComnd (the trimmed text of the line).
inline void RunLine(Runtime& rt, ProgramNode& line) {
    if (FastPaths())
        RunComnd(rt, line.text, line.statement);
    else
        RunComnd(rt, QString(line.text));
}

// The もし depth of line n as the pre-pass found it.
inline int32_t LineDepth(const Runtime& rt, qsizetype n) {
    if (FastPaths()) return rt.Code->Depth(n);
    return n >= 0 && n < rt.IfDepth.size() ? rt.IfDepth[n].toInt() : 0;
}

}  // namespace vorn
