// PLACEHOLDER: replaced by the functions module.
#include "core/command_dispatch.h"
namespace vorn {
std::span<const HandlerEntry> StringFunctions() { return {}; }
}  // namespace vorn
