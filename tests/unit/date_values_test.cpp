// Reading, writing and moving dates with the fixed Japanese profile.

#include "functions/date_values.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// The parser takes today as an argument and fills in a missing year from it, so "9月10日" becomes
// 2003/9/10 whatever day the tests run on.
const QDate kToday(2003, 9, 10);

// Builds the expected values from a date and a second of the day; 1:05:00 is 3900. The result is
// dereferenced unchecked, so the arguments must form a valid date and time.
DateTime At(int y, int m, int d, int hour = 0, int minute = 0, int second = 0) {
    return *MakeDateTime(QDate(y, m, d), hour * 3600 + minute * 60 + second);
}

TEST(DateValues, ReadsTheUsualForms) {
    // Two-digit years are placed in a century, 03 in 2003 and 99 in 1999. A year and month alone
    // give the first of the month, and a month and day alone take today's year. 12:00 AM is
    // midnight, and 午後1:05 is 13:05. Full-width digits, slashes and spaces read like the narrow
    // ones.
    const struct {
        const char16_t* text;
        DateTime expected;
    } cases[] = {
        {u"2003/09/10", At(2003, 9, 10)},
        {u"2003/9/10", At(2003, 9, 10)},
        {u"2003-09-10", At(2003, 9, 10)},
        {u"２００３／９／１０", At(2003, 9, 10)},
        {u"09-10-2003", At(2003, 9, 10)},  // what 日付 writes
        {u"03/09/10", At(2003, 9, 10)},
        {u"99/1/2", At(1999, 1, 2)},
        {u"2003年9月10日", At(2003, 9, 10)},
        {u"平成15年9月10日", At(2003, 9, 10)},
        {u"令和元年5月1日", At(2019, 5, 1)},
        {u"9月10日", At(2003, 9, 10)},
        {u"12/25", At(2003, 12, 25)},
        {u"2003/9", At(2003, 9, 1)},
        {u"2003/09/10 12:34:56", At(2003, 9, 10, 12, 34, 56)},
        {u"  2003/9/10　9:05  ", At(2003, 9, 10, 9, 5, 0)},
        {u"2003年9月10日 12時34分56秒", At(2003, 9, 10, 12, 34, 56)},
        {u"2003/09/10 午後1:05:00", At(2003, 9, 10, 13, 5, 0)},
        {u"2003/09/10 12:00 AM", At(2003, 9, 10, 0, 0, 0)},
        {u"2003/09/10 1:05 pm", At(2003, 9, 10, 13, 5, 0)},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto value = ParseDateText(text, kToday);
        // The assertion has to stop the test here, because the next line dereferences the value.
        ASSERT_TRUE(value.has_value()) << text.toStdString();
        EXPECT_EQ(*value, c.expected) << text.toStdString();
    }
}

// A time without a date lies on day 0, which is 1899-12-30. 12:34 is stored as 43200 + 2040 =
// 45240 seconds, and today's date plays no part.
TEST(DateValues, TimesAloneLieOnTheZeroDate) {
    const auto value = ParseDateText(u"12:34"_qs, kToday);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->day, 0);
    EXPECT_EQ(value->seconds, 12 * 3600 + 34 * 60);
    EXPECT_EQ(DateOf(*value), QDate(1899, 12, 30));
}

// Out-of-range parts are refused, not rolled over: 2003/02/30 does not become a day in March.
// Plain numbers such as "12345" are no dates, 13:00 contradicts PM, trailing text spoils a good
// date, and the year may not exceed 9999.
TEST(DateValues, RefusesWhatIsNoDate) {
    for (const char16_t* text :
         {u"", u"abc", u"2003/02/30", u"2003/13/01", u"25:00", u"12:60", u"2003/09/10 x", u"1.5",
          u"12345", u"2003/09/10 13:00 PM", u"10000/1/1"})
        EXPECT_FALSE(ParseDateText(QString::fromUtf16(text), kToday))
            << QString::fromUtf16(text).toStdString();
}

// A time of midnight is left out after a date, but day 0 with no seconds is written as "0:00:00",
// so the text is never empty here. Hours carry no leading zero; minutes and seconds do.
TEST(DateValues, WritesDatesAndTimes) {
    EXPECT_EQ(DateTimeText(At(2003, 9, 10)), u"2003/09/10"_qs);
    EXPECT_EQ(DateTimeText(At(2003, 9, 10, 9, 5, 3)), u"2003/09/10 9:05:03"_qs);
    // 45296 is 12 * 3600 + 34 * 60 + 56.
    EXPECT_EQ(DateTimeText(DateTime{0, 45296}), u"12:34:56"_qs);
    EXPECT_EQ(DateTimeText(DateTime{0, 0}), u"0:00:00"_qs);
    EXPECT_EQ(LongDateText(At(2003, 9, 10)), u"2003年9月10日"_qs);
    EXPECT_EQ(ShortDateText(At(812, 1, 2)), u"0812/01/02"_qs);
}

// Unlike the text parser, building from parts carries excess values over. Month 13 is January of
// the next year, day 0 is the last day of the month before, hour 25 is 1:00 the next day, and
// minute -1 on 1 January reaches back to 23:59 on 31 December.
TEST(DateValues, PartsRollOver) {
    EXPECT_EQ(*DateFromParts(2003, 13, 1), At(2004, 1, 1));
    EXPECT_EQ(*DateFromParts(2003, 3, 0), At(2003, 2, 28));
    EXPECT_EQ(*DateFromParts(2003, 0, 1), At(2002, 12, 1));
    EXPECT_EQ(*DateFromParts(2003, 1, 32), At(2003, 2, 1));
    // Years below 100 are placed in a century here too: 3 means 2003 and 45 means 1945.
    EXPECT_EQ(*DateFromParts(3, 1, 1), At(2003, 1, 1));
    EXPECT_EQ(*DateFromParts(45, 1, 1), At(1945, 1, 1));
    EXPECT_EQ(*DateTimeFromParts(2003, 12, 31, 25, 0, 0), At(2004, 1, 1, 1, 0, 0));
    EXPECT_EQ(*DateTimeFromParts(2003, 1, 1, 0, -1, 0), At(2002, 12, 31, 23, 59, 0));
    // Carrying over stops at the last four-digit year; a date beyond it gives no value.
    EXPECT_FALSE(DateFromParts(10000, 1, 1));
}

// Weekdays run from 1 for Sunday to 7 for Saturday.
TEST(DateValues, Weekdays) {
    EXPECT_EQ(WeekdayOf(At(2003, 9, 10)), 4);  // a Wednesday
    EXPECT_EQ(WeekdayOf(At(1899, 12, 30)), 7);
    // This date is six days before day 0, so its day number is negative. A plain remainder would
    // go negative as well and miss the range 1 to 7.
    EXPECT_EQ(WeekdayOf(At(1899, 12, 24)), 1);
    EXPECT_EQ(WeekdayName(4), u"水曜日"_qs);
    EXPECT_EQ(WeekdayShortName(1), u"日"_qs);
    EXPECT_EQ(WeekdayName(0), QString());
}

// Months, quarters and years keep the day if the target month has it and otherwise take that
// month's last day: 31 January plus one month is 28 February, and 30 November 2003 plus a quarter
// is 29 February 2004. "w" and "y" both move by single days, "ww" by seven, and "n" stands for
// minutes because "m" means months. Upper case works too.
TEST(DateValues, AddsIntervals) {
    const struct {
        const char* interval;
        int amount;
        DateTime from, expected;
    } cases[] = {
        {"d", 10, At(2003, 12, 25), At(2004, 1, 4)},
        {"yyyy", 1, At(2004, 2, 29), At(2005, 2, 28)},
        {"m", 1, At(2003, 1, 31), At(2003, 2, 28)},
        {"m", -2, At(2003, 1, 31), At(2002, 11, 30)},
        {"q", 1, At(2003, 11, 30), At(2004, 2, 29)},
        {"ww", 2, At(2003, 9, 10), At(2003, 9, 24)},
        {"w", 1, At(2003, 9, 10), At(2003, 9, 11)},
        {"y", -1, At(2003, 1, 1), At(2002, 12, 31)},
        {"h", 25, At(2003, 9, 10, 1), At(2003, 9, 11, 2)},
        {"n", -1, At(2003, 9, 10), At(2003, 9, 9, 23, 59)},
        {"s", 61, At(2003, 9, 10, 12), At(2003, 9, 10, 12, 1, 1)},
        {"M", 1, At(2003, 1, 15, 8), At(2003, 2, 15, 8)},
    };
    for (const auto& c : cases) {
        const auto moved = AddInterval(QString::fromLatin1(c.interval), c.amount, c.from);
        ASSERT_TRUE(moved) << c.interval;
        EXPECT_EQ(*moved, c.expected) << c.interval << " " << c.amount;
    }
    // An unknown interval gives no value, and neither does a result outside the supported years:
    // 2003 + 9000 is 11003, and 2^50 seconds reach far further.
    EXPECT_FALSE(AddInterval(u"x"_qs, 1, At(2003, 1, 1)));
    EXPECT_FALSE(AddInterval(u"yyyy"_qs, 9000, At(2003, 1, 1)));
    EXPECT_FALSE(AddInterval(u"s"_qs, int64_t{1} << 50, At(2003, 1, 1)));
}

// What counts is boundaries crossed, not time elapsed: from 23:00 to 1:00 the next day is one day
// although only two hours pass. "ww" counts the Sundays reached, whereas "w" counts full spans of
// seven days, so the 13 days from 10 to 23 September give 1. The result is negative when the
// second date is the earlier one.
TEST(DateValues, CountsIntervalBoundaries) {
    const struct {
        const char* interval;
        DateTime from, to;
        int64_t expected;
    } cases[] = {
        {"d", At(2003, 1, 1), At(2003, 3, 1), 59},
        {"d", At(2003, 3, 1), At(2003, 1, 1), -59},
        {"d", At(2003, 1, 1, 23), At(2003, 1, 2, 1), 1},
        {"yyyy", At(2003, 12, 31), At(2004, 1, 1), 1},
        {"m", At(2003, 1, 31), At(2003, 2, 1), 1},
        {"q", At(2003, 3, 31), At(2003, 4, 1), 1},
        {"w", At(2003, 9, 10), At(2003, 9, 23), 1},
        {"ww", At(2003, 9, 13), At(2003, 9, 14), 1},  // Saturday to Sunday
        {"ww", At(2003, 9, 14), At(2003, 9, 20), 0},
        {"h", At(2003, 9, 10, 10, 59), At(2003, 9, 10, 11, 0), 1},
        {"n", At(2003, 9, 10), At(2003, 9, 11), 1440},
        {"s", At(2003, 9, 10, 0, 0, 30), At(2003, 9, 10, 0, 0, 0), -30},
    };
    for (const auto& c : cases) {
        const auto count = IntervalsBetween(QString::fromLatin1(c.interval), c.from, c.to);
        ASSERT_TRUE(count) << c.interval;
        EXPECT_EQ(*count, c.expected) << c.interval;
    }
    EXPECT_FALSE(IntervalsBetween(u"x"_qs, At(2003, 1, 1), At(2003, 1, 2)));
}

// An era's first year is 1, so 2003 in 平成, which began in 1989, is 2003 - 1989 + 1 = 15. Era
// changes fall on exact days: 7 January 1989 still belongs to 昭和. Dates before the known eras give
// no value.
TEST(DateValues, Eras) {
    const auto heisei = EraOf(QDate(2003, 9, 10));
    ASSERT_TRUE(heisei);
    EXPECT_EQ(heisei->name, u"平成"_qs);
    EXPECT_EQ(heisei->initial, u"H"_qs);
    EXPECT_EQ(heisei->year, 15);
    EXPECT_EQ(EraOf(QDate(1989, 1, 7))->name, u"昭和"_qs);
    EXPECT_EQ(EraOf(QDate(2019, 5, 1))->year, 1);
    EXPECT_FALSE(EraOf(QDate(1800, 1, 1)));
}

}  // namespace
}  // namespace vorn
