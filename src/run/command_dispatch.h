#pragma once
// Number → handler tables for commands, functions and setting attributes. Each area
// file opens with its own table; this module only joins them.

#include <span>

#include "core/runtime.h"

namespace vorn {

struct HandlerEntry {
    int number;
    Handler handler;
};

// Tables of a library above the interpreter (the widget side's objects and windows),
// joined before the first look-up; entries take the place of the core's.
void AddHandlerTables(std::span<const HandlerEntry> commands,
                      std::span<const HandlerEntry> functions,
                      std::span<const HandlerEntry> attributes);

// nullptr for a number without a handler.
Handler CommandHandler(int number);
Handler FunctionHandler(int number);
Handler AttributeHandler(int number);

// The tables of the areas. An area that adds commands adds its table here and in
// command_dispatch.cpp.
std::span<const HandlerEntry> DisplayCommands();
std::span<const HandlerEntry> ControlCommands();
std::span<const HandlerEntry> NativeCallCommands();
std::span<const HandlerEntry> FileDataCommands();
std::span<const HandlerEntry> TextSearchCommands();
std::span<const HandlerEntry> StringFunctions();
std::span<const HandlerEntry> DateMathFunctions();
std::span<const HandlerEntry> ArrayFunctions();
std::span<const HandlerEntry> ConditionFunctions();
std::span<const HandlerEntry> ScreenSystemFunctions();
std::span<const HandlerEntry> FileFunctions();
std::span<const HandlerEntry> DownloadFunctions();
std::span<const HandlerEntry> CoreAttributes();
std::span<const HandlerEntry> SettingCommands();
std::span<const HandlerEntry> SettingFunctions();

}  // namespace vorn
