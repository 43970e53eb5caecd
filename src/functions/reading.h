#pragma once
// Readings of Japanese text (ふりがな) from the MeCab morphological analyser and its
// IPA dictionary.

#include <QString>
#include <optional>

namespace vorn {

// The reading of the text in hiragana: every word the dictionary knows is replaced by
// its reading, everything else (Latin letters, digits, signs, spaces, line breaks) is
// kept. Nothing when the analyser or its dictionary is not available; `problem` then
// says why.
std::optional<QString> ReadingOf(const QString& text, QString* problem);

}  // namespace vorn
