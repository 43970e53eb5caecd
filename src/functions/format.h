#pragma once
// The general formatting routine behind 書式, パーセント and 通貨形式: a value and a
// pattern give a text. Numbers, dates and plain texts each have their pattern
// language; the locale is the fixed Japanese profile of date_values.h, with "," for
// thousands, "." for the decimal point and "¥" for the currency.
//
// Number patterns: 0 (digit or zero), # (digit or nothing), "." (decimal point),
// "," (thousands grouping between digit placeholders, division by 1000 right before
// the point or the end), "%" (times 100), E+ E- e+ e- (exponent), up to three sections
// separated by ";" (positive;negative;zero), and the names General Number, Currency,
// Fixed, Standard, Percent, Scientific, Yes/No, True/False, On/Off.
//
// Date patterns: yyyy yy y (day of the year), m mm (month, or minute after h or before
// s), mmm mmmm, d dd ddd dddd (weekday 水, 水曜日), aaa aaaa, w ww q, h hh n nn s ss,
// AM/PM am/pm A/P a/p AMPM (午前/午後), c ddddd dddddd ttttt, g gg ggg e ee (Japanese
// era), "/" and ":", and the names General Date, Long Date, Medium Date, Short Date,
// Long Time, Medium Time, Short Time.
//
// Text patterns: @ (character or space), & (character or nothing), < (lower case),
// > (upper case), ! (fill placeholders from the left).
//
// In every pattern "\" takes the next character literally and "…" quotes a literal;
// other characters stand for themselves.

#include <QDate>
#include <QString>

#include "functions/date_values.h"

namespace vorn {

// A value that is a number text is formatted as a number, one that reads as a date as
// a date (dates without a year in `today`'s year), anything else as text.
QString FormatValue(const QString& value, const QString& pattern, const QDate& today);
QString FormatNumberPattern(double value, const QString& pattern);
QString FormatDatePattern(const DateTime& value, const QString& pattern);
QString FormatTextPattern(const QString& value, const QString& pattern);

// The value times 100 with two decimals, thousands grouping and "%" (12.5%: 12.50%).
QString PercentText(double value);
// The value in yen: "¥", thousands grouping, no decimals, "-" before a negative value.
QString CurrencyText(double value);

}  // namespace vorn
