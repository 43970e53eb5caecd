// PLACEHOLDER: replaced by the function invocation module.
#include "language/functions.h"
#include "core/runtime.h"
namespace vorn {
QString CallFunction(Runtime&, const QString&, bool) { return kNotFound; }
}  // namespace vorn
