// PLACEHOLDER: replaced by the functions module.
#include "core/command_dispatch.h"
namespace vorn {
std::span<const HandlerEntry> DateMathFunctions() { return {}; }
}  // namespace vorn
