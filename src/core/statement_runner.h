#pragma once
// Running statements that come back again and again (program lines in loops and
// procedures, もし branches) without looking their texts up each time.

#include <QString>

#include "core/runtime.h"
#include "core/statement_cache.h"

namespace vorn {

// Exactly RunComnd (text), where the slot belongs to that text alone: it keeps the
// text's plan after the first run.
void RunComnd(Runtime& rt, const QString& text, StatementSlot& slot);

// Makes the slot anew for the program line (its old plan is retired, not destroyed).
void RenewLineSlot(Runtime& rt, LineSlot& line, const QString& source);

// The slot of program line n (0 ≤ n < ProgramLines.size()), made again when the line is
// no longer the same text object.
inline LineSlot& ProgramLineSlot(Runtime& rt, qsizetype n) {
    LineSlot& line = rt.Statements->Line(n);
    const QString& source = rt.ProgramLines.at(n);
    if (!line.source.isSharedWith(source)) RenewLineSlot(rt, line, source);
    return line;
}

// RunComnd (the trimmed text of the line).
inline void RunLine(Runtime& rt, LineSlot& line) {
    RunComnd(rt, line.text, line.statement);
}

}  // namespace vorn
