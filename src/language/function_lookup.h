#pragma once
// CallFunction for a caller that resolves the same name over and over (a value plan):
// what the name turned out to be is remembered for the epoch.

#include <QString>
#include <cstdint>

namespace vorn {

struct Runtime;
using Handler = void (*)(Runtime&);

struct FunctionLookup {
    uint64_t epoch = 0;  // 0: not looked up yet
    bool isFunction = false;
    Handler handler = nullptr;
    QString constant;  // for a name that is no function: the constant's value, or "{no}"
};

// Exactly CallFunction (rt, name).
QString CallFunction(Runtime& rt, const QString& name, FunctionLookup& lookup);

}  // namespace vorn
