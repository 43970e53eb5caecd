#pragma once
// The folder a run keeps its temporary files in: the files attached to the executable
// and whatever the program puts into テンポラリフォルダ. It is made on first use inside
// the system's temporary folder, readable by the user alone (mode 0700), so no other
// account can plant or read files there, and removed whole when the process ends.
//
// A run holds a lock on a file inside its folder (kPrivateFolderLock) for as long as the
// process lives. A process that is killed or crashes cannot remove its folder; the next
// copy that starts finds it by the free lock and removes it (RemoveStalePrivateFolders).

#include <QString>

namespace vorn {

struct Runtime;

// The prefix of every private folder's name; mkdtemp adds six characters.
inline const QString kPrivateFolderPrefix = QStringLiteral("vornelia-");
// The locked file inside a private folder. Attached files of this name are not written.
inline const QString kPrivateFolderLock = QStringLiteral(".vornelia-lock");

// `PrivateTempFolder`, made when the run has none yet: a native path without a
// trailing separator. Empty when no folder can be made.
QString EnsurePrivateTempFolder(Runtime& rt);

// Removes the folder and everything in it (links are removed, never followed), lets go
// of its lock and forgets it.
void RemovePrivateTempFolder(Runtime& rt);

// Removes the private folders earlier runs left in `temporaryFolder` (the system's when
// empty): only folders named like ours, owned by this user, of mode 0700, whose lock
// file exists and can be taken; a folder without a lock file may be a run that is just
// starting and is left alone. Links are never followed. Answers how many went.
int RemoveStalePrivateFolders(const QString& temporaryFolder = QString());

}  // namespace vorn
