#pragma once
// Processes and the desktop session.

#include <QString>

namespace vorn {

enum class SessionEnd { Shutdown, Restart, LogOff };

// Ends the desktop session when the user has allowed programs to do so; otherwise
// fills `why` with the reason and returns false. Never shuts a machine down by itself.
bool EndDesktopSession(SessionEnd kind, QString& why);

}  // namespace vorn
