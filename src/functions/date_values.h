#pragma once
// Dates and times as the date functions see them, with one fixed Japanese profile for
// reading and writing them, whatever the machine's locale: short date yyyy/MM/dd, long
// time H:mm:ss, weekday names 日曜日 … 土曜日.
//
// A value is a day number counted from the zero date 1899/12/30 and the seconds since
// midnight, so a time without a date is a time on the zero date, as in the date
// arithmetic the language was written for. Years run from 100 to 9999.

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

namespace vorn {

struct DateTime {
    int64_t day = 0;      // days since 1899/12/30
    int32_t seconds = 0;  // 0 … 86399

    bool operator==(const DateTime&) const = default;
};

constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;
constexpr int32_t kSecondsPerDay = 86400;

QDate DateOf(const DateTime& value);
// Nothing for a date outside the years 100 to 9999.
std::optional<DateTime> MakeDateTime(const QDate& date, int32_t seconds = 0);
// The date and time of the system clock in the machine's time zone.
DateTime CurrentDateTime();
// The date of the system clock in the machine's time zone.
QDate CurrentDate();
// Seconds since the machine's local midnight, with the milliseconds.
double SecondsSinceMidnight();

// Year, month and day that may lie outside their ranges: month 13 is January of the
// next year, day 0 the last day of the month before. Years 0 to 29 mean 2000 to 2029,
// 30 to 99 mean 1930 to 1999.
std::optional<DateTime> DateFromParts(int year, int month, int day);
// The same with a time of day whose parts may overflow into further days.
std::optional<DateTime> DateTimeFromParts(int year, int month, int day, int hour, int minute,
                                          int second);

// Reads a date, a time or both: 2003/09/10, 2003-9-10, 09-10-2003 (month first when the
// year comes last), 03/09/10, 2003年9月10日, 平成15年9月10日, 9月10日, 9/10, 2003/9,
// 12:34, 12:34:56, 午後1:05, 1:05 PM, 12時34分56秒, and a date followed by a time.
// Forms without a year take the year of `today`. Full-width digits and signs count as
// half-width ones. Nothing when the text is no valid date or time.
std::optional<DateTime> ParseDateText(const QString& text, const QDate& today);

// The text of a value the way a date converts to text: the short date, the long time,
// or both separated by a space; the date is left out on the zero date and the time at
// midnight (0:00:00 when both are zero).
QString DateTimeText(const DateTime& value);
QString ShortDateText(const DateTime& value);  // 2003/09/10
QString LongDateText(const DateTime& value);   // 2003年9月10日
QString LongTimeText(const DateTime& value);   // 9:05:03

// 1 for Sunday to 7 for Saturday.
int WeekdayOf(const DateTime& value);
QString WeekdayName(int weekday);       // 水曜日
QString WeekdayShortName(int weekday);  // 水

// Interval codes of the date arithmetic: yyyy year, q quarter, m month, y day of the
// year, d day, w weekday, ww week, h hour, n minute, s second.
// The value moved by `amount` intervals; months and years keep the day of the month
// where the target month has it and take its last day otherwise. Nothing for an
// unknown interval or a result outside the years 100 to 9999.
std::optional<DateTime> AddInterval(const QString& interval, int64_t amount, const DateTime& value);
// The number of interval boundaries from `from` to `to`, negative when `to` is earlier.
std::optional<int64_t> IntervalsBetween(const QString& interval, const DateTime& from,
                                        const DateTime& to);

// Japanese era of a date: name (平成), initial (H) and year within the era; nothing
// before 1868/09/08.
struct Era {
    QString name;
    QString initial;
    int year = 0;
};
std::optional<Era> EraOf(const QDate& date);

}  // namespace vorn
