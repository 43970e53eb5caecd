#pragma once
// Paths as scripts write them ("C:\data\a.txt", "data/a.txt") turned into paths of this
// file system, and back.

#include <QList>
#include <QString>

namespace vorn {

// "\" and "/" are both separators; a drive letter maps through the drive table.
QString ToNativePath(const QString& path);

// The drive table: "C:" is the root of this file system, and VORNELIA_DRIVES adds more
// as "D=/media/data;E=/mnt/e". A letter not in the table stands for the root too.
struct DriveEntry {
    QChar letter;    // upper case
    QString folder;  // a folder of this file system, without a final "/" (the root: "")
};
const QList<DriveEntry>& DriveTable();
// A drive's root as the runtime writes it: "C:/".
QString DriveRootText(const DriveEntry& drive);
// The same for reading: where the exact name is not there, each missing component is
// looked up without regard to case, as Windows would find it (the first match in name
// order). A path that still finds nothing comes back as ToNativePath gave it.
QString ToNativeReadPath(const QString& path);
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
