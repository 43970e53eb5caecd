#include "run/command_dispatch.h"

#include <array>

namespace vorn {

namespace {

// Command numbers run to 716, function numbers to 600, attribute numbers to 34.
constexpr int kTableSize = 1024;
using HandlerArray = std::array<Handler, kTableSize>;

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

}  // namespace

Handler CommandHandler(int number) {
    static const HandlerArray table =
        Join({DisplayCommands(), ControlCommands(), NativeCallCommands(), TextSearchCommands(),
              FileDataCommands(), SettingCommands()});
    return At(table, number);
}

Handler FunctionHandler(int number) {
    static const HandlerArray table =
        Join({StringFunctions(), DateMathFunctions(), ArrayFunctions(), ConditionFunctions(),
              ScreenSystemFunctions(), DownloadFunctions(), FileFunctions(), SettingFunctions()});
    return At(table, number);
}

Handler AttributeHandler(int number) {
    static const HandlerArray table = Join({PendingAttributes(), CoreAttributes()});
    return At(table, number);
}

}  // namespace vorn
