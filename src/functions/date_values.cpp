/*
 * Converts between calendar dates, written Japanese and Western date texts, and a value made of a
 * day number and the seconds into that day. Reading splits a text into a date at its start and a
 * time that must fill the rest; arithmetic turns a value into months or total seconds, shifts it
 * and splits it again. A result outside kFirstYear to kLastYear comes back as an empty optional
 * instead of being clamped. The clock functions share one reader, and apart from constant tables
 * and patterns compiled once, nothing is kept between calls.
 */
#include "functions/date_values.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <array>
#include <chrono>
#include <ctime>

#include "core/text_helpers.h"
#include "core/width.h"

namespace vorn {

namespace {

// Day numbers are Julian days less this offset, so 1899/12/31 is day 1, 1900/1/1 is day 2, and
// earlier dates are negative.
const int64_t kZeroDay = QDate(1899, 12, 30).toJulianDay();

// The start year counts as year 1 of the era, both when reading an era year and when EraOf writes
// one.
struct EraStart {
    const char16_t* name;
    const char16_t* initial;
    int year, month, day;
};

// Newest first, so the first era that started on or before a date is its era.
constexpr std::array<EraStart, 5> kEras = {{
    {u"令和", u"R", 2019, 5, 1},
    {u"平成", u"H", 1989, 1, 8},
    {u"昭和", u"S", 1926, 12, 25},
    {u"大正", u"T", 1912, 7, 30},
    {u"明治", u"M", 1868, 9, 8},
}};

// Sunday comes first to match WeekdayOf, whose 1 to 7 is used less one as the index here.
const std::array<const char16_t*, 7> kWeekdayShort = {u"日", u"月", u"火", u"水",
                                                      u"木", u"金", u"土"};

// Division rounding down, where C++ rounds toward zero: -1 / 7 gives -1, not 0. Days and seconds
// before the zero date depend on it.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Two-digit years fall in 1930 to 2029: 29 becomes 2029 and 30 becomes 1930. Other numbers pass
// unchanged.
int WindowYear(int year) {
    if (year >= 0 && year <= 29) return 2000 + year;
    if (year >= 30 && year <= 99) return 1900 + year;
    return year;
}

// The value `totalSeconds` after the zero date's midnight.
std::optional<DateTime> FromTotalSeconds(int64_t totalSeconds) {
    DateTime value;
    // Rounding down keeps the seconds within 0 to 86399 even before the zero date: a total of -1
    // becomes day -1 with 86399 seconds.
    value.day = FloorDiv(totalSeconds, kSecondsPerDay);
    value.seconds = static_cast<int32_t>(totalSeconds - value.day * kSecondsPerDay);
    const QDate date = DateOf(value);
    // isValid comes first because a very large day number lies outside what QDate can hold, and
    // its year would then mean nothing.
    if (!date.isValid() || date.year() < kFirstYear || date.year() > kLastYear) return std::nullopt;
    return value;
}

// Seconds count forward from midnight on negative days too, so this is the exact inverse of
// FromTotalSeconds.
int64_t TotalSeconds(const DateTime& value) {
    return value.day * kSecondsPerDay + value.seconds;
}

std::optional<DateTime> AddMonths(const DateTime& value, int64_t months) {
    const QDate date = DateOf(value);
    // Months are counted from year 0 with January as 0, so a carry over the year end needs no
    // special case. 2024/1/31 plus one month gives 24289, which splits into year 2024 and month 2.
    const int64_t index = int64_t{date.year()} * 12 + (date.month() - 1) + months;
    const int64_t year = FloorDiv(index, 12);
    if (year < kFirstYear || year > kLastYear) return std::nullopt;
    const int month = static_cast<int>(index - year * 12) + 1;
    // A day the target month lacks becomes its last day: 2024/1/31 plus one month is 2024/2/29.
    // The time of day is kept.
    const int last = QDate(static_cast<int>(year), month, 1).daysInMonth();
    return MakeDateTime(QDate(static_cast<int>(year), month, std::min(date.day(), last)),
                        value.seconds);
}

// ---- Reading ---------------------------------------------------------------------

struct DatePart {
    int year = 0, month = 0, day = 0;
    bool valid = false;
};

int ToInt(const QString& digits) {
    bool ok = false;
    // Nine digits are at most 999999999, which fits an int, so a long run of digits cannot
    // overflow.
    const int n = digits.left(9).toInt(&ok);
    return ok ? n : -1;
}

// A year as written: two digits or fewer take the century window.
int WrittenYear(const QString& digits) {
    const int n = ToInt(digits);
    // The number of digits decides, not the value: "05" is 2005, while "0005" stays year 5.
    return digits.size() <= 2 ? WindowYear(n) : n;
}

bool ValidDate(const DatePart& d) {
    if (d.year < kFirstYear || d.year > kLastYear) return false;
    // The month has to be checked before the QDate below is built from it to find the month's
    // length.
    if (d.month < 1 || d.month > 12 || d.day < 1) return false;
    return d.day <= QDate(d.year, d.month, 1).daysInMonth();
}

// Names come from the era alternatives in ReadDatePart's pattern, so a new era must be added both
// there and in kEras; otherwise the base would be 0.
int EraBaseYear(const QString& name) {
    for (const EraStart& era : kEras)
        if (name == QString::fromUtf16(era.name)) return era.year;
    return 0;
}

// Consumes a date at the start of `text`; `rest` receives what follows.
DatePart ReadDatePart(const QString& text, const QDate& today, QString& rest) {
    static const QRegularExpression kanji(QStringLiteral(
        "^(?:(明治|大正|昭和|平成|令和)\\s*)?(\\d+|元)年\\s*(\\d+)月(?:\\s*(\\d+)日)?"));
    static const QRegularExpression monthDay(QStringLiteral("^(\\d+)月\\s*(\\d+)日"));
    // The back reference requires the same separator twice, so 2024/5-6 does not match. This
    // pattern is tried before the two-part one, which would take 2024/5 out of 2024/5/6 and leave
    // "/6" as a time.
    static const QRegularExpression three(QStringLiteral("^(\\d+)([/\\-.])(\\d+)\\2(\\d+)"));
    // The look-ahead rejects a digit as well as a colon. With the colon alone, 5/12:30 could still
    // match by giving back a digit and reading 5/1.
    static const QRegularExpression two(QStringLiteral("^(\\d+)([/\\-])(\\d+)(?![\\d:])"));
    DatePart d;
    QRegularExpressionMatch m;
    if ((m = kanji.match(text)).hasMatch()) {
        const QString era = m.captured(1);
        const QString yearText = m.captured(2);
        if (era.isEmpty()) {
            // 元 means year 1 of an era and says nothing without one. `rest` is left empty here, so
            // ParseDateText finds neither date nor time and refuses the text.
            if (yearText == u"元") return d;
            d.year = WrittenYear(yearText);
        } else {
            const int n = yearText == u"元" ? 1 : ToInt(yearText);
            // 令和6年 is 2019 + 6 - 1 = 2024.
            d.year = EraBaseYear(era) + n - 1;
        }
        d.month = ToInt(m.captured(3));
        d.day = m.captured(4).isEmpty() ? 1 : ToInt(m.captured(4));
    } else if ((m = monthDay.match(text)).hasMatch()) {
        d.year = today.year();
        d.month = ToInt(m.captured(1));
        d.day = ToInt(m.captured(2));
    } else if ((m = three.match(text)).hasMatch()) {
        const QString a = m.captured(1), b = m.captured(3), c = m.captured(4);
        // 12/25/2023 has a long last part and a short first one, so it is read month first; 24/5/6
        // is read year first, as 2024/5/6.
        if (c.size() >= 3 && a.size() <= 2) {  // month, day, year as 日付 writes it
            d.month = ToInt(a);
            d.day = ToInt(b);
            d.year = ToInt(c);
        } else {
            d.year = WrittenYear(a);
            d.month = ToInt(b);
            d.day = ToInt(c);
        }
    } else if ((m = two.match(text)).hasMatch()) {
        const QString a = m.captured(1), b = m.captured(3);
        // 13/5 cannot start with a month and becomes May 2013, from its first day; 12/5 is
        // December 5 of today's year.
        if (a.size() >= 3 || ToInt(a) > 12) {  // year and month
            d.year = WrittenYear(a);
            d.month = ToInt(b);
            d.day = 1;
        } else {
            d.year = today.year();
            d.month = ToInt(a);
            d.day = ToInt(b);
        }
    } else {
        // Without a date the whole text is handed on, so that a time alone can still be read.
        rest = text;
        return d;
    }
    // Valid means only that a pattern matched. Whether the day exists, as 2024/2/30 does not, is
    // for ValidDate to decide.
    d.valid = true;
    rest = text.mid(m.capturedLength());
    return d;
}

// A time of day filling the whole text, or nothing.
std::optional<int32_t> ReadTimePart(const QString& text) {
    static const QRegularExpression clock(
        QStringLiteral(
            "^(午前|午後|am|pm)?\\s*(\\d+):(\\d+)(?::(\\d+))?\\s*(午前|午後|am|pm|a|p)?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kanji(
        QStringLiteral("^(午前|午後)?\\s*(\\d+)時(?:\\s*(\\d+)分)?(?:\\s*(\\d+)秒)?$"));
    static const QRegularExpression hourOnly(QStringLiteral("^(\\d+)\\s*(am|pm|a|p)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString before, after;
    int hour = 0, minute = 0, second = 0;
    QRegularExpressionMatch m;
    if ((m = clock.match(text)).hasMatch()) {
        before = m.captured(1);
        after = m.captured(5);
        hour = ToInt(m.captured(2));
        minute = ToInt(m.captured(3));
        second = m.captured(4).isEmpty() ? 0 : ToInt(m.captured(4));
    } else if ((m = kanji.match(text)).hasMatch()) {
        before = m.captured(1);
        hour = ToInt(m.captured(2));
        minute = m.captured(3).isEmpty() ? 0 : ToInt(m.captured(3));
        second = m.captured(4).isEmpty() ? 0 : ToInt(m.captured(4));
    } else if ((m = hourOnly.match(text)).hasMatch()) {
        hour = ToInt(m.captured(1));
        after = m.captured(2);
    } else {
        return std::nullopt;
    }
    // A marker may stand before or after the clock time but not on both sides, even when the two
    // agree. Joining them below therefore yields the one that was given.
    if (!before.isEmpty() && !after.isEmpty()) return std::nullopt;
    const QString marker = (before + after).toLower();
    if (!marker.isEmpty()) {
        if (hour < 0 || hour > 12) return std::nullopt;
        const bool afternoon = marker == u"午後" || marker.startsWith(u'p');
        // Twelve counts as hour 0 of its half day, so 12:30 am is 0:30 and 12:30 pm is 12:30. This
        // has to happen before the twelve afternoon hours are added.
        if (hour == 12) hour = 0;
        if (afternoon) hour += 12;
    }
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    return hour * 3600 + minute * 60 + second;
}

QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

}  // namespace

QDate DateOf(const DateTime& value) {
    return QDate::fromJulianDay(kZeroDay + value.day);
}

// The seconds are stored as given, so the caller must pass a time within the day.
std::optional<DateTime> MakeDateTime(const QDate& date, int32_t seconds) {
    if (!date.isValid() || date.year() < kFirstYear || date.year() > kLastYear) return std::nullopt;
    return DateTime{date.toJulianDay() - kZeroDay, seconds};
}

namespace {

// The local date and time of the system clock, to the millisecond. localtime_r reads the
// zone settings once per process; the library's current-time functions read them again
// on every call, which costs a file-system look-up each time.
struct LocalNow {
    QDate date;
    int milliseconds = 0;  // since local midnight
};

LocalNow ReadLocalNow() {
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    // Seconds and milliseconds both come from the single reading `now`, so they describe the same
    // moment.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) {
        const QDateTime fallback = QDateTime::currentDateTime();
        return {fallback.date(), fallback.time().msecsSinceStartOfDay()};
    }
    // Adding 1000 before the second remainder keeps the result within 0 to 999 for a clock set
    // before the epoch.
    const int millisecond = static_cast<int>(sinceEpoch.count() % 1000 + 1000) % 1000;
    return {QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
            ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + millisecond};
}

}  // namespace

DateTime CurrentDateTime() {
    // Date and time are taken from one reading; two readings around midnight could pair the old
    // date with the new time.
    const LocalNow now = ReadLocalNow();
    return DateTime{now.date.toJulianDay() - kZeroDay, now.milliseconds / 1000};
}

QDate CurrentDate() {
    return ReadLocalNow().date;
}

double SecondsSinceMidnight() {
    return ReadLocalNow().milliseconds / 1000.0;
}

std::optional<DateTime> DateFromParts(int year, int month, int day) {
    // The century window applies to the year as passed, before months carry into it: year 99 with
    // month 13 is January 2000.
    year = WindowYear(year);
    const int64_t index = int64_t{year} * 12 + (int64_t{month} - 1);
    const int64_t y = FloorDiv(index, 12);
    // One year beyond either end is let through because the day may lead back into range: month 13
    // of the last year with day 0 is its December 31. FromTotalSeconds makes the final check.
    if (y < kFirstYear - 1 || y > kLastYear + 1) return std::nullopt;
    const int m = static_cast<int>(index - y * 12) + 1;
    const QDate first(static_cast<int>(y), m, 1);
    if (!first.isValid()) return std::nullopt;
    // The day is an offset from the first of the month and may be zero, negative or past the
    // month's end. Year 2024, month 14, day 0 starts from 2025/2/1 and gives 2025/1/31.
    return FromTotalSeconds((first.toJulianDay() - kZeroDay + (int64_t{day} - 1)) * kSecondsPerDay);
}

std::optional<DateTime> DateTimeFromParts(int year, int month, int day, int hour, int minute,
                                          int second) {
    const auto date = DateFromParts(year, month, day);
    if (!date) return std::nullopt;
    // Parts outside their usual range carry over: hour 24 is midnight of the next day, and minute
    // -1 goes back one minute.
    const int64_t time = int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
    return FromTotalSeconds(TotalSeconds(*date) + time);
}

std::optional<DateTime> ParseDateText(const QString& text, const QDate& today) {
    // The patterns match ASCII digits and separators, so the width is converted before they are
    // tried.
    const QString source = ToHalfWidth(Trim(text)).simplified();
    if (source.isEmpty()) return std::nullopt;
    QString rest;
    const DatePart date = ReadDatePart(source, today, rest);
    rest = rest.trimmed();
    DateTime value;
    if (date.valid) {
        // A date that matched but does not exist fails the whole text; it is not tried again as a
        // time.
        if (!ValidDate(date)) return std::nullopt;
        value.day = QDate(date.year, date.month, date.day).toJulianDay() - kZeroDay;
    }
    if (!rest.isEmpty()) {
        const auto time = ReadTimePart(rest);
        if (!time) return std::nullopt;
        value.seconds = *time;
    } else if (!date.valid) {
        return std::nullopt;
    }
    return value;
}

QString ShortDateText(const DateTime& value) {
    const QDate d = DateOf(value);
    return QStringLiteral("%1/%2/%3")
        .arg(d.year(), 4, 10, QChar(u'0'))
        .arg(TwoDigits(d.month()), TwoDigits(d.day()));
}

QString LongDateText(const DateTime& value) {
    const QDate d = DateOf(value);
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

QString LongTimeText(const DateTime& value) {
    const int s = value.seconds;
    return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(TwoDigits(s / 60 % 60), TwoDigits(s % 60));
}

QString DateTimeText(const DateTime& value) {
    // Day 0 stands for a bare time, so it is written without a date even at midnight, as 0:00:00.
    // Midnight on other days is written as the date alone.
    if (value.day == 0) return LongTimeText(value);
    if (value.seconds == 0) return ShortDateText(value);
    return ShortDateText(value) + u' ' + LongTimeText(value);
}

int WeekdayOf(const DateTime& value) {
    // Day 1 (1899/12/31) was a Sunday.
    return static_cast<int>(((value.day - 1) % 7 + 7) % 7) + 1;
}

QString WeekdayShortName(int weekday) {
    if (weekday < 1 || weekday > 7) return {};
    return QString::fromUtf16(kWeekdayShort[weekday - 1]);
}

QString WeekdayName(int weekday) {
    const QString name = WeekdayShortName(weekday);
    return name.isEmpty() ? name : name + QStringLiteral("曜日");
}

std::optional<DateTime> AddInterval(const QString& interval, int64_t amount,
                                    const DateTime& value) {
    const QString code = interval.toLower();
    // Amounts beyond any date range would overflow the arithmetic below.
    constexpr int64_t kLimit = int64_t{1} << 40;
    // At the limit, the largest factor used below, 604800 seconds a week, still gives a product
    // well inside 64 bits.
    if (amount > kLimit || amount < -kLimit) return std::nullopt;
    if (code == u"yyyy") return AddMonths(value, amount * 12);
    if (code == u"q") return AddMonths(value, amount * 3);
    // "m" is months and "n" is minutes. The month units go through AddMonths because their length
    // in seconds varies.
    if (code == u"m") return AddMonths(value, amount);
    int64_t seconds = 0;
    if (code == u"d" || code == u"y" || code == u"w")
        seconds = amount * kSecondsPerDay;
    else if (code == u"ww")
        seconds = amount * 7 * kSecondsPerDay;
    else if (code == u"h")
        seconds = amount * 3600;
    else if (code == u"n")
        seconds = amount * 60;
    else if (code == u"s")
        seconds = amount;
    else
        return std::nullopt;
    return FromTotalSeconds(TotalSeconds(value) + seconds);
}

// Apart from "w", units are counted by the boundaries crossed, not by the time elapsed: 2023/12/31
// to 2024/1/1 is one year. The result is negative when `to` is the earlier.
std::optional<int64_t> IntervalsBetween(const QString& interval, const DateTime& from,
                                        const DateTime& to) {
    const QString code = interval.toLower();
    const QDate a = DateOf(from), b = DateOf(to);
    if (code == u"yyyy") return int64_t{b.year()} - a.year();
    if (code == u"q")
        return (int64_t{b.year()} * 4 + (b.month() - 1) / 3) -
               (int64_t{a.year()} * 4 + (a.month() - 1) / 3);
    if (code == u"m")
        return (int64_t{b.year()} * 12 + b.month()) - (int64_t{a.year()} * 12 + a.month());
    if (code == u"d" || code == u"y") return to.day - from.day;
    // "w" counts full spans of seven days, while "ww" counts the Sundays reached. From Saturday,
    // day 7, to Sunday, day 8, the first gives 0 and the second 1.
    if (code == u"w") return (to.day - from.day) / 7;
    // Weeks start on Sunday; day 1 was one.
    if (code == u"ww") return FloorDiv(to.day - 1, 7) - FloorDiv(from.day - 1, 7);
    const int64_t s1 = TotalSeconds(from), s2 = TotalSeconds(to);
    // 10:59 to 11:00 counts as one hour, since each side is rounded down to its hour before
    // subtracting.
    if (code == u"h") return FloorDiv(s2, 3600) - FloorDiv(s1, 3600);
    if (code == u"n") return FloorDiv(s2, 60) - FloorDiv(s1, 60);
    if (code == u"s") return s2 - s1;
    return std::nullopt;
}

std::optional<Era> EraOf(const QDate& date) {
    for (const EraStart& era : kEras) {
        // The full start date is compared, so 2019/4/30 is still 平成 31 and the next day is 令和 1.
        // Dates before the oldest entry have no era.
        if (date >= QDate(era.year, era.month, era.day))
            return Era{QString::fromUtf16(era.name), QString::fromUtf16(era.initial),
                       date.year() - era.year + 1};
    }
    return std::nullopt;
}

}  // namespace vorn
