#pragma once
// The arithmetic of expressions, compiled once per text into a stack program.

#include <QString>
#include <memory>
#include <vector>

#include "language/values.h"
#include "language/variables.h"

namespace vorn {

struct Runtime;

struct CompiledExpression {
    enum class Kind : uint8_t { Number, Operand, Operator, Negate };
    struct Step {
        Kind kind = Kind::Number;
        char16_t op = 0;
        // An operand that is a plain name (no brackets, quotes or concatenation): its
        // value is the variable's when there is one, so the evaluation can ask the
        // variable table directly.
        bool plainName = false;
        uint8_t code = 0;  // the operator as an Op
        double number = 0;
        QString text;
        // What the evaluation found for the operand last time: the variable entry of a
        // plain name, the value plan of any other operand. Made on first use, so the
        // steps of expressions that run once stay small.
        struct Found {
            VariableRef variable;
            ValuePlanRef plan;
        };
        mutable std::unique_ptr<Found> found;
        Found& Memo() const {
            if (!found) found = std::make_unique<Found>();
            return *found;
        }
    };
    std::vector<Step> steps;
    qsizetype stackNeed = 0;
    // Two operands and an operator (Ａ＋１, Ｉ％３): the common form in loops, run
    // without the walk over the steps.
    bool binary = false;
    // False when the text is no expression of two or more tokens, or an operator lacks
    // its operands (5+ given to 計算).
    bool valid = false;
};

// The compiled form of the text, made once per text for the run (Caches::Expressions,
// the postfix text also in TextCache category 1).
std::shared_ptr<const CompiledExpression> CompiledFor(Runtime& rt, const QString& text);
// The bottom value of the stack program: the expression's result before it is written.
double RunCompiledNumber(Runtime& rt, const CompiledExpression& compiled);

}  // namespace vorn
