#pragma once
// Paths as scripts write them ("C:\data\a.txt", "data/a.txt") turned into paths of this
// file system, and back.

#include <QString>

namespace vorn {

// "\" and "/" are both separators; a drive letter maps to the root.
QString ToNativePath(const QString& path);
// A path of this file system written with "\" as scripts expect.
QString ToScriptPath(const QString& path);

struct FileMatch {
    bool found = false;
    bool hidden = false;  // hidden or system: names beginning with "."
};
// The first file (not folder) that the path names or that its wildcard pattern matches.
FileMatch FindFile(const QString& path);
bool FolderExists(const QString& path);

}  // namespace vorn
