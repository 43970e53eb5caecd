#pragma once
// The user's way to choose the security setting: vornelia --security VALUE.

#include <QString>
#include <cstdio>

namespace vorn {

// allow, ask or refuse stores the setting (Vornel\Sec: -1, 1, 0) in the protected
// settings file; show prints it. Prints what it did on `out`, a mistake on `err`, and
// answers the exit status: 0 done, 2 a value it does not know or a file it could not
// write.
int ApplySecurityOption(const QString& value, std::FILE* out, std::FILE* err);

}  // namespace vorn
