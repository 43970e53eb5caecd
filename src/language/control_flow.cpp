// PLACEHOLDER: loops and jumps come with the control-flow module.
#include "core/command_dispatch.h"

namespace vorn {
std::span<const HandlerEntry> ControlCommands() { return {}; }
std::span<const HandlerEntry> ProcedureCommands() { return {}; }
}  // namespace vorn
