// PLACEHOLDER: replaced by the functions module.
#include "core/command_dispatch.h"
namespace vorn {
std::span<const HandlerEntry> ArrayFunctions() { return {}; }
}  // namespace vorn
