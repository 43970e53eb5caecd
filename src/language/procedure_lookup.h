#pragma once
// CallProcedure for a caller that calls the same name over and over (an expression in a
// loop, a statement in a recursive body): where the body starts and which parameters it
// declares are remembered for the epoch.

#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/program.h"
#include "core/runtime.h"
#include "language/values.h"
#include "language/variables.h"

namespace vorn {

struct ProcedureDeclaration;  // the parameter list of a head, taken apart once
struct ParticleExtraction;    // the arguments a statement gives a declaration

struct ProcedureLookup {
    uint64_t epoch = 0;  // 0: not looked up yet
    int32_t first = -1;  // the first body line, -1 for no procedure
    std::shared_ptr<const ProcedureDeclaration> declaration;  // null: no parameters declared
    // A statement's lookup: the を-argument it last passed, in pieces planned once
    // (shared, so a call holds them for the price of a reference count).
    QString argumentText;
    std::shared_ptr<const std::vector<ValuePlanRef>> argumentPieces;
    VariableRef variable;  // the variable named like the procedure
    QString plainName;     // the name, when it was found to have no parenthesis
    std::shared_ptr<const ParticleExtraction> extraction;  // the statement's last one
};

// Looks the name up again and brings the lookup up to date.
bool RenewProcedureLookup(Runtime& rt, const QString& name, ProcedureLookup& lookup);

// Brings the lookup up to date for the name; true when the name is a procedure.
inline bool LookUpProcedure(Runtime& rt, const QString& name, ProcedureLookup& lookup) {
    if (lookup.epoch == rt.Epoch && FastPaths()) return lookup.first >= 0;
    return RenewProcedureLookup(rt, name, lookup);
}
// True when the name is a procedure that declares parameters.
inline bool DeclaresParameters(Runtime& rt, const QString& name, ProcedureLookup& lookup) {
    return LookUpProcedure(rt, name, lookup) && lookup.declaration != nullptr;
}

// The values of a call's own argument pieces (Ｐ（Ａ，Ｂ）), in order.
using CallArguments = QVarLengthArray<Evaluated, 4>;

// Exactly CallProcedure (rt, name) (no object, not from a statement), for a name that
// stays as it is while the call runs (not a register). `callArguments`,
// when given, are the values of the call's own argument pieces, which the
// declared parameters take in order; without them the parameters come from the
// statement being executed.
bool CallProcedure(Runtime& rt, const QString& name, ProcedureLookup& lookup,
                   const CallArguments* callArguments = nullptr);

// A statement whose command word (or whole text) named a procedure: both look-ups, and
// the epoch in which it last ran one (its word then was no command; 0: not known).
struct StatementProcedure {
    uint64_t epoch = 0;
    ProcedureLookup whole;  // the statement text as a name
    ProcedureLookup word;   // the command word
    // The text before the statement's last を, which the command word receives, cut
    // once: the statement is the text the look-up is kept for.
    bool cut = false;
    bool hasWo = false;
    QString beforeWo;
};

// The statement's look-up, made when its text first reaches the procedure step, and kept
// for the run.
std::shared_ptr<StatementProcedure> StatementProcedureOf(Runtime& rt, const QString& text);
// The procedure step of a statement whose command word is no command of the dictionary:
// the whole text as a procedure, else the command word, which receives the text before
// the last を as Response. True when a procedure ran; otherwise Response is empty.
bool CallStatementProcedure(Runtime& rt, const QString& text, StatementProcedure& procedure);

}  // namespace vorn
