#pragma once
// Number texts: which texts are numbers, their values, and how results are written.
// Every value is a text; these are the rules by which a text counts as a number.

#include <QString>
#include <QStringView>
#include <optional>

namespace vorn {

// text == "{no}" (the marker of a failed look-up), without the general comparison.
[[gnu::always_inline]] inline bool IsNotFound(const QString& text) {
    if (text.size() != 4) return false;
    const QChar* c = text.constData();
    return c[0] == u'{' && c[1] == u'n' && c[2] == u'o' && c[3] == u'}';
}

// The leading number of the text itself, without evaluation.
double ToNumber(const QString& text);
double ToNumber(QStringView text);
// A whole number text: optional sign, digits, one point, optional exponent; full-width
// digits and signs count like half-width ones. Spaces around it are allowed.
bool IsNumberText(const QString& text);
// The number of a number text, or nothing.
std::optional<double> ParseNumberText(const QString& text);
// The written form of a result: 15 significant digits, plain decimal notation, no
// trailing zeros; nothing when the magnitude is beyond 2^96 - 1.
std::optional<QString> FormatNumber(double value);

// ---- The pieces, for the arithmetic's tokenizer ------------------------------------

inline bool IsTrimChar(QChar c) {
    return c == u' ' || c == u'\u3000';
}

// The half-width form of a character as far as numbers are concerned: ASCII stays as it
// is, full-width digits, signs, point and E become ASCII (as the width conversion maps
// them), anything else gives 0.
inline char16_t NumberChar(QChar ch) {
    const char16_t c = ch.unicode();
    if (c < 0x80) return c;
    if (c >= 0xFF10 && c <= 0xFF19) return static_cast<char16_t>(u'0' + (c - 0xFF10));
    switch (c) {
        case 0xFF0B:
            return u'+';
        case 0xFF0D:
            return u'-';
        case 0xFF0E:
            return u'.';
        case 0xFF25:
            return u'E';
        case 0xFF45:
            return u'e';
        default:
            return 0;
    }
}

inline bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The text without the spaces (U+0020, U+3000) at its ends.
QStringView TrimmedView(QStringView text);
QString Trimmed(const QString& text);
// The length of the longest leading number of the text (0 for none).
qsizetype LeadingNumberLength(QStringView s);
// True when the whole (trimmed) text is a number.
bool IsNumberView(QStringView trimmed);
// The value of a number of the grammar above (the caller has checked it).
double ConvertNumber(QStringView number);

}  // namespace vorn
