#pragma once
// Running instances of an executable, for programs that must not run twice. Each
// instance holds a locked file named for its executable and its process in a per-user
// folder (XDG_RUNTIME_DIR, else the temporary folder); a file nobody holds locked is
// what a process that died left behind, and the next start removes it. Registering and
// looking are one step under the executable's guard lock, so of two instances that
// start together exactly one finds the other.

#include <QString>

namespace vorn {

// Registers this process as an instance of the executable at `executablePath` (links
// not resolved, so a copy under another name is an executable of its own) and records
// whether another instance was running. Once per process; later calls do nothing.
void RegisterRunningInstance(const QString& executablePath);

// Whether another instance of this process's executable was running when it
// registered; registers under the running image's path when nothing did yet. False
// when the lock folder cannot be used.
bool AnotherInstanceWasRunning();

}  // namespace vorn
