#pragma once
// The one length limit of script texts. Every place that builds a text from others
// (joining, growth in place, repetition, padding, replacement, interpolation) asks here
// before it allocates, so a runaway loop ends in a message instead of exhausting memory.

#include <QString>
#include <new>

namespace vorn {

struct Runtime;

// Longest text a script may build, in characters.
inline constexpr qsizetype kMaxTextLength = qsizetype{1} << 28;

// The most bytes a text file may hold to be read as one text: every encoding the
// runtime reads takes at least one character for four bytes.
inline constexpr qsizetype kMaxTextFileBytes = 4 * kMaxTextLength;

// Thrown when a text would pass the limit. It is a refused allocation, so every place
// that lets allocation failures through lets this through too; the statement guard of
// the executor reports it at the statement's line, and the statement stores nothing.
class TextTooLong : public std::bad_alloc {
  public:
    const char* what() const noexcept override { return "text too long"; }
};

[[noreturn]] void ThrowTextTooLong();

// The limit checked for a text of `length` characters.
inline void CheckTextLength(qsizetype length) {
    if (length < 0 || length > kMaxTextLength) ThrowTextTooLong();
}

// The limit checked for a text of `first` followed by `second` characters.
inline void CheckJoinedLength(qsizetype first, qsizetype second) {
    if (first > kMaxTextLength - second) ThrowTextTooLong();
}

// `piece` appended to `target`, within the limit. (A whole text appended to an empty
// one is shared, not copied.)
inline void AppendWithinLimit(QString& target, const QString& piece) {
    CheckJoinedLength(target.size(), piece.size());
    target.append(piece);
}
inline void AppendWithinLimit(QString& target, QStringView piece) {
    CheckJoinedLength(target.size(), piece.size());
    target.append(piece);
}

// The length of `count` copies of `unitLength` characters, within the limit.
inline qsizetype RepeatedLength(qsizetype unitLength, qsizetype count) {
    if (unitLength <= 0 || count <= 0) return 0;
    if (count > kMaxTextLength / unitLength) ThrowTextTooLong();
    return unitLength * count;
}

// The statement guard's answer to what escaped a statement: the text limit (message 499)
// and allocation failures are reported at the statement's line; any other failure of a
// library ends only its statement. Called only from inside a catch block.
void ReportEscapedFailure(Runtime& rt);

}  // namespace vorn
