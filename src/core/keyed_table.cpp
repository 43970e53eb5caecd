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
        const char32_t folded = c < 0x80 ? (c >= 'A' && c <= 'Z' ? c + 32 : c) : QChar::toCaseFolded(c);
        h = (h ^ folded) * 1099511628211ull;
    }
    return h;
}

}  // namespace vorn
