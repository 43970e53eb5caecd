#pragma once
// CallFunction for a caller that resolves the same name over and over (a value plan):
// what the name turned out to be is remembered for the epoch, and so is the argument
// text taken apart.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "language/values.h"

namespace vorn {

struct Runtime;
using Handler = void (*)(Runtime&);

// The argument text of a call, split into its pieces and planned once for the call site
// instead of on every call. Made by the argument readers of the handlers, on first use.
struct ArgumentPlan {
    QString text;  // the argument text the plan was made for
    bool piecesPlanned = false;
    std::vector<ValuePlanRef> pieces;  // the separator-delimited pieces, in order
    ValuePlanRef whole;                // the whole text, for single-argument functions
};

struct FunctionLookup {
    uint64_t epoch = 0;  // 0: not looked up yet
    bool isFunction = false;
    Handler handler = nullptr;
    QString constant;  // for a name that is no function: the constant's value, or "{no}"
    std::shared_ptr<ArgumentPlan> arguments;
};

// Exactly CallFunction (rt, name).
QString CallFunction(Runtime& rt, const QString& name, FunctionLookup& lookup);

}  // namespace vorn
