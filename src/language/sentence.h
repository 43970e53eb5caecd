#pragma once
// How a sentence becomes the argument registers: the particles を, へ/に and で, the
// command word, assignments, and the argument lists of handlers.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vorn {

struct Runtime;

// The marker put after every particle recognised in MarkedSentence.
constexpr QChar kParticleMarker = QChar(0x0003);

enum SentenceKind : int32_t {
    kSentenceDone = -1,     // carried out by the parser (もし, property assignment)
    kSentenceCommand = 0,   // the executor looks up CommandWord
    kSentenceAssignment = 1 // the executor assigns ArgWo to CommandWord
};

// True when the sentence is a もし statement (its first three characters are "もし" and a
// space, an ideographic space or "、").
bool IsIfStatement(const QString& sentence);
// Fills CommandWord, ArgWo, ArgHe, ArgDe and MarkedSentence from one trimmed sentence.
int32_t ParseSentence(Runtime& rt, const QString& sentence);

// Each slot holds a particle on entry and the argument it marks on return ("" when the
// sentence has none). May narrow ArgWo and ArgHe.
void ExtractParticleArgs(Runtime& rt, QStringList& slots);
// The same with particles separated by tabs; returns the arguments joined by tabs and
// sets CommandWord to the last piece of the marked sentence.
QString ExtractParticleList(Runtime& rt, const QString& particles);

// Splits at "、", "，" and "," outside "（）" and "「」". Piece k goes to slot k, raw or
// through ValueOf; slots without a piece keep what the caller put there.
void SplitArguments(Runtime& rt, const QString& text, bool evaluate, QStringList& slots);
// The pieces themselves, unevaluated; with a limit, only the first `limit` of them.
QStringList SplitArgumentPieces(const QString& text, qsizetype limit = -1);
// Evaluates every piece and joins the escaped values with ","; a single piece comes
// back unescaped.
QString EvaluateList(Runtime& rt, const QString& text);

QString EscapeSeparators(QString text);
QString UnescapeSeparators(QString text);

}  // namespace vorn
