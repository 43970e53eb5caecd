/*
 * Answers a script's questions about one drive from two values fixed at construction, the letter
 * and the native path it maps to. Reading a property first turns its name into the English one,
 * then queries the file system behind that path or builds the answer from the letter alone.
 */
#include "gui/drive_object.h"

#include <QStorageInfo>

#include "core/dictionaries.h"
#include "core/runtime.h"
#include "platform/paths.h"

namespace vorn {

namespace {

// The drive kinds as scripts number them: 1 removable, 2 fixed, 3 network, 4 CD, 5 RAM.
int DriveKind(const QStorageInfo& storage) {
    // Lower-cased once so the comparisons ignore case; the prefix test lets "nfs4" count as 3 too.
    const QString type = QString::fromLatin1(storage.fileSystemType()).toLower();
    if (type.startsWith(QStringLiteral("nfs")) || type == QStringLiteral("cifs") ||
        type == QStringLiteral("smb3") || type.startsWith(QStringLiteral("fuse.sshfs")))
        return 3;
    if (type == QStringLiteral("iso9660") || type == QStringLiteral("udf")) return 4;
    if (type == QStringLiteral("tmpfs") || type == QStringLiteral("ramfs")) return 5;
    // An unmatched type, even an empty one, counts as fixed.
    return 2;
}

}  // namespace

// root_ is built from letter_, so letter_ must stay declared first; "c:\\data" gives "C", then the
// path for "C:\".
DriveObject::DriveObject(const QString& letter)
    : letter_(letter.left(1).toUpper()), root_(ToNativePath(letter_ + QStringLiteral(":\\"))) {}

QString DriveObject::Read(const QString& property) const {
    const QString translated = LookupText(kDrivePropertyTable, property);
    const QString name = translated.isEmpty() ? property : translated;
    // Made anew on each read, because QStorageInfo keeps the figures it took when constructed.
    const QStorageInfo storage(root_);
    // An invalid storage reads "-1" here and for the free space.
    if (name == QStringLiteral("TotalSize")) return QString::number(storage.bytesTotal());
    if (name == QStringLiteral("FreeSpace") || name == QStringLiteral("AvailableSpace"))
        return QString::number(storage.bytesAvailable());
    if (name == QStringLiteral("VolumeName")) return storage.name();
    if (name == QStringLiteral("DriveType")) return QString::number(DriveKind(storage));
    if (name == QStringLiteral("IsReady"))
        return storage.isValid() && storage.isReady() ? QStringLiteral("1") : QStringLiteral("0");
    if (name == QStringLiteral("FileSystem")) return QString::fromLatin1(storage.fileSystemType());
    if (name == QStringLiteral("DriveLetter")) return letter_;
    if (name == QStringLiteral("Path")) return letter_ + u':';
    if (name == QStringLiteral("RootFolder")) return letter_ + QStringLiteral(":\\");
    return kNotFound;
}

}  // namespace vorn
