// The pattern languages of 書式 and the number formats of パーセント and 通貨形式.

#include "functions/format.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// The fixed reference day handed to each FormatValue call below, so no expectation depends on the
// day the test runs. It is the date the Dates cases use, a Wednesday.
const QDate kToday(2003, 9, 10);

struct FormatCase {
    const char16_t* value;
    const char16_t* pattern;
    const char16_t* expected;
};

void ExpectFormats(const FormatCase* begin, const FormatCase* end) {
    for (const FormatCase* c = begin; c != end; ++c) {
        const QString value = QString::fromUtf16(c->value);
        const QString pattern = QString::fromUtf16(c->pattern);
        // EXPECT lets the loop go on to the remaining rows after a mismatch. Since all rows fail
        // at this one source line, the message has to name the value and the pattern.
        EXPECT_EQ(FormatValue(value, pattern, kToday), QString::fromUtf16(c->expected))
            << value.toStdString() << " with " << pattern.toStdString();
    }
}

// Halves round away from zero (-2.5 gives -3), and a value that rounds to zero loses its minus. A
// trailing comma divides by 1000: 1234567 becomes 1234.567, then 1,235. Rounding can carry into
// the exponent: 9.99 becomes 10.0, written 1.0E+01. An empty negative section falls back to the
// first one with a minus sign.
TEST(Format, Numbers) {
    const FormatCase cases[] = {
        {u"1234.5", u"#,##0.00", u"1,234.50"},
        {u"1234567", u"#,##0", u"1,234,567"},
        {u"0.5", u"#,##0.00", u"0.50"},
        {u"0.5", u"#.##", u".5"},
        {u"5", u"0.00", u"5.00"},
        {u"5", u"000", u"005"},
        {u"2.675", u"0.00", u"2.68"},  // the digits as written decide
        {u"0.125", u"0.00", u"0.13"},
        {u"-2.5", u"0", u"-3"},
        {u"-0.001", u"0.00", u"0.00"},
        {u"0.256", u"0.0%", u"25.6%"},
        {u"1234567", u"#,##0,", u"1,235"},
        {u"1234567", u"0.00E+00", u"1.23E+06"},
        {u"0.000123", u"0.0E-0", u"1.2E-4"},
        {u"9.99", u"0.0E+00", u"1.0E+01"},
        {u"-5", u"0;(0)", u"(5)"},
        {u"0", u"0;(0);ゼロ", u"ゼロ"},
        {u"-5", u"0;;ゼロ", u"-5"},
        {u"5", u"\\¥#,##0", u"¥5"},
        {u"5", u"\"合計 \"0\" 円\"", u"合計 5 円"},
        {u"0312345678", u"(00) 0000-0000", u"(03) 1234-5678"},
        {u"007", u"", u"7"},
        {u"1234.5", u"Standard", u"1,234.50"},
        {u"3", u"fixed", u"3.00"},
        {u"0.5", u"Percent", u"50.00%"},
        {u"0", u"Yes/No", u"No"},
        {u"2", u"On/Off", u"On"},
        {u"１２．５", u"0.0", u"12.5"},  // full-width digits are digits
    };
    ExpectFormats(std::begin(cases), std::end(cases));
}

// mm is the month in yyyy/mm/dd but the minutes after hh. In the y w ww q row, 243 days up to the
// end of August plus 10 make day 253, and Wednesday is 4 because Sunday counts as 1. Day 0 of the
// day count is 1899/12/30, and the fraction .5 is noon.
TEST(Format, Dates) {
    const FormatCase cases[] = {
        {u"2003/9/10", u"yyyy/mm/dd", u"2003/09/10"},
        {u"2003/9/10", u"yy-m-d", u"03-9-10"},
        {u"2003/9/10", u"yyyy年m月d日（aaa）", u"2003年9月10日（水）"},
        {u"2003/9/10", u"dddd", u"水曜日"},
        {u"2003/9/10", u"ddd", u"水"},
        {u"2003/9/10", u"mmmm", u"9月"},
        {u"2003/9/10", u"y w ww q", u"253 4 37 3"},
        {u"2003/9/10", u"ggge年", u"平成15年"},
        {u"2003/9/10", u"gee", u"H15"},
        {u"2003/9/10 13:05:09", u"hh:mm:ss", u"13:05:09"},
        {u"2003/9/10 13:05:09", u"h:n:s", u"13:5:9"},
        {u"2003/9/10 13:05:09", u"h:nn AM/PM", u"1:05 PM"},
        {u"2003/9/10 0:05:09", u"hh:nn am/pm", u"12:05 am"},
        {u"2003/9/10 13:05:09", u"AMPM h時", u"午後 1時"},
        {u"2003/9/10 13:05:09", u"c", u"2003/09/10 13:05:09"},
        {u"2003/9/10 13:05:09", u"ddddd ttttt", u"2003/09/10 13:05:09"},
        {u"2003/9/10", u"dddddd", u"2003年9月10日"},
        {u"2003/9/10", u"Long Date", u"2003年9月10日"},
        {u"2003/9/10 13:05:09", u"Short Time", u"13:05"},
        {u"2003/9/10", u"\"d\"d", u"d10"},
        {u"37874", u"yyyy/mm/dd", u"2003/09/10"},  // a number is a day count
        {u"37874.5", u"hh:nn", u"12:00"},
    };
    ExpectFormats(std::begin(cases), std::end(cases));
}

// Placeholders are filled from the right, so the ten digits put into eleven @ leave one blank in
// front; a leading ! fills from the left. An unfilled & gives nothing, and text longer than the
// pattern is kept whole.
TEST(Format, Texts) {
    const FormatCase cases[] = {
        {u"abc", u"@@@@@", u"  abc"},
        {u"abc", u"!@@@@@", u"abc  "},
        {u"abc", u"&&&&&", u"abc"},
        {u"abcdef", u"@@@", u"abcdef"},
        {u"abc", u">", u"ABC"},
        {u"ABC", u"<@@@@", u" abc"},
        {u"0312345678", u"@@@-@@@@-@@@@", u" 03-1234-5678"},
        {u"abc", u"0.00", u"abc"},  // no number, no date: unchanged
        {u"abc", u"", u"abc"},
    };
    ExpectFormats(std::begin(cases), std::end(cases));
}

// Currency has no decimals: 1234.5 becomes 1,235, and -0.2 rounds to zero and drops its sign.
TEST(Format, PercentAndCurrency) {
    EXPECT_EQ(PercentText(0.5), u"50.00%"_qs);
    EXPECT_EQ(PercentText(12.3456), u"1,234.56%"_qs);
    EXPECT_EQ(PercentText(-0.125), u"-12.50%"_qs);
    EXPECT_EQ(CurrencyText(1234.5), u"¥1,235"_qs);
    EXPECT_EQ(CurrencyText(-1234), u"-¥1,234"_qs);
    EXPECT_EQ(CurrencyText(0), u"¥0"_qs);
    EXPECT_EQ(CurrencyText(-0.2), u"¥0"_qs);
}

}  // namespace
}  // namespace vorn
