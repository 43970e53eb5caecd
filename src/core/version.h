#pragma once
#include <QString>

namespace vorn {

// The runtime's version as programs and editors read it: "0.88.", then the revision
// number of this build.
QString RuntimeVersion();
int BuildNumber();

}  // namespace vorn
