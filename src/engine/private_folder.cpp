#include "engine/private_folder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "core/runtime.h"

namespace vorn {

QString EnsurePrivateTempFolder(Runtime& rt) {
    if (!rt.PrivateTempFolder.isEmpty()) {
        // Still ours: a real folder (not a link put in its place) that only we may use.
        struct stat status {};
        const QByteArray path = QFile::encodeName(rt.PrivateTempFolder);
        if (::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_uid == ::geteuid() && (status.st_mode & 077) == 0)
            return rt.PrivateTempFolder;
        rt.PrivateTempFolder.clear();
    }
    // mkdtemp makes a new folder of mode 0700 under a name nobody else can have taken.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vornelia-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) return QString();
    rt.PrivateTempFolder = QFile::decodeName(pattern);
    return rt.PrivateTempFolder;
}

void RemovePrivateTempFolder(Runtime& rt) {
    const QString folder = std::exchange(rt.PrivateTempFolder, QString());
    if (folder.isEmpty()) return;
    // Only a folder we made: the name must still be a real folder, not a link.
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink()) return;
    QDir(folder).removeRecursively();
}

}  // namespace vorn
