#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

namespace vorn {

QString ToNativePath(const QString& path) {
    QString p = path;
    p.replace(u'\\', u'/');
    if (p.size() >= 2 && p[1] == u':' && p[0].isLetter()) p = p.mid(2);
    if (p.isEmpty() && path.size() >= 2) p = QStringLiteral("/");
    return p;
}

QString ToScriptPath(const QString& path) {
    QString p = path;
    p.replace(u'/', u'\\');
    return p;
}

FileMatch FindFile(const QString& path) {
    FileMatch match;
    const QString native = ToNativePath(path);
    if (native.isEmpty()) return match;
    const QFileInfo info(native);
    if (!native.contains(u'*') && !native.contains(u'?')) {
        if (info.exists() && !info.isDir()) {
            match.found = true;
            match.hidden = info.fileName().startsWith(u'.');
        }
        return match;
    }
    const QDir dir = info.dir();
    const QStringList names =
        dir.entryList({info.fileName()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const bool hidden = name.startsWith(u'.');
        if (!match.found || (match.hidden && !hidden)) {
            match.found = true;
            match.hidden = hidden;
        }
        if (!hidden) break;
    }
    return match;
}

bool FolderExists(const QString& path) {
    const QString native = ToNativePath(path);
    return !native.isEmpty() && QFileInfo(native).isDir();
}

}  // namespace vorn
