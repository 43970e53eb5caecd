// Width and kana conversions.
//
// Half-width and full-width forms follow the Japanese system code page (CP932): the
// ASCII letters, digits and signs pair with U+FF01..U+FF5E, the space with the
// ideographic space U+3000, and the half-width katakana block U+FF61..U+FF9F with the
// katakana and the punctuation 。「」、・ー, a voiced or semi-voiced mark combining with
// the kana before it (ｶﾞ is ガ, ﾊﾟ is パ, ｳﾞ is ヴ).
//
// Two signs differ from the plain Unicode pairing, so that conversions agree with the
// arithmetic operators and with what CP932 byte 0x5C stands for:
//   "\" becomes "￥" (U+FFE5), and "￥" as well as "＼" (U+FF3C) become "\";
//   the yen sign "¥" (U+00A5) becomes "￥" too;
//   "~" becomes "～" (U+FF5E) and back.
// Full-width to half-width is therefore many-to-one for the backslash only.

#include "core/width.h"

#include <array>

namespace vorn {
namespace {

constexpr char16_t kIdeographicSpace = 0x3000;
constexpr char16_t kFullYen = 0xFFE5;
constexpr char16_t kFullBackslash = 0xFF3C;
constexpr char16_t kHalfYen = 0x00A5;
constexpr char16_t kVoicedMark = 0xFF9E;      // ﾞ
constexpr char16_t kSemiVoicedMark = 0xFF9F;  // ﾟ

// Full-width counterparts of U+FF61..U+FF9F, in order.
constexpr std::array<char16_t, 0x3F> kHalfKanaToFull = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB,  // ｡｢｣､･
    0x30F2,                                  // ｦ
    0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,  // ｧｨｩｪｫ
    0x30E3, 0x30E5, 0x30E7, 0x30C3,          // ｬｭｮｯ
    0x30FC,                                  // ｰ
    0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA,  // ｱｲｳｴｵ
    0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,  // ｶｷｸｹｺ
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD,  // ｻｼｽｾｿ
    0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8,  // ﾀﾁﾂﾃﾄ
    0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE,  // ﾅﾆﾇﾈﾉ
    0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB,  // ﾊﾋﾌﾍﾎ
    0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2,  // ﾏﾐﾑﾒﾓ
    0x30E4, 0x30E6, 0x30E8,                  // ﾔﾕﾖ
    0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED,  // ﾗﾘﾙﾚﾛ
    0x30EF, 0x30F3,                          // ﾜﾝ
    0x309B, 0x309C,                          // ﾞﾟ
};

bool IsHalfKana(char16_t c) {
    return c >= 0xFF61 && c <= 0xFF9F;
}

// The voiced form of a full-width katakana, or 0 when it has none. Voiced kana follow
// their plain kana directly in the katakana block (カ U+30AB, ガ U+30AC).
char16_t Voiced(char16_t kana) {
    if ((kana >= 0x30AB && kana <= 0x30C1 && (kana - 0x30AB) % 2 == 0) ||  // カ..チ
        kana == 0x30C4 || kana == 0x30C6 || kana == 0x30C8 ||              // ツテト
        (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0))    // ハヒフヘホ
        return static_cast<char16_t>(kana + 1);
    if (kana == 0x30A6) return 0x30F4;  // ウ → ヴ
    if (kana == 0x30EF) return 0x30F7;  // ワ → ヷ
    if (kana == 0x30F2) return 0x30FA;  // ヲ → ヺ
    return 0;
}

char16_t SemiVoiced(char16_t kana) {
    if (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0)
        return static_cast<char16_t>(kana + 2);  // ハ → パ
    return 0;
}

// Half-width form of one full-width character: one or two characters (a kana and its
// mark), or none when the character has no half-width form.
struct HalfForm {
    char16_t first = 0;
    char16_t mark = 0;
};

HalfForm HalfKanaOf(char16_t c) {
    for (size_t i = 0; i < kHalfKanaToFull.size(); ++i) {
        const char16_t full = kHalfKanaToFull[i];
        const auto half = static_cast<char16_t>(0xFF61 + i);
        if (full == c) return {half, 0};
        if (full >= 0x30A1 && full <= 0x30FA) {
            if (Voiced(full) == c) return {half, kVoicedMark};
            if (SemiVoiced(full) == c) return {half, kSemiVoicedMark};
        }
    }
    return {};
}

// Lookup table of the half-width forms of U+3000..U+30FF, built once.
const std::array<HalfForm, 0x100>& HalfKanaTable() {
    static const std::array<HalfForm, 0x100> table = [] {
        std::array<HalfForm, 0x100> t{};
        for (int c = 0x3001; c <= 0x30FF; ++c)
            t[c - 0x3000] = HalfKanaOf(static_cast<char16_t>(c));
        return t;
    }();
    return table;
}

}  // namespace

QString ToFullWidth(const QString& text) {
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u' ') {
            result.append(QChar(kIdeographicSpace));
        } else if (c == u'\\' || c == kHalfYen) {
            result.append(QChar(kFullYen));
        } else if (c >= 0x21 && c <= 0x7E) {
            result.append(QChar(static_cast<char16_t>(c - 0x21 + 0xFF01)));
        } else if (IsHalfKana(c)) {
            const char16_t full = kHalfKanaToFull[c - 0xFF61];
            const char16_t next = i + 1 < n ? text.at(i + 1).unicode() : 0;
            char16_t combined = 0;
            if (next == kVoicedMark) combined = Voiced(full);
            if (next == kSemiVoicedMark) combined = SemiVoiced(full);
            if (combined != 0) {
                result.append(QChar(combined));
                ++i;
            } else {
                result.append(QChar(full));
            }
        } else {
            result.append(text.at(i));
        }
    }
    return result;
}

QString ToHalfWidth(const QString& text) {
    const auto& kana = HalfKanaTable();
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == kIdeographicSpace) {
            result.append(QChar(u' '));
        } else if (c == kFullYen || c == kFullBackslash) {
            result.append(QChar(u'\\'));
        } else if (c >= 0xFF01 && c <= 0xFF5E) {
            result.append(QChar(static_cast<char16_t>(c - 0xFF01 + 0x21)));
        } else if (c > 0x3000 && c <= 0x30FF && kana[c - 0x3000].first != 0) {
            const HalfForm& form = kana[c - 0x3000];
            result.append(QChar(form.first));
            if (form.mark != 0) result.append(QChar(form.mark));
        } else {
            result.append(ch);
        }
    }
    return result;
}

// Hiragana U+3041..U+3093 and the iteration marks ゝゞ pair with katakana 0x60 above.
// ゔ, ゕ and ゖ are not in the system code page, so ヴ, ヵ and ヶ stay katakana (text
// written to a file would otherwise lose them); ゔゕゖ met in a text still become
// katakana.
QString ToHiragana(const QString& text) {
    QString result = text;
    for (QChar& ch : result) {
        const char16_t c = ch.unicode();
        if ((c >= 0x30A1 && c <= 0x30F3) || c == 0x30FD || c == 0x30FE)
            ch = QChar(static_cast<char16_t>(c - 0x60));
    }
    return result;
}

QString ToKatakana(const QString& text) {
    QString result = text;
    for (QChar& ch : result) {
        const char16_t c = ch.unicode();
        if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E)
            ch = QChar(static_cast<char16_t>(c + 0x60));
    }
    return result;
}

QString ToUpperLatin(const QString& text) {
    QString result = text;
    for (QChar& ch : result) {
        const char16_t c = ch.unicode();
        if ((c >= u'a' && c <= u'z') || (c >= 0xFF41 && c <= 0xFF5A))
            ch = QChar(static_cast<char16_t>(c - 0x20));
    }
    return result;
}

QString ToLowerLatin(const QString& text) {
    QString result = text;
    for (QChar& ch : result) {
        const char16_t c = ch.unicode();
        if ((c >= u'A' && c <= u'Z') || (c >= 0xFF21 && c <= 0xFF3A))
            ch = QChar(static_cast<char16_t>(c + 0x20));
    }
    return result;
}

}  // namespace vorn
