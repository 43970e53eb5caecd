#pragma once
// Processes and the desktop session.

#include <QString>
#include <functional>

namespace vorn {

enum class SessionEnd { Shutdown, Restart, LogOff };

// Ends the desktop session when the user has allowed programs to do so (`allowed`, the
// session-end setting of the run); otherwise fills `why` with the reason and returns
// false. Never shuts a machine down by itself.
bool EndDesktopSession(SessionEnd kind, bool allowed, QString& why);

// Opening a document with the program the desktop associates with it.
enum class OpenOutcome { Opened, NotFound, Failed };
// Gets the name as the script gave it (after evaluation) and the current folder.
using DocumentOpener =
    std::function<OpenOutcome(const QString& name, const QString& currentFolder)>;

// The desktop's opener (xdg-open with the name as its one argument, never a shell):
// a URL goes as it is, a file name must name something that exists.
OpenOutcome OpenWithDesktop(const QString& name, const QString& currentFolder);
// Replaces the opener (tests record the names instead); an empty function puts the
// desktop's back.
void SetDocumentOpener(DocumentOpener opener);
OpenOutcome OpenDocument(const QString& name, const QString& currentFolder);

}  // namespace vorn
