#pragma once
// Character width and kana conversions, shared by name lookups and the text functions.

#include <QString>

namespace vorn {

// Half-width letters, digits, signs and katakana to full width (ｶﾞ becomes ガ).
QString ToFullWidth(const QString& text);
// Full-width letters, digits, signs and katakana to half width (ガ becomes ｶﾞ).
QString ToHalfWidth(const QString& text);
// Katakana to hiragana and back.
QString ToHiragana(const QString& text);
QString ToKatakana(const QString& text);
// Upper- and lower-casing of the Latin letters, half-width and full-width alike; other
// letters are left as they are.
QString ToUpperLatin(const QString& text);
QString ToLowerLatin(const QString& text);

}  // namespace vorn
