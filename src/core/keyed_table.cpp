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
        // known (QuickFold).
        const int32_t quick = c < 0x10000 ? QuickFold(static_cast<char16_t>(c)) : -1;
        const char32_t folded = quick >= 0 ? static_cast<char32_t>(quick) : QChar::toCaseFolded(c);
        h = (h ^ folded) * 1099511628211ull;
    }
    return h;
}

}  // namespace vorn
