#pragma once
// Processes and the desktop session.

#include <QString>

namespace vorn {

enum class SessionEnd { Shutdown, Restart, LogOff };

// Ends the desktop session when the user has allowed programs to do so (`allowed`, the
// session-end setting of the run); otherwise fills `why` with the reason and returns
// false. Never shuts a machine down by itself.
bool EndDesktopSession(SessionEnd kind, bool allowed, QString& why);

}  // namespace vorn
