#pragma once
// CallProcedure for a caller that calls the same name over and over (an expression in a
// loop): where the body starts and which parameters it declares are remembered for the
// epoch.

#include <QString>
#include <cstdint>

namespace vorn {

struct Runtime;

struct ProcedureLookup {
    uint64_t epoch = 0;  // 0: not looked up yet
    int32_t first = -1;                      // the first body line, -1 for no procedure
    const QString* parameterList = nullptr;  // in the parameter list cache, or none
};

// Exactly CallProcedure (rt, name) (no object, not from a statement).
bool CallProcedure(Runtime& rt, const QString& name, ProcedureLookup& lookup);

}  // namespace vorn
