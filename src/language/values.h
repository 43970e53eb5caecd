#pragma once
// Values: every script value is a text. ValueOf turns an argument text into its value;
// Calculate does the arithmetic.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/number_text.h"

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

// ---- Evaluation with a plan ---------------------------------------------------------
//
// What ValueOf works out from a text before it looks anything up, kept per text for
// the run. Whoever evaluates the same text over and over (a statement in a loop, an
// operand, an index) may keep the plan and skip finding it again.
struct ValuePlan;
using ValuePlanRef = std::shared_ptr<const ValuePlan>;
ValuePlanRef PlanOfValue(Runtime& rt, const QString& text);

// A value as the evaluation produced it: a text, or a whole number below 10^15 whose
// text (its plain decimal digits) has not been written, because the reader may only
// want the number.
struct Evaluated {
    bool isNumber = false;
    // Only from an evaluation that was asked for a number (NumberOf): `number` is the
    // leading number of the value, whose text was never made.
    bool numberOnly = false;
    // A text whose leading number is known already (a number written in the program):
    // `number` is ToNumber (text).
    bool numberKnown = false;
    double number = 0;
    QString text;

    QString Text() const;
    // The leading number of the value, as ToNumber would read the text.
    double Number() const;
};

// What is known of a text that is its own value (a number, a quoted literal), worked
// out with the plan; null for any other text.
struct ConstantValue {
    double number = 0;           // ToNumber (text)
    bool numberOrEmpty = false;  // a number text, or the empty text
};
const ConstantValue* ConstantOf(const ValuePlan& plan);

// Exactly ValueOf of the plan's text.
Evaluated Evaluate(Runtime& rt, const ValuePlan& plan);
QString ValueOf(Runtime& rt, const ValuePlan& plan);
// ToNumber (ValueOf (text)).
double NumberOf(Runtime& rt, const ValuePlan& plan);

}  // namespace vorn
