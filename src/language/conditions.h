#pragma once
// もし statements and blocks.

namespace vorn {

struct Runtime;

// Carries out the もし statement whose condition and branches are in ArgWo.
void IfStatement(Runtime& rt);

}  // namespace vorn
