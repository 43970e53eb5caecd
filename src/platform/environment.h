#pragma once
#include <QString>

namespace vorn {

// The value of an environment variable, its name looked up without regard to case as
// on Windows; TEMP, TMP, USERPROFILE, APPDATA, WINDIR and USERNAME have values even
// where the environment lacks them. Empty when the variable is not set.
QString EnvironmentValue(const QString& name);

}  // namespace vorn
