#pragma once
// The steps of ValueOf that the value plans share with the general path: the nesting
// bound, a text taken apart as a name, and the resolution of a name (variable,
// parameter, function or constant, property, procedure). For language/ only.

#include <QString>
#include <optional>
#include <vector>

#include "core/runtime.h"
#include "language/function_lookup.h"
#include "language/procedure_lookup.h"
#include "language/values.h"
#include "language/variables.h"

namespace vorn {

// Nested evaluations deeper than this are runaway nesting in the program text (or a
// recursion through expressions); the stack must stay far from its end.
constexpr int kMaxEvaluationDepth = 2000;

// Counts a nested evaluation for as long as it runs.
class EvaluationDepth {
  public:
    explicit EvaluationDepth(Runtime& rt) : rt_(rt) { ++rt_.NestingDepth; }
    ~EvaluationDepth() { --rt_.NestingDepth; }
    EvaluationDepth(const EvaluationDepth&) = delete;
    EvaluationDepth& operator=(const EvaluationDepth&) = delete;
    bool TooDeep() const { return rt_.NestingDepth - rt_.CallNestingBase > kMaxEvaluationDepth; }

  private:
    Runtime& rt_;
};

void ReportTooDeep(Runtime& rt, const QString& text);

// A text read as a name, with an argument when it is written as a call. Depends only
// on the text.
struct NameParts {
    QString full;  // the text without one enclosing pair of each kind of parenthesis
    QString name;
    QString argument;
    bool hasArgument = false;
    // The name has no parenthesis of its own, so a procedure of that name receives its
    // arguments and leaves its result in the variable named like it.
    bool resultVariable = false;
    QString wideName;  // the key of a parameter of that name
    // The name has a narrow form (half-width letters, digits …), so a variable of its
    // full-width name may stand for it.
    bool narrow = false;
};

NameParts SplitName(const QString& text);

// What a resolution of the same name found before: the variable entry, the function
// look-up, the argument taken apart.
struct NameMemo {
    VariableRef variable;
    FunctionLookup function;
    ProcedureLookup procedure;
    std::optional<IndexList> indices;
    std::optional<std::vector<ValuePlanRef>> listPieces;
};

// What the name resolution leaves behind when a name without an argument is read: its
// (empty) argument in FunctionArg. Every shorter way to a variable's value does the same
// through this.
inline void LeaveNoArgument(Runtime& rt) {
    rt.FunctionArg.clear();
}

Evaluated TextValue(QString text);
// With `forNumber` the caller only wants the leading number of the value, which an
// element gives without making its text.
Evaluated ResolveName(Runtime& rt, const NameParts& parts, NameMemo& memo, bool forNumber = false);
QString ResolveName(Runtime& rt, const QString& text);
// True when the text has ［…］ groups that interpolation replaces.
bool ShouldInterpolate(const QString& text);
// ValueOf of a trimmed text that is neither empty nor a number, without plans.
QString EvaluateGeneral(Runtime& rt, const QString& trimmed);

}  // namespace vorn
