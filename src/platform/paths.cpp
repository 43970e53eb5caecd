/*
 * Turns script paths into native ones and answers questions about the files they name. Drive
 * letters are looked up in a table read once from the environment, and the lookups start from
 * ToNativePath, which only rewrites text. ToNativeReadPath then searches folders for names that
 * differ in case, whereas FindFile and FolderExists take the path as ToNativePath gives it.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

namespace vorn {

namespace {

// The table starts with C: at the root. Malformed items and relative folders are skipped, and a
// later item replaces an earlier one for the same letter, C included.
QList<DriveEntry> ReadDriveTable() {
    QList<DriveEntry> drives{{u'C', QString()}};
    const QStringList added =
        qEnvironmentVariable("VORNELIA_DRIVES").split(u';', Qt::SkipEmptyParts);
    for (const QString& item : added) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals != 1 || !item[0].isLetter() || item[0].unicode() > 0x7F) continue;
        QString folder = QDir::cleanPath(item.mid(2));
        if (!folder.startsWith(u'/')) continue;
        // The root is kept as an empty string because ToNativePath appends text that begins with
        // "/"; keeping "/" would give "//a.txt".
        if (folder == QStringLiteral("/")) folder.clear();
        const QChar letter = item[0].toUpper();
        auto same = [letter](const DriveEntry& d) { return d.letter == letter; };
        drives.removeIf(same);
        drives.append({letter, folder});
    }
    std::sort(drives.begin(), drives.end(),
              [](const DriveEntry& a, const DriveEntry& b) { return a.letter < b.letter; });
    return drives;
}

QString DriveFolder(QChar letter) {
    const QChar upper = letter.toUpper();
    for (const DriveEntry& drive : DriveTable())
        if (drive.letter == upper) return drive.folder;
    return {};
}

}  // namespace

// Built on the first call and kept, so later changes to the variable have no effect.
const QList<DriveEntry>& DriveTable() {
    static const QList<DriveEntry> table = ReadDriveTable();
    return table;
}

QString DriveRootText(const DriveEntry& drive) {
    return QString(drive.letter) + QStringLiteral(":/");
}

QString ToNativePath(const QString& path) {
    QString p = path;
    p.replace(u'\\', u'/');
    if (p.size() >= 2 && p[1] == u':' && p[0].isLetter() && p[0].unicode() < 0x80) {
        // With D=/media/data, "d:\x\a.txt" leaves "/x/a.txt" here and becomes
        // "/media/data/x/a.txt".
        QString rest = p.mid(2);
        // "C:" alone and "C:name" both start at the drive's root here.
        if (!rest.startsWith(u'/')) rest.prepend(u'/');
        p = DriveFolder(p[0]) + rest;
    }
    return p;
}

namespace {

// lstat does not follow links, so a link whose target is gone still counts as present.
bool Exists(const QString& native) {
    struct stat st{};
    return ::lstat(QFile::encodeName(native).constData(), &st) == 0;
}

// The entry of the folder whose name equals `name` without regard to case; the first
// in name order when several do.
QString FoldedEntry(const QString& folder, const QString& name) {
    const QStringList entries =
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
    return {};
}

}  // namespace

QString ToNativeReadPath(const QString& path) {
    const QString native = ToNativePath(path);
    if (native.isEmpty() || Exists(native)) return native;
    const QStringList parts = native.split(u'/');
    // While components remain, this is empty or ends with "/", so a name can be appended directly.
    // For "/Data/A.TXT" on a disk holding /data/a.txt it grows from "/" to "/data/" to
    // "/data/a.txt".
    QString resolved = native.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (qsizetype i = native.startsWith(u'/') ? 1 : 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty()) continue;
        const QString exact = resolved + part;
        QString next = exact;
        if (!Exists(exact) && part != u'.' && part != QStringLiteral("..")) {
            const QString folded = FoldedEntry(resolved, part);
            // There is no backtracking: once a component is chosen, a miss further down gives up
            // on the whole path.
            if (folded.isEmpty()) return native;
            next = resolved + folded;
        }
        resolved = i + 1 < parts.size() ? next + u'/' : next;
    }
    return resolved;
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
        // A visible match beats a hidden one that sorts before it: with ".a.txt" and "b.txt", the
        // first sets hidden, the second clears it and ends the loop.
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
