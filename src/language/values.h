#pragma once
// Values: every script value is a text. ValueOf turns an argument text into its value;
// Calculate does the arithmetic.

#include <QString>
#include <optional>

namespace vorn {

struct Runtime;

QString ValueOf(Runtime& rt, const QString& text);
// The value of an arithmetic text, or "" when it is no expression of two or more tokens
// or its result cannot be written.
QString Calculate(Runtime& rt, const QString& text);
// True when a character other than the last is an operator outside 「」.
bool HasOperator(const QString& text);
// The leading number of the value of the text (0 when it has none).
double NumberOf(Runtime& rt, const QString& text);
// The leading number of the text itself, without evaluation.
double ToNumber(const QString& text);
// A whole number text: optional sign, digits, one point, optional exponent; full-width
// digits and signs count like half-width ones. Spaces around it are allowed.
bool IsNumberText(const QString& text);
// The number of a number text, or nothing.
std::optional<double> ParseNumberText(const QString& text);
// The written form of a result: 15 significant digits, plain decimal notation, no
// trailing zeros; nothing when the magnitude is beyond 2^96 - 1.
std::optional<QString> FormatNumber(double value);

}  // namespace vorn
