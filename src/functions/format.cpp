/*
 * Turns numbers, dates and texts into display text, following a pattern or a named format such as
 * "fixed". FormatValue is the broadest way in: it judges what kind of pattern it has, reads the
 * value as a number or a date, and passes it to the matching formatter. A number pattern is split
 * into sections, one is chosen by the sign of the value, and its tokens are measured before a
 * digit is written. Date patterns have their own tokenizer, because they read runs of letters
 * where the others read single characters. Between calls nothing is kept but constant tables of
 * names and tokens.
 */
#include "functions/format.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "functions/function_args.h"
#include "language/values.h"

namespace vorn {

namespace {

// Patterns are user text: cap the digits a placeholder run may ask for.
constexpr int kMaxDecimals = 340;

// ---- Pattern scanning ------------------------------------------------------------

// One piece of a pattern: a literal text or a single pattern character.
struct PatternPiece {
    bool literal = false;
    QString text;
};

// Splits a pattern into literals ("\x", "…") and pattern characters.
std::vector<PatternPiece> ScanPattern(const QString& pattern) {
    std::vector<PatternPiece> pieces;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\\') {
            // The escaped character is consumed here, so it can't act as a placeholder or open a
            // quote. A lone backslash at the end of the pattern yields no piece.
            if (i + 1 < pattern.size()) pieces.push_back({true, QString(pattern.at(++i))});
        } else if (c == u'"') {
            const qsizetype end = pattern.indexOf(u'"', i + 1);
            // A quote that is never closed runs to the end of the pattern; setting i to the
            // pattern's size then ends the loop.
            const qsizetype stop = end < 0 ? pattern.size() : end;
            pieces.push_back({true, pattern.mid(i + 1, stop - i - 1)});
            i = stop;
        } else {
            // Non-literal pieces hold exactly one character, which is why callers may read
            // text.at(0) without a size check. A literal may be empty, as from a pair of quotes
            // with nothing between them.
            pieces.push_back({false, QString(c)});
        }
    }
    return pieces;
}

// The sections of a pattern separated by ";" outside literals.
QStringList SplitSections(const QString& pattern) {
    // Quotes and backslashes are copied along with the text they protect, because each section is
    // scanned again by ScanPattern and must still show what was literal there.
    QStringList sections;
    QString current;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\\' && i + 1 < pattern.size()) {
            current += c;
            current += pattern.at(++i);
        } else if (c == u'"') {
            const qsizetype end = pattern.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? pattern.size() - 1 : end;
            current += pattern.mid(i, stop - i + 1);
            i = stop;
        } else if (c == u';') {
            sections.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Appending after the loop means there is at least one section, even for an empty pattern, so
    // callers may use sections[0] unchecked.
    sections.append(current);
    return sections;
}

// None means that no character outside literals belongs to any of the three kinds, as in an empty
// pattern.
enum class PatternKind { Number, Date, Text, None };

// Letters overlap between the kinds, so the order of the final tests matters. "0.00E+00" sets both
// number and date, because e is also a date letter, and counts as a number since that is tested
// first.
PatternKind KindOf(const QString& pattern) {
    bool number = false, date = false, text = false;
    for (const PatternPiece& piece : ScanPattern(pattern)) {
        if (piece.literal) continue;
        const char16_t c = piece.text.at(0).toLower().unicode();
        if (c == u'0' || c == u'#') number = true;
        if (c == u'@' || c == u'&' || c == u'<' || c == u'>' || c == u'!') text = true;
        if (QStringView(u"ymdhnswqctagep").contains(QChar(c))) date = true;
    }
    if (text) return PatternKind::Text;
    if (number) return PatternKind::Number;
    if (date) return PatternKind::Date;
    return PatternKind::None;
}

// ---- Numbers ---------------------------------------------------------------------

struct Digits {
    QString integer;   // without leading zeros; empty for a value below 1
    QString fraction;  // exactly the requested number of digits
};

// The digits of a non-negative value rounded to `decimals` places, half away from
// zero, worked on its 15-significant-digit decimal form so that 2.675 rounds as
// written rather than as its binary neighbour.
Digits RoundedDigits(double value, int decimals) {
    // d.ddddddddddddddde±x, correctly rounded; the standard library writes it far more
    // quickly than the general text conversion.
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const QString e = error == std::errc() ? QString::fromLatin1(buffer, end - buffer)
                                           : QString::number(value, 'e', 14);
    // With 2.675 and two decimals, e is "2.67500000000000e+00": the digits become 267500000000000,
    // point is 1 and keep is 3. The 5 at index 3 rounds 267 up to 268, which splits into 2 and 68.
    const qsizetype ePos = e.indexOf(u'e');
    QString digits = e.left(ePos);
    digits.remove(u'.');
    int point = e.mid(ePos + 1).toInt() + 1;  // digits before the decimal point
    // A value below 0.1 needs the zeros that follow its decimal point put back: 0.05 has point -1,
    // so one zero is prepended and the digits start 05.
    if (point < 0) {
        digits.prepend(QString(-point, u'0'));
        point = 0;
    }
    const qsizetype keep = point + decimals;
    // The digit just after the last kept one decides the rounding, so it has to exist even when
    // more places are asked for than the 15 digits supply.
    if (digits.size() < keep + 1) digits.append(QString(keep + 1 - digits.size(), u'0'));
    const bool up = digits.at(keep) >= u'5';
    digits.truncate(keep);
    if (up) {
        qsizetype i = keep - 1;
        for (; i >= 0; --i) {
            if (digits[i] == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        // The carry ran past the first digit, so the number gains a place: 9.995 at two decimals
        // goes from 999 to 000, then to 1000 with point 2, giving 10 and 00. With nothing kept,
        // 0.7 at no decimals becomes 1 the same way.
        if (i < 0) {
            digits.prepend(u'1');
            ++point;
        }
    }
    Digits result;
    result.integer = digits.left(point);
    result.fraction = digits.mid(point);
    while (result.integer.startsWith(u'0'))
        result.integer.remove(0, 1);
    return result;
}

// A comma goes wherever the count of digits still to come is a multiple of three, so 1234567 gives
// 1,234,567. The input must be bare digits; a sign would be counted as one.
QString Grouped(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += u',';
        out += digits.at(i);
    }
    return out;
}

// Literal also covers pattern characters with no meaning for numbers; they are written as they
// stand.
enum class Token { Zero, Hash, Point, Comma, Percent, Exponent, Literal };

struct NumberToken {
    Token kind;
    QString text;
};

// Only the first point becomes a Point token and later ones are plain text, so a section has one
// place where the fraction starts. E counts as an exponent only with an unquoted + or - right
// after it, and the token keeps both characters for the writing loop.
std::vector<NumberToken> NumberTokens(const QString& section) {
    std::vector<NumberToken> tokens;
    const auto pieces = ScanPattern(section);
    bool seenPoint = false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const PatternPiece& p = pieces[i];
        if (p.literal) {
            tokens.push_back({Token::Literal, p.text});
            continue;
        }
        const QChar c = p.text.at(0);
        if (c == u'0') {
            tokens.push_back({Token::Zero, p.text});
        } else if (c == u'#') {
            tokens.push_back({Token::Hash, p.text});
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
            tokens.push_back({Token::Point, p.text});
        } else if (c == u',') {
            tokens.push_back({Token::Comma, p.text});
        } else if (c == u'%') {
            tokens.push_back({Token::Percent, p.text});
        } else if ((c == u'E' || c == u'e') && i + 1 < pieces.size() && !pieces[i + 1].literal &&
                   (pieces[i + 1].text == u"+" || pieces[i + 1].text == u"-")) {
            tokens.push_back({Token::Exponent, p.text + pieces[i + 1].text});
            ++i;
        } else {
            tokens.push_back({Token::Literal, p.text});
        }
    }
    return tokens;
}

bool IsDigitToken(Token t) {
    return t == Token::Zero || t == Token::Hash;
}

// Formats a non-negative value with one section; `negative` adds a leading minus
// when the rounded result is not zero.
QString FormatSection(double value, const QString& section, bool negative) {
    std::vector<NumberToken> tokens = NumberTokens(section);
    const size_t n = tokens.size();
    size_t exponentAt = n;
    for (size_t i = 0; i < n; ++i)
        if (tokens[i].kind == Token::Exponent) {
            exponentAt = i;
            break;
        }
    // The point is looked for only before the exponent. Both positions stay at n when absent, so
    // the ranges below are simply empty or run to the end.
    size_t pointAt = n;
    for (size_t i = 0; i < exponentAt; ++i)
        if (tokens[i].kind == Token::Point) {
            pointAt = i;
            break;
        }
    const size_t integerEnd = std::min(pointAt, exponentAt);

    // Integer placeholders, commas, scaling.
    int integerPlaces = 0, minInteger = 0;
    // From the first 0 on, every placeholder demands a digit, # included: "#,##0" needs one digit,
    // while "0##" needs three.
    bool seenZero = false;
    for (size_t i = 0; i < integerEnd; ++i) {
        if (!IsDigitToken(tokens[i].kind)) continue;
        ++integerPlaces;
        if (tokens[i].kind == Token::Zero) seenZero = true;
        if (seenZero) ++minInteger;
    }
    // The first and last placeholders decide what a comma means: between them it asks for
    // grouping, after the last it scales, and before the first it has no effect.
    size_t lastIntegerDigit = n, firstIntegerDigit = n;
    for (size_t i = 0; i < integerEnd; ++i)
        if (IsDigitToken(tokens[i].kind)) {
            if (firstIntegerDigit == n) firstIntegerDigit = i;
            lastIntegerDigit = i;
        }
    int scale = 0;
    bool grouping = false;
    for (size_t i = 0; i < integerEnd; ++i) {
        if (tokens[i].kind != Token::Comma) continue;
        if (lastIntegerDigit != n && i > lastIntegerDigit) {
            ++scale;  // right after the digits: divides by 1000
            // A scaling comma is made an empty literal so that it writes nothing. "#,##0,," has
            // two of them and shows 1234567 as 1.
            tokens[i].kind = Token::Literal;
            tokens[i].text.clear();
        } else if (firstIntegerDigit != n && i > firstIntegerDigit) {
            grouping = true;
        }
    }
    int maxFraction = 0, minFraction = 0;
    for (size_t i = pointAt; i < exponentAt; ++i) {
        if (!IsDigitToken(tokens[i].kind)) continue;
        ++maxFraction;
        // The position of the last 0 sets how many decimals must stay: "0.0#" keeps one of its
        // two, "0.#0" keeps both.
        if (tokens[i].kind == Token::Zero) minFraction = maxFraction;
    }
    maxFraction = std::min(maxFraction, kMaxDecimals);
    minFraction = std::min(minFraction, kMaxDecimals);
    // Each % outside literals multiplies by 100, wherever it stands in the section, so the sum is
    // done before any digits are made.
    int percent = 0;
    for (const NumberToken& t : tokens)
        if (t.kind == Token::Percent) ++percent;

    double v = value * std::pow(100.0, percent) / std::pow(1000.0, scale);
    int exponent = 0;
    int exponentMin = 0;
    if (exponentAt < n) {
        for (size_t i = exponentAt + 1; i < n && IsDigitToken(tokens[i].kind); ++i)
            if (tokens[i].kind == Token::Zero) ++exponentMin;
        // Zero has no logarithm, so it keeps exponent 0.
        if (v != 0) {
            const int places = std::max(integerPlaces, 1);
            // The exponent is chosen so that the mantissa fills the integer placeholders: 12345
            // gets exponent 4 with "0.00E+00" but 2 with "##0.0E+0", which gives 123.5E+2.
            exponent = static_cast<int>(std::floor(std::log10(v))) - (places - 1);
            // This trial rounding catches a mantissa that grows by a digit. With "0.00E+00", 9.999
            // would round to 10.00, so the exponent goes up to 1 and the result is 1.00E+01.
            Digits d = RoundedDigits(v / std::pow(10.0, exponent), maxFraction);
            if (d.integer.size() > places) ++exponent;
            v = v / std::pow(10.0, exponent);
        }
    }
    // A percent sign can carry a finite value out of the range of a double: 1e308 with "0%"
    // becomes infinite, and the result is an empty text.
    if (!std::isfinite(v)) return {};
    Digits digits = RoundedDigits(v, maxFraction);
    // Zeros that only # asked for are dropped from the right, down to the places a 0 demands: 1.5
    // with "0.0##" keeps just the 5.
    while (digits.fraction.size() > minFraction && digits.fraction.endsWith(u'0'))
        digits.fraction.chop(1);
    QString integer = digits.integer;
    if (integer.size() < minInteger) integer.prepend(QString(minInteger - integer.size(), u'0'));
    // The test runs on the rounded digits, not on the value, so -0.001 with "0.00" comes out as
    // 0.00 without a minus.
    bool zero = true;
    for (const QChar c : digits.integer + digits.fraction)
        if (c != u'0') zero = false;
    if (grouping) integer = Grouped(integer);

    QString out;
    int integerIndex = 0, fractionIndex = 0;
    // Placeholders beyond the digits at hand: 12 in "####" leaves 2, and the first two write
    // nothing. A negative count means surplus digits, which the first placeholder writes before
    // its own: 12345 in "00" writes 123, then 4 and 5. Literals keep their place among the digits,
    // so 1234567 in "000-0000" gives 123-4567.
    const qsizetype shortfall = grouping ? 0 : integerPlaces - integer.size();
    bool exponentDigitsDone = false;
    for (size_t i = 0; i < n; ++i) {
        const NumberToken& t = tokens[i];
        if (i < integerEnd) {
            if (IsDigitToken(t.kind)) {
                if (grouping) {
                    // With grouping, the whole number is written at the first placeholder and the
                    // others write nothing, since the commas follow the digits rather than the
                    // pattern.
                    if (integerIndex == 0) out += integer;
                } else {
                    if (integerIndex == 0 && shortfall < 0) out += integer.left(-shortfall);
                    const qsizetype at = integerIndex - shortfall;
                    if (at >= 0 && at < integer.size()) out += integer.at(at);
                }
                ++integerIndex;
            } else if (t.kind == Token::Comma) {
                // grouping is written with the digits
            } else if (t.kind == Token::Percent) {
                out += u'%';
            } else {
                out += t.text;
            }
            continue;
        }
        // Without an integer placeholder the digits go in just before the point or exponent: ".00"
        // shows 12.5 as 12.50, but 0.5 as .50 because its integer part is empty.
        if (i == integerEnd && integerPlaces == 0) out += integer;
        if (i < exponentAt) {
            if (t.kind == Token::Point) {
                // The point is written even if no decimals are left after it: 5 with "0.##" gives
                // "5.".
                out += u'.';
            } else if (IsDigitToken(t.kind)) {
                if (fractionIndex < digits.fraction.size())
                    out += digits.fraction.at(fractionIndex);
                ++fractionIndex;
            } else if (t.kind == Token::Percent) {
                out += u'%';
            } else if (t.kind != Token::Comma) {
                out += t.text;
            }
            continue;
        }
        if (i == exponentAt) {
            // The letter keeps the case it has in the pattern. A minus is shown for any negative
            // exponent, a plus only when the pattern has E+.
            out += t.text.at(0);
            if (exponent < 0)
                out += u'-';
            else if (t.text.at(1) == u'+')
                out += u'+';
            continue;
        }
        if (IsDigitToken(t.kind) && !exponentDigitsDone) {
            QString e = QString::number(std::abs(exponent));
            if (e.size() < exponentMin) e.prepend(QString(exponentMin - e.size(), u'0'));
            out += e;
            exponentDigitsDone = true;
        } else if (IsDigitToken(t.kind)) {
            // the exponent is written at its first placeholder
        } else if (t.kind == Token::Percent) {
            out += u'%';
        } else {
            out += t.text;
        }
    }
    // A section with no integer placeholder, point or exponent gives its text first and the
    // integer digits after it: 5 with "x" gives x5.
    if (integerEnd == n && integerPlaces == 0) out += integer;
    // The minus goes before everything, literals included: -5 with "\$0" gives -$5.
    if (negative && !zero) out.prepend(u'-');
    return out;
}

QString GeneralNumber(double value) {
    return NumberText(value);
}

// ---- Dates -----------------------------------------------------------------------

const QStringList& DateTokens() {
    // Longest first, so that a run of letters is read greedily.
    static const QStringList tokens = {
        QStringLiteral("dddddd"), QStringLiteral("ddddd"), QStringLiteral("dddd"),
        QStringLiteral("ddd"),    QStringLiteral("dd"),    QStringLiteral("d"),
        QStringLiteral("aaaa"),   QStringLiteral("aaa"),   QStringLiteral("mmmm"),
        QStringLiteral("mmm"),    QStringLiteral("mm"),    QStringLiteral("m"),
        QStringLiteral("yyyy"),   QStringLiteral("yy"),    QStringLiteral("y"),
        QStringLiteral("hh"),     QStringLiteral("h"),     QStringLiteral("nn"),
        QStringLiteral("n"),      QStringLiteral("ss"),    QStringLiteral("s"),
        QStringLiteral("ttttt"),  QStringLiteral("c"),     QStringLiteral("ww"),
        QStringLiteral("w"),      QStringLiteral("q"),     QStringLiteral("am/pm"),
        QStringLiteral("a/p"),    QStringLiteral("ampm"),  QStringLiteral("ggg"),
        QStringLiteral("gg"),     QStringLiteral("g"),     QStringLiteral("ee"),
        QStringLiteral("e"),
    };
    return tokens;
}

// A literal leaves lower empty; its text is written as it stands.
struct DateToken {
    bool literal;
    QString text;   // as written (case kept for AM/PM)
    QString lower;  // the token, lower-cased
};

std::vector<DateToken> DateTokensOf(const QString& pattern) {
    std::vector<DateToken> tokens;
    const QString lower = pattern.toLower();
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == u'\\') {
            if (i + 1 < pattern.size()) tokens.push_back({true, QString(pattern.at(i + 1)), {}});
            // Stepping by two also passes the end after a final backslash, which ends the loop
            // without adding a token.
            i += 2;
            continue;
        }
        if (c == u'"') {
            const qsizetype end = pattern.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            tokens.push_back({true, pattern.mid(i + 1, stop - i - 1), {}});
            i = stop + 1;
            continue;
        }
        bool matched = false;
        // The first match wins, so this relies on longer tokens standing before their own
        // beginnings in the table: "mmmm" must come before "mm", or it would be read as two
        // months.
        for (const QString& token : DateTokens()) {
            if (QStringView(lower).mid(i).startsWith(token)) {
                tokens.push_back({false, pattern.mid(i, token.size()), token});
                i += token.size();
                matched = true;
                break;
            }
        }
        // Separators such as / and :, and letters that start no token, pass through one character
        // at a time.
        if (!matched) {
            tokens.push_back({true, QString(c), {}});
            ++i;
        }
    }
    return tokens;
}

// The width is a minimum: a number with more digits is written whole.
QString Padded(int n, int width) {
    return QStringLiteral("%1").arg(n, width, 10, QChar(u'0'));
}

int WeekOfYear(const QDate& date) {
    // Week 1 holds January 1; weeks start on Sunday.
    const QDate first(date.year(), 1, 1);
    // Qt numbers Sunday as 7, and the remainder makes it 0. January 1, 2024 is a Monday, so
    // firstWeekday is 1: Saturday the 6th gives (5 + 1) / 7 + 1 = 1, and Sunday the 7th gives (6 +
    // 1) / 7 + 1 = 2.
    const int firstWeekday = first.dayOfWeek() % 7;  // Sunday 0
    return (date.dayOfYear() - 1 + firstWeekday) / 7 + 1;
}

}  // namespace

// Named formats are matched without regard to case or outer spaces, and most call this function
// again with a real pattern. "currency" goes through CurrencyText, which comes back with "#,##0";
// that is not a name, so the calls end.
QString FormatNumberPattern(double value, const QString& pattern) {
    if (!std::isfinite(value)) return {};
    const QString name = pattern.trimmed().toLower();
    if (name.isEmpty() || name == u"general number") return GeneralNumber(value);
    if (name == u"currency") return CurrencyText(value);
    if (name == u"fixed") return FormatNumberPattern(value, QStringLiteral("0.00"));
    if (name == u"standard") return FormatNumberPattern(value, QStringLiteral("#,##0.00"));
    if (name == u"percent") return FormatNumberPattern(value, QStringLiteral("0.00%"));
    if (name == u"scientific") return FormatNumberPattern(value, QStringLiteral("0.00E+00"));
    if (name == u"yes/no") return value != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    if (name == u"true/false") return value != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (name == u"on/off") return value != 0 ? QStringLiteral("On") : QStringLiteral("Off");

    const QStringList sections = SplitSections(pattern);
    // A negative value with a section of its own loses its minus, as that section brings its own
    // marks: -5 with "0;(0)" gives (5). The choice is made before rounding, so -0.001 with
    // "0.00;(0.00)" gives (0.00). An empty second section falls back to the first, with the minus.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return FormatSection(-value, sections[1], false);
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return FormatSection(0, sections[2], false);
    return FormatSection(std::abs(value), sections[0], value < 0);
}

// Named formats are resolved first, some by calling back with a pattern; anything else is split
// into tokens and written in order.
QString FormatDatePattern(const DateTime& value, const QString& pattern) {
    const QString name = pattern.trimmed().toLower();
    if (name.isEmpty() || name == u"general date") return DateTimeText(value);
    if (name == u"long date") return LongDateText(value);
    if (name == u"medium date") return FormatDatePattern(value, QStringLiteral("yy/mm/dd"));
    if (name == u"short date") return ShortDateText(value);
    if (name == u"long time") return LongTimeText(value);
    if (name == u"medium time") return FormatDatePattern(value, QStringLiteral("hh:nn AMPM"));
    if (name == u"short time") return FormatDatePattern(value, QStringLiteral("hh:nn"));

    const std::vector<DateToken> tokens = DateTokensOf(pattern);
    // The whole pattern is searched before writing, because an AM/PM mark usually stands after the
    // hour it affects.
    bool twelveHour = false;
    for (const DateToken& t : tokens)
        if (!t.literal && (t.lower == u"am/pm" || t.lower == u"a/p" || t.lower == u"ampm"))
            twelveHour = true;
    const QDate date = DateOf(value);
    const int hour24 = value.seconds / 3600;
    const int minute = value.seconds / 60 % 60;
    const int second = value.seconds % 60;
    // On the twelve-hour clock both midnight and noon are written as 12, and 13 becomes 1.
    const int hour = twelveHour ? (hour24 % 12 == 0 ? 12 : hour24 % 12) : hour24;
    const bool pm = hour24 >= 12;
    const auto era = EraOf(date);

    QString out;
    QString previous;  // the last date token, for telling minutes from months
    for (size_t i = 0; i < tokens.size(); ++i) {
        const DateToken& t = tokens[i];
        if (t.literal) {
            out += t.text;
            continue;
        }
        const QString& k = t.lower;
        // m is the minute right after an hour token or right before a seconds token, and the month
        // otherwise; literals between them don't count. In "yyyy/mm/dd hh:mm" the first mm is the
        // month and the second the minute.
        if (k == u"m" || k == u"mm") {
            QString next;
            for (size_t j = i + 1; j < tokens.size(); ++j)
                if (!tokens[j].literal) {
                    next = tokens[j].lower;
                    break;
                }
            const bool isMinute =
                previous == u"h" || previous == u"hh" || next == u"s" || next == u"ss";
            const int n = isMinute ? minute : date.month();
            out += k == u"mm" ? Padded(n, 2) : QString::number(n);
        } else if (k == u"mmm") {
            // Three or four letters mean the month even right after an hour, unlike m and mm.
            out += QString::number(date.month());
        } else if (k == u"mmmm") {
            out += QString::number(date.month()) + u'月';
        } else if (k == u"d") {
            out += QString::number(date.day());
        } else if (k == u"dd") {
            out += Padded(date.day(), 2);
        } else if (k == u"ddd" || k == u"aaa") {
            out += WeekdayShortName(WeekdayOf(value));
        } else if (k == u"dddd" || k == u"aaaa") {
            out += WeekdayName(WeekdayOf(value));
        } else if (k == u"ddddd") {
            out += ShortDateText(value);
        } else if (k == u"dddddd") {
            out += LongDateText(value);
        } else if (k == u"ttttt") {
            out += LongTimeText(value);
        } else if (k == u"c") {
            out += DateTimeText(value);
        } else if (k == u"yyyy") {
            out += Padded(date.year(), 4);
        } else if (k == u"yy") {
            out += Padded(date.year() % 100, 2);
        } else if (k == u"y") {
            out += QString::number(date.dayOfYear());
        } else if (k == u"h") {
            out += QString::number(hour);
        } else if (k == u"hh") {
            out += Padded(hour, 2);
        } else if (k == u"n") {
            out += QString::number(minute);
        } else if (k == u"nn") {
            out += Padded(minute, 2);
        } else if (k == u"s") {
            out += QString::number(second);
        } else if (k == u"ss") {
            out += Padded(second, 2);
        } else if (k == u"w") {
            out += QString::number(WeekdayOf(value));
        } else if (k == u"ww") {
            out += QString::number(WeekOfYear(date));
        } else if (k == u"q") {
            // Whole division puts months 1 to 3 in quarter 1; May gives (5 - 1) / 3 + 1 = 2.
            out += QString::number((date.month() - 1) / 3 + 1);
        } else if (k == u"am/pm" || k == u"a/p") {
            // The case of the letters as written chooses the case of the result.
            const qsizetype half = t.text.indexOf(u'/');
            out += pm ? t.text.mid(half + 1) : t.text.left(half);
        } else if (k == u"ampm") {
            out += pm ? QStringLiteral("午後") : QStringLiteral("午前");
        } else if (k == u"g") {
            // For a date without an era, the era tokens write nothing, and the rest of the pattern
            // is unaffected.
            if (era) out += era->initial;
        } else if (k == u"gg") {
            if (era) out += era->name.left(1);
        } else if (k == u"ggg") {
            if (era) out += era->name;
        } else if (k == u"e") {
            if (era) out += QString::number(era->year);
        } else if (k == u"ee") {
            if (era) out += Padded(era->year, 2);
        }
        // Literals skip this line through continue, so the colon in "hh:mm" doesn't hide the hour
        // from the minute test.
        previous = k;
    }
    return out;
}

// Fits the characters of a text into the @ and & placeholders. With too few characters, @ writes a
// space and & writes nothing: "abc" in "@@@@@" gets two spaces in front, and in "!@@@@@" two
// behind.
QString FormatTextPattern(const QString& value, const QString& pattern) {
    const auto pieces = ScanPattern(pattern);
    bool leftToRight = false;
    // If both > and < appear, the later one in the pattern counts.
    int caseMode = 0;  // 1 upper, -1 lower
    int placeholders = 0;
    for (const PatternPiece& p : pieces) {
        if (p.literal) continue;
        if (p.text == u"!") leftToRight = true;
        if (p.text == u">") caseMode = 1;
        if (p.text == u"<") caseMode = -1;
        if (p.text == u"@" || p.text == u"&") ++placeholders;
    }
    QString text = value;
    if (caseMode == 1) text = text.toUpper();
    if (caseMode == -1) text = text.toLower();
    // With nothing to fill, the whole text comes first and the pattern's remaining characters
    // follow it.
    if (placeholders == 0) {
        QString out;
        for (const PatternPiece& p : pieces)
            if (p.literal || (p.text != u"!" && p.text != u">" && p.text != u"<")) out += p.text;
        return text + out;
    }
    // Measured after the change of case, which can alter the length: ß becomes SS in upper case.
    const qsizetype extra = text.size() - placeholders;
    QString out;
    int index = 0;
    for (const PatternPiece& p : pieces) {
        if (!p.literal && (p.text == u"!" || p.text == u">" || p.text == u"<")) continue;
        if (p.literal || (p.text != u"@" && p.text != u"&")) {
            out += p.text;
            continue;
        }
        // Right to left by default: the last placeholder takes the last character.
        const qsizetype at = leftToRight ? index : index + extra;
        // Surplus characters go in before the first placeholder, so none are lost: "abcde" in
        // "@@-@@" has one extra and gives abc-de.
        if (!leftToRight && index == 0 && extra > 0) out += text.left(extra);
        if (at >= 0 && at < text.size())
            out += text.at(at);
        else if (p.text == u"@")
            out += u' ';
        ++index;
    }
    // Filling from the left puts the surplus at the end instead: "abcde" in "!@@-@@" gives ab-cde.
    if (leftToRight && extra > 0) out += text.mid(placeholders);
    return out;
}

// The pattern's kind decides how the value is treated, but the value must also be readable that
// way. A text pattern takes it as it is, a number is tried before a date, and a value that is
// neither comes back unchanged.
QString FormatValue(const QString& value, const QString& pattern, const QDate& today) {
    static const QStringList numberNames = {
        QStringLiteral("general number"), QStringLiteral("currency"),
        QStringLiteral("fixed"),          QStringLiteral("standard"),
        QStringLiteral("percent"),        QStringLiteral("scientific"),
        QStringLiteral("yes/no"),         QStringLiteral("true/false"),
        QStringLiteral("on/off")};
    static const QStringList dateNames = {
        QStringLiteral("general date"), QStringLiteral("long date"), QStringLiteral("medium date"),
        QStringLiteral("short date"),   QStringLiteral("long time"), QStringLiteral("medium time"),
        QStringLiteral("short time")};
    const QString name = pattern.trimmed().toLower();
    PatternKind kind = KindOf(pattern);
    // The names have to override the scan, because their letters look like pattern characters:
    // "fixed" contains e and d and would otherwise count as a date pattern.
    if (numberNames.contains(name)) kind = PatternKind::Number;
    if (dateNames.contains(name)) kind = PatternKind::Date;
    if (kind == PatternKind::Text) return FormatTextPattern(value, pattern);

    if (const auto number = ParseNumberText(value)) {
        if (kind != PatternKind::Date) return FormatNumberPattern(*number, pattern);
        // A number formatted as a date is a day count, its fraction the time of day.
        if (std::abs(*number) > 4.0e6) return {};
        // Rounding down keeps the time of day from going negative: -1.25 is day -2 with a fraction
        // of 0.75, which is 18:00.
        const double day = std::floor(*number);
        const int64_t seconds = std::llround((*number - day) * kSecondsPerDay);
        // Rounding to seconds can fill a whole day: a fraction of 0.999999 gives 86400 seconds,
        // which moves on to second 0 of the next day.
        const DateTime when{static_cast<int64_t>(day) + seconds / kSecondsPerDay,
                            static_cast<int32_t>(seconds % kSecondsPerDay)};
        const QDate d = DateOf(when);
        // Day counts outside the supported years give an empty text rather than a date.
        if (d.year() < kFirstYear || d.year() > kLastYear) return {};
        return FormatDatePattern(when, pattern);
    }
    if (const auto date = ParseDateText(value, today)) {
        // The reverse conversion: a date under a number pattern becomes its day count, with noon
        // adding 0.5.
        if (kind == PatternKind::Number)
            return FormatNumberPattern(
                static_cast<double>(date->day) + date->seconds / double(kSecondsPerDay), pattern);
        return FormatDatePattern(*date, pattern);
    }
    return value;
}

QString PercentText(double value) {
    return FormatNumberPattern(value, QStringLiteral("#,##0.00%"));
}

QString CurrencyText(double value) {
    // The absolute value is formatted so that the minus can go before the ¥ sign: -1234.5 gives
    // -¥1,235. An infinite value yields no digits, and so an empty text.
    const QString digits = FormatNumberPattern(std::abs(value), QStringLiteral("#,##0"));
    if (digits.isEmpty()) return {};
    // An amount that rounds to nothing has no sign: -0.4 gives ¥0.
    const bool negative = value < 0 && digits != u"0";
    return (negative ? QStringLiteral("-¥") : QStringLiteral("¥")) + digits;
}

}  // namespace vorn
