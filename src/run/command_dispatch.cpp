/*
 * Finds the handler for a number by indexing one of three arrays: commands, functions or
 * attributes. Each array is filled from the area tables on first use and then kept for the rest of
 * the run. AddHandlerTables writes further entries into the same arrays, so it changes what later
 * look-ups return.
 */
#include "run/command_dispatch.h"

#include <array>

namespace vorn {

namespace {

// Command numbers run to 716, function numbers to 600, attribute numbers to 34.
constexpr int kTableSize = 1024;
using HandlerArray = std::array<Handler, kTableSize>;

// Slots start out null, which is how a number without a handler is told. Areas are applied in list
// order, so a later entry for the same number replaces an earlier one, and numbers outside 0 to
// 1023 are dropped.
HandlerArray Join(std::initializer_list<std::span<const HandlerEntry>> areas) {
    HandlerArray table{};
    for (auto area : areas)
        for (const HandlerEntry& entry : area)
            if (entry.number >= 0 && entry.number < kTableSize) table[entry.number] = entry.handler;
    return table;
}

Handler At(const HandlerArray& table, int number) {
    return number >= 0 && number < kTableSize ? table[number] : nullptr;
}

void Add(HandlerArray& table, std::span<const HandlerEntry> area) {
    for (const HandlerEntry& entry : area)
        if (entry.number >= 0 && entry.number < kTableSize) table[entry.number] = entry.handler;
}

HandlerArray& Commands() {
    // The static is initialised once, at the first call, and returned by reference so that Add can
    // change it in place.
    static HandlerArray table = Join({DisplayCommands(), ControlCommands(), NativeCallCommands(),
                                      TextSearchCommands(), FileDataCommands(), SettingCommands()});
    return table;
}

HandlerArray& Functions() {
    static HandlerArray table =
        Join({StringFunctions(), DateMathFunctions(), ArrayFunctions(), ConditionFunctions(),
              ScreenSystemFunctions(), DownloadFunctions(), FileFunctions(), SettingFunctions()});
    return table;
}

HandlerArray& Attributes() {
    static HandlerArray table = Join({CoreAttributes()});
    return table;
}

}  // namespace

void AddHandlerTables(std::span<const HandlerEntry> commands,
                      std::span<const HandlerEntry> functions,
                      std::span<const HandlerEntry> attributes) {
    // Calling Commands() fills in the core's entries before Add runs, so the added ones win even
    // when this is the first use of the table.
    Add(Commands(), commands);
    Add(Functions(), functions);
    Add(Attributes(), attributes);
}

Handler CommandHandler(int number) {
    return At(Commands(), number);
}

Handler FunctionHandler(int number) {
    return At(Functions(), number);
}

Handler AttributeHandler(int number) {
    return At(Attributes(), number);
}

}  // namespace vorn
