/*
 * Reads a folder through the POSIX directory calls, looks up each entry relative to the open
 * folder, and sorts the result once all are collected. The handle closes the folder on every
 * return path.
 */
#include "platform/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <QFile>
#include <algorithm>
#include <cstring>

#include "platform/paths.h"

namespace vorn {

namespace {

class DirectoryHandle {
  public:
    explicit DirectoryHandle(const QByteArray& path) : dir_(::opendir(path.constData())) {}
    ~DirectoryHandle() {
        if (dir_) ::closedir(dir_);
    }
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    DIR* get() const { return dir_; }

  private:
    DIR* dir_;
};

bool IsDotName(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

std::optional<QList<DirectoryEntry>> ListDirectory(const QString& folder) {
    QString native = ToNativeReadPath(folder);
    // An empty path would fail to open, so it means the current directory.
    if (native.isEmpty()) native = QStringLiteral(".");
    const DirectoryHandle dir(QFile::encodeName(native));
    if (!dir.get()) return std::nullopt;
    // The descriptor belongs to the directory stream and must not be closed separately.
    const int fd = ::dirfd(dir.get());

    QList<DirectoryEntry> entries;
    while (const dirent* item = ::readdir(dir.get())) {
        if (IsDotName(item->d_name)) continue;
        DirectoryEntry entry;
        entry.name = QFile::decodeName(item->d_name);
        entry.lowerName = entry.name.toLower();
        entry.link = item->d_type == DT_LNK;
        struct stat st {};
        // A link stands for what it points at; a broken one is a file that cannot open.
        if (::fstatat(fd, item->d_name, &st, 0) == 0) {
            entry.folder = S_ISDIR(st.st_mode);
            entry.device = st.st_dev;
            entry.inode = st.st_ino;
        }
        // Some file systems do not report a type, so the entry itself is examined without
        // following it.
        if (item->d_type == DT_UNKNOWN) {
            struct stat own {};
            if (::fstatat(fd, item->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0)
                entry.link = S_ISLNK(own.st_mode);
        }
        entries.append(std::move(entry));
    }
    // Ties on the lower-case name fall back to the exact name: b, a, B sorts as a, B, b, whatever
    // order the file system returned.
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        const int folded = a.lowerName.compare(b.lowerName);
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
    return entries;
}

}  // namespace vorn
