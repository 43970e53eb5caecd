#pragma once
// The folder a run keeps its temporary files in: the files attached to the executable
// and whatever the program puts into テンポラリフォルダ. It is made on first use inside
// the system's temporary folder, readable by the user alone (mode 0700), so no other
// account can plant or read files there, and removed whole when the process ends.

#include <QString>

namespace vorn {

struct Runtime;

// `PrivateTempFolder`, made when the run has none yet: a native path without a
// trailing separator. Empty when no folder can be made.
QString EnsurePrivateTempFolder(Runtime& rt);

// Removes the folder and everything in it (links are removed, never followed) and
// forgets it.
void RemovePrivateTempFolder(Runtime& rt);

}  // namespace vorn
