// PLACEHOLDER: もし comes with the conditions module.
#include "language/conditions.h"

namespace vorn {
void IfStatement(Runtime&) {}
}  // namespace vorn
