// The date and time functions, the numeric functions, the colour constructors and the
// bitwise logic functions.

#include <cmath>
#include <random>

#include "run/command_dispatch.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "functions/date_values.h"
#include "functions/format.h"
#include "functions/function_args.h"
#include "language/sentence.h"
#include "language/values.h"
#include "core/width.h"

namespace vorn {

namespace {

void Now(Runtime& rt);
void Today(Runtime& rt);
void TimeOfDay(Runtime& rt);
void Timer(Runtime& rt);
void Year(Runtime& rt);
void Month(Runtime& rt);
void Day(Runtime& rt);
void Hour(Runtime& rt);
void Minute(Runtime& rt);
void Second(Runtime& rt);
void Weekday(Runtime& rt);
void WeekdayNameOf(Runtime& rt);
void DateAdd(Runtime& rt);
void DateDiff(Runtime& rt);
void DateFormat(Runtime& rt);
void TimeFormat(Runtime& rt);
void Percent(Runtime& rt);
void Currency(Runtime& rt);
void Rgb(Runtime& rt);
void Hls(Runtime& rt);
void FromHex(Runtime& rt);
void ToHex(Runtime& rt);
void Truncate(Runtime& rt);
void Floor(Runtime& rt);
void Sine(Runtime& rt);
void Cosine(Runtime& rt);
void Tangent(Runtime& rt);
void RoundHalfUp(Runtime& rt);
void Absolute(Runtime& rt);
void SquareRoot(Runtime& rt);
void Exponential(Runtime& rt);
void RandomNumber(Runtime& rt);
void Logarithm(Runtime& rt);
void StandardScores(Runtime& rt);
void Average(Runtime& rt);
void Sum(Runtime& rt);
void Or(Runtime& rt);
void Implication(Runtime& rt);
void Xor(Runtime& rt);
void Equivalence(Runtime& rt);
void And(Runtime& rt);
void ArcTangent(Runtime& rt);
void Radians(Runtime& rt);

// Pairs each function number with its handler. A handler takes its input from rt and answers
// through rt.FunctionResult. Most of them refuse bad input by returning early, which leaves that
// field as it was on entry, so a new handler should write it only once the answer is known.
const HandlerEntry kDateMathFunctions[] = {
    {39, Percent},          // パーセント
    {40, Currency},         // 通貨形式
    {100, Now},             // 今
    {101, Today},           // 日付
    {102, TimeOfDay},       // 時間
    {103, Timer},           // タイマー
    {104, Year},            // 年
    {105, Month},           // 月
    {106, Day},             // 日
    {107, Hour},            // 時
    {108, Minute},          // 分
    {109, Second},          // 秒
    {110, Weekday},         // 曜日
    {111, WeekdayNameOf},   // 曜日名
    {112, DateAdd},         // 日付計算
    {113, DateDiff},        // 日付差
    {114, DateFormat},      // 日付形式
    {115, TimeFormat},      // 時間形式
    {211, Rgb},             // ＲＧＢ
    {221, Hls},             // ＨＬＳ
    {300, FromHex},         // １０進
    {301, ToHex},           // １６進
    {302, Truncate},        // 切り捨て
    {303, Floor},           // 小数切り捨て
    {304, Sine},            // サイン, ＳＩＮ
    {305, Cosine},          // コサイン, ＣＯＳ
    {306, Tangent},         // タンジェント, ＴＡＮ
    {307, RoundHalfUp},     // 四捨五入
    {308, Absolute},        // 絶対値
    {309, SquareRoot},      // 平方根, 平方
    {310, Exponential},     // べき乗
    {311, RandomNumber},    // 乱数
    {312, Logarithm},       // ログ, ＬＯＧ
    {313, StandardScores},  // 偏差値
    {314, Average},         // 平均
    {315, Sum},             // 合計
    {316, Or},              // 論理和, ＯＲ
    {317, Implication},     // 論理包含
    {318, Xor},             // 排他的論理和, ＸＯＲ
    {319, Equivalence},     // 論理等価
    {320, And},             // 論理積
    {321, ArcTangent},      // アークタンジェント
    {322, Radians},         // ラジアン
};

// Degrees to radians with the factor the turtle uses too.
constexpr double kRadiansPerDegree = 3.14159 / 180;

void SetNumber(Runtime& rt, double value) {
    rt.FunctionResult = NumberText(value);
}

// ---- Dates -------------------------------------------------------------------------

// A date argument; the empty text is the current date and time.
std::optional<DateTime> DateArgument(const QString& value) {
    // The trimmed text is tested, so an argument of blanks also means the current moment. Other
    // text is read with today's date at hand, which supplies the year for forms such as 9/10.
    if (Trim(value).isEmpty()) return CurrentDateTime();
    return ParseDateText(value, CurrentDate());
}

// The interval code of a unit: the Japanese unit words, or the code itself.
QString IntervalCode(const QString& unit) {
    // Width and letter case are folded before comparing, so differently typed units meet the same
    // tests. A unit without a Japanese word here, such as q or ww, passes through as typed, and so
    // does an unknown one, which the date arithmetic then answers with nothing.
    const QString code = ToLowerLatin(ToHalfWidth(Trim(unit)));
    if (code == u"年") return QStringLiteral("yyyy");
    if (code == u"月") return QStringLiteral("m");
    if (code == u"日") return QStringLiteral("d");
    if (code == u"時") return QStringLiteral("h");
    if (code == u"分") return QStringLiteral("n");
    if (code == u"秒") return QStringLiteral("s");
    return code;
}

void Now(Runtime& rt) {
    if (Trim(rt.FunctionArg).isEmpty()) {
        rt.FunctionResult = DateTimeText(CurrentDateTime());
        return;
    }
    // Six numbers stand for year, month, day, hour, minute and second. With 2003, 9, 10, 25, 0, 0
    // the hour runs over and the result is 2003/09/11 1:00:00.
    const FunctionArgs args = FunctionArguments(rt, 6);
    int parts[6];
    for (int i = 0; i < 6; ++i) {
        // One part that is no 16-bit number ends the call before a date is built.
        const auto n = args.Int16(i);
        if (!n) return;
        parts[i] = *n;
    }
    // Hours, minutes and seconds beyond their ranges move the date on as well.
    const auto value =
        DateTimeFromParts(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    if (!value) return;
    // Both halves are written even at midnight, unlike DateTimeText in the branch above: 2003, 9,
    // 10, 0, 0, 0 gives 2003/09/10 0:00:00.
    rt.FunctionResult = ShortDateText(*value) + u' ' + LongTimeText(*value);
}

// Month first and zero-padded, as in 09-10-2003, where DateFormat would give 2003/09/10.
// ParseDateText can read this form back, because it takes the month first when the year comes
// last.
void Today(Runtime& rt) {
    const QDate d = DateOf(CurrentDateTime());
    rt.FunctionResult = QStringLiteral("%1-%2-%3")
                            .arg(d.month(), 2, 10, QChar(u'0'))
                            .arg(d.day(), 2, 10, QChar(u'0'))
                            .arg(d.year(), 4, 10, QChar(u'0'));
}

void TimeOfDay(Runtime& rt) {
    // One reading of the clock feeds all three parts, so they cannot straddle a change of minute
    // or hour. 32703 seconds give 09:05:03, with the hour padded to two digits, which LongTimeText
    // does not do.
    const int s = CurrentDateTime().seconds;
    rt.FunctionResult = QStringLiteral("%1:%2:%3")
                            .arg(s / 3600, 2, 10, QChar(u'0'))
                            .arg(s / 60 % 60, 2, 10, QChar(u'0'))
                            .arg(s % 60, 2, 10, QChar(u'0'));
}

void Timer(Runtime& rt) {
    // Single precision, as the seconds counter always was: hundredths survive.
    const auto seconds = static_cast<float>(SecondsSinceMidnight());
    // Seven significant digits are about what a float holds, and 45296.789 comes out as 45296.79.
    // Going through text drops the stray digits that would show if the float were widened to
    // double directly.
    rt.FunctionResult = NumberText(ToNumber(QString::number(seconds, 'g', 7)));
}

// The handlers of the date parts share one shape: a date argument, a number of it.
template <int (*Part)(const DateTime&)>
void DatePartHandler(Runtime& rt) {
    // Part is a template argument, so each date part becomes a plain function of its own around
    // this body. Text that is no date or time leaves the result untouched.
    const auto value = DateArgument(SingleArgument(rt));
    if (!value) return;
    rt.FunctionResult = QString::number(Part(*value));
}

// A time without a date lies on the zero date, so 12:34 gives the year 1899, and MonthOf and DayOf
// give 12 and 30.
int YearOf(const DateTime& v) {
    return DateOf(v).year();
}
int MonthOf(const DateTime& v) {
    return DateOf(v).month();
}
int DayOf(const DateTime& v) {
    return DateOf(v).day();
}
// The seconds stay below 86400, so this ends at 23 without a wrap.
int HourOf(const DateTime& v) {
    return v.seconds / 3600;
}
// 12:34:56 is 45296 seconds, which is 754 whole minutes, and 754 % 60 leaves 34.
int MinuteOf(const DateTime& v) {
    return v.seconds / 60 % 60;
}
int SecondOf(const DateTime& v) {
    return v.seconds % 60;
}

void Year(Runtime& rt) {
    DatePartHandler<YearOf>(rt);
}
void Month(Runtime& rt) {
    DatePartHandler<MonthOf>(rt);
}
void Day(Runtime& rt) {
    DatePartHandler<DayOf>(rt);
}
void Hour(Runtime& rt) {
    DatePartHandler<HourOf>(rt);
}
void Minute(Runtime& rt) {
    DatePartHandler<MinuteOf>(rt);
}
void Second(Runtime& rt) {
    DatePartHandler<SecondOf>(rt);
}
void Weekday(Runtime& rt) {
    DatePartHandler<WeekdayOf>(rt);
}

void WeekdayNameOf(Runtime& rt) {
    const auto value = DateArgument(SingleArgument(rt));
    if (!value) return;
    // WeekdayOf counts from 1 for Sunday, the same numbering WeekdayName takes: 2003/09/10 is day
    // 4, 水曜日.
    rt.FunctionResult = WeekdayName(WeekdayOf(*value));
}

void DateAdd(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 3);
    // The arguments come as unit, amount and date. The amount has to fit a 32-bit whole number,
    // otherwise the call gives up just as it does for an unreadable date.
    const auto amount = ToInt32(args.Number(1));
    const auto value = DateArgument(args[2]);
    if (!amount || !value) return;
    // The day of the month is kept where possible: one month after 2003/01/31 is 2003/02/28. A
    // result outside the supported years comes back as nothing and is dropped below.
    const auto moved = AddInterval(IntervalCode(args[0]), *amount, *value);
    if (!moved) return;
    rt.FunctionResult = DateTimeText(*moved);
}

void DateDiff(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 3);
    const auto from = DateArgument(args[1]);
    const auto to = DateArgument(args[2]);
    if (!from || !to) return;
    // Boundaries are counted, not elapsed time, so from 2003/12/31 to 2004/01/01 is one year.
    // Swapping the two dates turns the sign.
    const auto count = IntervalsBetween(IntervalCode(args[0]), *from, *to);
    if (!count) return;
    rt.FunctionResult = QString::number(*count);
}

void DateFormat(Runtime& rt) {
    const auto value = DateArgument(SingleArgument(rt));
    if (!value) return;
    // The time of day is dropped. A text holding a time alone yields the zero date, 1899/12/30.
    rt.FunctionResult = ShortDateText(*value);
}

void TimeFormat(Runtime& rt) {
    const auto value = DateArgument(SingleArgument(rt));
    if (!value) return;
    // A date without a time counts as midnight and gives 0:00:00.
    rt.FunctionResult = LongTimeText(*value);
}

// ---- Number formats ----------------------------------------------------------------

void Percent(Runtime& rt) {
    rt.FunctionResult = PercentText(SingleNumberArgument(rt));
}

void Currency(Runtime& rt) {
    rt.FunctionResult = CurrencyText(SingleNumberArgument(rt));
}

// ---- Colours -----------------------------------------------------------------------

void Rgb(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 3);
    // Red goes into the lowest byte, green into the next and blue into the third: 255, 128, 0
    // gives 255 + 128 × 256 = 33023.
    int32_t colour = 0;
    for (int i = 0; i < 3; ++i) {
        const auto part = args.Int16(i);
        // A negative part or one beyond 16 bits abandons the whole colour, while one that is
        // merely too large is capped below.
        if (!part || *part < 0) return;
        // Values above 255 count as 255.
        colour |= std::min<int32_t>(*part, 255) << (8 * i);
    }
    rt.FunctionResult = ColorText(colour);
}

// Hue, lightness and saturation on the scale 0 … 240 to red, green and blue.
constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;

// One channel's level at a position on the hue circle: it climbs from low to high over the first
// 40 steps, holds high up to 120, falls back by 160 and then stays low. Adding half the divisor
// rounds the integer division: low 0, high 240 and hue 20 give (4800 + 20) / 40 = 120.
int HueToValue(int low, int high, int hue) {
    // One turn of the circle is enough, because Hls passes a hue of 0 to 240 shifted by at most 80
    // either way.
    if (hue < 0) hue += kHlsMax;
    if (hue > kHlsMax) hue -= kHlsMax;
    if (hue < kHlsMax / 6) return low + ((high - low) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2) return high;
    if (hue < kHlsMax * 2 / 3)
        return low + ((high - low) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return low;
}

void Hls(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 3);
    const auto h = args.Int16(0);
    const auto l = args.Int16(1);
    const auto s = args.Int16(2);
    if (!h || !l || !s) return;
    // Values outside the scale are pulled to its nearest end, not refused as a negative part is in
    // Rgb. HueToValue relies on this range when it wraps only once.
    const int hue = std::clamp<int>(*h, 0, kHlsMax);
    const int lightness = std::clamp<int>(*l, 0, kHlsMax);
    const int saturation = std::clamp<int>(*s, 0, kHlsMax);
    int red, green, blue;
    if (saturation == 0) {
        // Without saturation the hue has no effect and all channels are equal. This division cuts
        // where the coloured branch rounds: lightness 120 gives 127.
        red = green = blue = lightness * kRgbMax / kHlsMax;
    } else {
        // The strongest channel level, still on the 240 scale. Lightness 120 with saturation 240
        // gives (57600 + 120) / 240 = 240, cut to a whole number.
        const int high =
            lightness <= kHlsMax / 2
                ? (lightness * (kHlsMax + saturation) + kHlsMax / 2) / kHlsMax
                : lightness + saturation - (lightness * saturation + kHlsMax / 2) / kHlsMax;
        // Low mirrors high around the lightness, so their mean is the lightness: 2 × 120 − 240 =
        // 0.
        const int low = 2 * lightness - high;
        const auto channel = [&](int offset) {
            const int v = (HueToValue(low, high, hue + offset) * kRgbMax + kHlsMax / 2) / kHlsMax;
            return std::clamp(v, 0, kRgbMax);
        };
        // The channels sit a third of the circle apart. For hue 0 with low 0 and high 240, red
        // looks at 80 and gets 255, green at 0 and blue at 160 both get 0, which is pure red.
        red = channel(kHlsMax / 3);
        green = channel(0);
        blue = channel(-kHlsMax / 3);
    }
    rt.FunctionResult = ColorText(red | (green << 8) | (blue << 16));
}

// ---- Whole numbers and bases -----------------------------------------------------

bool IsHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

void FromHex(Runtime& rt) {
    // Only the leading run of hexadecimal digits is read, so 1G counts as 1.
    const QString text = Trim(ToHalfWidth(SingleArgument(rt)));
    qsizetype digits = 0;
    while (digits < text.size() && IsHexDigit(text.at(digits)))
        ++digits;
    if (digits > 8) return;  // beyond 32 bits
    // A text without a leading digit gives 0. The count of digits, leading zeros included, decides
    // the sign below: FFFF is −1 as a 16-bit number, but 0FFFF has five digits and is 65535.
    const uint32_t bits = digits == 0 ? 0 : text.left(digits).toUInt(nullptr, 16);
    // Up to four digits make a 16-bit number, up to eight a 32-bit one.
    const int32_t value =
        digits <= 4 ? int32_t{static_cast<int16_t>(bits)} : static_cast<int32_t>(bits);
    rt.FunctionResult = QString::number(value);
}

void ToHex(Runtime& rt) {
    const QString text = rt.FunctionArg;
    const auto value = ToInt32(NumberOf(rt, text));
    // Cleared before the range check, so a number beyond 32 bits gives the empty text and not the
    // previous content of the field.
    rt.FunctionResult.clear();
    if (!value) return;
    // The unsigned cast writes negative numbers in two's complement: −1 becomes FFFFFFFF, and 255
    // becomes FF.
    rt.FunctionResult = QString::number(static_cast<uint32_t>(*value), 16).toUpper();
}

// Removes the binary noise of a product such as 0.29 × 100 (28.999999999999996) before
// cutting it, so that the digits as written decide.
double AsWritten(double value) {
    const auto text = FormatNumber(value);
    // A value FormatNumber has no text for goes on unchanged.
    if (!text) return value;
    return ToNumber(*text);
}

void Truncate(Runtime& rt) {
    // The number of pieces tells a call with one argument, which simply drops the fraction, from
    // one that names a number of digits.
    const int pieces = ArgumentPieceCount(rt);
    const FunctionArgs args = FunctionArguments(rt, 2);
    const double value = args.Number(0);
    if (pieces < 2) {
        SetNumber(rt, std::trunc(value));
        return;
    }
    const auto digits = args.Int32(1);
    // A double reaches to about 10 to the power 308, so this limit keeps the scale finite and
    // above zero.
    if (!digits || *digits > 300 || *digits < -300) return;
    const double scale = std::pow(10.0, *digits);
    // Digits are cut toward zero: 0.29 to two digits scales to 29 and stays 0.29, where the raw
    // product would give 0.28. Negative digits cut before the decimal point: 1234 with −2 becomes
    // 12.34, then 12, then 1200.
    SetNumber(rt, std::trunc(AsWritten(value * scale)) / scale);
}

void Floor(Runtime& rt) {
    // Goes down, not toward zero: −1.5 gives −2, where Truncate gives −1.
    SetNumber(rt, std::floor(SingleNumberArgument(rt)));
}

void RoundHalfUp(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    const double value = args.Number(0);
    const auto place = args.Int32(1);
    if (!place || *place > 300 || *place < -300) return;
    // A positive place names the decimal that is rounded away, so 1 rounds to a whole number and 3
    // keeps two decimals; 0 also means whole numbers and −1 means tens.
    const int k = *place > 0 ? *place - 1 : *place;
    // The half takes the sign of the value because trunc cuts toward zero: −2.5 becomes −3,
    // matching 2.5 and 3.
    const double half = value < 0 ? -0.5 : 0.5;
    if (k == 0) {
        SetNumber(rt, std::trunc(value + half));
        return;
    }
    const double scale = std::pow(10.0, k);
    // 12.345 at place 3 is scaled by 100 to 1234.5, becomes 1235 with the half and returns as
    // 12.35. AsWritten has to come before the half is added, or noise just under .5 would round
    // the wrong way.
    SetNumber(rt, std::trunc(AsWritten(value * scale) + half) / scale);
}

// ---- Trigonometry and friends ------------------------------------------------------

// Two decimal places, halves away from zero: sin 0 is 0 and sin 90 is 1.
double TwoDecimals(double value) {
    // The rounding also hides the shortened factor for π: sin 30 is computed as about 0.4999996
    // and comes out as 0.5.
    return std::round(AsWritten(value * 100)) / 100;
}

void Sine(Runtime& rt) {
    SetNumber(rt, TwoDecimals(std::sin(SingleNumberArgument(rt) * kRadiansPerDegree)));
}

void Cosine(Runtime& rt) {
    SetNumber(rt, TwoDecimals(std::cos(SingleNumberArgument(rt) * kRadiansPerDegree)));
}

void Tangent(Runtime& rt) {
    // The argument is in radians and the result is not rounded to two decimals, unlike in Sine and
    // Cosine.
    SetNumber(rt, std::tan(SingleNumberArgument(rt)));
}

void ArcTangent(Runtime& rt) {
    SetNumber(rt, TwoDecimals(std::atan(SingleNumberArgument(rt) * kRadiansPerDegree)));
}

void Radians(Runtime& rt) {
    SetNumber(rt, SingleNumberArgument(rt) * kRadiansPerDegree);
}

void Absolute(Runtime& rt) {
    SetNumber(rt, std::abs(SingleNumberArgument(rt)));
}

void SquareRoot(Runtime& rt) {
    const double value = SingleNumberArgument(rt);
    // A negative number has no real root; leaving here keeps NaN out of the result.
    if (value < 0) return;
    SetNumber(rt, std::sqrt(value));
}

void Exponential(Runtime& rt) {
    // The argument is the exponent and the base is e, so 1 gives about 2.718.
    SetNumber(rt, std::exp(SingleNumberArgument(rt)));
}

void Logarithm(Runtime& rt) {
    const double value = SingleNumberArgument(rt);
    // Zero is refused along with the negatives, since its logarithm would be minus infinity. The
    // logarithm is the natural one, the inverse of Exponential.
    if (value <= 0) return;
    SetNumber(rt, std::log(value));
}

void RandomNumber(Runtime& rt) {
    const auto n = ToInt16(SingleNumberArgument(rt));
    if (!n) return;
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    // Each draw advances the generator kept in rt, so the sequence runs on from call to call.
    const float r = fraction(rt.Random);
    // A float draw can round up to 1.0, which is taken as 0 here. The product goes to the nearest
    // whole number, so the argument itself can come up: 10 with a draw of 0.96 gives 10. The two
    // ends, 0 and the argument, each come up about half as often as the numbers between.
    SetNumber(rt, std::nearbyint(*n * static_cast<double>(r < 1.0f ? r : 0.0f)));
}

// ---- Lists -------------------------------------------------------------------------

// The items of column `column`: with column 0 all items of the text, otherwise that
// element of every row (the empty text for a row without it).
QStringList ColumnItems(QString text, int column) {
    // Both Japanese comma forms become the ASCII comma first, so one split handles mixed lists.
    // The text is a copy, and the caller's argument keeps its commas.
    text.replace(u'、', u',');
    text.replace(u'，', u',');
    // Column 0 splits at commas alone; a line break does not separate items here.
    if (column == 0) return text.split(u',');
    QStringList items;
    for (const QString& row : text.split(QStringLiteral("\r\n"))) {
        const QStringList elements = row.split(u',');
        // Columns count from 1. For the rows "1,2" and "3", column 2 gives "2" and an empty item,
        // so there is one item per row.
        items.append(column <= elements.size() ? elements[column - 1] : QString());
    }
    return items;
}

std::optional<QStringList> ListArguments(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    const auto column = args.Int16(1);
    // Nothing here means a negative column or one beyond 16 bits, and the list functions then
    // leave their result alone.
    if (!column || *column < 0) return std::nullopt;
    return ColumnItems(args[0], *column);
}

// The sum the way the list functions keep it: a 32-bit whole number, each partial sum
// taken to the nearest whole number.
std::optional<int32_t> ListSum(const QStringList& items) {
    int32_t sum = 0;
    for (const QString& item : items) {
        // Rounding at every step makes the order and size of the items matter: 0.4 three times
        // stays at 0, and 1.6 twice goes to 2 and then 4, not 3. A partial sum beyond 32 bits ends
        // the whole sum, even if later items would bring it back.
        const auto partial = ToInt32(double(sum) + ToNumber(item));
        if (!partial) return std::nullopt;
        sum = *partial;
    }
    return sum;
}

void Sum(Runtime& rt) {
    const auto items = ListArguments(rt);
    if (!items) return;
    const auto sum = ListSum(*items);
    if (!sum) return;
    rt.FunctionResult = QString::number(*sum);
}

void Average(Runtime& rt) {
    const auto items = ListArguments(rt);
    if (!items || items->isEmpty()) return;
    const auto sum = ListSum(*items);
    if (!sum) return;
    // The divisor counts every item, the empty ones too. The dividend is the rounded sum, so 1.6
    // and 1.6 average to 4 / 2 = 2.
    SetNumber(rt, double(*sum) / items->size());
}

// Deviation scores 50 + 10 × (x − mean) / spread, to two decimals, for the items that
// are numbers (an item that is not one gets an empty score); all scores are 50 when
// every item is the same.
void StandardScores(Runtime& rt) {
    const auto items = ListArguments(rt);
    if (!items) return;
    std::vector<std::optional<float>> values;
    int count = 0;
    for (const QString& item : *items) {
        const auto number = ParseNumberText(item);
        // An item that is no number keeps its place as an empty entry, so the scores line up with
        // the items.
        values.push_back(number ? std::optional<float>(static_cast<float>(*number)) : std::nullopt);
        if (number) ++count;
    }
    // Without a single number the share below would divide by zero.
    if (count == 0) return;
    // Each number weighs 1 / count, which makes the variance that of the whole group, not of a
    // sample. For 1, 2, 3 the mean is 2 and the spread about 0.816, and the scores are 37.75, 50
    // and 62.25.
    const float share = 1.0f / count;
    float mean = 0;
    for (const auto& v : values)
        if (v) mean += *v * share;
    float variance = 0;
    for (const auto& v : values)
        if (v) variance += (*v - mean) * (*v - mean) * share;
    const float spread = std::sqrt(variance);
    QStringList scores;
    for (const auto& v : values) {
        if (!v) {
            // The gap stays visible as two commas in a row: 1, x, 3 gives "40,,60".
            scores.append(QString());
            continue;
        }
        const double z = spread > 0 ? (double(*v) - mean) / spread : 0.0;
        // Scaling to whole hundredths does the rounding to two decimals. One score too large for
        // 32 bits drops the whole list.
        const auto hundredths = ToInt32((50.0 + 10.0 * z) * 100.0);
        if (!hundredths) return;
        scores.append(NumberText(*hundredths / 100.0));
    }
    rt.FunctionResult = scores.join(u',');
}

// ---- Logic -------------------------------------------------------------------------

template <int32_t (*Operation)(int32_t, int32_t)>
void LogicHandler(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    // Both operands must fit 32 bits. The operation works on every bit, so it acts as plain logic
    // when false is 0 and true is −1, and mixes bits for other numbers.
    const auto a = args.Int32(0);
    const auto b = args.Int32(1);
    if (!a || !b) return;
    rt.FunctionResult = QString::number(Operation(*a, *b));
}

int32_t OrOf(int32_t a, int32_t b) {
    return a | b;
}
int32_t ImplicationOf(int32_t a, int32_t b) {
    // Only a bit set in a and clear in b comes out clear: 0 and 0 give −1, and 5 and 3 give −5.
    return ~a | b;
}
int32_t XorOf(int32_t a, int32_t b) {
    return a ^ b;
}
int32_t EquivalenceOf(int32_t a, int32_t b) {
    // Bits that agree come out set, so equal operands give −1, and 5 and 3 give −7.
    return ~(a ^ b);
}
int32_t AndOf(int32_t a, int32_t b) {
    return a & b;
}

void Or(Runtime& rt) {
    LogicHandler<OrOf>(rt);
}
void Implication(Runtime& rt) {
    LogicHandler<ImplicationOf>(rt);
}
void Xor(Runtime& rt) {
    LogicHandler<XorOf>(rt);
}
void Equivalence(Runtime& rt) {
    LogicHandler<EquivalenceOf>(rt);
}
void And(Runtime& rt) {
    LogicHandler<AndOf>(rt);
}

}  // namespace

// The span points at the static table, so it stays valid for the whole run and the handlers
// themselves need not be visible outside.
std::span<const HandlerEntry> DateMathFunctions() {
    return kDateMathFunctions;
}

}  // namespace vorn
