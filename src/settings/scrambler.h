#pragma once
// The scrambler of the protected settings file: a substitution character by character
// that keeps the length, so keys and values cannot be read or edited casually. It is
// no encryption: anyone with this source can undo it.

#include <QString>

namespace vorn {

// The four characters a caller must pass to scramble or restore; any other text makes
// both directions give the empty text.
inline const QString kScramblerMarker = QStringLiteral("Kv7q");

// Scrambles (AngouOut) and restores (AngouIn). Digits, letters, kana, kanji and every
// other character of the code page round-trip; characters the code page cannot hold,
// line breaks and the control characters the scrambler itself produces are left as
// they are, so a text holding those control characters does not round-trip.
QString Scramble(const QString& text, const QString& marker);
QString Unscramble(const QString& text, const QString& marker);

}  // namespace vorn
