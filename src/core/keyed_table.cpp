#include "core/keyed_table.h"

namespace vorn {

size_t qHash(const FoldedKey& key, size_t seed) noexcept {
    // FNV-1a over the folded code points, the same folding compare() applies.
    size_t h = 1469598103934665603ull ^ seed;
    const QString& s = key.name;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i].unicode(), s[i + 1].unicode());
            ++i;
        }
        // The folding of QChar::toCaseFolded, without its table where the answer is
        // known: ASCII, the CJK and kana blocks (no case), full-width capitals.
        char32_t folded;
        if (c < 0x80)
            folded = c >= 'A' && c <= 'Z' ? c + 32 : c;
        else if (c >= 0x3000 && c <= 0x9FFF)
            folded = c;
        else if (c >= 0xFF21 && c <= 0xFF3A)
            folded = c + 0x20;
        else
            folded = QChar::toCaseFolded(c);
        h = (h ^ folded) * 1099511628211ull;
    }
    return h;
}

}  // namespace vorn
