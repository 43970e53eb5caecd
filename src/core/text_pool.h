#pragma once
// The texts of statement plans are copied into the argument registers on every run of
// a statement, and back when a procedure called from an expression returns. A text in
// this pool lives as long as the process and is never changed, so a QString can refer
// to it without owning it: copying such a text costs no atomic reference count.

#include <QString>

namespace vorn {

// The text as a QString referring into the pool (the same characters, with a 0 after
// them as QString keeps), or the text itself when it is long or the pool is full. The
// pool keeps each distinct text once and is bounded, so programs that make ever new
// statement texts only stop profiting from it.
QString PooledText(const QString& text);
// True when the text refers into the pool: its characters live, unchanged, as long as
// the process.
bool IsPooledText(const QString& text);

}  // namespace vorn
