#pragma once
// The keyed caches of a run, in numbered categories. Each category is its own table;
// ResetCaches empties them all at the start of a run.

#include <QHash>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/keyed_table.h"

namespace vorn {

struct Runtime;
using Handler = void (*)(Runtime&);
struct CompiledExpression;  // language/values.cpp
struct ArrayShape;          // language/variables.cpp
struct ValuePlan;           // language/values.cpp
struct IfPlan;              // language/conditions.cpp
struct LoopPlan;            // language/control_flow.cpp

struct ProcedureDeclaration;  // language/procedures.cpp
struct StatementProcedure;    // language/procedure_lookup.h

// TextCache categories.
enum TextCategory : int {
    kTextContainedWords = 0,   // command word found by containment → number as text
    kTextPostfix = 1,          // arithmetic text → postfix form
    kTextControlNames = 2,     // window handle of an added control → script name
    kTextMenuPaths = 3,        // menu item id → menu path
    kTextPictureFiles = 4,     // picture or window handle → file name or object key
    kTextProcedureParams = 5,  // procedure name as written → parameter list
};
// Int32Cache categories (the handler categories 0 and 1 are typed tables below).
enum Int32Category : int {
    kInt32WindowProcs = 2,
    kInt32SubclassList = 3,
    kInt32MenuHandles = 4,
    kInt32SettingWords = 5,  // setting word → attribute number
};
// Int16Cache categories.
enum Int16Category : int {
    kInt16WindowSlots = 1,
};

struct Caches {
    std::array<KeyedTable<QString>, 6> Text;
    std::array<KeyedTable<int32_t>, 6> Int32;
    std::array<KeyedTable<int16_t>, 2> Int16;
    // Int32Cache categories 0 and 1 hold handler entries; a table of function pointers
    // says the same with types.
    KeyedTable<Handler> CommandHandlers;
    KeyedTable<Handler> FunctionHandlers;
    KeyedTable<bool> NonFunctions;  // names the function dictionary does not hold
    // Int16Cache category 0 held procedure starts as 16-bit lines; programs are longer.
    // Full-width procedure name → first body line, -1 for a name known to be none.
    KeyedTable<int32_t> ProcedureStarts;
    // Typed companions of kTextPostfix and of the variables: each arithmetic text as a
    // ready program (keyed by the exact text, so a hit costs one hash), and the
    // separator positions of the values last indexed as arrays.
    QHash<QString, std::shared_ptr<const CompiledExpression>> Expressions;
    std::vector<std::shared_ptr<ArrayShape>> ArrayShapes;
    // Each argument text with what the value steps make of it before any look-up.
    QHash<QString, std::shared_ptr<const ValuePlan>> Values;
    // Each もし statement taken apart: conditions and branches.
    QHash<QString, std::shared_ptr<const IfPlan>> Conditions;
    // Each 繰り返 sentence taken apart: its particles, its form and its counter.
    QHash<QString, std::shared_ptr<const LoopPlan>> Loops;
    // Each parameter list of a procedure head taken apart (by its text), and each
    // statement text that named a procedure with what its look-ups found.
    QHash<QString, std::shared_ptr<const ProcedureDeclaration>> Declarations;
    QHash<QString, std::shared_ptr<StatementProcedure>> StatementProcedures;

    void Reset() {
        for (auto& t : Text)
            t.Clear();
        for (auto& t : Int32)
            t.Clear();
        for (auto& t : Int16)
            t.Clear();
        CommandHandlers.Clear();
        FunctionHandlers.Clear();
        NonFunctions.Clear();
        ProcedureStarts.Clear();
        Expressions.clear();
        ArrayShapes.clear();
        Values.clear();
        Conditions.clear();
        Loops.clear();
        Declarations.clear();
        StatementProcedures.clear();
    }
};

}  // namespace vorn
